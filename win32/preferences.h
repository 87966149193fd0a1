// The user's preferences: the file beside the program, and the menu that changes them.
#pragma once

#include <windows.h>

#include <string>

namespace gorvel::host {

// The flags are ints, like the two in gorvel/win32/settings.h that belong with them.
struct Preferences {
    std::string windowTitleSetting;
    int defersUpdates = 1;
    int showsConsole = 0;
    int showsConsoleOnOutput = 1;
    int reducesCpuUsage = 1;
    int reducesCpuInBackground = 0;
    int hasOneButtonMouse = 0;
    int hasThreeButtonMouse = 0;
    int boostsPriority = 1;
    int showsAllocations = 0;  // for this run only
};

inline Preferences preferences;

// The system keeps the low four bits of a system-menu command to itself, so these are multiples of 16.
enum class MenuItem : UINT {
    About = 16,
    DeferUpdate = 32,
    ShowConsole = 48,
    DumpNetworkState = 64,
    DynamicConsole = 80,
    ReduceCpuUsage = 96,
    ThreeButtonMouse = 112,
    PrinterSetup = 128,
    ShowAllocations = 144,
    ReduceCpuInBackground = 160,
    OneButtonMouse = 176,
    UseDirectSound = 192,
    AllowFileAccess = 208,
    AllowImageWrites = 224,
    AllowSocketAccess = 240,
    DumpCallStack = 256,
    PriorityBoost = 272,
    UseOpenGl = 288,
    First = About,
    Last = UseOpenGl,
};

// Also sets the image's name, if the file has one.
void readIniPreferences();

// Appends the menu to the main window's system menu, and writes every flag back to the file.
void createPreferenceMenu();
void showPreferenceMenu();
void handlePreferenceCommand(MenuItem item);
// Sets the check marks from the flags.
void checkPreferenceItems();

}  // namespace gorvel::host
