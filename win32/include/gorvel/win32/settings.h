// What modules may know of the system and of the user's preferences.
#pragma once

namespace gorvel::host {

// Windows 95 or 98 rather than NT.
inline bool isWindows95 = false;

// Whole ints, since modules may take their addresses. The sound driver clears the first when it must.
inline int fUseDirectSound = 1;
inline int fUseOpenGL = 0;

}  // namespace gorvel::host
