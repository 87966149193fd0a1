#include "gorvel/win32/threads.h"

#include <memory>

#include "gorvel/win32/output.h"
#include "win32/system_calls.h"

namespace gorvel::host {
namespace {

using Body = std::function<void()>;

DWORD WINAPI runBody(void* argument) {
    const std::unique_ptr<Body> body{static_cast<Body*>(argument)};
    (*body)();
    return 0;
}

}  // namespace

Thread::Thread(Body body, int priority, size_t stackSize) {
    auto argument = std::make_unique<Body>(std::move(body));
    const DWORD flags = CREATE_SUSPENDED | (stackSize != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0);
    handle_.reset(systemCalls.createThread(nullptr, stackSize, runBody, argument.get(), flags, nullptr));
    if (!handle_) return;

    if (!SetThreadPriority(get(), priority)) logLastSystemError("SetThreadPriority() failed");
    if (ResumeThread(get()) == static_cast<DWORD>(-1)) {
        logLastSystemError("ResumeThread() failed");
        handle_.reset();
        return;
    }
    static_cast<void>(argument.release());  // it is the thread's now
}

bool Thread::join(DWORD milliseconds) {
    if (handle_ && WaitForSingleObject(get(), milliseconds) != WAIT_OBJECT_0) return false;
    handle_.reset();
    return true;
}

}  // namespace gorvel::host
