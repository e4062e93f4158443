#pragma once
// The amulet game's screen (minigame type 9): it owns the model, forwards the
// board's mouse events to it, plays the sounds of the model's events, shows
// the rules tip, and when the amulet is complete plays a finishing show
// (bursts around the amulet, a strokes picture, then the whole amulet
// growing while the pieces fade) before it reports the end once.
#include <memory>
#include <string>

#include "effects/BoardEffects.h"
#include "effects/DrawObject.h"
#include "minigames/AmuletModel.h"
#include "minigames/PlayScreen.h"

namespace Kavo {

class MemoryImage;
class UiLoader;

class JewelsWidget : public PlayScreen, public TreeGameListener, public EffectGoListener {
public:
    static constexpr int kAmuletTag = 100;
    static constexpr int kStrokesTag = 200;

    // Reads "ui/jewels.txt" (point "Puzzle") and the layout "data/jewels.xml".
    JewelsWidget();
    ~JewelsWidget() override;

    // Images of the pieces, the amulet and the strokes; once.
    virtual void StartGame();

    void OnEnter() override { StartGame(); }
    void OnLeave() override { CloseTip(false); }
    void Update() override;
    void UpdateFrac(float fraction) override;
    void Draw(Graphics* g) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseDrag(int x, int y) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    // Snaps every stone home and runs the show; nothing once complete.
    void Skip() override;

    void OnJewelSelected() override { PlaySound("jewelselect"); }
    void OnJewelPlaced() override { PlaySound("jewelright"); }
    void OnJewelReturned() override { PlaySound("puzzlemove"); }
    void OnAmuletComplete() override;
    void OnEffectGoFinished(EffectGo* effect) override { (void)effect; }
    void OnEffectGoDelayElapsed(EffectGo* effect) override;
    void DumpState(std::string& controls) override;

    std::unique_ptr<UiLoader> ui;
    AmuletModel model;
    ObjectsManager effects;
    std::unique_ptr<MemoryImage> amuletImage;
    std::unique_ptr<MemoryImage> strokesImage;
    bool tipShown = false;
    bool finishReported = false;
    int showTicks = 0;  // updates since the amulet was completed
    bool started = false;
};

}  // namespace Kavo
