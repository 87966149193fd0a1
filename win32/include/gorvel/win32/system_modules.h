// What the host asks of modules. They define it in sources that are part of every program that has the host,
// and it works whether or not the module is built in or has been started.
#pragma once

namespace gorvel::security {

enum class Access { Files, ImageWrites, Sockets };

void loadSecurityDirectories();
bool isAllowed(Access access);
// For the user alone, who is warned three times before an access comes back. Answers whether it is now as
// asked.
bool setAllowed(Access access, bool allowed);

}  // namespace gorvel::security

namespace gorvel::drop {

// With the main window, in place of the one that it has replaced.
void registerDropTarget();

}  // namespace gorvel::drop

// The rest are diagnostic primitives, which the host exports as its own.

namespace gorvel::joystick {

void win32JoystickDebugInfo();
void win32JoystickDebugPrintRawValues();
void win32JoystickDebugPrintAlternativeValues();

}  // namespace gorvel::joystick

namespace gorvel::network {

// Takes nothing from the stack, so the menu can call it too.
void win32DebugPrintSocketState();

}  // namespace gorvel::network
