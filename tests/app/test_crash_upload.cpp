#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "ShellTestApp.h"
#include "app/CrashUpload.h"
#include "tests/platform/LocalHttpServer.h"
#include "tests/platform/TempDir.h"

using Kavo::CrashUploadFlow;
using testhttp::LocalHttpServer;
using testhttp::Reply;
namespace CR = Kavo::CrashReporter;

namespace {

// The crash reporter's settings for one test, put back afterwards.
struct ReporterScope {
    // Sets every reporter field the flow reads, so no test sees another test's host, text or
    // attachment; the error title and text are fixed sample strings that the request checks below
    // search for.
    explicit ReporterScope(const std::string& host) {
        CR::submitHost = host;
        CR::allowSubmit = true;
        CR::errorTitle = "Exception at 0001:00001010";
        CR::errorText = "Exception: Access Violation (code 0xc0000005)\r\nModule: quillory\r\n";
        CR::userText.clear();
        CR::attachmentName.clear();
        CR::hasAttachment = false;
        CR::app = nullptr;
    }
    // Clears the host so a later test without a scope offers no send, and nulls the app pointer,
    // which a test may have aimed at its own local TestApp.
    ~ReporterScope() {
        CR::submitHost.clear();
        CR::allowSubmit = true;
        CR::app = nullptr;
        CR::hasAttachment = false;
    }
};

// Listener that records calls instead of drawing anything; mRetries decides what AskRetry answers.
class FlowRecorder : public CrashUploadFlow::Listener {
public:
    void ShowPage(CrashUploadFlow::Page page) override { mPages.push_back(page); }
    void SetProgressText(const std::string& text) override { mTexts.push_back(text); }
    bool AskRetry() override {
        mAsked++;
        // Post-decrement: with mRetries 1 the first call returns true (1 > 0) and the second false
        // (0 > 0), so the flow retries once and then gives up; with the default 0 it gives up at
        // once.
        return mRetries-- > 0;
    }
    std::vector<CrashUploadFlow::Page> mPages;
    std::vector<std::string> mTexts;
    int mAsked = 0;
    int mRetries = 0;
};

// Lets the window's time pass until the flow ends (a real-time bound keeps a
// broken transfer from hanging the test).
void RunUntilDone(CrashUploadFlow& flow) {
    // Each Tick(20) moves the flow's time on by 20 while the loop sleeps only 2 ms, so flow time
    // runs ahead of real time; the 20-second wall bound ends the loop even if mDone never turns
    // true, and the caller's check of mDone then fails.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flow.mDone && std::chrono::steady_clock::now() < until) {
        flow.Tick(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// From the report page through the details page to the upload.
void SendReport(CrashUploadFlow& flow, const std::string& userText = std::string()) {
    // The first click leaves the report page for the details page; the second hands over the typed
    // text and starts the upload, which is why the pages recorded are PAGE_DETAILS then
    // PAGE_PROGRESS.
    flow.ButtonClicked(Kavo::CRASH_ID_SEND);
    flow.ButtonClicked(Kavo::CRASH_ID_CONTINUE, userText);
}

// The server's port is only known at run time, so the host string, used both as submitHost and in
// the expected Host header, is built from it.
std::string Host(const LocalHttpServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }

// Product name and version with no extra form fields.
const Kavo::CrashUploadInfo kInfo{"Quillory", "1.0.3", {}};

}  // namespace

TEST(CrashWindow, ReportPageOffersSendOnlyWithAHost) {
    // Only controls of this kind are collected; other controls on the page are not checked here.
    const auto close = Kavo::CrashControl::BUTTON;
    {
        ReporterScope scope("");
        EXPECT_FALSE(CrashUploadFlow::OffersSend());
        std::vector<Kavo::CrashControl> buttons;
        for (const auto& c : CrashUploadFlow::Layout(CrashUploadFlow::PAGE_REPORT, CrashUploadFlow::OffersSend()))
            if (c.kind == close) buttons.push_back(c);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].text, "Close Now");
        // Alone, the close button spans the page: x 8 plus width 384 ends at 392.
        EXPECT_EQ(buttons[0].x, 8);
        EXPECT_EQ(buttons[0].y, 268);
        EXPECT_EQ(buttons[0].width, 384);
        EXPECT_EQ(buttons[0].height, 24);
        // "Send Report" from elsewhere does nothing without a host.
        CrashUploadFlow flow(kInfo, nullptr);
        // The flow checks for a host itself, so a send click that arrives without a send button
        // leaves it on the report page.
        flow.ButtonClicked(Kavo::CRASH_ID_SEND);
        EXPECT_EQ(flow.mPage, CrashUploadFlow::PAGE_REPORT);
    }
    {
        ReporterScope scope("reports.example.org");
        EXPECT_TRUE(CrashUploadFlow::OffersSend());
        std::vector<std::string> buttons;
        for (const auto& c : CrashUploadFlow::Layout(CrashUploadFlow::PAGE_REPORT, CrashUploadFlow::OffersSend()))
            if (c.kind == close)
                buttons.push_back(c.text + " " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                                  std::to_string(c.width) + "x" + std::to_string(c.height));
        // With a host the same span is split in two: 8 + 188 = 196, an 8-pixel gap to 204, and 204
        // + 188 = 392, the right edge of the single button.
        EXPECT_EQ(buttons, (std::vector<std::string>{"Send Report 8,268 188x24", "Close Now 204,268 188x24"}));
        // OffersSend needs both a host and allowSubmit.
        CR::allowSubmit = false;
        EXPECT_FALSE(CrashUploadFlow::OffersSend());
    }
    EXPECT_STREQ(CrashUploadFlow::Title(CrashUploadFlow::PAGE_REPORT), "Fatal Error!");
    EXPECT_STREQ(CrashUploadFlow::Title(CrashUploadFlow::PAGE_DETAILS), "Error Details");
    EXPECT_STREQ(CrashUploadFlow::Title(CrashUploadFlow::PAGE_PROGRESS), "Submitting Report");
}

TEST(CrashUpload, RequestIsTheMultipartForm) {
    // The zero and 0xff bytes check that the attachment goes into the body as raw bytes, with no
    // text handling.
    const std::string attachment("DM\0\x01\xff", 5);
    const std::string request = Kavo::BuildReportRequest(
        Kavo::CrashUploadInfo{"Quillory", "1.0.3", {{"email", "a@b.c"}}}, "reports.example.org:8080", "it broke",
        "Exception at 0001:00001010", "line 1\r\nline 2", true, attachment);
    const std::string B = "---------------------------7d3e1f30eec";
    // Extra fields from CrashUploadInfo come first, then product, version, user text, error title
    // and error text, and the attachment last with a fixed file name and an octet-stream type; the
    // body closes with the boundary followed by two dashes.
    const std::string body =
        "--" + B + "\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\na@b.c\r\n" +
        "--" + B + "\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nQuillory\r\n" +
        "--" + B + "\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.0.3\r\n" +
        "--" + B + "\r\nContent-Disposition: form-data; name=\"usertext\"\r\n\r\nit broke\r\n" +
        "--" + B + "\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n\r\nException at 0001:00001010\r\n" +
        "--" + B + "\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\nline 1\r\nline 2\r\n" +
        "--" + B + "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarvik.dmo\"\r\n" +
        "Content-Type: application/octet-stream\r\n\r\n" + attachment + "\r\n" +
        "--" + B + "--\r\n";
    // The expected Content-Length is computed from the body built above, so it must count every
    // byte, attachment included.
    EXPECT_EQ(request, "POST /corvan_error.php HTTP/1.1\r\n"
                       "Content-Type: multipart/form-data; boundary=" + B + "\r\n"
                       "User-Agent: Mozilla/4.0 (compatible; tarvik)\r\n"
                       "Host: reports.example.org:8080\r\n"
                       "Content-Length: " + std::to_string(body.size()) + "\r\n"
                       "Connection: close\r\n\r\n" + body);
    // Without an attachment the demo part is left out.
    const std::string plain = Kavo::BuildReportRequest(kInfo, "h", "", "t", "x", false, attachment);
    EXPECT_EQ(plain.find("demofile"), std::string::npos);
    EXPECT_EQ(plain.find(attachment), std::string::npos);
}

TEST(CrashUpload, TextHoldingTheBoundaryCannotForgeParts) {
    const std::string B = "---------------------------7d3e1f30eec";
    const std::string forged = "hi\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nOther";
    const std::string request = Kavo::BuildReportRequest(
        Kavo::CrashUploadInfo{"Quillory", "1", {{"bad\"name", "x"}, {"ok", "y"}}}, "h", forged, "t", "x", false, "");
    // 9 is the length of "boundary=", so used is the boundary value up to the end of its header
    // line.
    const size_t at = request.find("boundary=") + 9;
    const std::string used = request.substr(at, request.find("\r\n", at) - at);
    // When the user text contains the usual boundary, the builder picks a longer one that starts
    // with it yet occurs nowhere in the text, so the forged lines stay inside the usertext part.
    EXPECT_NE(used, B);
    EXPECT_EQ(used.rfind(B, 0), 0u);
    EXPECT_EQ(forged.find(used), std::string::npos);
    // A field whose name holds a double quote is dropped whole, while the well-formed field next
    // to it is kept.
    EXPECT_EQ(request.find("bad\"name"), std::string::npos);  // a name that would break its quotes
    EXPECT_NE(request.find("name=\"ok\""), std::string::npos);
}

TEST(CrashUpload, SendReportPostsTheReportAndTheDemo) {
    // Every request is answered 200 with a two-byte body, the success case.
    LocalHttpServer server([](const std::string&) { return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"}}; });
    ReporterScope scope(Host(server));
    TempDir dir;
    const std::string demo = dir / "crash.dmo";
    // Ten bytes including a zero byte, so the upload check below also covers binary file content.
    std::ofstream(demo, std::ios::binary) << std::string("DEMO\0BYTES", 10);
    shelltest::TestApp app;
    // The flow reads the attachment through CR::app, and ReporterScope sets it back to null when
    // the test ends.
    CR::app = &app;
    CR::attachmentName = demo;
    CR::hasAttachment = true;
    FlowRecorder window;
    CrashUploadFlow flow(kInfo, &window);
    // 6 + 9000 characters of user text; the flow keeps only the first 8192.
    SendReport(flow, "I was " + std::string(9000, 'x'));
    EXPECT_EQ(window.mPages, (std::vector<CrashUploadFlow::Page>{CrashUploadFlow::PAGE_DETAILS,
                                                                  CrashUploadFlow::PAGE_PROGRESS}));
    EXPECT_EQ(CR::userText.size(), 8192u);
    RunUntilDone(flow);
    EXPECT_TRUE(flow.mDone);
    // gHTTPTransfer is a global, so after RunUntilDone it still tells how the last transfer ended.
    EXPECT_EQ(Kavo::gHTTPTransfer.mResult, Kavo::HTTP_DONE);
    // A successful reply never leads to a retry question.
    EXPECT_EQ(window.mAsked, 0);
    const std::string got = server.LastRequest();
    EXPECT_EQ(got.rfind("POST /corvan_error.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(got.find("\r\nHost: " + Host(server) + "\r\n"), std::string::npos);
    // Only the start of the user text is matched; the rest is a long run of x's.
    EXPECT_NE(got.find("name=\"usertext\"\r\n\r\nI was xxx"), std::string::npos);
    EXPECT_NE(got.find("name=\"errortitle\"\r\n\r\nException at 0001:00001010\r\n"), std::string::npos);
    EXPECT_NE(got.find("name=\"prod\"\r\n\r\nQuillory\r\n"), std::string::npos);
    EXPECT_NE(got.find("filename=\"tarvik.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                       std::string("DEMO\0BYTES", 10) + "\r\n"),
              std::string::npos);
}

TEST(CrashUpload, FailureOffersRetryAndCancelEnds) {
    // A 500 reply counts as a failed upload even though the connection works.
    LocalHttpServer server([](const std::string&) { return Reply{{"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"}}; });
    ReporterScope scope(Host(server));
    FlowRecorder window;
    window.mRetries = 1;  // retry once, then cancel
    CrashUploadFlow flow(kInfo, &window);
    SendReport(flow);
    RunUntilDone(flow);
    EXPECT_TRUE(flow.mDone);
    // Two questions and two connections: the first true answer reconnects, and the second false
    // answer ends the flow.
    EXPECT_EQ(window.mAsked, 2);
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(Kavo::gHTTPTransfer.mResult, Kavo::HTTP_NOT_STARTED);  // reset before asking
}

TEST(CrashUpload, RefusedConnectionAsksToo) {
    // ClosedPort gives a port with nothing listening, so the connection is refused instead of
    // being answered with an error status.
    ReporterScope scope("127.0.0.1:" + std::to_string(testhttp::ClosedPort()));
    FlowRecorder window;
    CrashUploadFlow flow(kInfo, &window);
    SendReport(flow);
    RunUntilDone(flow);
    EXPECT_TRUE(flow.mDone);
    // With mRetries 0 the first AskRetry returns false, so a single question ends the flow.
    EXPECT_EQ(window.mAsked, 1);
}

TEST(CrashUpload, AbortWhileWaitingEndsTheWindowAndDotsCount) {
    Reply stall{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"}};
    // stall keeps the connection open after the headers, so the 10-byte body never arrives and the
    // flow stays on its progress page.
    stall.stall = true;
    LocalHttpServer server([stall](const std::string&) { return stall; });
    ReporterScope scope(Host(server));
    FlowRecorder window;
    CrashUploadFlow flow(kInfo, &window);
    SendReport(flow);
    // After the first text, each Tick(1000) adds one: "Please Wait" gains one " ." per tick up to
    // nine, then starts over, so mTexts[10] is plain again and 1 + 11 texts are recorded.
    for (int s = 0; s < 11; ++s) flow.Tick(1000);
    EXPECT_FALSE(flow.mDone);
    ASSERT_EQ(window.mTexts.size(), 12u);
    EXPECT_EQ(window.mTexts[0], "Please Wait");
    EXPECT_EQ(window.mTexts[1], "Please Wait .");
    EXPECT_EQ(window.mTexts[3], "Please Wait . . .");
    EXPECT_EQ(window.mTexts[9], "Please Wait . . . . . . . . .");
    EXPECT_EQ(window.mTexts[10], "Please Wait");
    // Aborting while waiting ends the transfer as HTTP_ABORTED and, unlike a failed reply, asks no
    // retry question.
    flow.ButtonClicked(Kavo::CRASH_ID_ABORT);
    RunUntilDone(flow);
    EXPECT_TRUE(flow.mDone);
    EXPECT_EQ(Kavo::gHTTPTransfer.mResult, Kavo::HTTP_ABORTED);
    EXPECT_EQ(window.mAsked, 0);
}

TEST(CrashUpload, DetailsAbortAndClosingEndWithoutSending) {
    LocalHttpServer server([](const std::string&) { return Reply{{"HTTP/1.1 200 OK\r\n\r\n"}}; });
    ReporterScope scope(Host(server));
    // how 0 aborts from the details page and how 1 closes the window; both must end the flow
    // before any connection is made.
    for (int how = 0; how < 2; ++how) {
        CrashUploadFlow flow(kInfo, nullptr);
        flow.ButtonClicked(Kavo::CRASH_ID_SEND);
        if (how == 0) flow.ButtonClicked(Kavo::CRASH_ID_ABORT);
        else flow.Close();
        EXPECT_TRUE(flow.mDone);
    }
    EXPECT_EQ(server.Connections(), 0);
}
