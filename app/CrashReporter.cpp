// The crash reporter's report process and its "Fatal Error!" window, and the
// application's side of the crashed process (the snapshot it keeps ready).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Common.h"
#include "app/CrashReport.h"
#include "app/CrashUpload.h"
#include "app/KavoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/CrashHandler.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/EditWidget.h"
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

// Text in a fixed font, wrapped at the widget's width.
class TextWidget : public Widget {
public:
    TextWidget(Font* font, std::string text) : mFont(font), mText(std::move(text)) {}
    void Draw(Graphics* g) override {
        g->SetColor(Color(212, 208, 200));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetFont(mFont);
        g->SetColor(Color(0, 0, 0));
        // Wrapped at the widget's width, as a multi-line text box would.
        g->DrawWordWrapped(mText, 2, mFont->GetAscent() + 2, mWidth - 4);
    }
    Font* mFont;
    std::string mText;
};

// The small application object of the report window: no registry key, any
// number of copies, no sound. Its pages ("Fatal Error!", "Error Details",
// "Submitting Report") take turns in the one window.
class CrashWindowApp : public KavoAppBase, public EditListener, public CrashUploadFlow::Listener {
public:
    CrashWindowApp(std::string report, CrashUploadInfo info)
        : mReport(std::move(report)), mFlow(std::move(info), this) {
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
    ~CrashWindowApp() override { ClearPage(true); }
    void InitHook() override {
        CrashReporter::app = this;
        mHeadFont = std::make_unique<SysFont>(this, "Arial", 9, ANSI_CHARSET, true);
        mReportFont = std::make_unique<SysFont>(this, "Courier New", 8, ANSI_CHARSET);
        mButtonFont = std::make_unique<SysFont>(this, "Tahoma", 8, ANSI_CHARSET);
        // The window comes up in front of the crashed program: it has the
        // input even where no window manager says so.
        mWidgetManager->GotFocus();
        ShowPage(CrashUploadFlow::PAGE_REPORT);
    }
    void ButtonClicked(int id) override {
        mFlow.ButtonClicked(id, mUserText != nullptr ? mUserText->mString : std::string());
        if (mFlow.mDone) Shutdown();
    }
    void CloseRequested() override {
        mFlow.Close();
        if (mFlow.mDone) Shutdown();
    }
    void UpdateFrames() override {
        KavoAppBase::UpdateFrames();
        mFlow.Tick(mFrameTime);
        if (mFlow.mDone && !mShutdown) Shutdown();
    }

    // ---- the flow's listener ----
    void ShowPage(CrashUploadFlow::Page page) override {
        ClearPage();
        plat::SetWindowTitle(mHWnd, CrashUploadFlow::Title(page));
        // The progress page is a small panel in the middle of the window.
        const int dx = page == CrashUploadFlow::PAGE_PROGRESS ? (mWidth - 240) / 2 : 0;
        const int dy = page == CrashUploadFlow::PAGE_PROGRESS ? (mHeight - 64) / 2 : 0;
        Add(new TextWidget(mHeadFont.get(), ""), 0, 0, mWidth, mHeight);  // the window's face
        for (const CrashControl& c : CrashUploadFlow::Layout(page, CrashUploadFlow::OffersSend())) {
            const int x = c.x + dx, y = c.y + dy;
            switch (c.kind) {
                case CrashControl::TEXT: {
                    auto* t = new TextWidget(mHeadFont.get(), c.text);
                    if (c.id == CRASH_ID_PROGRESS) mProgress = t;
                    Add(t, x, y, c.width, c.height);
                    break;
                }
                case CrashControl::REPORT: {
                    auto* list = new ListWidget(c.id, mReportFont.get(), nullptr);
                    auto* bar = new ScrollbarWidget(100 + c.id, list);
                    list->mScrollbar = bar;
                    std::istringstream in(mReport);
                    std::string line;
                    while (std::getline(in, line)) {
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        list->AddLine(line, false);
                    }
                    Add(list, x, y, c.width - 16, c.height);
                    Add(bar, x + c.width - 16, y, 16, c.height);
                    break;
                }
                case CrashControl::EDIT: {
                    mUserText = new EditWidget(c.id, this);
                    mUserText->SetFont(mButtonFont.get());  // "Tahoma" 8 pt as well
                    mUserText->mMaxChars = kMaxUserTextChars;
                    Add(mUserText, x, y, c.width, c.height);
                    mWidgetManager->SetFocus(mUserText);
                    break;
                }
                case CrashControl::BUTTON: {
                    auto* b = new ButtonWidget(c.id, this);
                    b->mLabel = c.text;
                    b->SetFont(mButtonFont.get());
                    Add(b, x, y, c.width, c.height);
                    break;
                }
            }
        }
    }
    void SetProgressText(const std::string& text) override {
        if (mProgress == nullptr) return;
        mProgress->mText = text;
        mProgress->MarkDirty();
    }
    bool AskRetry() override {
        return MsgBoxW(L"Failed to connect to server.", L"Connection Failed", plat::MB_RETRYCANCEL) == plat::IDRETRY;
    }

private:
    void Add(Widget* w, int x, int y, int width, int height) {
        w->Resize(x, y, width, height);
        mWidgetManager->AddWidget(w);
        mWidgets.push_back(w);
    }
    void ClearPage(bool now = false) {
        for (Widget* w : mWidgets) {
            mWidgetManager->RemoveWidget(w);
            // A page changes from a click of its own button: the widgets go
            // once that click has returned.
            if (now) delete w;
            else DeferDeleteWidget(w);
        }
        mWidgets.clear();
        mUserText = nullptr;
        mProgress = nullptr;
    }
    std::string mReport;
    CrashUploadFlow mFlow;
    std::unique_ptr<SysFont> mHeadFont, mReportFont, mButtonFont;
    std::vector<Widget*> mWidgets;
    EditWidget* mUserText = nullptr;
    TextWidget* mProgress = nullptr;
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
    plat::SetCrashText(plat::CRASH_HOST, CrashReporter::submitHost);
    std::map<std::string, std::string> fields;
    GetCrashUploadFields(fields);
    std::string packed;  // name NUL value NUL ...
    for (const auto& f : fields) packed += f.first + '\0' + f.second + '\0';
    plat::SetCrashText(plat::CRASH_FIELDS, packed);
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

    // Without a display that answers, nobody could see or close the window:
    // the report goes to stderr and the process ends.
    if (!plat::InitVideo()) {
        std::fprintf(stderr, "%s\n%s\n", report.title.c_str(), report.text.c_str());
        return 0;
    }
    CrashReporter::submitHost = raw.host;
    CrashReporter::errorTitle = report.title;
    CrashReporter::errorText = report.text;
    CrashReporter::attachmentName = raw.attachment;
    CrashReporter::hasAttachment = !raw.attachment.empty();
    CrashWindowApp app(report.text, CrashUploadInfo{raw.product, raw.version, raw.fields});
    app.Init();
    app.Start();
    return 0;
}

}  // namespace Kavo
