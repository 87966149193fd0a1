// Open files, and the records by which the image holds them.
//
// The image can write anything into a record, so every operation first makes sure that it names a file that
// was opened in this run and is still open. Failure is false or an empty answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gorvel::file {

struct FileRecord {
    uint32_t handle;  // an id in the table of open files
    uint32_t session;
    uint32_t writable;
    uint32_t spare;
    // As of the opening, or of the last write or truncation through this record.
    uint32_t sizeLow;
    uint32_t sizeHigh;
    uint32_t moreSpare[2];
};
static_assert(sizeof(FileRecord) == 32);

// Tells this run's records from those that a snapshot has kept. Never 0.
uint32_t fileSessionId();

std::optional<FileRecord> fileRecordOpen(std::string_view name, bool writable);
bool fileRecordClose(FileRecord& record);

// The number of bytes read, which is 0 at the end of a file or pipe.
std::optional<size_t> fileRecordRead(const FileRecord& record, std::span<uint8_t> bytes);
// Succeeds only if every byte was written.
bool fileRecordWrite(FileRecord& record, std::span<const uint8_t> bytes);
bool fileRecordFlush(const FileRecord& record);

std::optional<uint64_t> fileRecordPosition(const FileRecord& record);
bool fileRecordSeek(const FileRecord& record, uint64_t position);
std::optional<uint64_t> fileRecordLength(const FileRecord& record);
std::optional<bool> fileRecordAtEnd(const FileRecord& record);
// Moves to the position, and makes it the end.
bool fileRecordTruncate(FileRecord& record, uint64_t position);

bool fileDeleteNamed(std::string_view name);
// Never replaces a file.
bool fileRenameNamed(std::string_view oldName, std::string_view newName);

}  // namespace gorvel::file
