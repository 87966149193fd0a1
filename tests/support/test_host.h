// The host on which the core runs in tests under Linux. Memory and files are real; the desktop is a struct
// that a test fills in beforehand and looks at afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/host.h"

namespace gorvel::test {

// Thrown where a real host would end the program.
struct Exit {
    int status;
};

struct HostMemory {
    // Neither a reservation nor growth commits more than this.
    uint64_t limit = host::MaxHeapReservation;
    uint64_t mostCommitted = 0;
};

struct HostFiles {
    bool failsToOpen = false;
    bool failsToClose = false;
    bool failsToReplace = false;
    // Writes stop short once this many more bytes have been written.
    uint64_t room = std::numeric_limits<uint64_t>::max();
    std::function<void()> afterWrite;
    std::vector<std::string> opened;
};

struct HostClock {
    // While this is set the clock stands still, except that waiting moves it on.
    std::optional<int32_t> milliseconds;
    uint32_t localSeconds = 0;
};

// A bitmap as it was when the host was given it.
struct BitmapCopy {
    std::vector<uint32_t> bits;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
};

struct ShownRegion {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool operator==(const ShownRegion&) const = default;
};

struct CursorShape {
    std::vector<uint32_t> bits;
    std::vector<uint32_t> mask;  // empty for a cursor without one
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

struct PrintedPage {
    BitmapCopy bitmap;
    double horizontalResolution;
    double verticalResolution;
    bool landscape;
};

struct HostDisplay {
    int32_t width = 640;
    int32_t height = 480;
    int32_t bitsPerPixel = 32;
    std::set<int32_t> depths{1, 2, 4, 8, 16, 32};
    bool isFullScreen = false;
    // Showing, resizing and printing fail.
    bool refuses = false;

    BitmapCopy lastShown;
    std::vector<ShownRegion> shownRegions;
    int flushes = 0;
    CursorShape cursor;
    std::vector<PrintedPage> printedPages;
};

struct HostInput {
    std::deque<host::QueuedEvent> events;
    std::deque<int32_t> keys;
    int32_t buttons = 0;
    uint32_t mousePosition = 0;

    int32_t eventSemaphoreIndex = 0;
    int polls = 0;
    std::vector<int32_t> waitedMicroseconds;
    int awaitedCharacters = 0;
    // Runs whenever the core polls or waits, as a window procedure would.
    std::function<void()> whenPolled;
};

struct FakeLibrary {
    std::map<std::string, void*> symbols;
    int references = 0;  // loads less frees
};

struct HostLibraries {
    std::map<std::string, FakeLibrary> byPath;
    std::vector<std::string> requestedPaths;
    // The symbols that are not functions.
    std::set<const void*> variables;
};

struct HostState {
    std::string output;
    std::string imageName = "test.image";
    std::string imageDirectory = "/images/";
    std::string vmDirectory = "/programs/";
    std::map<int32_t, std::string> attributes;
    std::string clipboard;
    int bells = 0;

    HostMemory memory;
    HostFiles files;
    HostClock clock;
    HostDisplay display;
    HostInput input;
    HostLibraries libraries;
};

inline HostState hostState;

// Leaves the heap as it is.
inline void resetHost() { hostState = {}; }

uint64_t committedHeapBytes();

// What start-up adds to the size of an image file to get that of its heap.
constexpr uint64_t DefaultHeapRoom = 4 << 20;

// These two load an image as a host's start-up does, and throw Exit if the core refuses it.
void loadImageAt(const std::string& path, uint64_t heapRoom = DefaultHeapRoom, uint64_t offset = 0);
void loadImageBytes(std::span<const uint8_t> bytes, uint64_t heapRoom = DefaultHeapRoom, uint64_t offset = 0);

}  // namespace gorvel::test
