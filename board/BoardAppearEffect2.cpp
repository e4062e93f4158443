/*
 * Makes one fading picture for each present, ordinary tile face in the layout's draw lists, steps
 * their fades each tick, and tells the listener once all of them reach full alpha. Each picture
 * calls OnDelayElapsed when its delay ends, and that plays the appear sound unless the previous
 * one is still playing.
 */
#include "board/BoardAppearEffect2.h"

#include "board/Layout.h"
#include "game/GameApp.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"
#include "sound/SoundSystem.h"

namespace Kavo {

BoardAppearEffect2::BoardAppearEffect2(Layout_t* model, BoardAppearEffect2Listener* listener)
    : mModel(model), mListener(listener) {
    // Without a game application nothing plays, and the id is 0.
    mPlay = [](const char* name) { return gGameApp != nullptr ? gGameApp->PlaySound(name, true) : 0; };
    mIsPlaying = [](int id) { return Sound::IsSoundPlaying(id); };
    for (const auto& layer : model->GetDrawLists()) {
        for (CellRecord* cell : layer) {
            if (cell == nullptr || !cell->present || cell->special != 0 || cell->picture == nullptr) continue;
            auto picture = std::make_unique<FadingPicture>();
            picture->SetImage(dynamic_cast<MemoryImage*>(cell->picture->image));
            picture->mCentred = true;
            picture->mX = cell->picture->GetX();
            picture->mY = cell->picture->GetY();
            picture->mAlpha = 0;
            picture->mTarget = 255.0f;
            // Rising 10.2 a tick from 0 reaches 255 in 25 ticks.
            picture->mStep = 10.2f;
            // Scales the random value onto 0–200 ticks; for example, 16384 gives 100.
            picture->mDelay = int(int64_t(plat::CrtRand()) * 200 / 32767);
            picture->mListener = this;
            mPictures.push_back(std::move(picture));
        }
    }
}

bool BoardAppearEffect2::IsDone() const {
    for (const auto& picture : mPictures)
        if (picture->mAlpha != picture->mTarget) return false;
    return true;
}

void BoardAppearEffect2::Update() {
    // Once all fades are done, the listener is told on every later Update, not just once.
    if (IsDone()) {
        if (mListener != nullptr) mListener->OnAppearFinished();
        return;
    }
    for (auto& picture : mPictures) picture->Update();
}

void BoardAppearEffect2::Draw(Graphics* g) {
    for (auto& picture : mPictures) picture->Draw(g, 255.0f);
}

void BoardAppearEffect2::OnTileStart() {
    // An id of 0, or a sound that has stopped, lets a new sound start; tiles that start while it
    // plays stay silent.
    if (mSoundId != 0 && mIsPlaying && mIsPlaying(mSoundId)) return;
    if (mPlay) mSoundId = mPlay("collappear");
}

}  // namespace Kavo
