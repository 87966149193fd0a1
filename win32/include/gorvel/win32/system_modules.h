// What the host asks of modules. Their Windows support sources define it, and are part of every program that
// has the host, whether or not the module is built in or has been started.
#pragma once

namespace gorvel::security {

enum class Access { Files, ImageWrites, Sockets };

void loadSecurityDirectories();
bool isAllowed(Access access);
// For the user alone, who is warned three times before an access comes back. Answers whether it is now as
// asked.
bool setAllowed(Access access, bool allowed);

}  // namespace gorvel::security
