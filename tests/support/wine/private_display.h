// A screen, keyboard, pointer and clipboard that no other test shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/utilities/process.h"

namespace gorvel::test {

struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// It has no window manager, and must outlive the programs that use it.
class PrivateDisplay {
public:
    PrivateDisplay();

    // The value of DISPLAY.
    const std::string& name() const { return name_; }

    // Names the Windows desktop that goes with this display.
    std::string desktopName() const { return "display" + std::to_string(server_.id()); }

    // Real input: xdotool({"mousemove", "10", "20", "click", "1"}).
    std::string xdotool(Command arguments) const;

    // The pixels on the screen, as 0x00RRGGBB in rows from the top.
    std::vector<uint32_t> capture(const ScreenArea& area) const;

    static constexpr ScreenArea WholeScreen{0, 0, 1280, 1024};

private:
    Process server_;
    std::string name_;
};

}  // namespace gorvel::test
