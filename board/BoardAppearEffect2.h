#pragma once
// The new board fades in tile by tile: every ordinary tile's face appears on
// its own after a random delay of up to 200 ticks, over 25 ticks, with one
// "collappear" sound for the tiles that start together.
#include <functional>
#include <memory>
#include <vector>

#include "effects/Picture.h"

namespace Kavo {

class Graphics;
class Layout_t;

class BoardAppearEffect2Listener {
public:
    virtual ~BoardAppearEffect2Listener() = default;
    virtual void OnAppearFinished() = 0;
};

class BoardAppearEffect2 : public AlphaStaticImageListener {
public:
    // Plays a sound by name; returns its id. IsPlaying asks about an id.
    using PlayFn = std::function<int(const char*)>;
    using IsPlayingFn = std::function<bool(int)>;

    BoardAppearEffect2(Layout_t* model, BoardAppearEffect2Listener* listener);
    void Update();
    void Draw(Graphics* g);
    bool IsDone() const;
    void OnDelayElapsed() override { OnTileStart(); }
    void OnTileStart();

    Layout_t* mModel;
    BoardAppearEffect2Listener* mListener;
    std::vector<std::unique_ptr<FadingPicture>> mPictures;
    int mSoundId = 0;
    // The game's sound calls unless a test puts its own in place.
    PlayFn mPlay;
    IsPlayingFn mIsPlaying;
};

}  // namespace Kavo
