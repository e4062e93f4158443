/*
 * Runs the amulet minigame's screen. The constructor reads the puzzle centre from the ui file and
 * loads the model, and StartGame loads the images on entry. Mouse events go straight to the model,
 * whose callbacks play sounds. On completion OnAmuletComplete queues eight particle bursts and two
 * growing pictures. Update reports the end once the model is complete and the effects list is
 * empty. DumpState appends a JSON record of every stone.
 */
#include "minigames/JewelsWidget.h"

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "effects/ParticleSystem.h"
#include "game/BaseDialogWidget.h"
#include "graphics/DDImage.h"
#include "graphics/MemoryImage.h"
#include "minigames/MinigameBuilders.h"
#include "ui/UiLoader.h"

namespace Kavo {

namespace {

constexpr const char* kUiFile = "ui/jewels.txt";
constexpr const char* kBlinkScenes[4] = {"particles/blinksred.ini", "particles/blinksgreen.ini",
                                         "particles/blinksblue.ini", "particles/blinks.ini"};
// Offsets of the four burst corners from the amulet centre, 130 pixels out on each axis.
constexpr int kCorners[4][2] = {{-130, -130}, {130, -130}, {-130, 130}, {130, 130}};

MemoryImage* LoadPicture(const char* name) {
    // Without an app object this gives null, and the image holders then stay empty.
    return gAppBase != nullptr ? gAppBase->GetImage(name, true) : nullptr;
}

}  // namespace

MiniGame* BuildAmuletGame() { return new JewelsWidget(); }

JewelsWidget::JewelsWidget() {
    ui = std::make_unique<UiLoader>(kUiFile, this);
    const Point centre = ReadPoint(*ui, "Puzzle", kUiFile);
    model.Load(centre.mX, centre.mY, "data/jewels.xml", this);
    effects.Clear();
}

JewelsWidget::~JewelsWidget() {
    // The show's pictures draw the images below: the effects go first.
    effects.Clear();
    // ui is destroyed here, ahead of the images, effects and model; default member destruction
    // would destroy it last.
    ui.reset();
}

void JewelsWidget::StartGame() {
    // OnEnter calls this on every entry; the flag makes the image loads happen once.
    if (started) return;
    started = true;
    model.LoadImages();
    amuletImage.reset(LoadPicture("images/minigames/tree/amulet"));
    strokesImage.reset(LoadPicture("images/minigames/tree/strokes"));
}

void JewelsWidget::Update() {
    model.UpdateFade();
    if (!tipShown) {
        // The tip is shown once, centred on the screen, on the first update.
        ShowTip(10, ScreenWidth() / 2, ScreenHeight() / 2, false, false, false);
        tipShown = true;
    }
    effects.Update();
    // A show that never ends (a scene of a damaged or edited file) is cut
    // off, so the game still ends.
    if (model.mComplete != 0 && !effects.IsEmpty() && ++showTicks >= kFinishShowTickLimit) effects.Clear();
    // finishReported limits ReportFinished to a single call.
    if (model.mComplete != 0 && effects.IsEmpty() && !finishReported) {
        finishReported = true;
        ReportFinished();
    }
}

void JewelsWidget::UpdateFrac(float fraction) { effects.UpdateF(fraction); }

void JewelsWidget::Draw(Graphics* g) {
    model.Draw(g);
    effects.Draw(g);
}

void JewelsWidget::MouseDownCode(int x, int y, int clickCode) {
    (void)clickCode;
    // Any click code picks up a stone; only code 1 drops it on release.
    model.PickUp(x, y);
}

void JewelsWidget::MouseDrag(int x, int y) { model.Drag(x, y); }

void JewelsWidget::MouseUpCode(int x, int y, int clickCode) {
    (void)x, (void)y;
    if (clickCode == 1) model.Drop();
}

void JewelsWidget::Skip() {
    // A finished amulet has had its show: skipping again would replay it.
    if (model.mComplete != 0) return;
    CloseTip(false);
    model.SnapAll();
}

void JewelsWidget::OnAmuletComplete() {
    PlaySound("jewelcomplete");
    const int cx = model.mAmuletX, cy = model.mAmuletY;
    // scene / 2 picks the corner, so each corner gets two bursts, and scene % 4 picks the file.
    // Scene 5, for example, loads blinksgreen at (cx - 130, cy + 130) plus a jitter of up to 25 on
    // each axis. Even scenes are delayed 100 to 200, odd scenes 200 to 400.
    for (int scene = 0; scene < 8; scene++) {
        const int* corner = kCorners[scene / 2];
        const int jitterY = RandomInRange(-25, 25);
        const int jitterX = RandomInRange(-25, 25);
        auto* burst = new ParticleSystem();
        burst->Load(kBlinkScenes[scene % 4]);
        burst->SetPosition(float(cx + corner[0] + jitterX), float(cy + corner[1] + jitterY));
        const int delay = scene % 2 == 0 ? RandomInRange(100, 200) : RandomInRange(200, 400);
        effects.Add(burst, delay);
    }
    // The strokes picture gets scale 1 and 100 grow ticks; the amulet gets 1.8, 400 ticks and 200
    // wait ticks. Only the amulet has this screen as its listener, so only its delay reaches
    // OnEffectGoDelayElapsed.
    auto* strokes = new EffectGo(strokesImage.get(), cx, cy, 50, nullptr, 100);
    strokes->mGrownScale = 1.0f;
    strokes->mGrowTicks = 100.0f;
    strokes->mTag = kStrokesTag;
    effects.Add(strokes, 0);
    auto* amulet = new EffectGo(amuletImage.get(), cx, cy, 50, this, 400);
    amulet->mGrownScale = 1.8f;
    amulet->mGrowTicks = 400.0f;
    amulet->mWaitTicks = 200;
    amulet->mTag = kAmuletTag;
    effects.Add(amulet, 0);
}

void JewelsWidget::OnEffectGoDelayElapsed(EffectGo* effect) {
    // The tag test keeps any effect other than the amulet from starting the fade.
    if (effect->mTag != kAmuletTag) return;
    model.StartFadeOut();
    // Also after a skip: the board takes it as the moment the show is seen.
    if (listener != nullptr) listener->OnFinishEffectShown();
}

void JewelsWidget::DumpState(std::string& controls) {
    std::string stones;
    // For each stone the record holds its position, whether it is placed, and the centre of a
    // matching free socket, or -1, -1 when there is none.
    for (const AmuletItem* jewel : model.mJewels) {
        for (const AmuletItem* stone : jewel->mStones) {
            // The first socket of its jewel it may take that is free now.
            int freeX = -1, freeY = -1;
            for (size_t i = 0; i < jewel->mPlaces.size() && freeX < 0; i++) {
                // Sockets and places share an index, and a non-null socket is taken.
                if (jewel->mSockets[i] != nullptr) continue;
                for (const AmuletPlace& own : stone->mPlaces)
                    if (own.x == jewel->mPlaces[i].x && own.y == jewel->mPlaces[i].y) {
                        freeX = own.x + stone->mWidth / 2;
                        // A 40 x 20 stone whose own place (100, 60) matches a free socket reports
                        // freeX 120 and freeY 70.
                        freeY = own.y + stone->mHeight / 2;
                        // The break ends the inner loop; the outer loop stops once freeX is no
                        // longer negative.
                        break;
                    }
            }
            if (!stones.empty()) stones += ",";
            stones += StrFormat("{\"x\":%d,\"y\":%d,\"placed\":%s,\"freeX\":%d,\"freeY\":%d}", stone->mX,
                                stone->mY, stone->mPlaced ? "true" : "false", freeX, freeY);
        }
    }
    // A comma separates this record from the previous one, unless controls is empty or ends with
    // the list's opening bracket.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    // phase: 0 playing, 1 the show after completion, 2 the end reported.
    const int phase = FinishReported() ? 2 : model.mComplete != 0 ? 1 : 0;
    controls += StrFormat("\n {\"owner\":\"minigame\",\"kind\":\"amulet\",\"type\":%d,\"phase\":%d,"
                          "\"alpha\":%d,\"complete\":%d,\"skipped\":%s,\"reports\":%d,\"stones\":[",
                          mGameType, phase, int(model.mStoneFade.mValue), model.mComplete,
                          finishedBySkip ? "true" : "false", FinishReported() ? 1 : 0) +
                stones + "]}";
}

}  // namespace Kavo
