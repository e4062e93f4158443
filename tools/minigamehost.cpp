// minigamehost: the game with one minigame in place of its screens, as the
// board screen hosts it between two levels: minigamehost TYPE [game options].
// Starts like quillory (no logos), and once the game's data is loaded shows
// the minigame of that type (0..15) built by the factory. It forwards ticks,
// draws and the mouse, and answers the keys the board's buttons stand for:
// S skips (the board's skip button: finishedBySkip, the tip closed, Skip),
// H asks for a hint, C closes the open tip (its Ok button), Escape ends. It prints "finished" and "effect shown"
// when the game reports them; with QUILLORY_STATE_DUMP set the dump holds the
// game's state.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Common.h"
#include "game/GameApp.h"
#include "game/TitleScreen.h"
#include "graphics/Graphics.h"
#include "minigames/MinigameFactory.h"
#include "platform/WinDefs.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kavo;

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int gType = 0;

class HostScreen : public BaseDialogWidget, public MiniGameListener {
public:
    explicit HostScreen(MiniGame* game) : BaseDialogWidget(2, false), mGame(game) {
        mWantsFocus = true;
        if (mGame != nullptr) mGame->listener = this;
    }
    ~HostScreen() override { delete mGame; }

    void Update() override {
        if (mGame != nullptr) mGame->Update();
        MarkDirty();
    }
    void UpdateFrac(float fraction) override {
        if (mGame != nullptr) mGame->UpdateF(fraction);
    }
    void Draw(Graphics* g) override {
        g->SetColor(Color(31, 95, 102));
        g->FillRect(0, 0, mWidth, mHeight);
        if (mGame != nullptr) mGame->Draw(g);
    }
    void MouseMove(int x, int y) override {
        if (mGame != nullptr) mGame->MouseMove(x, y);
    }
    void MouseDrag(int x, int y) override {
        if (mGame != nullptr) mGame->MouseDrag(x, y);
    }
    void MouseDownCode(int x, int y, int code) override {
        if (mGame != nullptr) mGame->MouseDown(x, y, code);
    }
    void MouseUpCode(int x, int y, int code) override {
        if (mGame != nullptr) mGame->MouseUp(x, y, code);
    }
    void KeyChar(char c) override {
        if (mGame == nullptr) return;
        if (c == 's' || c == 'S') {
            Report("skip");
            mGame->finishedBySkip = true;
            gGameApp->CloseTip(false);
            mGame->Skip();
        } else if (c == 'c' || c == 'C') {
            gGameApp->CloseTip(false);  // the tip's Ok button
        } else if ((c == 'h' || c == 'H') && !mGame->closing) {
            gGameApp->PlaySound("Shuffle", false);
            mGame->Hint();
        }
    }
    void KeyDown(int key) override {
        if (key == plat::VK_ESCAPE) gGameApp->Shutdown();
    }
    void OnMiniGameFinished() override {
        Report(mGame->finishedBySkip ? "finished skipped" : "finished solved");
        mGame->Stop();
        mGame->closing = true;
    }
    void OnFinishEffectShown() override { Report("effect shown"); }
    void DumpState(std::string& controls) override {
        if (auto* screen = dynamic_cast<BaseDialogWidget*>(mGame)) screen->DumpState(controls);
    }

    MiniGame* mGame;
};

class HostApp : public GameApp {
public:
    // A window of the game's own size unless the player's settings say
    // otherwise: a point in the window is a point of the game.
    HostApp() { mIsWindowed = true; }
    void InitHook() override {
        GameApp::InitHook();
        StartAfterLogos();
    }
    void LoadingThreadCompleted() override {
        // The title does not go on to the menu: the minigame takes its place.
        if (mTitleScreen != nullptr) mTitleScreen->mOnContinue = nullptr;
        GameApp::LoadingThreadCompleted();
        if (mShutdownRequested || mGameLoadFailed) return;
        mGameMode = 1;
        if (mTitleScreen != nullptr) mWidgetManager->RemoveWidget(mTitleScreen);
        MiniGame* game = MinigameFactory::Create(gType);
        if (game != nullptr && MinigameFactory::IsRoomGame(gType)) game->Start();
        Report(StrFormat("started %d %s", gType, game != nullptr ? "game" : "none"));
        mHost = new HostScreen(game);
        mHost->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mHost);
        mWidgetManager->BringToBack(mHost);  // tips and other dialogs open over the game
        mWidgetManager->SetFocus(mHost);
        mIncoming = mHost;
    }
    void ShutdownHook() override {
        if (mHost != nullptr) mWidgetManager->RemoveWidget(mHost);
        mIncoming = nullptr;
        delete mHost;
        mHost = nullptr;
        GameApp::ShutdownHook();
    }
    HostScreen* mHost = nullptr;
};

KavoAppBase* Create() { return new HostApp(); }

}  // namespace

namespace Kavo {
extern int gGameExitCode;
}

int main(int argc, char** argv) {
    // The first argument is the type; the rest are the game's own.
    if (argc < 2 || std::strspn(argv[1], "0123456789") != std::strlen(argv[1]) || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: minigamehost TYPE [game options]\n");
        return 1;
    }
    gType = std::atoi(argv[1]);
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    const int code = KavoMain(int(args.size()) - 1, args.data(), Create);
    return code != 0 ? code : Kavo::gGameExitCode;
}
