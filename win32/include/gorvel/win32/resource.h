// Owning types for what Windows hands out, so that error paths need no clean-up code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace gorvel::host {

// Owns one value of type T, and gives it to `Release` in the end. `None` is the value that stands for
// nothing:
//     using Socket = UniqueResource<SOCKET, closesocket, -1>;
// Releasing leaves the thread's last error alone, so a failure can still be logged after its clean-up.
template <class T, auto Release, intptr_t None = 0>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : value_(value) {}
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    explicit operator bool() const { return value_ != none(); }
    T get() const { return value_; }

    // Gives up ownership.
    T release() { return std::exchange(value_, none()); }

    void reset(T value = none()) {
        const T old = std::exchange(value_, value);
        if (old == none()) return;
        const DWORD error = GetLastError();
        Release(old);
        SetLastError(error);
    }

    // For a call that answers through a pointer. Releases the present value first.
    T* put() {
        reset();
        return &value_;
    }

private:
    static T none() {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(None);
        else
            return static_cast<T>(None);
    }

    T value_ = none();
};

// Calls that fail with null give a Handle, those that fail with INVALID_HANDLE_VALUE one of the next two.
using Handle = UniqueResource<HANDLE, CloseHandle>;
using FileHandle = UniqueResource<HANDLE, CloseHandle, -1>;
using FindHandle = UniqueResource<HANDLE, FindClose, -1>;

using Library = UniqueResource<HMODULE, FreeLibrary>;
using GlobalMemory = UniqueResource<HGLOBAL, GlobalFree>;
using Window = UniqueResource<HWND, DestroyWindow>;
// From CreateDC or CreateCompatibleDC.
using DeviceContext = UniqueResource<HDC, DeleteDC>;
template <class T>
using GdiObject = UniqueResource<T, DeleteObject>;

// Null if the library has no such export.
template <class Function>
Function* findInLibrary(HMODULE library, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The device context of a window's client area, or of the screen for a null window.
class WindowContext {
public:
    explicit WindowContext(HWND window) : window_(window), context_(GetDC(window)) {}
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;
    ~WindowContext() {
        if (context_) ReleaseDC(window_, context_);
    }

    explicit operator bool() const { return context_ != nullptr; }
    HDC get() const { return context_; }

private:
    HWND window_;
    HDC context_;
};

// A block of global memory, locked and seen as a T. Null if the block is null or cannot be locked.
template <class T>
class LockedMemory {
public:
    explicit LockedMemory(HGLOBAL block)
        : block_(block), data_(block ? static_cast<T*>(GlobalLock(block)) : nullptr) {}
    LockedMemory(const LockedMemory&) = delete;
    LockedMemory& operator=(const LockedMemory&) = delete;
    ~LockedMemory() {
        if (data_) GlobalUnlock(block_);
    }

    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T* operator->() const { return data_; }
    size_t byteSize() const { return data_ ? GlobalSize(block_) : 0; }

private:
    HGLOBAL block_;
    T* data_;
};

}  // namespace gorvel::host
