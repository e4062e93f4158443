#pragma once
// The hidden-object screen: the catalogue's current room over the whole
// screen, a panel with the names to find, clicks turned into found items
// (name struck through, the item flies off), hints on request, two tips after
// fixed delays, and the room-cleared message whose closing ends the game.
// The board owns it and drives it through MiniGame; it is never in the
// widget tree.
#include <memory>
#include <string>

#include "effects/DrawObject.h"
#include "effects/Picture.h"
#include "graphics/Color.h"
#include "minigames/ISpy/EffectHint.h"
#include "minigames/ISpy/EffectRemoveItem.h"
#include "minigames/ISpy/HintBar.h"
#include "minigames/ISpy/ItemNameList.h"
#include "minigames/ISpy/Room.h"
#include "minigames/MiniGameScreen.h"

namespace Kavo {

class RoomClearMessage;
class UiLoader;

class HintPlaceListener {
public:
    virtual ~HintPlaceListener() = default;
    // Puts the hint marker on a random item still to find.
    virtual void PlaceHint() = 0;
};

// Tick of the game at which the rules tip opens, and after which the hint
// tip may open.
constexpr int kRulesTipTick = 1000;
constexpr int kHintTipTicks = 3000;
// The room-cleared message's dialog id.
constexpr int kRoomClearDialogId = 100;

class ISpyWidget : public MiniGameScreen,
                   public RoomListener,
                   public EffectRemoveItemListener,
                   public HintPlaceListener {
public:
    ISpyWidget();
    ~ISpyWidget() override;

    // MiniGame::Start and MiniGame::Stop.
    void OnEnter() override;
    void OnLeave() override;
    void StartRoom();

    void Draw(Graphics* g) override;
    void Update() override;
    void UpdateFrac(float fraction) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    // The hint cells: hover, and a single left click on an available one.
    void MouseMove(int x, int y) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    // F5 plays the room again from the start.
    void KeyUp(int key) override;
    void Skip() override;
    void Hint() override { PlaceHint(); }

    void ButtonClicked(int id) override;
    void DialogButtonClicked(int dialogId, int buttonId) override;

    void OnNothingFound() override {}
    void OnItemFound(Item_t* item, int unused) override;
    void OnItemRemoved() override;
    void PlaceHint() override;
    void ShowRoomClear();

    // Opens a numbered tip for this screen (tests listen here).
    virtual void ShowTip(int tip, int x, int y, bool force, bool arrow);
    // Where tip 12 points: the top centre of the board's hint button.
    virtual Point HintButtonAnchor();

    void DumpState(std::string& controls) override;

    int mRunning = 0;
    Picture mPanel;  // "images/minigames/ispy1/ispypanel" at "PlashkaXY"
    std::unique_ptr<UiLoader> mUi;
    Room_t* mRoom = nullptr;  // the catalogue's
    int mListX = 0, mListY = 0;
    int mListWidth = 0, mListHeight = 0;
    Point mHintXY;
    HintBar mHintBar;
    ObjectsManager mEffects;
    EffectHint* mHint = nullptr;  // owned
    ItemNameList mNames;
    bool mRoomClearRequested = false;
    RoomClearMessage* mRoomClear = nullptr;  // the application's once added
    int mTip11Ticks = 0;
    int mTip12Ticks = 0;
    bool mTip12Requested = false;

private:
    // A UI point, (0, 0) with a debug line when the file has none.
    Point ReadPoint(const char* name);
    void DeleteHint();
};

}  // namespace Kavo
