#include "win32/preferences.h"

#include <algorithm>
#include <array>

#include "core/interpreter/stack_printer.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/settings.h"
#include "gorvel/win32/system_modules.h"
#include "gorvel/win32/window.h"
#include "win32/console.h"
#include "win32/printing.h"
#include "win32/startup_paths.h"

namespace gorvel::host {
namespace {

constexpr char Section[] = "Global";

struct Flag {
    MenuItem item;
    const char* key;  // null for a flag that is not stored
    int* value;
};

constexpr std::array<Flag, 11> Flags{{
    {MenuItem::DeferUpdate, "DeferUpdate", &preferences.defersUpdates},
    {MenuItem::ShowConsole, "ShowConsole", &preferences.showsConsole},
    {MenuItem::DynamicConsole, "DynamicConsole", &preferences.showsConsoleOnOutput},
    {MenuItem::ReduceCpuUsage, "ReduceCPUUsage", &preferences.reducesCpuUsage},
    {MenuItem::ReduceCpuInBackground, "ReduceCPUInBackground", &preferences.reducesCpuInBackground},
    {MenuItem::ThreeButtonMouse, "3ButtonMouse", &preferences.hasThreeButtonMouse},
    {MenuItem::OneButtonMouse, "1ButtonMouse", &preferences.hasOneButtonMouse},
    {MenuItem::UseDirectSound, "UseDirectSound", &fUseDirectSound},
    {MenuItem::PriorityBoost, "PriorityBoost", &preferences.boostsPriority},
    {MenuItem::UseOpenGl, "B3DXUsesOpenGL", &fUseOpenGL},
    {MenuItem::ShowAllocations, nullptr, &preferences.showsAllocations},
}};

HMENU preferenceMenu = nullptr;

// One character more than a path can have, so that a path that is too long does not pass for a shorter one.
std::string readText(const char* key) {
    char text[MAX_PATH + 1];
    return {text, GetPrivateProfileStringA(Section, key, "", text, sizeof text, iniFilePath().c_str())};
}

bool isAbsolute(std::string_view path) {
    return path.starts_with("\\\\") || path.substr(1).starts_with(":\\");
}

void writeFlag(const Flag& flag) {
    if (flag.key)
        WritePrivateProfileStringA(Section, flag.key, *flag.value ? "1" : "0", iniFilePath().c_str());
}

void syncPreferenceMenu() {
    checkPreferenceItems();
    applyConsolePreference();
    std::ranges::for_each(Flags, writeFlag);
}

struct Entry {
    MenuItem item;
    const char* text;
};

constexpr Entry Separator{};

void appendEntries(HMENU menu, std::initializer_list<Entry> entries) {
    for (const auto& [item, text] : entries)
        AppendMenuA(menu, text ? MF_STRING : MF_SEPARATOR, static_cast<UINT>(item), text);
}

void appendPopup(HMENU menu, const char* text, HMENU popup) {
    AppendMenuA(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text);
}

void appendSubmenu(HMENU menu, const char* text, std::initializer_list<Entry> entries) {
    HMENU submenu = CreatePopupMenu();
    appendEntries(submenu, entries);
    appendPopup(menu, text, submenu);
}

HMENU buildMenu() {
    using enum MenuItem;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | MF_DISABLED, 0, "[Gorvel VM Preferences]");
    appendEntries(menu, {Separator});
    appendSubmenu(menu, "Mouse Mapping",
                  {{OneButtonMouse, "1 button mouse"}, {ThreeButtonMouse, "3 button mouse"}});
    appendSubmenu(menu, "Security Settings",
                  {{AllowFileAccess, "Allow file access"},
                   {AllowImageWrites, "Allow image writes"},
                   {AllowSocketAccess, "Allow socket access"}});
    appendSubmenu(menu, "Display and Sound",
                  {{UseDirectSound, "Use DirectSound"},
                   {UseOpenGl, "Use OpenGL (instead of D3D)"},
                   {DeferUpdate, "Defer display update"}});
    appendSubmenu(menu, "System Configuration",
                  {{ReduceCpuUsage, "Reduce CPU usage"},
                   {ReduceCpuInBackground, "Reduce background CPU usage"},
                   {PriorityBoost, "Thread Priority Boost"},
                   Separator,
                   {PrinterSetup, "Printer configuration ..."}});
    appendSubmenu(menu, "Debug Options",
                  {{ShowConsole, "Show output console"},
                   {DynamicConsole, "Show console on errors"},
                   {ShowAllocations, "Show allocation activity"},
                   {DumpNetworkState, "Dump network state"},
                   {DumpCallStack, "Dump call stack"}});
    appendEntries(menu, {Separator, {About, "Display version information"}});
    return menu;
}

void toggleFlagOf(MenuItem item) {
    const auto flag = std::ranges::find(Flags, item, &Flag::item);
    if (flag == Flags.end()) return;
    *flag->value = !*flag->value;
    checkPreferenceItems();
    applyConsolePreference();
    writeFlag(*flag);
}

void toggleAccess(security::Access access) {
    security::setAllowed(access, !security::isAllowed(access));
    checkPreferenceItems();
}

void checkItem(MenuItem item, bool isChecked) {
    CheckMenuItem(preferenceMenu, static_cast<UINT>(item), isChecked ? MF_CHECKED : MF_UNCHECKED);
}

void showAboutBox() {
    messageBoxFormat(MB_OK, "About Gorvel VM on Win32",
                     "Gorvel 3.2.3 / Vell 1.8 VM (release) from Sep 17 2002\nCompiler: gcc %s", __VERSION__);
}

}  // namespace

void readIniPreferences() {
    if (const std::string image = readText("ImageFile"); !image.empty())
        setImageName(isAbsolute(image) ? image : vmDirectory() + image);
    preferences.windowTitleSetting = readText("WindowTitle").substr(0, MaxPathLength);

    const std::string path = iniFilePath();
    for (const auto& [item, key, value] : Flags)
        if (key) *value = GetPrivateProfileIntA(Section, key, *value, path.c_str()) != 0;
}

void createPreferenceMenu() {
    if (preferenceMenu) DestroyMenu(preferenceMenu);
    preferenceMenu = buildMenu();
    // A browser's child has no system menu; there, F2 is the only way in.
    if (HMENU systemMenu = GetSystemMenu(stWindow, FALSE)) {
        appendEntries(systemMenu, {Separator});
        appendPopup(systemMenu, "&VM Preferences", preferenceMenu);
    }
    syncPreferenceMenu();
}

void showPreferenceMenu() {
    syncPreferenceMenu();
    POINT mouse{};
    GetCursorPos(&mouse);
    TrackPopupMenu(preferenceMenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, mouse.x, mouse.y, 0, stWindow, nullptr);
}

void checkPreferenceItems() {
    for (const auto& [item, key, value] : Flags) checkItem(item, *value != 0);
    checkItem(MenuItem::AllowFileAccess, security::isAllowed(security::Access::Files));
    checkItem(MenuItem::AllowImageWrites, security::isAllowed(security::Access::ImageWrites));
    checkItem(MenuItem::AllowSocketAccess, security::isAllowed(security::Access::Sockets));
}

void handlePreferenceCommand(MenuItem item) {
    switch (item) {
    case MenuItem::About: return showAboutBox();
    case MenuItem::PrinterSetup: return showPrinterSetup();
    case MenuItem::AllowFileAccess: return toggleAccess(security::Access::Files);
    case MenuItem::AllowImageWrites: return toggleAccess(security::Access::ImageWrites);
    case MenuItem::AllowSocketAccess: return toggleAccess(security::Access::Sockets);
    case MenuItem::DumpNetworkState: return network::win32DebugPrintSocketState();
    case MenuItem::DumpCallStack: return core::printActiveStack();
    default: return toggleFlagOf(item);
    }
}

}  // namespace gorvel::host
