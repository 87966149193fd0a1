// Running without a user: as an NT service, or as a service process of Windows 95.
#pragma once

#include <string>

namespace gorvel::host {

// Registers the program with its present image and options, and offers to start it. Answers whether it did.
bool installService(const std::string& name);

// The key under which an NT service keeps what other runs take from the command line.
inline std::string serviceStartupKey(const std::string& name) {
    return "SYSTEM\\CurrentControlSet\\Services\\" + name + "\\Startup";
}

// If the service manager started this process, answers true once the service has stopped.
bool runServiceDispatcher();
std::string runningServiceName();

// These two do nothing except on the thread that runs an NT service's image.
// Ends the run if the service manager has asked for that. For places where the heap is in order.
void obeyServiceStop();
// Ends the thread rather than the process, so that the service manager is told.
void endServiceWorker(int status);

// Windows 95: lets the process survive the user's logging off.
void registerServiceProcess();
// Windows 95: tells the service processes that a user has logged on.
void broadcastToServices();

}  // namespace gorvel::host
