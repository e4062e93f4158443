#pragma once
// The framework's music player. The base class is the silent one this game
// uses: every operation does nothing.
namespace Kavo {

class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    virtual void SetVolume(double volume) { mVolume = volume; }
    virtual void StopAllMusic() {}
    // Once per update (fade steps).
    virtual void Update() {}
    // The last volume asked for (what a playing back end would apply).
    double GetVolume() const { return mVolume; }

private:
    double mVolume = 1.0;
};

}  // namespace Kavo
