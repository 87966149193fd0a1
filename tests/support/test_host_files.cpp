// The test host's image files, and loading from them.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/image/image_file.h"
#include "tests/support/test_host.h"

namespace gorvel {
namespace {

using host::ImageFileHandle;
using test::hostState;

// The descriptor -1 becomes None.
ImageFileHandle handleOf(int descriptor) { return static_cast<ImageFileHandle>(descriptor + 1); }
// Undoes handleOf: handle 1 is descriptor 0, and None turns back into -1, which the system calls
// below refuse.
int descriptorOf(ImageFileHandle file) { return static_cast<int>(file) - 1; }

// Repeats a read or a write until all is done or nothing more happens, and answers how much is done.
template <class Byte, class Transfer>
size_t transferAll(Transfer transfer, ImageFileHandle file, Byte* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t step = transfer(descriptorOf(file), bytes + done, size - done);
        // Zero is the end of the file and a negative step an error. Either ends the loop, and the
        // bytes moved before it still count.
        if (step <= 0) break;
        done += static_cast<size_t>(step);
    }
    return done;
}

// Owns a descriptor for one load. It is opened without imageFileOpen, so hostState neither records
// the name nor makes the open fail.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : handle_(handleOf(descriptor)) {
        // A constructor that throws runs no destructor, so -1 is never closed.
        if (handle_ == ImageFileHandle::None) throw std::runtime_error("cannot open the image file");
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { close(descriptorOf(handle_)); }

    ImageFileHandle handle() const { return handle_; }

    // The heap size asked for is the whole file, with whatever lies before the offset, plus the
    // room: 1000 bytes and room for 500 make 1500.
    void load(uint64_t heapRoom, uint64_t offset) const {
        core::loadImageFile(handle_, host::imageFileSize(handle_) + heapRoom, offset);
    }

private:
    ImageFileHandle handle_;
};

}  // namespace

ImageFileHandle host::imageFileOpen(const char* name, const char* mode) {
    hostState.files.opened.emplace_back(name);
    if (hostState.files.failsToOpen) return ImageFileHandle::None;
    // Only the first letter counts: w creates or empties the file and permits reading too, while
    // other modes only read.
    const int flags = mode[0] == 'w' ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY;
    return handleOf(open64(name, flags | O_CLOEXEC, S_IRUSR | S_IWUSR));
}

bool host::imageFileClose(ImageFileHandle file) {
    // The close comes first, so a failure that a test asks for still gives the descriptor back.
    return close(descriptorOf(file)) == 0 && !hostState.files.failsToClose;
}

uint64_t host::imageFilePosition(ImageFileHandle file) {
    return static_cast<uint64_t>(lseek64(descriptorOf(file), 0, SEEK_CUR));
}

void host::imageFileSeek(ImageFileHandle file, uint64_t offset) {
    lseek64(descriptorOf(file), static_cast<off64_t>(offset), SEEK_SET);
}

uint64_t host::imageFileSize(ImageFileHandle file) {
    struct stat64 status {};
    return fstat64(descriptorOf(file), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

size_t host::imageFileRead(void* buffer, size_t elementSize, size_t count, ImageFileHandle file) {
    // Answers whole elements: 10 bytes read in elements of 4 make 2, though the position has moved
    // by 10.
    return transferAll(read, file, static_cast<char*>(buffer), elementSize * count) / elementSize;
}

size_t host::imageFileWrite(const void* buffer, size_t elementSize, size_t count, ImageFileHandle file) {
    // The room acts as free disk space. With 10 bytes of it, 3 elements of 4 bytes write 10 bytes,
    // answer 2 and leave none.
    const auto size = static_cast<size_t>(std::min<uint64_t>(elementSize * count, hostState.files.room));
    const size_t written = transferAll(write, file, static_cast<const char*>(buffer), size);
    hostState.files.room -= written;
    if (hostState.files.afterWrite) hostState.files.afterWrite();
    return written / elementSize;
}

bool host::imageFileReplace(const char* source, const char* target) {
    return !hostState.files.failsToReplace && std::rename(source, target) == 0;
}

void host::imageFileRemove(const char* name) { unlink(name); }

void test::loadImageAt(const std::string& path, uint64_t heapRoom, uint64_t offset) {
    OpenFile{open64(path.c_str(), O_RDONLY | O_CLOEXEC)}.load(heapRoom, offset);
}

void test::loadImageBytes(std::span<const uint8_t> bytes, uint64_t heapRoom, uint64_t offset) {
    const OpenFile file{memfd_create("image", MFD_CLOEXEC)};
    // Writes without imageFileWrite, so hostState's room cannot cut the image short and its hook
    // does not run.
    if (transferAll(write, file.handle(), bytes.data(), bytes.size()) != bytes.size())
        throw std::runtime_error("cannot write the image file");
    file.load(heapRoom, offset);
}

}  // namespace gorvel
