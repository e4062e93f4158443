#include "effects/DrawObject.h"

namespace Kavo {

ObjectsManager::~ObjectsManager() {
    if (mOwnsObjects) Clear();
    // Entries belong to the list whatever it says about its objects.
    for (Entry* anEntry : mEntries) delete anEntry;
    mEntries.clear();
}

void ObjectsManager::Add(DrawObject* obj, int delay) {
    auto* anEntry = new Entry();
    anEntry->mDelay = delay;
    anEntry->mObject = obj;
    anEntry->mActive = delay == 0;
    mEntries.push_back(anEntry);
    if (mListener != nullptr) mListener->OnObjectAdded(obj);
}

void ObjectsManager::Update() {
    // The size is read on every step: a listener may add entries during the pass.
    for (int i = 0; i < int(mEntries.size()); i++) {
        Entry* anEntry = mEntries[std::size_t(i)];
        if (anEntry->mDelay > 0 && anEntry->mDelayCounter < anEntry->mDelay) {
            anEntry->mDelayCounter++;
            if (anEntry->mDelayCounter == anEntry->mDelay) anEntry->mActive = true;
            continue;
        }
        anEntry->mObject->Update();
        if (!mOwnsObjects || !anEntry->mObject->IsFinished()) continue;
        if (mListener != nullptr) mListener->OnObjectRemoved(anEntry->mObject);
        delete anEntry->mObject;
        delete anEntry;
        // Entries a listener appended sit behind this one, so i still finds it.
        mEntries.erase(mEntries.begin() + i);
        i--;  // the entry that moved up is handled in this pass
        if (mEntries.empty() && mListener != nullptr) mListener->OnAllObjectsRemoved();
    }
}

void ObjectsManager::UpdateF(float frac) {
    for (std::size_t i = 0; i < mEntries.size(); i++)
        if (mEntries[i]->mActive) mEntries[i]->mObject->UpdateF(frac);
}

void ObjectsManager::Draw(Graphics* g) {
    for (Entry* anEntry : mEntries) {
        if (!anEntry->mActive) continue;
        if (anEntry->mObject->mDrawMode == 0)
            anEntry->mObject->Draw(g);
        else if (anEntry->mObject->mDrawMode == 1)
            anEntry->mObject->DrawTransformed(g);
    }
}

void ObjectsManager::DrawAllTransformed(Graphics* g) {
    for (Entry* anEntry : mEntries)
        if (anEntry->mActive) anEntry->mObject->DrawTransformed(g);
}

void ObjectsManager::Clear() {
    for (Entry* anEntry : mEntries) {
        if (mOwnsObjects) delete anEntry->mObject;
        delete anEntry;
    }
    mEntries.clear();
}

}  // namespace Kavo
