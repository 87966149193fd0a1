#include "file_record.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "gorvel/handle_table.h"
#include "gorvel/win32/clock.h"
#include "gorvel/win32/files.h"

namespace gorvel::file {
namespace {

struct OpenFile {
    host::FileHandle file;
    // Kept for a writable file on disk. That is shared for reading only: no other handle, in this process or
    // another, can write to it or truncate it while it is open. Only this one changes its size, so a write
    // need not ask for it.
    std::optional<uint64_t> size;
};

HandleTable<OpenFile> openFiles;

// Null unless the record is valid.
OpenFile* openFileOf(const FileRecord& record) {
    return record.session == fileSessionId() ? openFiles.find(record.handle) : nullptr;
}

HANDLE fileOf(const FileRecord& record) {
    const OpenFile* opened = openFileOf(record);
    return opened ? opened->file.get() : nullptr;
}

OpenFile* writableFileOf(const FileRecord& record) { return record.writable ? openFileOf(record) : nullptr; }

// Empty for a pipe or device, which has no size.
std::optional<uint64_t> systemSizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

void storeSize(FileRecord& record, std::optional<uint64_t> size) {
    const uint64_t known = size.value_or(0);
    record.sizeLow = static_cast<uint32_t>(known);
    record.sizeHigh = static_cast<uint32_t>(known >> 32);
}

// Asks the system; a size that is kept takes the answer.
std::optional<uint64_t> askSize(OpenFile& opened) {
    const auto size = systemSizeOf(opened.file.get());
    if (opened.size) opened.size = size;
    return size;
}

// A whole write can only have moved the end to where it stopped.
std::optional<uint64_t> sizeAfterWrite(OpenFile& opened, bool isWhole) {
    LARGE_INTEGER end;
    if (!opened.size || !isWhole || !SetFilePointerEx(opened.file.get(), {}, &end, FILE_CURRENT))
        return askSize(opened);
    return opened.size = std::max(*opened.size, static_cast<uint64_t>(end.QuadPart));
}

}  // namespace

uint32_t fileSessionId() {
    static const uint32_t session = host::newSessionId();
    return session;
}

std::optional<FileRecord> fileRecordOpen(std::string_view name, bool writable) {
    host::FileHandle file = host::openFile(name, writable, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file) return std::nullopt;

    FileRecord record{};
    record.session = fileSessionId();
    record.writable = writable;
    const auto size = systemSizeOf(file.get());
    storeSize(record, size);
    const bool keepsSize = writable && size && GetFileType(file.get()) == FILE_TYPE_DISK;
    record.handle =
        openFiles.add(std::make_unique<OpenFile>(OpenFile{std::move(file), keepsSize ? size : std::nullopt}));
    if (record.handle == 0) return std::nullopt;
    return record;
}

bool fileRecordClose(FileRecord& record) {
    if (!fileOf(record)) return false;
    const bool closed = CloseHandle(openFiles.remove(record.handle)->file.release());
    record = {};
    return closed;
}

std::optional<size_t> fileRecordRead(const FileRecord& record, std::span<uint8_t> bytes) {
    HANDLE file = fileOf(record);
    if (!file) return std::nullopt;
    DWORD count = 0;
    if (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr)) return count;

    // These are the end of the data, and a pipe's message that the next read will go on with.
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE || error == ERROR_MORE_DATA) return count;
    return std::nullopt;
}

bool fileRecordWrite(FileRecord& record, std::span<const uint8_t> bytes) {
    OpenFile* opened = writableFileOf(record);
    if (!opened) return false;
    DWORD count = 0;
    const bool isWhole =
        WriteFile(opened->file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
        count == bytes.size();
    storeSize(record, sizeAfterWrite(*opened, isWhole));
    return isWhole;
}

bool fileRecordFlush(const FileRecord& record) {
    HANDLE file = fileOf(record);
    return file && FlushFileBuffers(file);
}

std::optional<uint64_t> fileRecordPosition(const FileRecord& record) {
    HANDLE file = fileOf(record);
    LARGE_INTEGER position;
    if (!file || !SetFilePointerEx(file, {}, &position, FILE_CURRENT)) return std::nullopt;
    return static_cast<uint64_t>(position.QuadPart);
}

bool fileRecordSeek(const FileRecord& record, uint64_t position) {
    HANDLE file = fileOf(record);
    return file && host::seekTo(file, static_cast<int64_t>(position));
}

std::optional<uint64_t> fileRecordLength(const FileRecord& record) {
    if (!fileOf(record)) return std::nullopt;
    return uint64_t{record.sizeHigh} << 32 | record.sizeLow;
}

std::optional<bool> fileRecordAtEnd(const FileRecord& record) {
    const auto position = fileRecordPosition(record);
    if (!position) return std::nullopt;
    return position == fileRecordLength(record);
}

bool fileRecordTruncate(FileRecord& record, uint64_t position) {
    OpenFile* opened = writableFileOf(record);
    const auto start = fileRecordPosition(record);
    if (!opened || !start || !fileRecordSeek(record, position)) return false;
    if (!SetEndOfFile(opened->file.get())) {
        fileRecordSeek(record, *start);
        return false;
    }
    storeSize(record, askSize(*opened));
    return true;
}

bool fileDeleteNamed(std::string_view name) {
    const auto path = host::systemPath(name);
    return path && DeleteFileA(path->c_str());
}

bool fileRenameNamed(std::string_view oldName, std::string_view newName) {
    const auto source = host::systemPath(oldName);
    const auto target = host::systemPath(newName);
    return source && target && MoveFileA(source->c_str(), target->c_str());
}

}  // namespace gorvel::file
