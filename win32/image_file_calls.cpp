// The calls through which the core reads and writes image files.
#include <windows.h>

#include <cstring>
#include <set>

#include "core/host.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/paths.h"

namespace gorvel::host {
namespace {

// Gives the core file calls in the style of the C library on top of system handles. Files opened
// for writing are remembered in this set from imageFileOpen to imageFileClose, which forces their
// data to the disk and reports whether that worked. A new image can thus be written under another
// name, closed, and moved over the last one with imageFileReplace once the close has succeeded.
std::set<ImageFileHandle> filesBeingWritten;

// One more than the system's handle, so that INVALID_HANDLE_VALUE becomes None.
ImageFileHandle toImageFile(HANDLE handle) {
    // INVALID_HANDLE_VALUE has all bits set, so adding 1 to it as an unsigned number wraps round
    // to 0.
    return ImageFileHandle{reinterpret_cast<uintptr_t>(handle) + 1};
}
HANDLE toSystem(ImageFileHandle file) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file) - 1); }

// A distance of 0 from FILE_CURRENT moves nothing and just answers the position.
uint64_t movePointer(ImageFileHandle file, uint64_t distance, DWORD origin) {
    LARGE_INTEGER position{};
    SetFilePointerEx(toSystem(file), {.QuadPart = static_cast<LONGLONG>(distance)}, &position, origin);
    return static_cast<uint64_t>(position.QuadPart);
}

// Windows refuses to rename a file over such a one, but Wine does not.
bool isReadOnly(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool userRetriesRead(DWORD read, DWORD wanted) {
    const int answer = messageBoxFormat(MB_ABORTRETRYIGNORE, "Gorvel Warning",
                                        "Image file read problem (%lu out of %lu bytes read)", read, wanted);
    // Retry and Ignore both have the read tried again; any other answer gives up.
    return answer == IDRETRY || answer == IDIGNORE;
}

}  // namespace

ImageFileHandle imageFileOpen(const char* name, const char* mode) {
    if (!systemPath(name) || std::strchr(mode, 'a')) return ImageFileHandle::None;
    // Only a 'w' in the mode asks for writing, and it empties a file that exists. Other programs
    // may then read the file but not write to it.
    const bool writes = std::strchr(mode, 'w') != nullptr;
    const ImageFileHandle file =
        toImageFile(CreateFileA(name, writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                writes ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                writes ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (writes && file != ImageFileHandle::None) filesBeingWritten.insert(file);
    return file;
}

bool imageFileClose(ImageFileHandle file) {
    // A snapshot must be on the disk before it takes the place of the last one.
    HANDLE handle = toSystem(file);
    // SetEndOfFile cuts the file at the current position, so a writer must leave the pointer
    // behind the last byte that is to stay. The handle is taken out of the set because the system
    // may give the same value to a later file.
    const bool isComplete =
        !filesBeingWritten.erase(file) || (SetEndOfFile(handle) && FlushFileBuffers(handle));
    // CloseHandle comes first, so that the handle is closed even when the flush has failed.
    return CloseHandle(handle) && isComplete;
}

uint64_t imageFilePosition(ImageFileHandle file) { return movePointer(file, 0, FILE_CURRENT); }
void imageFileSeek(ImageFileHandle file, uint64_t offset) { movePointer(file, offset, FILE_BEGIN); }

uint64_t imageFileSize(ImageFileHandle file) {
    LARGE_INTEGER size{};
    GetFileSizeEx(toSystem(file), &size);
    return static_cast<uint64_t>(size.QuadPart);
}

size_t imageFileRead(void* buffer, size_t elementSize, size_t count, ImageFileHandle file) {
    const auto wanted = static_cast<DWORD>(elementSize * count);
    // This also keeps an element size of 0 from reaching the division below.
    if (wanted == 0) return 0;
    const uint64_t start = imageFilePosition(file);
    for (;;) {
        DWORD read = 0;
        ReadFile(toSystem(file), buffer, wanted, &read, nullptr);
        // Only whole elements count: 10 bytes read in elements of 4 answer 2.
        if (read == wanted || !userRetriesRead(read, wanted)) return read / elementSize;
        // A short read has moved the pointer, and the next attempt fills the buffer from its
        // beginning again.
        imageFileSeek(file, start);
    }
}

size_t imageFileWrite(const void* buffer, size_t elementSize, size_t count, ImageFileHandle file) {
    const auto wanted = static_cast<DWORD>(elementSize * count);
    if (wanted == 0) return 0;
    DWORD written = 0;
    WriteFile(toSystem(file), buffer, wanted, &written, nullptr);
    // A short write is not tried again; the caller learns of it from a count below the one it
    // asked for.
    return written / elementSize;
}

bool imageFileReplace(const char* source, const char* target) {
    return systemPath(source) && systemPath(target) && !isReadOnly(target) &&
           MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void imageFileRemove(const char* name) {
    if (systemPath(name)) DeleteFileA(name);
}

}  // namespace gorvel::host
