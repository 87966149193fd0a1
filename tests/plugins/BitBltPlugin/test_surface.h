// A registered surface that holds a picture and keeps a record of its locks.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>

#include "blit.h"
#include "gorvel/surface.h"

namespace gorvel::test {

// Rows lie further apart than in a Form, and the memory ends with the last of them, so that the sanitizers
// see any access beyond it.
class TestSurface {
public:
    explicit TestSurface(const Picture& picture)
        : reportedDepth(picture.depth()),
          shape_{picture.width, picture.height, picture.signedDepth},
          memory_(picture.height == 0 ? 0 : static_cast<size_t>(pitch() * picture.height - Gap)) {
        for (int y = 0; y < shape_.height; ++y)
            std::copy_n(picture.words.begin() + y * shape_.wordsPerRow(), shape_.wordsPerRow(),
                        memory_.begin() + y * pitch());
        static constexpr SurfaceCallbacks Callbacks{1, 0, getFormat, lock, unlock, show};
        auto* registerSurface =
            Machine::exportedBy<SurfaceFunctions::Register>(SurfaceModuleName, "ioRegisterSurface");
        if (registerSurface(reinterpret_cast<SurfaceId>(this), &Callbacks, &handle_) == 0)
            throw std::runtime_error{"the surface was refused"};
    }
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;
    ~TestSurface() {
        Machine::exportedBy<SurfaceFunctions::Unregister>(SurfaceModuleName, "ioUnregisterSurface")(handle_);
    }

    int32_t handle() const { return handle_; }
    // Its extent and depth are not the surface's, which the module must ask for.
    Literal form() const { return arrayOf({handle_, 1, 1, 1}); }

    Words words() const {
        Words result;
        for (int y = 0; y < shape_.height; ++y) {
            const auto row = memory_.begin() + y * pitch();
            result.insert(result.end(), row, row + shape_.wordsPerRow());
        }
        return result;
    }

    int32_t reportedDepth;
    bool hasFormat = true;
    bool canBeLocked = true;
    int openLocks = 0;
    std::vector<std::string> calls;  // such as "lock 0 0 4 2"

private:
    static constexpr int Gap = 3;

    int pitch() const { return shape_.wordsPerRow() + Gap; }

    static TestSurface& of(SurfaceId id) { return *reinterpret_cast<TestSurface*>(id); }

    void record(std::string call, std::initializer_list<int32_t> numbers) {
        for (const int32_t number : numbers) call.append(" ").append(std::to_string(number));
        calls.push_back(call);
    }

    static int getFormat(SurfaceId id, int32_t* width, int32_t* height, int32_t* depth,
                         int32_t* mostSignificantFirst) {
        *width = of(id).shape_.width;
        *height = of(id).shape_.height;
        *depth = of(id).reportedDepth;
        *mostSignificantFirst = of(id).shape_.signedDepth > 0 ? 1 : 0;
        return of(id).hasFormat ? 1 : 0;
    }

    // A surface of no rows has no memory to answer, and a lock that answers none has not locked.
    static void* lock(SurfaceId id, int32_t* pitch, int32_t x, int32_t y, int32_t width, int32_t height) {
        if (!of(id).canBeLocked || of(id).memory_.empty()) return nullptr;
        of(id).record("lock", {x, y, width, height});
        ++of(id).openLocks;
        *pitch = of(id).pitch() * 4;
        return of(id).memory_.data();
    }

    static int unlock(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) {
        of(id).record("unlock", {x, y, width, height});
        --of(id).openLocks;
        return 1;
    }

    static int show(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) {
        of(id).record("show", {x, y, width, height});
        return 1;
    }

    Picture shape_;
    Words memory_;
    int32_t handle_ = -1;
};

}  // namespace gorvel::test
