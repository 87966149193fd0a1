// The functions that libmpeg3 expects of the program that links it.
#include "library.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "gorvel/module.h"

namespace gorvel::mpeg {
namespace {

constexpr size_t LongestMessage = 2 * MPEG3_STRLEN;

bool muted = false;

}  // namespace

LibraryFile newLibraryFile(std::string path) { return {mpeg3_new(path.data()), mpeg3_delete}; }

MutedLibrary::MutedLibrary() { muted = true; }
MutedLibrary::~MutedLibrary() { muted = false; }

extern "C" int mpeg3_print(const char* format, ...) {
    if (muted) return 0;
    std::array<char, LongestMessage> message{};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(message.data(), message.size(), format, arguments);
    va_end(arguments);
    print("%s", message.data());
    return length;
}

// The library has nothing to present: PictureDecoder takes the planes themselves, for mpegPresentFrame.
extern "C" int mpeg3video_init_output() { return 0; }
extern "C" int mpeg3video_present_frame(mpeg3video_t*) { return 0; }
extern "C" int mpeg3video_display_second_field(mpeg3video_t*) { return 0; }

}  // namespace gorvel::mpeg
