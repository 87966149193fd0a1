// Signatures of MPEG files, and the head of a table of contents.
#include "source.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "library.h"

namespace gorvel::mpeg {
namespace {

using namespace std::string_view_literals;

// The suffix matters: these codes begin with zero bytes, at which a plain C string would end.
constexpr auto PackStart = "\0\0\1\xBA"sv;
constexpr auto SequenceStart = "\0\0\1\xB3"sv;
constexpr auto PictureStart = "\0\0\1\0"sv;
constexpr auto ContentsStart = "TOCVERSION 2"sv;
constexpr auto PathKey = "PATH:"sv;

constexpr size_t HeadSize = 2 * LongestPath;
// Each 192-byte packet is a 188-byte transport packet with 4 bytes in front, so its sync byte lies
// at offset 4.
constexpr size_t StampSize = MPEG3_BD_PACKET_SIZE - MPEG3_TS_PACKET_SIZE;
constexpr size_t RiffKindOffset = 8;
constexpr size_t LongestPackSearch = 0x3FFFF;

std::string readHead(std::string path, size_t size = HeadSize) {
    // Devices and pipes have no size, and reading one might never end.
    if (mpeg3io_path_total_bytes(path.data()) <= 0) return {};
    const auto close = [](std::FILE* opened) { std::fclose(opened); };
    const std::unique_ptr<std::FILE, decltype(close)> file{std::fopen(path.c_str(), "rb")};
    if (!file) return {};
    std::string head(size, '\0');
    // A short file gives a short head, so the tests below must cope with any length, even 0.
    head.resize(std::fread(head.data(), 1, size, file.get()));
    return head;
}

bool startsWithAudioSync(std::string_view head) {
    constexpr uint8_t LastSyncBits = 0xE0;
    // The sync is eleven set bits: the whole first byte and the top three of the second. 0xFF 0xFB
    // passes, as 0xFB & 0xE0 is 0xE0.
    return head.size() > 1 && head[0] == '\xFF' && (head[1] & LastSyncBits) == LastSyncBits;
}

// Other kinds of RIFF file hold pictures, in which a search for audio frames finds only noise.
bool isWrappedAudio(std::string_view head) {
    // substr throws if it starts beyond the end, hence the limit.
    const auto kind = head.substr(std::min(RiffKindOffset, head.size()));
    return head.starts_with("RIFF") && (kind.starts_with("WAVE") || kind.starts_with("RMP3"));
}

// The sync byte is the letter G, so one alone proves nothing.
bool startsWithTwoPackets(std::string_view head, size_t syncOffset, size_t packetSize) {
    // The length is tested first, as it guards both reads. Stamped packets have sync bytes at 4
    // and 196, so they need at least 197 bytes.
    return syncOffset + packetSize < head.size() && head[syncOffset] == MPEG3_SYNC_BYTE &&
           head[syncOffset + packetSize] == MPEG3_SYNC_BYTE;
}

std::optional<Container> containerOf(std::string_view head) {
    if (head.starts_with(PackStart)) return Container::Program;
    if (head.starts_with(SequenceStart) || head.starts_with(PictureStart)) return Container::Video;
    if (startsWithAudioSync(head) || head.starts_with("ID3") || isWrappedAudio(head)) return Container::Audio;
    if (startsWithTwoPackets(head, StampSize, MPEG3_BD_PACKET_SIZE)) return Container::StampedTransport;
    if (startsWithTwoPackets(head, 0, MPEG3_TS_PACKET_SIZE)) return Container::Transport;
    return {};
}

std::string_view withoutLeading(std::string_view text, std::string_view characters) {
    // If nothing else is left, the search gives npos, and the limit turns that into an empty rest.
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

// Empty unless the second line gives a usable path.
std::string pathInContents(std::string_view head) {
    // The caller must have found ContentsStart at the front; substr would throw on a shorter head.
    const auto secondLine = withoutLeading(head.substr(ContentsStart.size()), " \r\n");
    if (!secondLine.starts_with(PathKey)) return {};
    const auto rest = withoutLeading(secondLine.substr(PathKey.size()), " ");
    // "PATH: /a/b.mpg" and a line end give "/a/b.mpg". A zero byte ends the path too, and without
    // an end mark the whole rest is taken.
    const auto path = rest.substr(0, rest.find_first_of("\r\n\0"sv));
    return path.size() <= LongestPath ? std::string{path} : std::string{};
}

}  // namespace

bool hasMpegSignature(const std::string& path) {
    const std::string head = readHead(path);
    // A table of contents counts by its first line alone; whether its film exists is left to
    // findSource.
    return head.starts_with(ContentsStart) || containerOf(head).has_value();
}

std::optional<Source> findSource(const std::string& path) {
    const std::string head = readHead(path);
    const std::string film = head.starts_with(ContentsStart) ? pathInContents(head) : path;
    // The head is read again only if the contents name another file. A second table of contents
    // there is not followed, because containerOf does not know it.
    const auto container = containerOf(film == path ? head : readHead(film));
    if (!container) return {};
    return Source{film, *container};
}

int32_t measureFirstPack(const Source& source) {
    const std::string head = readHead(source.path, PackStart.size() + LongestPackSearch);
    // The search starts behind the first code, so as not to find it again. A second pack at 2048
    // gives 2048; if there is none, npos is cut down to LongestPackSearch.
    return static_cast<int32_t>(std::min(head.find(PackStart, PackStart.size()), LongestPackSearch));
}

}  // namespace gorvel::mpeg
