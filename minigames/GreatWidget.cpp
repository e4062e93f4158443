/*
 * Hosts the tree minigame on a PlayScreen. It builds TreeGame with itself as the event sink,
 * places the jars from points named in the UI file, and forwards updates, drawing and mouse moves
 * to the game. Tip 0 shows after 100 counted ticks, tip 1 at the matching drop spot on the first
 * pollen taken, and tip 2 on delivery. The finish is reported once, when endState reaches 1, or at
 * once on skip; DumpState appends one JSON record.
 */
#include "minigames/GreatWidget.h"

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "effects/Particle.h"
#include "effects/SpriteDescription.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "minigames/MinigameBuilders.h"
#include "ui/UiLoader.h"

namespace Kavo {

namespace {
constexpr const char* kUiFile = "UI/GreatTree.txt";
}  // namespace

MiniGame* BuildTreeGame() { return new GreatWidget(); }

// game receives this object as its TreeGameEvents, so the sound and On... overrides below are its
// event hooks.
GreatWidget::GreatWidget() : game(this) {
    ui = std::make_unique<UiLoader>(kUiFile, this);
    game.PlaceJars(ReadPoint(*ui, "BankaProgOff", kUiFile), ReadPoint(*ui, "BankaBlue", kUiFile),
                   ReadPoint(*ui, "BankaYellow", kUiFile), ReadPoint(*ui, "BankaBlueSpot", kUiFile),
                   ReadPoint(*ui, "BankaYellowSpot", kUiFile), ReadPoint(*ui, "BankaSpotSize", kUiFile));
    // A move at the current pointer position sets the cursor from the start.
    const Point mouse = LastMousePosition();
    MouseMove(mouse.mX, mouse.mY);
    game.finished = false;
    game.SetUpKinds(gTrajectories);
}

GreatWidget::~GreatWidget() {
    // OnLeave frees the game's grains and effects before the UI goes.
    OnLeave();
    ui.reset();
}

void GreatWidget::OnEnter() {
    const Point mouse = LastMousePosition();
    MouseMove(mouse.mX, mouse.mY);
    game.finished = false;
}

void GreatWidget::OnLeave() {
    CloseTip(false);
    SetCursor(0);
    for (Particle2* grain : game.grains) delete grain;
    // The list is cleared after deleting, so a later OnLeave, such as the destructor's, frees
    // nothing twice.
    game.grains.clear();
    game.effects.Clear();
}

void GreatWidget::OnTickCounted() {
    // Pre-increment against 100: the tip shows once, when the count reaches 100.
    if (++tipCounter == 100) ShowTip(0, ScreenWidth() / 2, ScreenHeight() / 2, false, false, true);
}

void GreatWidget::OnPollenTaken() {
    if (firstPollenTip) return;
    firstPollenTip = true;
    // The tip points at the drop spot of the carried colour.
    const Rect& spot = game.trail.colour == PollenColour::Yellow ? game.yellowSpot : game.blueSpot;
    ShowTip(1, spot.mX, spot.mY, false, true, true);
}

void GreatWidget::OnDelivery() {
    // Delivery replaces the pollen tip with tip 2, unless tip 2 already shows.
    if (CurrentTipNumber() == 1) CloseTip(false);
    if (CurrentTipNumber() != 2) ShowTip(2, ScreenWidth() / 2, ScreenHeight() / 2, false, false, true);
}

void GreatWidget::Update() {
    game.Update();
    if (game.endState == 1) {
        // Moving endState to 2 keeps the report from repeating on later updates.
        game.endState = 2;
        SetCursor(0);
        ReportFinished();
    }
    if (CurrentTipNumber() == 2) CloseTip(true);
    // Without smooth updates, each tick runs one whole-step fractional update.
    if (!SmoothUpdates()) UpdateFrac(1.0f);
}

void GreatWidget::UpdateFrac(float fraction) { game.UpdateF(fraction); }

void GreatWidget::Draw(Graphics* g) { game.Draw(g); }

void GreatWidget::MouseMove(int x, int y) {
    // The system pointer stays hidden until the end is reported.
    if (game.endState != 2) SetCursor(kNoPointer);
    game.MouseMove(x, y);
}

void GreatWidget::Skip() {
    CloseTip(false);
    // Reports at once, leaving endState as it is.
    ReportFinished();
}

void GreatWidget::DumpState(std::string& controls) {
    auto flyers = [](const std::vector<TrajectoryAnimObject*>& list, bool withColour) {
        std::string out;
        for (const TrajectoryAnimObject* f : list) {
            if (!out.empty()) out += ",";
            out += StrFormat("{\"x\":%d,\"y\":%d", TruncToInt(f->mX), TruncToInt(f->mY));
            if (withColour) out += StrFormat(",\"colour\":%d", f->mTag);
            out += "}";
        }
        return out;
    };
    auto jar = [](const ProgressBar& bar, const Rect& spot) {
        return StrFormat("{\"value\":%.4f,\"target\":%.4f,\"spot\":[%d,%d,%d,%d]}", double(bar.mValue),
                         double(bar.mTarget), spot.mX, spot.mY, spot.mWidth, spot.mHeight);
    };
    const int cursor = gAppBase != nullptr ? gAppBase->mCursorNum : -1;
    // A comma goes in only when another record precedes this one, not right after an opening
    // bracket.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    // phase: 0 playing, 1 both jars full, 2 the end reported (also after a skip).
    const int phase = FinishReported() ? 2 : game.endState;
    controls += StrFormat("\n {\"owner\":\"minigame\",\"kind\":\"tree\",\"type\":%d,\"phase\":%d,\"alpha\":255,"
                          "\"skipped\":%s,\"reports\":%d,\"endState\":%d,\"cursor\":%d,\"girl\":[%d,%d],"
                          "\"trail\":{\"count\":%.1f,\"colour\":%d},",
                          mGameType, phase, finishedBySkip ? "true" : "false", FinishReported() ? 1 : 0,
                          game.endState, cursor, game.girl.x, game.girl.y, double(game.trail.count),
                          int(game.trail.colour)) +
                "\"pollen\":[" + flyers(game.pollen, true) + "],\"insects\":[" + flyers(game.insects, false) +
                "],\"blueJar\":" + jar(game.blueBar, game.blueSpot) + ",\"yellowJar\":" +
                jar(game.yellowBar, game.yellowSpot) + "}";
}

}  // namespace Kavo
