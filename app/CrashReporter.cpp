// The crash reporter's report process and its "Fatal Error!" window, and the
// application's side of the crashed process (the snapshot it keeps ready).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Common.h"
#include "app/CrashReport.h"
#include "app/KavoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/CrashHandler.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Time.h"
#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetManager.h"

namespace Kavo {

// The argument that makes the program the report process; only KavoMain knows it.
const char* const kCrashReportArgument = "--kavo-crash-report";

namespace {

KavoAppBase* gCrashApp = nullptr;
// The report process reports nothing of itself: a report that crashes ends there.
bool gInReportProcess = false;
// Only a program started through KavoMain knows the report argument; other
// programs (tests, tools) write no raw file and start no report process.
bool gReportsEnabled = false;

void SaveDemoInHandler() {
    if (gCrashApp != nullptr) gCrashApp->SaveDemoFileAfterCrash();
}

enum { ID_SEND = 1, ID_CLOSE = 2 };

// A line of text in a fixed font.
class TextWidget : public Widget {
public:
    TextWidget(Font* font, std::string text) : mFont(font), mText(std::move(text)) {}
    void Draw(Graphics* g) override {
        g->SetColor(Color(212, 208, 200));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetFont(mFont);
        g->SetColor(Color(0, 0, 0));
        g->DrawString(mText, 2, mFont->GetAscent() + 2);
    }
    Font* mFont;
    std::string mText;
};

// The small application object of the report window: no registry key, any
// number of copies, no sound.
class CrashWindowApp : public KavoAppBase {
public:
    CrashWindowApp(std::string report, bool offerSend) : mReport(std::move(report)), mOfferSend(offerSend) {
        mCompanyName = "";
        mProdName = "Fatal Error!";
        mRegKey = "";
        mTitle = "Fatal Error!";
        mWidth = 400;
        mHeight = 300;
        mColorDepth = 32;
        mIsWindowed = true;
        mNoSoundNeeded = true;
        mAutoStartLoadingThread = false;
        mOnlyAllowOneCopyToRun = false;
    }
    ~CrashWindowApp() override {
        for (Widget* w : mWidgets) {
            mWidgetManager->RemoveWidget(w);
            delete w;
        }
    }
    void InitHook() override {
        mHeadFont = std::make_unique<SysFont>(this, "Arial", 9, ANSI_CHARSET, true);
        mReportFont = std::make_unique<SysFont>(this, "Courier New", 8, ANSI_CHARSET);
        mButtonFont = std::make_unique<SysFont>(this, "Tahoma", 8, ANSI_CHARSET);
        Add(new TextWidget(mHeadFont.get(), ""), 0, 0, 400, 300);  // the window's face
        Add(new TextWidget(mHeadFont.get(), "An unexpected error has occured!"), 8, 8, 384, 84);
        auto* list = new ListWidget(3, mReportFont.get(), nullptr);
        auto* bar = new ScrollbarWidget(4, list);
        list->mScrollbar = bar;
        std::istringstream in(mReport);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            list->AddLine(line, false);
        }
        Add(list, 8, 92, 368, 168);
        Add(bar, 376, 92, 16, 168);
        // The window comes up in front of the crashed program: it has the
        // input even where no window manager says so.
        mWidgetManager->GotFocus();
        if (mOfferSend) {
            Add(MakeButton(ID_SEND, "Send Report"), 8, 268, 188, 24);
            Add(MakeButton(ID_CLOSE, "Close Now"), 204, 268, 188, 24);
        } else {
            Add(MakeButton(ID_CLOSE, "Close Now"), 8, 268, 384, 24);
        }
    }
    void ButtonClicked(int id) override {
        // Sending needs the report upload; without it the window just closes.
        if (id == ID_SEND || id == ID_CLOSE) Shutdown();
        else KavoAppBase::ButtonClicked(id);
    }

private:
    ButtonWidget* MakeButton(int id, const char* label) {
        auto* b = new ButtonWidget(id, this);
        b->mLabel = label;
        b->SetFont(mButtonFont.get());
        return b;
    }
    void Add(Widget* w, int x, int y, int width, int height) {
        w->Resize(x, y, width, height);
        mWidgetManager->AddWidget(w);
        mWidgets.push_back(w);
    }
    std::string mReport;
    bool mOfferSend;
    std::unique_ptr<SysFont> mHeadFont, mReportFont, mButtonFont;
    std::vector<Widget*> mWidgets;
};

}  // namespace

void KavoAppBase::PrepareCrashSnapshot() {
    if (gInReportProcess) return;
    gCrashApp = this;
    plat::SetCrashHook(SaveDemoInHandler);
    RefreshCrashSnapshot();
}

void KavoAppBase::RefreshCrashSnapshot() {
    mCrashSnapshotTick = plat::GetTickCount();
    if (gInReportProcess || !gReportsEnabled) return;
    // The app-data folder once it is known, the user data root before.
    const std::string raw = plat::ResolvePath(
        GetAppDataFolder().empty() ? plat::GetUserDataRoot() + "/crash.raw" : GetAppDataFolder() + "crash.raw");
    if (raw != mCrashRawPath) {
        mCrashRawPath = raw;
        plat::MakeDirs(GetFileDir(raw));  // the handler only writes into it
        plat::SetCrashRawPath(raw);
    }
    plat::SetCrashText(plat::CRASH_PRODUCT, mProdName);
    plat::SetCrashText(plat::CRASH_VERSION, mProductVersion);
    plat::SetCrashText(plat::CRASH_INFO, GetCrashReportInfo());
    plat::SetCrashText(plat::CRASH_ATTACHMENT, mRecordingDemo ? mDemoFileName : GetCrashAttachmentName());
}

void EnableCrashReports() {
    if (gInReportProcess) return;
    gReportsEnabled = true;
    const std::string program = plat::GetProgramPath();
    plat::SetCrashReportCommand(program, kCrashReportArgument);
    plat::SetCrashText(plat::CRASH_PROGRAM, program);
}

int RunCrashReportProcess(const std::string& rawPath) {
    gInReportProcess = true;
    plat::RestoreCrashHandler();
    std::string bytes;
    {
        std::ifstream in(rawPath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "crash report: cannot read %s\n", rawPath.c_str());
            return 1;
        }
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    CrashRaw raw;
    if (!ParseCrashRaw(bytes, raw)) {
        std::fprintf(stderr, "crash report: %s is not a crash record\n", rawPath.c_str());
        return 1;
    }
    CrashReportText report = FormatCrashReport(raw, SymbolizeWithDebugInfo, CrashSystemInfo());
    plat::SetClipboardText(report.text);
    std::vector<plat::DirEntry> maps;
    if (plat::ListDir("*.map", maps) && !maps.empty()) {
        std::ifstream in(maps.front().name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        report.text = ResolveMapSymbols(report.text, s.str());
    }
    const std::string crashFile = GetFileDir(rawPath, true) + "crash.txt";
    if (plat::WriteFileAtomic(crashFile, report.text + "\r\n")) plat::RemoveFile(rawPath);
    else std::fprintf(stderr, "crash report: cannot write %s\n", crashFile.c_str());

    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) {
        std::fprintf(stderr, "%s\n%s\n", report.title.c_str(), report.text.c_str());
        return 0;
    }
    CrashWindowApp app(report.text, false);
    app.Init();
    app.Start();
    return 0;
}

}  // namespace Kavo
