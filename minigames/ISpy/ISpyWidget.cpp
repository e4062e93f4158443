#include "minigames/ISpy/ISpyWidget.h"

#include <climits>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "effects/EffectSound.h"
#include "game/GameApp.h"
#include "game/PlayerProfile.h"
#include "game/ResourceIds.h"
#include "game/StateDump.h"
#include "game/TipWidget.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/RoomCatalogue.h"
#include "minigames/ISpy/RoomClearMessage.h"
#include "minigames/MinigameTips.h"
#include "platform/Debug.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

namespace {

constexpr int kF5 = 116;
constexpr int kListWidth = 870, kListHeight = 90;
constexpr int kListRows = 2, kListColumns = 6;
// The board's hint button.
constexpr int kBoardHintButtonId = 2;
// The hint cells' picture: normal, hovered and used-up cells side by side.
const char* const kHintCellsImage = "images/minigames/ispy1/hintcells";
// Hint cells a room starts with when no player is chosen (a new player's).
constexpr int kHintCellsWithoutPlayer = 2;

void CountTick(int& ticks) {
    if (ticks < INT_MAX) ticks++;
}

// The first button of that id at any depth below the container, with its
// place on the screen.
ButtonWidget* FindButton(WidgetContainer* container, int id, int offsetX, int offsetY, Point& place) {
    for (Widget* child : container->mWidgets) {
        auto* button = dynamic_cast<ButtonWidget*>(child);
        if (button != nullptr && button->mId == id) {
            place = Point(offsetX + button->mX, offsetY + button->mY);
            return button;
        }
        if (ButtonWidget* inner = FindButton(child, id, offsetX + child->mX, offsetY + child->mY, place))
            return inner;
    }
    return nullptr;
}

// Kills the dialog of that id when it is still up and reports to us.
void KillOwnDialog(int id, DialogListener* owner) {
    if (gAppBase == nullptr) return;
    Dialog* dialog = gAppBase->GetDialog(id);
    if (dialog != nullptr && dialog->mDialogListener == owner) gAppBase->KillDialog(id);
}

}  // namespace

ISpyWidget::ISpyWidget() : MiniGameScreen(1, false) {
    // Updated by the widget manager when it holds the screen, drawn only by the board.
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE;
    mWidgetFlagsMod.mRemoveFlags |= WIDGETFLAGS_MARK_DIRTY | WIDGETFLAGS_DRAW;
    mUi = std::make_unique<UiLoader>("UI/ISpy.txt", this);
    mHintXY = ReadPoint("HintXY");
    const Point list = ReadPoint("ListBoxXY");
    mListX = list.mX;
    mListY = list.mY;
    const Point panel = ReadPoint("PlashkaXY");
    mPanel.mX = float(panel.mX);
    mPanel.mY = float(panel.mY);
    mPanel.mCentred = false;
    if (!mUi->GetPointColor("ListColor", mNames.mColor)) {
        plat::OutputDebugString("UI/ISpy.txt: no ListColor, the names are drawn black\n");
        mNames.mColor = Color::Black;
    }
    mNames.mFont = ResourceFontById(ResourceIdByName("FONT_DEFAULT"));
    coversWholeScreen = true;
    const int w = gAppBase != nullptr ? gAppBase->mWidth : 1024;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : 768;
    Resize(0, 0, w, h);
}

ISpyWidget::~ISpyWidget() {
    // Dialogs still up must not report to a deleted screen.
    KillOwnDialog(kRoomClearDialogId, this);
    KillOwnDialog(TipWidget::kDialogId, this);
    DeleteHint();
    mEffects.Clear();
    mUi.reset();
}

Point ISpyWidget::ReadPoint(const char* name) {
    if (Point* point = mUi->GetPoint(name)) return *point;
    plat::OutputDebugString(StrFormat("UI/ISpy.txt: no point %s, (0, 0) taken\n", name).c_str());
    return Point(0, 0);
}

void ISpyWidget::DeleteHint() {
    delete mHint;
    mHint = nullptr;
}

void ISpyWidget::OnEnter() {
    mPanel.LoadImage("images/minigames/ispy1/ispypanel");
    mHintBar.LoadImage(kHintCellsImage);
    mHintBar.Layout(mHintXY.mX, mHintXY.mY);
    mListWidth = kListWidth;
    mListHeight = kListHeight;
    StartRoom();
    DeleteHint();
}

void ISpyWidget::StartRoom() {
    mRoom = RoomCatalogue::Instance().CurrentRoom();
    if (mRoom == nullptr) {
        plat::OutputDebugString("Hidden-object game: no room to show\n");
        return;
    }
    mRoom->mListener = this;
    mRunning = 1;
    mEffects.Clear();
    mRoomClearRequested = false;
    std::vector<std::string> names;
    mRoom->SetNames(names);
    mNames.Layout(mListX, mListY, mListWidth, mListHeight, kListRows, kListColumns, names);
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    mHintBar.Enable(mRoom->RemainingCount() > 0 ? (mode != nullptr ? mode->mRoomGameValue : kHintCellsWithoutPlayer) : 0);
}

void ISpyWidget::OnLeave() {
    mPanel.ReleaseImage();
    mHintBar.ReleaseImage();
    CloseMinigameTip();
    DeleteHint();
    KillOwnDialog(kRoomClearDialogId, this);
}

void ISpyWidget::Draw(Graphics* g) {
    if (mRunning == 1 && mRoom != nullptr) {
        mRoom->Draw(g);
        mPanel.Draw(g, 255.0f);
        mNames.Draw(g);
        mHintBar.Draw(g);
    }
    mEffects.Draw(g);
    if (mHint != nullptr) mHint->Draw(g);
}

void ISpyWidget::Update() {
    if (mRunning == 1 && mRoom != nullptr) {
        mRoom->Update();
        mNames.Update();
        if (mRoom->RemainingCount() == 0) mHintBar.DisableAll();
    }
    mEffects.Update();
    if (mHint != nullptr) {
        mHint->Update();
        if (mHint->IsFinished()) DeleteHint();
    }
    // No tip opens once the game is over: it would report to a screen on its
    // way out.
    const bool over = closing || FinishReported() || finishedBySkip;
    CountTick(mTip11Ticks);
    if (mTip11Ticks == kRulesTipTick && !over) ShowTip(11, mListX + 200, mListY + mListHeight, false, true);
    CountTick(mTip12Ticks);
    if (mTip12Ticks > kHintTipTicks && !mTip12Requested && !over) {
        ModeProgress* mode = UsersManager::Instance().CurrentMode();
        if (mode != nullptr && mode->mTipsShown[11]) {
            mTip12Requested = true;
            const Point anchor = HintButtonAnchor();
            ShowTip(12, anchor.mX, anchor.mY, false, true);
        }
    }
    if (gAppBase == nullptr || !gAppBase->mVSyncUpdates) UpdateFrac(1.0f);
}

void ISpyWidget::UpdateFrac(float fraction) {
    mEffects.UpdateF(fraction);
    if (mHint != nullptr) mHint->UpdateF(fraction);
}

void ISpyWidget::MouseDownCode(int x, int y, int clickCode) {
    if (mRunning != 1 || clickCode != 1 || mRoom == nullptr) return;
    DeleteHint();
    mRoom->Click(x, y);
}

void ISpyWidget::MouseMove(int x, int y) {
    if (mRunning == 1) mHintBar.MouseMove(x, y);
}

void ISpyWidget::MouseUpCode(int x, int y, int clickCode) {
    if (mRunning != 1 || clickCode != 1) return;
    const int cell = mHintBar.CellAt(x, y);
    if (cell < 0) return;
    mHintBar.Use(cell);
    PlaceHint();
}

void ISpyWidget::KeyUp(int key) {
    if (key != kF5 || mRoom == nullptr) return;
    mRoom->mItems.ClearFound();
    StartRoom();
}

void ISpyWidget::Skip() {
    MiniGame::Skip();
    ReportFinished();
}

void ISpyWidget::ButtonClicked(int id) {
    if (id == 1) PlaceHint();
}

void ISpyWidget::DialogButtonClicked(int dialogId, int buttonId) {
    (void)buttonId;
    // The message reports under the id its file gives; the game expects 100.
    const bool message =
        dialogId == kRoomClearDialogId || (mRoomClear != nullptr && dialogId == mRoomClear->mId);
    if (message) {
        if (gAppBase != nullptr) gAppBase->KillDialog(dialogId);
        mRoomClear = nullptr;
        ReportFinished();
    } else {
        CloseMinigameTip();
    }
    // The board never adds the screen to the tree: only a screen in it takes the focus.
    if (mWidgetManager != nullptr) mWidgetManager->SetFocus(this);
}

void ISpyWidget::OnItemFound(Item_t* item, int unused) {
    (void)unused;
    PlayEffectSound("ispyright");
    const RoomDefinition* definition = mRoom != nullptr ? mRoom->mDefinition : nullptr;
    const int endX = definition != nullptr ? definition->mEndX : mWidth / 2;
    const int endY = definition != nullptr ? definition->mEndY : mHeight / 2;
    mEffects.Add(new EffectRemoveItem(item, endX, endY, this), 0);
    mNames.StrikeName(item->mName);
    UsersManager::Instance().Save();
}

void ISpyWidget::OnItemRemoved() {
    if (mRoom == nullptr || mRoom->RemainingCount() != 0 || mRoomClearRequested) return;
    // A game whose end was reported (a skip) opens no message: closing it
    // would report the end again.
    if (FinishReported() || finishedBySkip) return;
    // Items found in quick succession fly at once: the message waits for the
    // last of them, not for the first one to land after the last find.
    for (int i = 0; i < mEffects.Count(); ++i)
        if (!mEffects.ObjectAt(i)->IsFinished()) return;
    mRoomClearRequested = true;
    ShowRoomClear();
}

void ISpyWidget::ShowRoomClear() {
    mRoomClear = new RoomClearMessage("UI/RoomClear.txt");
    mRoomClear->mDialogListener = this;
    if (gAppBase != nullptr) {
        gAppBase->AddDialogObject(mRoomClear);
        // Esc and Enter close it: the keys go to the focus, and the modal
        // message has taken the focus from whatever lies below it.
        if (gAppBase->mWidgetManager != nullptr) gAppBase->mWidgetManager->SetFocus(mRoomClear);
    } else {
        delete mRoomClear;
        mRoomClear = nullptr;
    }
}

void ISpyWidget::PlaceHint() {
    Item_t* item = mRoom != nullptr ? mRoom->PickHintItem() : nullptr;
    if (item == nullptr) return;
    DeleteHint();
    mHint = new EffectHint(item);
}

void ISpyWidget::ShowTip(int tip, int x, int y, bool force, bool arrow) {
    ShowMinigameTip(this, tip, x, y, force, arrow, false);
}

Point ISpyWidget::HintButtonAnchor() {
    if (gGameApp != nullptr && gGameApp->mBoardScreen != nullptr) {
        WidgetContainer* board = gGameApp->mBoardScreen;
        Point place;
        if (ButtonWidget* button = FindButton(board, kBoardHintButtonId, board->mX, board->mY, place))
            return Point(place.mX + button->mWidth / 2, place.mY);
    }
    // Without the board: the bottom centre of the screen.
    return Point(mWidth / 2, mHeight);
}

void ISpyWidget::DumpState(std::string& controls) {
    auto add = [&controls](const std::string& object) {
        if (!controls.empty() && controls.back() != '[') controls += ",";
        controls += "\n " + object;
    };
    std::string hint = "null";
    if (mHint != nullptr) hint = StrFormat("[%d,%d]", mHint->mCentreX, mHint->mCentreY);
    const bool messageUp = gAppBase != nullptr && mRoomClear != nullptr &&
                           gAppBase->GetDialog(mRoomClear->mId) == mRoomClear;
    // Each found-item effect as [phase, x, y]: the flying picture's centre.
    std::string flights = "[";
    for (int i = 0; i < mEffects.Count(); ++i) {
        if (auto* flight = dynamic_cast<EffectRemoveItem*>(mEffects.ObjectAt(i)))
            flights += StrFormat("%s[%d,%d,%d]", flights.size() > 1 ? "," : "", flight->mPhase, TruncToInt(flight->mX),
                                 TruncToInt(flight->mY));
    }
    flights += "]";
    // The game as the minigame drivers read every kind: its type, phase 1
    // once the room is cleared or the end reported, the reports.
    const std::string roomName = mRoom != nullptr ? mRoom->mName : "";
    add(StrFormat("{\"owner\":\"minigame\",\"type\":%d,\"kind\":\"ispy\",\"name\":\"room\",\"label\":%s,"
                  "\"phase\":%d,\"running\":%d,\"remaining\":%d,\"effects\":%d,\"flights\":%s,\"hint\":%s,"
                  "\"message\":%s,\"reports\":%d,\"skipped\":%s}",
                  mGameType, JsonString(roomName).c_str(), mRoomClearRequested || FinishReported() ? 1 : 0, mRunning,
                  mRoom != nullptr ? mRoom->RemainingCount() : 0, mEffects.Count(), flights.c_str(), hint.c_str(),
                  messageUp ? "true" : "false", FinishReported() ? 1 : 0, finishedBySkip ? "true" : "false"));
    for (const auto& entry : mNames.mEntries) {
        if (entry->mName.empty()) continue;
        add(StrFormat("{\"owner\":\"ispy\",\"name\":\"listed\",\"label\":%s,\"text\":%s,\"state\":%d}",
                      JsonString(entry->mName).c_str(), JsonString(entry->mText).c_str(), entry->mState));
    }
    for (const HintBar::Cell& cell : mHintBar.mCells) {
        const Rect& r = cell.rect;
        add(StrFormat("{\"owner\":\"ispy\",\"name\":\"hintcell\",\"rect\":[%d,%d,%d,%d],\"enabled\":%s,"
                      "\"hovered\":%s}",
                      r.mX, r.mY, r.mWidth, r.mHeight, cell.enabled ? "true" : "false", cell.hovered ? "true" : "false"));
    }
    if (mRoom == nullptr) return;
    for (Item_t* item : mRoom->mItems.mItems) {
        if (!item->mInSet || item->mFound || item->GetImage() == nullptr) continue;
        const Rect& r = item->mImageRect;
        int px = -1, py = -1;
        item->FindHitPoint(px, py);
        add(StrFormat("{\"owner\":\"ispy\",\"name\":\"item\",\"label\":%s,\"rect\":[%d,%d,%d,%d],\"point\":[%d,%d]}",
                      JsonString(item->mName).c_str(), r.mX, r.mY, r.mWidth, r.mHeight, px, py));
    }
}

}  // namespace Kavo
