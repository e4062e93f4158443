#pragma once
// The base of every short-lived visual effect, and the effect list that
// delays, updates, draws and deletes effects for the screen that owns it.
// Main thread only.
#include <cstddef>
#include <vector>

namespace Kavo {

class Graphics;

class DrawObject {
public:
    DrawObject() = default;
    DrawObject(const DrawObject&) = default;
    DrawObject& operator=(const DrawObject&) = default;
    virtual ~DrawObject() = default;

    virtual void Draw(Graphics* g) { (void)g; }
    virtual void DrawTransformed(Graphics* g) { (void)g; }
    // One fixed tick. Overrides return true when finished; nobody reads it.
    virtual bool Update() { return false; }
    // Fractional motion step with the owner's frame fraction.
    virtual void UpdateF(float frac) { (void)frac; }
    virtual bool IsFinished() { return mFinished; }

    bool mFinished = false;
    int mTag = 0;        // free for the owner; the list never reads it
    float mValue = 0;    // a number the owner lets the effect carry
    // 0: the list calls Draw, 1: DrawTransformed, anything else: not drawn.
    int mDrawMode = 0;
};

class ObjectsManagerListener {
public:
    virtual ~ObjectsManagerListener() = default;
    virtual void OnObjectAdded(DrawObject* obj) { (void)obj; }
    // The object is still alive during the call.
    virtual void OnObjectRemoved(DrawObject* obj) { (void)obj; }
    // A removal left the list empty.
    virtual void OnAllObjectsRemoved() {}
};

// Effects in the order they were added. An owning list (the default) deletes
// an object in the update that sees it finished, and the rest when it goes.
class ObjectsManager {
public:
    struct Entry {
        int mDelayCounter = 0;
        int mDelay = 0;
        DrawObject* mObject = nullptr;
        bool mActive = false;
    };

    ObjectsManager() = default;
    ObjectsManager(const ObjectsManager&) = delete;
    ObjectsManager& operator=(const ObjectsManager&) = delete;
    ~ObjectsManager();

    // The object starts after `delay` ticks: it becomes visible on tick
    // `delay` and is first updated on the tick after. A negative delay makes
    // an entry that is updated every tick but never drawn.
    void Add(DrawObject* obj, int delay);
    void Update();
    void UpdateF(float frac);
    void Draw(Graphics* g);
    // DrawTransformed of every active entry, whatever its draw mode.
    void DrawAllTransformed(Graphics* g);
    // Empties the list without telling the listener; deletes the objects only
    // when the list owns them.
    void Clear();

    int Count() const { return int(mEntries.size()); }
    bool IsEmpty() const { return mEntries.empty(); }
    DrawObject* ObjectAt(int i) const { return mEntries[std::size_t(i)]->mObject; }

    std::vector<Entry*> mEntries;
    bool mOwnsObjects = true;
    ObjectsManagerListener* mListener = nullptr;
};

}  // namespace Kavo
