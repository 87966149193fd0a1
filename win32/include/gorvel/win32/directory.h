// Listing, making and removing directories. For the interpreter's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvel::host {

constexpr char PathSeparator = '\\';

struct DirectoryEntry {
    std::string name;
    uint32_t creationTime = 0;  // local time, in seconds since 1901
    uint32_t modificationTime = 0;
    bool isDirectory = false;
    uint64_t size = 0;  // 0 for a directory
};

enum class Lookup { Found, NoMoreEntries, BadPath };

// Entries count from 1, without "." and "..". The empty path lists the drives. To ask for one index after
// the other costs one system call each.
Lookup listDirectoryEntry(std::string_view path, int32_t index, DirectoryEntry& entry);

bool makeDirectory(std::string_view path);
bool removeDirectory(std::string_view path);

}  // namespace gorvel::host
