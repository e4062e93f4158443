#pragma once
// The game's application object: the framework's application with the game's
// values. The game's screens are not built yet: the window shows an empty
// screen.
#include "app/KavoAppBase.h"
#include "game/StageList.h"

namespace Kavo {

class GameApp : public KavoAppBase {
public:
    // Sets the game's values and fills the rasteriser's triangle table once,
    // before anything draws.
    GameApp();
    ~GameApp() override;
    void InitHook() override;
    // The game shows its own screens instead of the framework's dialogs.
    Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                      const std::string& footer, int buttonMode) override;
    // The game plays its sounds through its own sound system.
    void PlaySample(int id) override { (void)id; }

    // The stage list of the game mode being played.
    StageList* CurrentStageList() { return mGameMode == 1 ? &mAdventureStages : &mSimpleStages; }

    StageList mAdventureStages;  // "stages/stages.txt"
    StageList mSimpleStages;     // "stages/stagessimple.txt"
    int mGameMode = 0;           // 0 simple, 1 adventure
    // Plays a wave with the "base" description's settings (base true) or the
    // description of that name; the sound id, 0 when nothing plays.
    int PlaySound(const std::string& name, bool base);
    // Every effect fades out over 300 ms.
    void FadeOutEffects();
    // The background music fades out over 500 ms.
    void StopMusic();
};

}  // namespace Kavo
