// The effect list: delays, draw modes, removal of finished objects and the
// listener calls around it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/DrawObject.h"

using Kavo::DrawObject;
using Kavo::ObjectsManager;

namespace {

// Records what the list asks of it into a shared log; finishes after
// `life` updates (never when negative).
class Probe : public DrawObject {
public:
    // deaths, when given, counts destructor runs, so tests can see which objects the list deleted.
    Probe(std::string name, std::vector<std::string>& log, int life = -1, int* deaths = nullptr)
        : mName(std::move(name)), mLog(log), mLife(life), mDeaths(deaths) {}
    ~Probe() override {
        if (mDeaths != nullptr) (*mDeaths)++;
    }
    void Draw(Kavo::Graphics*) override { mLog.push_back("draw " + mName); }
    void DrawTransformed(Kavo::Graphics*) override { mLog.push_back("drawT " + mName); }
    // Finishes on the update that brings mUpdates to mLife and stays finished; a negative life
    // never finishes.
    bool Update() override {
        mLog.push_back("update " + mName);
        mUpdates++;
        if (mLife >= 0 && mUpdates >= mLife) mFinished = true;
        return mFinished;
    }
    void UpdateF(float) override { mLog.push_back("frac " + mName); }

    std::string mName;
    std::vector<std::string>& mLog;
    int mLife;
    int* mDeaths;
    int mUpdates = 0;
};

// Logs listener calls; mOnRemoved runs inside OnObjectRemoved so a test can change the list in the
// middle of a removal.
class Recorder : public Kavo::ObjectsManagerListener {
public:
    void OnObjectAdded(DrawObject*) override { mCalls.push_back("added"); }
    void OnObjectRemoved(DrawObject* obj) override {
        // Every object added in these tests is a Probe.
        mCalls.push_back("removed " + static_cast<Probe*>(obj)->mName);
        if (mOnRemoved) mOnRemoved();
    }
    void OnAllObjectsRemoved() override { mCalls.push_back("all removed"); }

    std::vector<std::string> mCalls;
    std::function<void()> mOnRemoved;
};

}  // namespace

TEST(ObjectsManager, DelaysDecideWhenAnObjectIsDrawnAndUpdated) {
    struct Case {
        int delay;
        // Per tick (draw, fractional update, then the list's update), what the object saw.
        std::vector<std::string> perTick[5];
    };
    const Case cases[] = {
        {0, {{"draw a", "frac a", "update a"}, {"draw a", "frac a", "update a"},
             {"draw a", "frac a", "update a"}, {"draw a", "frac a", "update a"},
             {"draw a", "frac a", "update a"}}},
        // Visible after the third update, first updated in the fourth.
        {3, {{}, {}, {}, {"draw a", "frac a", "update a"}, {"draw a", "frac a", "update a"}}},
        // Updated every tick, never drawn, never fractionally updated.
        {-1, {{"update a"}, {"update a"}, {"update a"}, {"update a"}, {"update a"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        ObjectsManager list;
        list.Add(new Probe("a", log), c.delay);
        // Each tick draws, runs a fractional update of 0.5, then updates, with the log cleared so
        // each tick is checked alone.
        for (int tick = 0; tick < 5; tick++) {
            log.clear();
            list.Draw(nullptr);
            list.UpdateF(0.5f);
            list.Update();
            EXPECT_EQ(log, c.perTick[tick]) << "delay " << c.delay << " tick " << tick;
        }
    }
}

TEST(ObjectsManager, DrawModeChoosesTheDrawCall) {
    std::vector<std::string> log;
    ObjectsManager list;
    auto* plain = new Probe("plain", log);
    auto* transformed = new Probe("transformed", log);
    auto* hidden = new Probe("hidden", log);
    // Mode 1 uses DrawTransformed and mode 2 skips drawing, though all three are still updated.
    transformed->mDrawMode = 1;
    hidden->mDrawMode = 2;
    list.Add(plain, 0);
    list.Add(transformed, 0);
    list.Add(hidden, 0);
    list.Draw(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"draw plain", "drawT transformed"}));
    log.clear();
    list.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"update plain", "update transformed", "update hidden"}));
    // DrawAllTransformed ignores the mode.
    log.clear();
    list.DrawAllTransformed(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"drawT plain", "drawT transformed", "drawT hidden"}));
}

TEST(ObjectsManager, AdjacentFinishedObjectsGoInOnePassAndTheListenerHearsOnce) {
    std::vector<std::string> log;
    int deaths = 0;
    Recorder rec;
    ObjectsManager list;
    list.mListener = &rec;
    list.Add(new Probe("a", log, 1, &deaths), 0);
    list.Add(new Probe("b", log, 1, &deaths), 0);
    list.Add(new Probe("c", log, 2, &deaths), 0);
    // a and b both finish on the first update and are removed and deleted in that pass; c lives
    // one update more.
    list.Update();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "update c"}));
    list.Update();
    EXPECT_TRUE(list.IsEmpty());
    // All removed comes only once, after c leaves and the list is empty.
    EXPECT_EQ(rec.mCalls, (std::vector<std::string>{"added", "added", "added", "removed a",
                                                    "removed b", "removed c", "all removed"}));
}

TEST(ObjectsManager, ClearTellsNobody) {
    std::vector<std::string> log;
    int deaths = 0;
    Recorder rec;
    ObjectsManager list;
    list.Add(new Probe("a", log, -1, &deaths), 0);
    list.Add(new Probe("b", log, -1, &deaths), 5);
    // The listener is set after the adds, so no added calls are logged; b is still in its delay of
    // 5.
    list.mListener = &rec;
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    // Clear deletes both, the delayed one too, without any listener call.
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(rec.mCalls.empty());
}

TEST(ObjectsManager, AnObjectAddedWhileOneIsRemovedIsUpdatedInTheSamePass) {
    std::vector<std::string> log;
    Recorder rec;
    ObjectsManager list;
    list.mListener = &rec;
    list.Add(new Probe("a", log, 1), 0);
    bool added = false;
    rec.mOnRemoved = [&] {
        if (added) return;
        added = true;
        // Added from inside the removal callback, only the first time.
        list.Add(new Probe("late", log), 0);
    };
    list.Update();
    // The late object is updated in the same pass it was added.
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update late"}));
    ASSERT_EQ(list.Count(), 1);
    // The list was never empty after the removal: the new entry was already there.
    EXPECT_EQ(rec.mCalls, (std::vector<std::string>{"added", "removed a", "added"}));
}

TEST(ObjectsManager, ABorrowingListNeitherRemovesNorDeletes) {
    std::vector<std::string> log;
    int deaths = 0;
    Probe a("a", log, 1, &deaths);
    {
        ObjectsManager list;
        // With mOwnsObjects false the list borrows its objects; a lives on the stack.
        list.mOwnsObjects = false;
        list.Add(&a, 0);
        // a finishes on the first of these updates but stays in the list.
        list.Update();
        list.Update();
        // Finished objects stay, and are still updated and drawn.
        EXPECT_EQ(list.Count(), 1);
        log.clear();
        list.Draw(nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"draw a"}));
        // Clear must not delete what the list only borrows.
        list.Clear();
        EXPECT_TRUE(list.IsEmpty());
        // Re-added so the list goes out of scope while still holding a.
        list.Add(&a, 0);
    }
    // Neither Clear nor the list's destructor deleted a.
    EXPECT_EQ(deaths, 0);
}

TEST(ObjectsManager, AnOwningListDeletesWhatIsLeftWhenItGoes) {
    std::vector<std::string> log;
    int deaths = 0;
    {
        ObjectsManager list;
        list.Add(new Probe("a", log, -1, &deaths), 0);
        // b is still waiting out its delay of 10 when the list goes, and is deleted all the same.
        list.Add(new Probe("b", log, -1, &deaths), 10);
    }
    EXPECT_EQ(deaths, 2);
}
