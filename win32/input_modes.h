// What the two ways of delivering input have in common, and how each is fed.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace gorvel::host {

enum Button : int32_t { Blue = 1, Yellow = 2, Red = 4 };
enum Modifier : int32_t { Shift = 1, Control = 2, Option = 4, Command = 8 };
enum class Press : int32_t { Character, Down, Up };

// The buttons that are down according to a mouse message's wParam, as the preferences map them.
int32_t buttonsOf(WPARAM mouseFlags);

inline bool isKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }
// Alt is the command key; together with control it is the option key.
int32_t keyboardModifiers();

// The character of a key for which the system sends none, or whose own is not used.
std::optional<uint8_t> specialKeyCode(uint8_t virtualKey);

// Holds one element less than it has slots, and makes room by dropping the oldest.
template <class T, size_t Slots>
class Ring {
public:
    bool isEmpty() const { return read_ == write_; }
    const T& oldest() const { return slots_[read_]; }
    void dropOldest() { read_ = (read_ + 1) % Slots; }

    void add(const T& element) {
        slots_[write_] = element;
        write_ = (write_ + 1) % Slots;
        if (isEmpty()) dropOldest();
    }

private:
    std::array<T, Slots> slots_{};
    size_t read_ = 0;
    size_t write_ = 0;
};

// `key` is a virtual key, or a character of code page 1252. Both answer as recordKey does.

void queueMouseEvent(const MSG& message);
void queueWheelEvent(DWORD time, int turn);
bool queueKeyboardEvent(DWORD time, Press press, uint8_t key);

void notePolledMouse(const MSG& message);
void notePolledWheel(int turn);
bool notePolledKey(Press press, uint8_t key);

}  // namespace gorvel::host
