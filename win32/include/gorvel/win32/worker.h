// A thread that sleeps until it is woken. It is never killed: it is asked to end, and waited for.
//
//     worker.start([&] { while (worker.sleep()) doWhatIsDue(); }, THREAD_PRIORITY_NORMAL);
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

#include "gorvel/win32/threads.h"

namespace gorvel::host {

class Worker {
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { stop(); }

    // Answers false, with the reason as the last error, if the system refused the thread or its event.
    bool start(std::function<void()> body, int priority) {
        stop();
        if (!event_) return false;
        thread_ = Thread{std::move(body), priority};
        return static_cast<bool>(thread_);
    }

    // Nothing is left of the thread afterwards, nor of a wake-up that it has not seen.
    void stop() {
        isStopping_ = true;
        wake();
        thread_.join(INFINITE);
        event_.clear();
        isStopping_ = false;
    }

    // For any thread. Wake-ups that come while the worker is busy count as one.
    void wake() const { event_.set(); }
    // For a device that does the waking.
    HANDLE event() const { return event_.get(); }

    // For the body. Answers false when it is to end.
    bool sleep(DWORD milliseconds = INFINITE) const {
        event_.wait(milliseconds);
        return !isStopping_;
    }

private:
    Event event_;
    std::atomic<bool> isStopping_ = false;
    Thread thread_;
};

}  // namespace gorvel::host
