/*
 * Tests the threading primitives. Recursive locks allow the owner to re-enter while other threads
 * are refused. Events come in auto-reset and manual-reset kinds. Threads refuse a second start
 * while running and have distinct ids. Worker threads are held in unique_ptr vectors so that
 * clearing the vector joins them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/Threads.h"

TEST(RecursiveLock, OwnerReentersOthersWait) {
    plat::RecursiveLock lock;
    lock.Lock();
    // The lock is now held twice, so one Unlock still leaves it held for other threads.
    ASSERT_TRUE(lock.TryLock());  // the owner may enter again
    std::atomic<int> otherGot{-1};
    {
        plat::Thread t([&] { otherGot = lock.TryLock() ? 1 : 0; });
        t.Join();
    }
    EXPECT_EQ(otherGot.load(), 0);
    lock.Unlock();
    {
        plat::Thread t([&] { otherGot = lock.TryLock() ? 1 : 0; });
        t.Join();
    }
    EXPECT_EQ(otherGot.load(), 0);  // still held once
    lock.Unlock();
    {
        plat::Thread t([&] {
            otherGot = lock.TryLock() ? 1 : 0;
            if (otherGot) lock.Unlock();
        });
        t.Join();
    }
    EXPECT_EQ(otherGot.load(), 1);
}

TEST(RecursiveLock, GuardsACounter) {
    plat::RecursiveLock lock;
    int counter = 0;
    std::vector<std::unique_ptr<plat::Thread>> threads;
    for (int i = 0; i < 4; ++i) {
        threads.push_back(std::make_unique<plat::Thread>([&] {
            for (int k = 0; k < 10000; ++k) {
                // Each iteration takes the lock twice on the same thread. Without re-entry the
                // second guard would block and the counter would never reach 4 * 10000.
                plat::LockGuard g(lock);
                plat::LockGuard again(lock);
                ++counter;
            }
        }));
    }
    threads.clear();  // joins
    EXPECT_EQ(counter, 40000);
}

TEST(Event, AutoResetReleasesOneWaitAndClears) {
    // Built as (false, true), the event starts set. The first zero-timeout Wait consumes it and
    // the second finds it clear.
    plat::Event e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.IsSet());
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.IsSet());
}

TEST(Event, ManualResetStaysSetUntilReset) {
    // Built as (true, false), the event starts clear, stays set across any number of Waits, and
    // clears only on Reset.
    plat::Event e(true, false);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, WakesWaitersOnOtherThreads) {
    plat::Event go(true, false);
    plat::Event done(false, false);
    std::atomic<int> woke{0};
    std::vector<std::unique_ptr<plat::Thread>> threads;
    for (int i = 0; i < 3; ++i) {
        threads.push_back(std::make_unique<plat::Thread>([&] {
            // go is manual-reset, so one Set releases all three waiters.
            if (go.Wait()) ++woke;
            done.Set();
        }));
    }
    go.Set();
    threads.clear();
    EXPECT_EQ(woke.load(), 3);
    EXPECT_TRUE(done.Wait(0));
}

TEST(Thread, StartTwiceIsRefusedUntilJoined) {
    plat::Event release(true, false);
    plat::Thread t;
    EXPECT_TRUE(t.Start([&] { release.Wait(); }));
    EXPECT_TRUE(t.IsRunning());
    // A second Start while the first body still waits on release must fail. After Join the same
    // object can start again.
    EXPECT_FALSE(t.Start([] {}));
    release.Set();
    t.Join();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.Start([] {}));
}

TEST(Thread, IdsDifferBetweenThreads) {
    uint32_t other = 0;
    plat::Thread t([&] { other = plat::CurrentThreadId(); });
    t.Join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, plat::CurrentThreadId());
}
