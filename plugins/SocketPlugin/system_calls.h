// The system functions that a test replaces, to have them fail, stall or stop short.
#pragma once

#include <windows.h>

#include <winsock.h>

namespace gorvel::network {

struct SystemCalls {
    decltype(&::accept) accept = ::accept;
    decltype(&::send) send = ::send;
    decltype(&closesocket) closeSocket = closesocket;
    decltype(&gethostbyname) getHostByName = gethostbyname;
    decltype(&gethostbyaddr) getHostByAddress = gethostbyaddr;
};

inline SystemCalls systemCalls;

}  // namespace gorvel::network
