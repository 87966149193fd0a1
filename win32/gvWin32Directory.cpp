// Listing, making and removing directories.
#include <windows.h>

#include "gorvel/win32/clock.h"
#include "gorvel/win32/directory.h"
#include "gorvel/win32/paths.h"
#include "gorvel/win32/resource.h"

namespace gorvel::host {
namespace {

// The search of the last listing stays open for the next index.
struct Listing {
    std::string path;  // empty when there is nothing to continue
    int32_t index = 0;
    FindHandle search;  // none once it has ended
    WIN32_FIND_DATAA found{};
} listing;

uint32_t localSecondsOf(const FILETIME& time) {
    FILETIME local;
    SYSTEMTIME date;
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &date)) return 0;
    return secondsSince1901(date);
}

DirectoryEntry entryOf(const WIN32_FIND_DATAA& found) {
    const bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {found.cFileName, localSecondsOf(found.ftCreationTime), localSecondsOf(found.ftLastWriteTime),
            isDirectory, isDirectory ? 0 : uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow};
}

Lookup listDrive(int32_t index, DirectoryEntry& entry) {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if ((drives >> (letter - 'A') & 1) == 0 || --index != 0) continue;
        entry = {.name = {letter, ':'}, .isDirectory = true};
        return Lookup::Found;
    }
    return Lookup::NoMoreEntries;
}

void advance() {
    if (listing.search && !FindNextFileA(listing.search.get(), &listing.found)) listing.search.reset();
}

// Answers the `count`th entry from where the search stands.
Lookup takeEntry(int32_t count, DirectoryEntry& entry) {
    for (; listing.search; advance()) {
        const std::string_view name = listing.found.cFileName;
        if (name == "." || name == ".." || --count != 0) continue;
        entry = entryOf(listing.found);
        return Lookup::Found;
    }
    return Lookup::NoMoreEntries;
}

}  // namespace

Lookup listDirectoryEntry(std::string_view path, int32_t index, DirectoryEntry& entry) {
    entry = {};
    if (!path.empty() && path == listing.path && index == listing.index + 1) {
        listing.index = index;
        advance();
        return takeEntry(1, entry);
    }

    listing = {};
    if (path.empty()) return listDrive(index, entry);
    const auto pattern = systemPath(std::string{path} + (path.ends_with(PathSeparator) ? "*" : "\\*"));
    if (!pattern) return Lookup::BadPath;
    listing.search.reset(FindFirstFileA(pattern->c_str(), &listing.found));
    if (!listing.search)
        return GetLastError() == ERROR_NO_MORE_FILES ? Lookup::NoMoreEntries : Lookup::BadPath;

    // An index below 1 uses the search up, and must not make index 1 look like its continuation.
    if (index >= 1) listing.path = path;
    listing.index = index;
    return takeEntry(index, entry);
}

bool makeDirectory(std::string_view path) {
    const auto name = systemPath(path);
    return name && CreateDirectoryA(name->c_str(), nullptr);
}

bool removeDirectory(std::string_view path) {
    const auto name = systemPath(path);
    return name && RemoveDirectoryA(name->c_str());
}

}  // namespace gorvel::host
