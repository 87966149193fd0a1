#include "file_record.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "gorvel/handle_table.h"
#include "gorvel/win32/clock.h"
#include "gorvel/win32/files.h"

namespace gorvel::file {
namespace {

HandleTable<host::FileHandle> openFiles;

// Null unless the record is valid.
HANDLE fileOf(const FileRecord& record) {
    const auto* file = record.session == fileSessionId() ? openFiles.find(record.handle) : nullptr;
    return file ? file->get() : nullptr;
}

HANDLE writableFileOf(const FileRecord& record) { return record.writable ? fileOf(record) : nullptr; }

// A pipe or device has no size, and counts as empty.
void refreshSize(FileRecord& record, HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) size = {};
    record.sizeLow = size.LowPart;
    record.sizeHigh = static_cast<uint32_t>(size.HighPart);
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
    refreshSize(record, file.get());
    record.handle = openFiles.add(std::make_unique<host::FileHandle>(std::move(file)));
    if (record.handle == 0) return std::nullopt;
    return record;
}

bool fileRecordClose(FileRecord& record) {
    if (!fileOf(record)) return false;
    const bool closed = CloseHandle(openFiles.remove(record.handle)->release());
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
    HANDLE file = writableFileOf(record);
    if (!file) return false;
    DWORD count = 0;
    const bool written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    refreshSize(record, file);
    return written && count == bytes.size();
}

bool fileRecordFlush(const FileRecord& record) {
    HANDLE file = fileOf(record);
    // The system refuses to flush a file that is open for reading, which has nothing to lose.
    return file && (!record.writable || FlushFileBuffers(file));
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
    HANDLE file = writableFileOf(record);
    const auto start = fileRecordPosition(record);
    if (!file || !start || !fileRecordSeek(record, position)) return false;
    if (!SetEndOfFile(file)) {
        fileRecordSeek(record, *start);
        return false;
    }
    refreshSize(record, file);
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
