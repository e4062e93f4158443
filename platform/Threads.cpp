/*
 * Implements events and threads on the standard mutex, condition variable and thread. An event's
 * flag is read and written only under its mutex, and waiters sleep on the condition variable. Each
 * started thread sets up the crash handler's alternate stack before it runs its body.
 */
#include "platform/Threads.h"

#include "platform/CrashHandler.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

namespace plat {

void Event::Set() {
    {
        std::lock_guard<std::mutex> g(mMutex);
        mSet = true;
    }
    // Notifying after the lock is released means a woken waiter does not block at once on the
    // mutex. A manual event stays set, so every waiter may go; an auto event is cleared by the
    // first waiter, so waking one is enough.
    if (mManual)
        mCond.notify_all();
    else
        mCond.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> g(mMutex);
    mSet = false;
}

bool Event::IsSet() {
    std::lock_guard<std::mutex> g(mMutex);
    return mSet;
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> g(mMutex);
    auto ready = [this] { return mSet; };
    bool ok;
    if (timeoutMs == INFINITE_WAIT) {
        mCond.wait(g, ready);
        ok = true;
    } else {
        ok = mCond.wait_for(g, std::chrono::milliseconds(timeoutMs), ready);
    }
    // The auto-reset waiter clears the flag while it still holds the lock, so exactly one waiter
    // takes each Set.
    if (ok && !mManual) mSet = false;
    return ok;
}

bool Thread::Start(std::function<void()> body) {
    if (mThread.joinable()) return false;
    try {
        mThread = std::thread([body = std::move(body)] {
            EnsureCrashAltStack();
            body();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::Join() {
    if (!mThread.joinable()) return;
    // A thread that joins itself would deadlock, so it detaches instead; this lets the destructor
    // of a Thread run on that thread.
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();  // a thread cannot wait for itself
    else
        mThread.join();
}

uint32_t CurrentThreadId() { return uint32_t(syscall(SYS_gettid)); }

}  // namespace plat
