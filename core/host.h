// All that the core asks of its host. A host defines these functions, and is chosen at link time.
// They are called on the interpreter's thread, unless a comment says otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gorvel/function_table.h"

namespace gorvel::host {

// ---- Ending

// Ends the program with status 0, printing nothing.
[[noreturn]] void ioQuitVm();
[[noreturn]] void ioExit(int status);

// ---- The heap: one block of address space, committed from the bottom up

// The core relies on the heap being no larger, so that sizes fit SmallIntegers.
constexpr uint32_t MaxHeapReservation = 0x38000000;

// Answers the page-aligned base of at least `desiredBytes` of committed memory, or null.
// It takes the place of any earlier reservation.
std::byte* reserveObjectMemory(uint64_t minimumBytes, uint64_t desiredBytes);
// These two answer the new end of the committed memory, or `heapEnd` when nothing could be done.
std::byte* commitMoreHeap(std::byte* heapEnd, uint64_t bytes);
std::byte* decommitHeapTail(std::byte* heapEnd, uint64_t bytes);
uint32_t memoryBytesAvailable(bool includePageFile);

// ---- Image files

enum class ImageFileHandle : uintptr_t { None = 0 };

// Mode "rb" reads; "wb" creates or empties.
ImageFileHandle imageFileOpen(const char* name, const char* mode);
// Answers whether all that was written has reached the file.
bool imageFileClose(ImageFileHandle file);
uint64_t imageFilePosition(ImageFileHandle file);
void imageFileSeek(ImageFileHandle file, uint64_t offset);
uint64_t imageFileSize(ImageFileHandle file);
// These two answer the number of whole elements transferred.
size_t imageFileRead(void* buffer, size_t elementSize, size_t count, ImageFileHandle file);
size_t imageFileWrite(const void* buffer, size_t elementSize, size_t count, ImageFileHandle file);
// Puts the file `source` in the place of `target`, in one step.
bool imageFileReplace(const char* source, const char* target);
void imageFileRemove(const char* name);

// ---- Names and attributes

std::string imageName();
bool ioSetImageName(std::string_view name);
// Both directories end with the path separator.
std::string imageDirectory();
std::string vmDirectory();
// Empty for an id that names no attribute.
std::string attribute(int32_t id);

// ---- Time and other threads

// Milliseconds, in the low 30 bits.
int32_t ioMillisecondClock();
// A coarser clock that is cheaper to read.
uint32_t ioTickCount();
uint32_t ioLocalSeconds();
void ioWaitForInput(int32_t microseconds);
// The recursive mutex that guards the queue of external signals. For any thread.
void lockSignalMutex();
void unlockSignalMutex();

// ---- Text

void ioPrint(std::string_view text);
// Waits for one character on standard input.
void ioWaitForCharacter();

// ---- Libraries

// Null when there is none of exactly that name.
void* ioLoadLibrary(const char* path);
void* ioFindLibrarySymbol(void* library, const char* name);
void ioFreeLibrary(void* library);
// Tells an exported function from an exported variable.
bool ioIsExecutable(const void* address);
// What the host exports under the empty module name.
const BuiltinFunctionTable* hostFunctionTable();

// ---- The display

// The core has checked that `bits` covers the extent, and that the magnitude of `depth` divides 32.
struct Bitmap {
    std::span<uint32_t> bits;
    int32_t width;
    int32_t height;
    int32_t depth;  // negative: pixels are packed least significant first
};

constexpr size_t CursorSize = 16;
using CursorRows = std::span<const uint32_t, CursorSize>;

// The right and bottom edges are exclusive.
bool ioShowDisplayBits(const Bitmap& bitmap, int32_t left, int32_t right, int32_t top, int32_t bottom);
void ioFlushDisplay();
void ioFullScreenSwitch(bool on);
void ioDefineCursor(CursorRows bits, CursorRows mask, int32_t offsetX, int32_t offsetY);
void ioDefineCursorNoMask(CursorRows bits, int32_t offsetX, int32_t offsetY);
// The width in the high 16 bits, the height in the low ones.
uint32_t ioWindowExtent();
bool ioResizeWindowClient(int32_t width, int32_t height);
int32_t ioDisplayBitsPerPixel();
bool ioSupportsDepth(int32_t depth);
bool ioPrintBitmap(const Bitmap& bitmap, double horizontalResolution, double verticalResolution,
                   bool landscape);

// ---- Input

// Type, time stamp, and six words that depend on the type.
using QueuedEvent = std::array<int32_t, 8>;

void ioProcessWindowMessages();
bool ioEnableEventMode(int32_t semaphoreIndex);
// Leaves `event` alone when none is waiting.
void ioDequeueEvent(QueuedEvent& event);
int32_t ioMouseButtonState();
// x in the high 16 bits, y in the low ones.
uint32_t ioMousePosition();
// These two answer -1 when no key is waiting.
int32_t ioTakeKey();
int32_t ioPeekKey();

// ---- The rest of the desktop

void ioSoundBell();
std::string clipboardReadText();
bool clipboardWriteText(std::string_view text);
bool ioDisablePowerManager(int32_t disable);
void ioNoopHook250();
void ioNoopHook251();
void ioNoopHook252();
void ioNoopHook253();

}  // namespace gorvel::host
