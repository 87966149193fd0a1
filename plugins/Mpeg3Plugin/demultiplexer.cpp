// Sets the library's demultiplexer up by hand, since mpeg3_open would also start a decoder for every stream.
#include "demultiplexer.h"

namespace gorvel::mpeg {
namespace {

void describe(mpeg3_t& file, Container container) {
    switch (container) {
    case Container::Program: file.is_program_stream = 1; break;
    case Container::Transport:
        file.is_transport_stream = 1;
        file.packet_size = MPEG3_TS_PACKET_SIZE;
        break;
    case Container::StampedTransport:
        file.is_transport_stream = file.is_bd = 1;
        file.packet_size = MPEG3_BD_PACKET_SIZE;
        break;
    case Container::Audio:
    case Container::Video: file.packet_size = MPEG3_DVD_PACKET_SIZE; break;
    }
}

}  // namespace

Demultiplexer::Demultiplexer(const Source& source, std::optional<StreamId> stream)
    : file_(newLibraryFile(source.path)) {
    // While the kind of file is unknown, this opens it without reading.
    mpeg3_create_title(&state(), nullptr);
    describe(*file_, source.container);

    if (!stream) {
        state().read_all = 1;
    } else if (stream->medium == Medium::Audio) {
        state().do_audio = 1;
        state().astream = state().audio_pid = stream->number;
    } else {
        state().do_video = 1;
        state().vstream = state().video_pid = stream->number;
    }
}

bool Demultiplexer::readPacket() { return mpeg3_read_next_packet(&state()) == 0; }

std::span<const uint8_t> Demultiplexer::payload() const {
    return {state().data_buffer, static_cast<size_t>(state().data_size)};
}

// The library's own seek rounds to whole packets, which is wrong once a damaged one has shifted the rest.
void Demultiplexer::seek(int64_t position) { state().program_byte = position; }

}  // namespace gorvel::mpeg
