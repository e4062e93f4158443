#pragma once
// The crash report upload: the crash reporter's settings, the multipart
// request that carries the report and the recorded demo, and the flow of the
// report window's pages ("Fatal Error!" -> "Error Details" -> "Submitting
// Report") with the upload polled on the window's thread.
#include <string>
#include <utility>
#include <vector>

#include "app/HTTPTransfer.h"

namespace Kavo {

class KavoAppBase;

namespace CrashReporter {
// The report window comes up after a report.
extern bool showWindow;
// "Send Report" is offered when a host is set.
extern bool allowSubmit;
// The report server: a host name, optionally ":port". Empty: no upload is
// offered. The game never sets it; a program that wants uploads does, before
// its first crash snapshot.
extern std::string submitHost;
extern std::string errorTitle;
extern std::string errorText;
extern std::string userText;
extern std::string attachmentName;
extern bool hasAttachment;
// The application object of the report window (reads the attachment).
extern KavoAppBase* app;
}  // namespace CrashReporter

extern const char* const kReportBoundary;
constexpr int kMaxUserTextChars = 8192;

struct CrashUploadInfo {
    std::string product;
    std::string version;
    std::vector<std::pair<std::string, std::string>> fields;  // the program's own form fields
};

// The whole POST request: form fields, the report, and the attachment when
// there is one (`attachment` holds its bytes).
std::string BuildReportRequest(const CrashUploadInfo& info, const std::string& host, const std::string& userText,
                               const std::string& errorTitle, const std::string& errorText, bool hasAttachment,
                               const std::string& attachment);

// Builds the request from the crash reporter's state (the attachment read
// past the demo) and starts it on `transfer` (gHTTPTransfer in the program).
void SubmitReportThread(const CrashUploadInfo& info, HTTPTransfer& transfer = gHTTPTransfer);

// Where a control of a report window page sits.
struct CrashControl {
    enum Kind { TEXT, REPORT, EDIT, BUTTON } kind;
    int id;
    std::string text;
    int x, y, width, height;
};
enum CrashControlId {
    CRASH_ID_SEND = 1, CRASH_ID_CLOSE, CRASH_ID_CONTINUE, CRASH_ID_ABORT, CRASH_ID_TEXT, CRASH_ID_REPORT,
    CRASH_ID_USER_TEXT, CRASH_ID_PROGRESS
};

class CrashUploadFlow {
public:
    enum Page { PAGE_REPORT, PAGE_DETAILS, PAGE_PROGRESS };

    // What the window does for the flow.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void ShowPage(Page page) = 0;
        virtual void SetProgressText(const std::string& text) = 0;
        // "Failed to connect to server." with retry and cancel; true: retry.
        virtual bool AskRetry() = 0;
    };

    CrashUploadFlow(CrashUploadInfo info, Listener* listener, HTTPTransfer& transfer = gHTTPTransfer);

    // The report page offers "Send Report" (a host is set and sending allowed).
    static bool OffersSend();
    static std::vector<CrashControl> Layout(Page page, bool offerSend);
    // The page's title.
    static const char* Title(Page page);

    void ButtonClicked(int id, const std::string& userText = std::string());
    // Window closed by the user.
    void Close();
    // Time passing on the window's thread: the upload is polled every 20 ms,
    // the progress text grows a dot every second.
    void Tick(int ms);

    Page mPage = PAGE_REPORT;
    bool mDone = false;
    std::string mProgressText = "Please Wait";

private:
    void Show(Page page);
    void Poll();

    CrashUploadInfo mInfo;
    Listener* mListener;
    HTTPTransfer& mTransfer;
    int mPollMs = 0;
    int mSecondMs = 0;
    int mSeconds = 0;
};

}  // namespace Kavo
