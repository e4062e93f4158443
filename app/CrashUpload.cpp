/*
 * Holds the state the report window shares with the upload code, and performs the upload. The
 * report process sets the CrashReporter values before the window starts, and userText is filled
 * when the user continues. BuildReportRequest turns these values and the product info into a
 * single HTTP POST with a multipart form body, and SubmitReportThread hands that request to an
 * HTTPTransfer. CrashUploadFlow moves the window from the report page to the details page to the
 * progress page, telling its Listener which page to show. On the progress page, Tick polls the
 * transfer every 20 ms and ends the flow on completion, on abort, or when a failure is not
 * retried.
 */
#include "app/CrashUpload.h"

#include "app/Buffer.h"
#include "app/KavoAppBase.h"

namespace Kavo {

namespace CrashReporter {
bool showWindow = true;
// OffersSend requires this flag together with a non-empty submitHost.
bool allowSubmit = true;
// Used both as the Host header and as the transfer's target. Empty means no Send button.
std::string submitHost;
std::string errorTitle;
std::string errorText;
// Set when the user presses Continue, cut to kMaxUserTextChars.
std::string userText;
std::string attachmentName;
bool hasAttachment = false;
// Used to read the attachment file; when null, no attachment bytes are read.
KavoAppBase* app = nullptr;
}  // namespace CrashReporter

// The base boundary; BuildReportRequest may lengthen it with 'x' characters for a single request.
const char* const kReportBoundary = "---------------------------7d3e1f30eec";

namespace {

// A field name goes inside the quotes of its disposition line.
bool IsFieldName(const std::string& name) {
    if (name.empty()) return false;
    // A field whose name fails this test is dropped from the request entirely, not escaped.
    for (char c : name)
        if (c == '"' || c == '\r' || c == '\n' || c == '\\') return false;
    return true;
}

}  // namespace

std::string BuildReportRequest(const CrashUploadInfo& info, const std::string& host, const std::string& userText,
                               const std::string& errorTitle, const std::string& errorText, bool hasAttachment,
                               const std::string& attachment) {
    // A value that holds the boundary would end its part early and could
    // forge the parts after it: the boundary then grows until no value holds
    // it.
    std::string b = kReportBoundary;
    // Checks every value, including the attachment bytes when one is sent. If errorText holds the
    // base boundary, one 'x' is added and the check runs again.
    auto holds = [&](const std::string& boundary) {
        auto in = [&](const std::string& s) { return s.find(boundary) != std::string::npos; };
        for (const auto& f : info.fields)
            if (in(f.second)) return true;
        return in(info.product) || in(info.version) || in(userText) || in(errorTitle) || in(errorText) ||
               (hasAttachment && in(attachment));
    };
    while (holds(b)) b += "x";

    std::string body;
    // Custom fields come first, in their stored order, ahead of the fixed parts.
    for (const auto& f : info.fields) {
        if (!IsFieldName(f.first)) continue;
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + f.first + "\"\r\n" + "\r\n" + f.second + "\r\n";
    }
    const std::pair<const char*, const std::string*> parts[] = {
        {"\r\nContent-Disposition: form-data; name=\"prod\"\r\n", &info.product},
        {"\r\nContent-Disposition: form-data; name=\"version\"\r\n", &info.version},
        {"\r\nContent-Disposition: form-data; name=\"usertext\"\r\n", &userText},
        {"\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n", &errorTitle},
        {"\r\nContent-Disposition: form-data; name=\"errortext\"\r\n", &errorText},
    };
    // Each part is "--boundary", its disposition line, a blank line, the value and CRLF.
    for (const auto& p : parts) body += "--" + b + p.first + "\r\n" + *p.second + "\r\n";
    // The part is added whenever the flag is set, even when the attachment read found nothing and
    // the value is empty.
    if (hasAttachment) {
        body += "--" + b +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarvik.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n"
                "\r\n" +
                attachment + "\r\n";
    }
    // The trailing "--" closes the multipart body.
    body += "--" + b + "--\r\n";
    // Content-Length counts only the body, which is complete once the boundary is final.
    return "POST /corvan_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + b +
           "\r\nUser-Agent: Mozilla/4.0 (compatible; tarvik)\r\n" + "Host: " + host + "\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" + "Connection: close\r\n" + "\r\n" + body;
}

void SubmitReportThread(const CrashUploadInfo& info, HTTPTransfer& transfer) {
    // Built and started on the window's thread, the one that polls the
    // transfer: only the transfer's own worker runs beside it.
    std::string attachment;
    // A failed read leaves the attachment empty.
    if (CrashReporter::hasAttachment && CrashReporter::app != nullptr) {
        Buffer file;
        if (CrashReporter::app->ReadBufferFromFile(CrashReporter::attachmentName, file, true))
            attachment.assign(reinterpret_cast<const char*>(file.GetBytes()), size_t(file.GetByteSize()));
    }
    const std::string request =
        BuildReportRequest(info, CrashReporter::submitHost, CrashReporter::userText, CrashReporter::errorTitle,
                           CrashReporter::errorText, CrashReporter::hasAttachment, attachment);
    // The result is picked up later by CrashUploadFlow::Poll.
    transfer.StartRequest(CrashReporter::submitHost, request);
}

// ---- the window's pages ----

CrashUploadFlow::CrashUploadFlow(CrashUploadInfo info, Listener* listener, HTTPTransfer& transfer)
    : mInfo(std::move(info)), mListener(listener), mTransfer(transfer) {}

// Both conditions are checked again when Send is clicked, not only when the layout is built.
bool CrashUploadFlow::OffersSend() { return CrashReporter::allowSubmit && !CrashReporter::submitHost.empty(); }

// Coordinates fit the 400x300 window. The progress page's coordinates are relative to a centered
// 240x64 panel, whose offset the listener adds.
std::vector<CrashControl> CrashUploadFlow::Layout(Page page, bool offerSend) {
    using C = CrashControl;
    switch (page) {
        case PAGE_REPORT: {
            std::vector<C> c = {
                {C::TEXT, CRASH_ID_TEXT, "An unexpected error has occured!", 8, 8, 384, 84},
                {C::REPORT, CRASH_ID_REPORT, "", 8, 92, 384, 168},
            };
            // Two half-width buttons when sending is offered, otherwise a single full-width Close
            // Now.
            if (offerSend) {
                c.push_back({C::BUTTON, CRASH_ID_SEND, "Send Report", 8, 268, 188, 24});
                c.push_back({C::BUTTON, CRASH_ID_CLOSE, "Close Now", 204, 268, 188, 24});
            } else {
                c.push_back({C::BUTTON, CRASH_ID_CLOSE, "Close Now", 8, 268, 384, 24});
            }
            return c;
        }
        case PAGE_DETAILS:
            return {
                {C::TEXT, CRASH_ID_TEXT,
                 "Please help out by providing as much information as you can about this crash.", 8, 8, 384, 84},
                {C::EDIT, CRASH_ID_USER_TEXT, "", 8, 92, 384, 24},
                {C::BUTTON, CRASH_ID_CONTINUE, "Continue", 8, 268, 188, 24},
                {C::BUTTON, CRASH_ID_ABORT, "Abort", 204, 268, 188, 24},
            };
        case PAGE_PROGRESS:
            return {
                {C::TEXT, CRASH_ID_PROGRESS, "Please Wait", 24, 10, 224, 24},
                {C::BUTTON, CRASH_ID_ABORT, "Abort", 72, 36, 96, 22},
            };
    }
    // Returns nothing for page values outside the enum.
    return {};
}

const char* CrashUploadFlow::Title(Page page) {
    switch (page) {
        case PAGE_DETAILS: return "Error Details";
        case PAGE_PROGRESS: return "Submitting Report";
        default: return "Fatal Error!";
    }
}

// The page is recorded before notifying the listener, so Tick and ButtonClicked see it at once.
void CrashUploadFlow::Show(Page page) {
    mPage = page;
    if (mListener != nullptr) mListener->ShowPage(page);
}

void CrashUploadFlow::ButtonClicked(int id, const std::string& userText) {
    switch (mPage) {
        case PAGE_REPORT:
            if (id == CRASH_ID_CLOSE) mDone = true;
            else if (id == CRASH_ID_SEND && OffersSend()) Show(PAGE_DETAILS);
            break;
        case PAGE_DETAILS:
            if (id == CRASH_ID_ABORT) {
                mDone = true;
            } else if (id == CRASH_ID_CONTINUE) {
                // The timers are reset so the progress dots start from zero.
                CrashReporter::userText = userText.substr(0, size_t(kMaxUserTextChars));
                mPollMs = mSecondMs = mSeconds = 0;
                mProgressText = "Please Wait";
                Show(PAGE_PROGRESS);
                // This is set after Show because the listener's ShowPage builds a new progress
                // widget, and SetProgressText does nothing until that widget exists.
                if (mListener != nullptr) mListener->SetProgressText(mProgressText);
                SubmitReportThread(mInfo, mTransfer);
            }
            break;
        case PAGE_PROGRESS:
            if (id == CRASH_ID_ABORT) Close();
            break;
    }
}

// On the progress page this does not end the flow directly; mDone is set when Poll sees
// HTTP_ABORTED.
void CrashUploadFlow::Close() {
    if (mPage == PAGE_PROGRESS) {
        // The worker sees the flags within one wait slice; the next poll
        // finds the transfer aborted and ends the window.
        mTransfer.mStop = true;
        mTransfer.mAbort = true;
    } else {
        mDone = true;
    }
}

void CrashUploadFlow::Poll() {
    mTransfer.PollResult();
    const int result = mTransfer.mResult;
    // Not started or still running: poll again on a later tick.
    if (result == HTTP_NOT_STARTED || result == HTTP_RUNNING) return;
    if (result == HTTP_DONE || result == HTTP_ABORTED) {
        mDone = true;
        return;
    }
    // Any other result is a failure. The transfer is reset before the question is asked, so a
    // retry reuses it from its reset state.
    mTransfer.ResetTransfer();
    if (mListener != nullptr && mListener->AskRetry()) SubmitReportThread(mInfo, mTransfer);
    else mDone = true;
}

void CrashUploadFlow::Tick(int ms) {
    if (mPage != PAGE_PROGRESS || mDone) return;
    // Polls once per 20 ms that has passed: a 50 ms tick gives two polls and carries 10 ms
    // forward. Polling stops as soon as the flow is done.
    for (mPollMs += ms; mPollMs >= 20 && !mDone; mPollMs -= 20) Poll();
    for (mSecondMs += ms; mSecondMs >= 1000; mSecondMs -= 1000) {
        mSeconds++;
        mProgressText = "Please Wait";
        // Adds one " ." per second, modulo 10, so 13 seconds show three and the count restarts
        // every 10 seconds.
        for (int i = 0; i < mSeconds % 10; ++i) mProgressText += " .";
        if (mListener != nullptr) mListener->SetProgressText(mProgressText);
    }
}

}  // namespace Kavo
