// The main window's size, hooks, menu and cursor.
#include <array>

#include "core/image/image_file.h"
#include "gorvel/win32/resource.h"
#include "tests/win32/window_fixture.h"
#include "win32/console.h"

namespace gorvel::host {
namespace {

TEST_F(MainWindow, StartsWithTheSavedExtentWithinTheDesktopsLimits) {
    const auto extentFrom = [](uint32_t saved) {
        core::imageSettings.savedWindowSize = saved;
        setInitialWindowSize();
        return ioWindowExtent();
    };
    // An extent has the width in its high 16 bits and the height in its low 16. A saved 0 stands
    // for 640 by 480, and a height of 30 is raised to 64.
    EXPECT_EQ(extentFrom(0), 640U << 16 | 480);
    EXPECT_EQ(extentFrom(300 << 16 | 30), 300U << 16 | 64);
    EXPECT_LE(LOWORD(extentFrom(300 << 16 | 20000)), GetSystemMetrics(SM_CYFULLSCREEN));
    EXPECT_FALSE(ioResizeWindowClient(100, 100)) << "it is hidden";
}

TEST_F(MainWindow, OffersEveryMessageToOneHookAndTheUnknownOnesToTheOther) {
    const MessageHook swallow = [](HWND, UINT, WPARAM wParam, LPARAM) { return wParam == 'x' ? 7 : 0; };
    firstMessageHook = swallow;
    // firstMessageHook is asked about messages that the window does not handle itself, such as
    // WM_USER, and its 7 becomes a plain 1. WM_CHAR below passes it by, so the key arrives
    // although the hook would take an x.
    EXPECT_EQ(send(WM_USER, 'x'), 1);
    EXPECT_EQ(send(WM_USER, 'y'), 0);
    send(WM_CHAR, 'x');
    EXPECT_EQ(ioTakeKey(), 'x');
    // preMessageHook comes before the window's own handling, so the same key is now swallowed and
    // ioTakeKey answers -1, for no key.
    preMessageHook = swallow;
    send(WM_CHAR, 'x');
    EXPECT_EQ(ioTakeKey(), -1);
    firstMessageHook = preMessageHook = nullptr;
}

TEST_F(MainWindow, OnePaintSatisfiesTheSystemAndLeavesTheConsoleItsOwn) {
    preferences.showsConsole = 1;
    applyConsolePreference();
    setInitialWindowSize();
    ShowWindow(stWindow, SW_SHOWNOACTIVATE);
    // Static, because a lambda that becomes a plain function pointer can capture nothing.
    static int framesDrawn = 0;
    preMessageHook = [](HWND, UINT message, WPARAM, LPARAM) {
        framesDrawn += message == WM_NCPAINT;
        return 0;
    };
    RedrawWindow(stWindow, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_INTERNALPAINT | RDW_ALLCHILDREN);
    // Frames drawn while showing and invalidating do not count; from here a single flush has to do
    // the painting.
    framesDrawn = 0;
    ioFlushDisplay();
    preMessageHook = nullptr;

    EXPECT_EQ(framesDrawn, 1);
    EXPECT_FALSE(GetUpdateRect(stWindow, nullptr, FALSE));
    EXPECT_TRUE(GetUpdateRect(consoleWindow(), nullptr, FALSE));
}

// Items are "id text", with a * when checked.
std::string describe(HMENU menu, int first = 0) {
    std::string text;
    for (int position = first; position < GetMenuItemCount(menu); ++position) {
        char label[64] = "";
        GetMenuStringA(menu, position, label, sizeof label, MF_BYPOSITION);
        const bool isChecked = GetMenuState(menu, position, MF_BYPOSITION) & MF_CHECKED;
        // Submenus are described by recursion, in brackets. A separator has an empty label and
        // leaves its bar alone.
        if (const HMENU submenu = GetSubMenu(menu, position))
            text += std::string{label} + " (" + describe(submenu) + ")";
        else if (*label)
            text += std::to_string(GetMenuItemID(menu, position)) + " " + label + (isChecked ? "*" : "");
        text += "|";
    }
    return text;
}

TEST_F(MainWindow, HasThePreferencesAtTheEndOfItsSystemMenu) {
    // Choosing 176 puts the check mark on that item, which the text below expects.
    send(WM_SYSCOMMAND, 176);
    const HMENU menu = GetSystemMenu(stWindow, FALSE);
    // The last two items are a separator and the submenu, hence the bar at the start. The ids are
    // multiples of 16 because Windows keeps the low four bits of a WM_SYSCOMMAND for itself.
    EXPECT_THAT(
        describe(menu, GetMenuItemCount(menu) - 2),
        testing::AllOf(
            testing::StartsWith("|&VM Preferences (0 [Gorvel VM Preferences]||Mouse Mapping "
                                "(176 1 button mouse*|112 3 button mouse|)|Security Settings ("
                                "208 Allow file access*|224 Allow image writes*|240 Allow socket access*|)"),
            testing::HasSubstr("272 Thread Priority Boost*||128 Printer configuration ...|)|Debug"),
            testing::EndsWith("256 Dump call stack|)||16 Display version information|)|")));
}

// The first four pixels of the present cursor's last row, drawn over red.
std::array<COLORREF, 4> cursorOverRed() {
    const WindowContext screen{nullptr};
    const GdiObject<HBITMAP> bitmap{CreateCompatibleBitmap(screen.get(), 32, 32)};
    const GdiObject<HBRUSH> red{CreateSolidBrush(RGB(255, 0, 0))};
    // Declared after the bitmap, the context is destroyed before it; a bitmap still selected into
    // a context cannot be deleted.
    const DeviceContext context{CreateCompatibleDC(screen.get())};
    SelectObject(context.get(), bitmap.get());
    DrawIconEx(context.get(), 0, 0, GetCursor(), 0, 0, 0, red.get(), DI_NORMAL);
    std::array<COLORREF, 4> pixels{};
    for (int x = 0; x < 4; ++x) pixels[x] = GetPixel(context.get(), x, CursorSize - 1);
    return pixels;
}

TEST_F(MainWindow, ShowsTheImagesCursor) {
    constexpr COLORREF Black = 0, White = RGB(255, 255, 255), Red = RGB(255, 0, 0), Cyan = RGB(0, 255, 255);
    std::array<uint32_t, CursorSize> bits{};
    std::array<uint32_t, CursorSize> mask{};
    // The top bit is the leftmost pixel. From left to right, bit and mask are 1 1, 0 1, 1 0 and 0
    // 0, which give black, white, the inverse of the red ground (cyan) and the ground itself.
    // Without a mask, set bits are black and the others transparent.
    bits.back() = 0b1010U << 28;
    mask.back() = 0b1100U << 28;

    ioDefineCursorNoMask(bits, 0, 0);
    EXPECT_THAT(cursorOverRed(), testing::ElementsAre(Black, Red, Black, Red));

    // The offsets are the hot spot negated: -3 and -5 give 3 and 5.
    ioDefineCursor(bits, mask, -3, -5);
    // With the cursor taken away, the handling of WM_SETCURSOR has to bring it back.
    SetCursor(nullptr);
    send(WM_SETCURSOR, reinterpret_cast<WPARAM>(stWindow), HTCLIENT);
    EXPECT_THAT(cursorOverRed(), testing::ElementsAre(Black, White, Cyan, Red));
    ICONINFO cursor{};
    GetIconInfo(GetCursor(), &cursor);
    EXPECT_EQ(cursor.xHotspot, 3U);
    EXPECT_EQ(cursor.yHotspot, 5U);
}

}  // namespace
}  // namespace gorvel::host
