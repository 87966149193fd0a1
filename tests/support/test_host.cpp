// The test host's clock, text, libraries and desktop.
#include "tests/support/test_host.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

namespace gorvel::host {

using test::hostState;

namespace {

// Keeps the low 30 bits, so the millisecond clock runs from 0 to 1073741823 and then starts again
// at 0, after about 12.4 days.
constexpr uint32_t ClockMask = (1U << 30) - 1;
constexpr size_t LongestImageName = 259;

// Recursive, so a thread that holds the lock can take it again; each lock needs its own unlock.
std::recursive_mutex signalMutex;

// Formats twice, first to measure and then to write. The first pass uses up its argument list, so
// the second needs the copy. As with printf, the answer is the length, or a negative number if
// formatting failed.
[[gnu::format(printf, 1, 2)]] int printFormatted(const char* format, ...) {
    std::va_list arguments;
    std::va_list again;
    va_start(arguments, format);
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    if (length > 0) {
        std::string text(static_cast<size_t>(length), '\0');
        // The limit counts the final zero, which falls on the string's own terminator: for "42"
        // the length is 2 and the limit 3.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        ioPrint(text);
    }
    va_end(again);
    va_end(arguments);
    return length;
}

test::BitmapCopy copyOf(const Bitmap& bitmap) {
    return {{bitmap.bits.begin(), bitmap.bits.end()}, bitmap.width, bitmap.height, bitmap.depth};
}

void runWindowProcedure() {
    // Calling an empty std::function would throw, so a test that sets no hook needs this check.
    if (hostState.input.whenPolled) hostState.input.whenPolled();
}

}  // namespace

// ---- Ending

void ioQuitVm() { throw test::Exit{0}; }
// Throwing unwinds the core instead of ending the process, so the catcher gets the status and can
// still look at hostState.
void ioExit(int status) { throw test::Exit{status}; }

// ---- Names and attributes

std::string imageName() { return hostState.imageName; }
std::string imageDirectory() { return hostState.imageDirectory; }
std::string vmDirectory() { return hostState.vmDirectory; }

bool ioSetImageName(std::string_view name) {
    // A name of 260 characters is refused, and the old name stays.
    if (name.size() > LongestImageName) return false;
    hostState.imageName = name;
    return true;
}

std::string attribute(int32_t id) {
    const auto found = hostState.attributes.find(id);
    // An unknown id cannot be told from an attribute that is set to empty text.
    return found != hostState.attributes.end() ? found->second : std::string{};
}

// ---- Time and other threads

uint32_t ioTickCount() {
    // A clock set by the test takes the place of the real one. The cast wraps the real count at 32
    // bits, after about 49.7 days.
    if (hostState.clock.milliseconds) return static_cast<uint32_t>(*hostState.clock.milliseconds);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int32_t ioMillisecondClock() { return static_cast<int32_t>(ioTickCount() & ClockMask); }
uint32_t ioLocalSeconds() { return hostState.clock.localSeconds; }

void ioWaitForInput(int32_t microseconds) {
    using std::chrono::milliseconds;
    // Records the wait that was asked for, though the real sleep below is cut to at most 1
    // millisecond.
    hostState.input.waitedMicroseconds.push_back(microseconds);
    // Rounds toward zero: 1500 microseconds move a set clock on by 1 millisecond, and 999 do not
    // move it.
    const auto wait = std::chrono::duration_cast<milliseconds>(std::chrono::microseconds{microseconds});
    if (hostState.clock.milliseconds)
        *hostState.clock.milliseconds += static_cast<int32_t>(wait.count());
    else
        std::this_thread::sleep_for(std::min(wait, milliseconds{1}));  // nothing could wake a longer sleep
    // Runs last, so the hook sees the clock after the wait.
    runWindowProcedure();
}

void lockSignalMutex() { signalMutex.lock(); }
void unlockSignalMutex() { signalMutex.unlock(); }

// ---- Text

void ioPrint(std::string_view text) { hostState.output += text; }
// Only counts the request and returns at once, so a test does not hang waiting for a key.
void ioWaitForCharacter() { ++hostState.input.awaitedCharacters; }

// ---- Libraries

void* ioLoadLibrary(const char* path) {
    // Noted before the lookup, so paths that are not found are listed too.
    hostState.libraries.requestedPaths.emplace_back(path);
    const auto found = hostState.libraries.byPath.find(path);
    if (found == hostState.libraries.byPath.end()) return nullptr;
    ++found->second.references;
    // The handle points into the map, so repeated loads of a path answer the same one. It must not
    // be used after `resetHost`, which replaces the map.
    return &found->second;
}

void* ioFindLibrarySymbol(void* library, const char* name) {
    const auto& symbols = static_cast<test::FakeLibrary*>(library)->symbols;
    const auto found = symbols.find(name);
    return found != symbols.end() ? found->second : nullptr;
}

// The entry stays in the map even at 0 references, so the test can still read the count.
void ioFreeLibrary(void* library) { --static_cast<test::FakeLibrary*>(library)->references; }
// Any address counts as a function unless the test has listed it among the variables.
bool ioIsExecutable(const void* address) { return !hostState.libraries.variables.contains(address); }

const BuiltinFunctionTable* hostFunctionTable() {
    // Static, as is the table, because the caller is given a pointer that has to outlive this
    // call.
    static const FunctionRow rows[]{{"printf", reinterpret_cast<void*>(printFormatted)}};
    static const BuiltinFunctionTable table{"", rows};
    return &table;
}

// ---- The display

bool ioShowDisplayBits(const Bitmap& bitmap, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    if (hostState.display.refuses) return false;
    hostState.display.lastShown = copyOf(bitmap);
    // The arguments come as left, right, top, bottom, but the region is stored as left, top,
    // right, bottom: 0, 640, 0, 480 becomes {0, 0, 640, 480}.
    hostState.display.shownRegions.push_back({left, top, right, bottom});
    return true;
}

void ioFlushDisplay() { ++hostState.display.flushes; }
void ioFullScreenSwitch(bool on) { hostState.display.isFullScreen = on; }

void ioDefineCursor(CursorRows bits, CursorRows mask, int32_t offsetX, int32_t offsetY) {
    hostState.display.cursor = {{bits.begin(), bits.end()}, {mask.begin(), mask.end()}, offsetX, offsetY};
}

void ioDefineCursorNoMask(CursorRows bits, int32_t offsetX, int32_t offsetY) {
    hostState.display.cursor = {{bits.begin(), bits.end()}, {}, offsetX, offsetY};
}

uint32_t ioWindowExtent() {
    // Width goes in the upper 16 bits and height in the lower: 640 by 480 gives 0x028001E0. The
    // 16-bit cast keeps the height from spilling into the width.
    return static_cast<uint32_t>(hostState.display.width) << 16 |
           static_cast<uint16_t>(hostState.display.height);
}

bool ioResizeWindowClient(int32_t width, int32_t height) {
    // A refusal leaves the old size in place.
    if (hostState.display.refuses) return false;
    hostState.display.width = width;
    hostState.display.height = height;
    return true;
}

int32_t ioDisplayBitsPerPixel() { return hostState.display.bitsPerPixel; }
bool ioSupportsDepth(int32_t depth) { return hostState.display.depths.contains(depth); }

bool ioPrintBitmap(const Bitmap& bitmap, double horizontalResolution, double verticalResolution,
                   bool landscape) {
    if (hostState.display.refuses) return false;
    hostState.display.printedPages.push_back(
        {copyOf(bitmap), horizontalResolution, verticalResolution, landscape});
    return true;
}

// ---- Input

void ioProcessWindowMessages() {
    ++hostState.input.polls;
    runWindowProcedure();
}

bool ioEnableEventMode(int32_t semaphoreIndex) {
    hostState.input.eventSemaphoreIndex = semaphoreIndex;
    return true;
}

void ioDequeueEvent(QueuedEvent& event) {
    // With nothing queued the event is left untouched, so the caller has to fill it in beforehand
    // to recognise that case.
    if (hostState.input.events.empty()) return;
    event = hostState.input.events.front();
    hostState.input.events.pop_front();
}

int32_t ioMouseButtonState() { return hostState.input.buttons; }
uint32_t ioMousePosition() { return hostState.input.mousePosition; }
int32_t ioPeekKey() { return hostState.input.keys.empty() ? -1 : hostState.input.keys.front(); }

int32_t ioTakeKey() {
    // Read before the removal; an empty queue answers -1 and stays empty.
    const int32_t key = ioPeekKey();
    if (!hostState.input.keys.empty()) hostState.input.keys.pop_front();
    return key;
}

// ---- The rest of the desktop

void ioSoundBell() { ++hostState.bells; }
std::string clipboardReadText() { return hostState.clipboard; }

bool clipboardWriteText(std::string_view text) {
    hostState.clipboard = text;
    return true;
}

bool ioDisablePowerManager(int32_t) { return false; }
void ioNoopHook250() {}
void ioNoopHook251() {}
void ioNoopHook252() {}
void ioNoopHook253() {}

}  // namespace gorvel::host
