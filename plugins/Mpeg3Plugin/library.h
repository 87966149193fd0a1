// What every use of libmpeg3 has in common: its file record, and its messages.
#pragma once

#include <mpeg3.h>

#include <memory>
#include <string>

namespace gorvel::mpeg {

using LibraryFile = std::unique_ptr<mpeg3_t, decltype(&mpeg3_delete)>;

// A record without streams. Nothing is opened yet.
LibraryFile newLibraryFile(std::string path);

// The library's messages go to the program's output, except while one of these is in scope.
class MutedLibrary {
public:
    MutedLibrary();
    MutedLibrary(const MutedLibrary&) = delete;
    MutedLibrary& operator=(const MutedLibrary&) = delete;
    ~MutedLibrary();
};

}  // namespace gorvel::mpeg
