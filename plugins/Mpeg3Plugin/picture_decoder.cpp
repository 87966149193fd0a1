// Drives the library's decoder as for a stream that cannot seek: from memory, and with no file behind it.
#include "picture_decoder.h"

#include <algorithm>
#include <array>

namespace gorvel::mpeg {
namespace {

// The library looks ahead, and stops as soon as it sees the end of its input.
constexpr std::array<uint8_t, 12> EndOfSequence{0, 0, 1, 0xB7};

constexpr int WithoutRepeats = 1;

Sampling samplingOf(const mpeg3video_t& video) {
    if (video.chroma_format == CHROMA420) return Sampling::HalfBothWays;
    return video.chroma_format == CHROMA422 ? Sampling::HalfAcross : Sampling::Full;
}

}  // namespace

PictureDecoder::PictureDecoder(int32_t width, int32_t height)
    : file_(newLibraryFile("")), width_(width), height_(height) {
    file_->seekable = 0;
    // The record is new and its stream count still 0, so the track goes into slot 0, which is
    // where video() looks for it.
    file_->vtrack[file_->total_vstreams++] = mpeg3_new_vtrack(file_.get(), -1, file_->demuxer, 0);
}

bool PictureDecoder::readSequenceHeader(std::span<const uint8_t> header) {
    feed(header);
    mpeg3video_get_header(&video(), WithoutRepeats);
    // Puts the constructor's size back over what the header said, before mpeg3video_initdecoder
    // lays out the planes by it. A later header gets the same treatment but skips that set-up, so
    // the planes and the reference pictures in them stay.
    video().horizontal_size = width_;
    video().vertical_size = height_;
    video().scalable_mode = SC_NONE;
    if (!video().decoder_initted) {
        mpeg3video_initdecoder(&video());
        video().decoder_initted = 1;
    }
    return std::ranges::count(std::span{video().yuv_buffer}.first<3>(), nullptr) == 0;
}

void PictureDecoder::decode(std::span<const uint8_t> picture) {
    feed(picture);
    // A picture whose second field was lost would leave this set, and the next picture would be
    // taken for that field. In the loop a whole picture passes once and a pair of fields twice; a
    // header that cannot be read ends it early.
    video().secondfield = 0;
    do {
        if (mpeg3video_get_header(&video(), WithoutRepeats) != 0) return;
        mpeg3video_getpicture(&video(), 0);
    } while (video().secondfield);
}

Picture PictureDecoder::pictureIn(std::span<uint8_t* const, 3> planes) const {
    const auto lumaWidth = static_cast<size_t>(video().coded_picture_width);
    const auto chromaWidth = static_cast<size_t>(video().chrom_width);
    const size_t chromaSize = chromaWidth * video().chrom_height;
    // These spans point into the decoder's own planes, so later decoding can change what they
    // show.
    return {.luma = {planes[0], lumaWidth * video().coded_picture_height},
            .blue = {planes[1], chromaSize},
            .red = {planes[2], chromaSize},
            .lumaWidth = lumaWidth,
            .chromaWidth = chromaWidth,
            .sampling = samplingOf(video())};
}

void PictureDecoder::feed(std::span<const uint8_t> bytes) {
    mpeg3_demuxer_t* const input = video().vstream->demuxer;
    input->data_size = input->data_position = 0;
    for (const auto part : {bytes, std::span<const uint8_t>{EndOfSequence}}) {
        if (!part.empty())
            mpeg3demux_append_data(input, const_cast<uint8_t*>(part.data()), static_cast<int>(part.size()));
    }
    // Drops bits left over from the previous input, which would otherwise be read ahead of the new
    // bytes.
    mpeg3bits_reset(video().vstream);
}

}  // namespace gorvel::mpeg
