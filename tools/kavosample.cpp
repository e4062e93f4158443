// kavosample: a widget screen on the application object. It reports what
// its widgets see on stdout (one line per event), counts the clicks on its
// button and keeps the count in the registry between runs. Every click also
// deals two numbers ("deal a b": the C runtime generator and Rand), and the
// end reports "state <update count> <hash of the lines so far> frame <hash
// of the screen image>", so a recorded run and its replay can be compared.
//
// Keys: type to see characters, Alt+Enter switches window and full screen,
// Esc or Alt+F4 ends. "-record -demofile=FILE" records a demo of the run,
// "-play -demofile=FILE" plays it back.
#include <cstdio>
#include <string>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "app/MTRand.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/CrtRand.h"
#include "platform/WinDefs.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"
#include "graphics/rasteriser/Rasteriser.h"

namespace {

using namespace Kavo;

// FNV-1a over bytes.
uint32_t Hash(const void* data, size_t size, uint32_t h = 2166136261u) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

std::string gReported;  // every line so far

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    gReported += line + "\n";
}

void Deal() { Report(StrFormat("deal %d %d", plat::CrtRand(), Rand())); }

class SampleApp;

// The screen: a background with the last event and the click count.
class Board : public Widget {
public:
    explicit Board(SampleApp* app) : mApp(app) { mWantsFocus = true; }
    ~Board() override { delete mFont; }

    void Draw(Graphics* g) override;
    void KeyDown(int key) override;
    void KeyChar(char c) override {
        Report(StrFormat("char %d", static_cast<unsigned char>(c)));
        if (static_cast<unsigned char>(c) >= 32) mTyped += c;
        if (c == 8 && !mTyped.empty()) mTyped.pop_back();
        MarkDirty();
    }
    void MouseDown(int x, int y, int button, int clickCount) override {
        (void)button;
        Report(StrFormat("mouse down %d %d %d", x, y, clickCount));
        Deal();
        mLast = StrFormat("Pressed at %d, %d", x, y);
        MarkDirty();
    }
    void MouseWheel(int delta) override {
        Report(StrFormat("wheel %d", delta));
        MarkDirty();
    }

    std::string mLast = "Click, type, or press Alt+Enter.";
    std::string mTyped;

private:
    SampleApp* mApp;
    Font* mFont = nullptr;
};

class SampleApp : public KavoAppBase {
public:
    SampleApp() {
        // Turned and scaled images go through the software triangle fillers,
        // which draw nothing until their table is filled.
        InitTriangleFuncTable();
        mCompanyName = "Kavo";
        mProdName = "KavoSample";
        mRegKey = "KavoSample";
        mTitle = "Kavo Sample";
        mWidth = 640;
        mHeight = 480;
        mColorDepth = 32;
        mNoSoundNeeded = true;
        mAutoStartLoadingThread = false;
    }
    ~SampleApp() override {
        if (mBoard != nullptr) mWidgetManager->RemoveWidget(mBoard);
        if (mButton != nullptr) mWidgetManager->RemoveWidget(mButton);
        delete mButton;
        delete mBoard;
    }

    void InitHook() override {
        RegistryReadInt("Clicks", &mClicks);
        mBoard = new Board(this);
        mBoard->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mBoard);
        mButton = new ButtonWidget(1, this);
        mButton->mLabel = "Count";
        mButton->Resize(mWidth / 2 - 60, mHeight - 90, 120, 40);
        mWidgetManager->AddWidget(mButton);
        mWidgetManager->SetFocus(mBoard);
        Report(StrFormat("started windowed %d clicks %d", mIsWindowed ? 1 : 0, mClicks));
    }
    void ButtonClicked(int id) override {
        if (id != 1) return;
        mClicks++;
        RegistryWriteInteger("Clicks", mClicks);
        Report(StrFormat("clicked %d", mClicks));
        Deal();
        mBoard->mLast = StrFormat("Button clicked (%d in all)", mClicks);
        mBoard->MarkDirty();
    }
    void SwitchScreenMode(bool windowed, bool is3D, bool force) override {
        KavoAppBase::SwitchScreenMode(windowed, is3D, force);
        Report(StrFormat("windowed %d", mIsWindowed ? 1 : 0));
        if (mBoard != nullptr) mBoard->MarkDirty();
    }
    void HandleNotifyMessage(plat::WPARAM wparam, plat::LPARAM lparam) override {
        Report("second instance");
        KavoAppBase::HandleNotifyMessage(wparam, lparam);
    }
    void Shutdown() override {
        if (!mShutdown && std::this_thread::get_id() == mPrimaryThreadId) {
            Report(StrFormat("state %d %08x frame %08x", mUpdateCount, Hash(gReported.data(), gReported.size()),
                             ScreenHash()));
            Report("shutdown");
        }
        KavoAppBase::Shutdown();
    }
    // The screen image's colours (the unused top byte left out).
    uint32_t ScreenHash() {
        if (mDDInterface == nullptr || mDDInterface->GetScreenImage() == nullptr) return 0;
        auto lock = LockDisplay();
        DDImage* screen = mDDInterface->GetScreenImage();
        const uint32_t* bits = screen->GetBits();
        if (bits == nullptr) return 0;
        uint32_t h = 2166136261u;
        for (int i = 0; i < screen->mWidth * screen->mHeight; ++i) {
            const uint32_t rgb = bits[i] & 0xFFFFFF;
            h = Hash(&rgb, 3, h);
        }
        return h;
    }

    int mClicks = 0;
    Board* mBoard = nullptr;
    ButtonWidget* mButton = nullptr;
};

void Board::Draw(Graphics* g) {
    if (mFont == nullptr) mFont = new SysFont("Arial", 14);
    g->SetColor(Color(32, 48, 80));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Color(255, 255, 255));
    g->SetFont(mFont);
    g->DrawString("Kavo sample", 20, 40);
    g->DrawString(mLast, 20, 80);
    g->DrawString("Typed: " + mTyped, 20, 120);
    g->DrawString(StrFormat("Clicks kept in the registry: %d", mApp->mClicks), 20, 160);
}

void Board::KeyDown(int key) {
    Report(StrFormat("key %d", key));
    if (key == plat::VK_ESCAPE) mApp->Shutdown();
}

KavoAppBase* Create() { return new SampleApp(); }

}  // namespace

int main(int argc, char** argv) { return KavoMain(argc, argv, Create); }
