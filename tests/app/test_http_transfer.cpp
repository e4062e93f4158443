/*
 * Checks the HTTP client end to end: splitting a target URL, the rule that plain HTTP may only go
 * to a loopback host, checking the prepared request text, and full transfers against a local
 * server that gives each test a fixed reply. Most transfer tests call StartRequest, block in
 * WaitUntilDone, and then read the public result, content, length and worker flags directly. The
 * last test records two transfers into a demo buffer and writes it out as a demo file. It then
 * resets the id counter to where recording began and replays the file, which must give the same
 * answers without any new connection.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "ShellTestApp.h"
#include "app/DemoStream.h"
#include "app/HTTPTransfer.h"
#include "tests/platform/LocalHttpServer.h"
#include "tests/platform/TempDir.h"

using Kavo::HTTPTransfer;
using testhttp::LocalHttpServer;
using testhttp::Reply;

namespace {

// Connection: close asks the server to end the connection after one reply, which the reply read
// until close depends on.
std::string Get(const std::string& path = "/") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The request text is ignored, so every connection to the server gets the same copy of the reply.
LocalHttpServer::Handler Answer(Reply reply) {
    return [reply](const std::string&) { return reply; };
}

// Runs one GET against a server giving `reply`.
void Fetch(HTTPTransfer& t, const LocalHttpServer& server) {
    // The path /a is in both the URL and the request line; callers may read the results as soon as
    // WaitUntilDone returns.
    t.StartRequest(server.Url("/a"), Get("/a"));
    t.WaitUntilDone();
}

}  // namespace

TEST(HttpTarget, UrlsSplitAndBadTargetsAreRefused) {
    const struct {
        const char* url;
        bool valid;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://example.com:8080/a/b", true, "http", "example.com", 8080, "/a/b"},
        {"example.com", true, "", "example.com", 80, "/"},
        {"reports.example.org:81", true, "", "reports.example.org", 81, "/"},
        {"HTTPS://Host/x?y=1", true, "https", "Host", 80, "/x?y=1"},
        {"//host/p", true, "", "host", 80, "/p"},
        {"ftp://example.com/", false, "ftp", "example.com", 80, "/"},
        {"file:///etc/passwd", false, "file", "", 80, "/etc/passwd"},
        {"", false, "", "", 80, "/"},
        {"http://:8080/", false, "http", "", 8080, "/"},
        {"http://host:0/", false, "http", "host", 0, "/"},
        {"http://host:65536/", false, "http", "host", 65536, "/"},
        {"http://host:80abc/", false, "http", "host", 80, "/"},
        {"http://host:/", false, "http", "host", 0, "/"},
        {"http://user@host/", false, "http", "user@host", 80, "/"},
        {"http://ho st/", false, "http", "ho st", 80, "/"},
        {"http://host\r\nX-Injected: 1/", false, "http", "host\r\nX-Injected", 1, "/"},
        {"http://[::1]:80/", false, "http", "[", 0, "/"},
    };
    for (const auto& c : cases) {
        const Kavo::HTTPTarget t = Kavo::SplitHTTPTarget(c.url);
        EXPECT_EQ(t.valid, c.valid) << c.url;
        EXPECT_EQ(t.scheme, c.scheme) << c.url;
        EXPECT_EQ(t.host, c.host) << c.url;
        EXPECT_EQ(t.port, c.port) << c.url;
        EXPECT_EQ(t.path, c.path) << c.url;
    }
    // An invalid target ends at once, without a thread or a connection.
    HTTPTransfer t;
    // An ftp scheme fails validation, so StartRequest sets HTTP_RESOLVE_FAILED at once and mActive
    // is already false, with no wait needed.
    t.StartRequest("ftp://127.0.0.1/", Get());
    EXPECT_EQ(t.mResult, Kavo::HTTP_RESOLVE_FAILED);
    EXPECT_FALSE(t.mActive);
}

TEST(HttpTarget, PlainHttpOnlyToLoopback) {
    const struct {
        const char* scheme;
        const char* host;
        bool https;
    } cases[] = {
        {"", "127.0.0.1", false},       {"http", "127.0.0.1", false},   {"http", "127.1.2.3", false},
        {"", "localhost", false},       {"http", "LocalHost", false},   {"https", "127.0.0.1", true},
        {"", "example.com", true},      {"http", "example.com", true},  {"http", "10.0.0.1", true},
        {"http", "127.0.0.1.evil", true}, {"http", "127.0.0", true},    {"http", "127.0.0.256", true},
        {"http", "1127.0.0.1", true},   {"http", "127.0.0.1x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kavo::TargetUsesHttps(c.scheme, c.host), c.https) << c.scheme << "://" << c.host;
}

TEST(HttpTarget, PreparedRequestsAreCheckedBeforeSending) {
    plat::HttpRequest r;
    // The body "abc" matches Content-Length 3, so the request splits, and a tab inside a header
    // value is allowed.
    ASSERT_TRUE(Kavo::SplitPreparedRequest(
        "POST /up.php HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nX-A: b\tc\r\n\r\nabc", r));
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/up.php");
    EXPECT_EQ(r.headers, (std::vector<std::string>{"Host: h", "X-A: b\tc"}));  // the length is the body's own
    EXPECT_EQ(r.body, "abc");
    // Each entry must be refused, for example for broken CRLF framing, a target not in origin
    // form, a non-token method or header name, an unsupported version, a control character, a
    // length unlike the body, or a chunked body.
    const char* bad[] = {
        "",
        "GET / HTTP/1.1\r\nHost: h\r\n",                      // no blank line
        "GET / HTTP/1.1\nHost: h\r\n\r\n",                     // bare LF
        "GET / HTTP/1.1\r\nHost: h\rX: y\r\n\r\n",             // bare CR
        "GET http://other/ HTTP/1.1\r\n\r\n",                  // not origin form
        "GET /a b HTTP/1.1\r\n\r\n",                           // space in the target
        "get / HTTP/1.1\r\n\r\n",                              // method
        "GET / HTTP/2\r\n\r\n",                                // version
        "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n",               // header name
        "GET / HTTP/1.1\r\n: x\r\n\r\n",
        "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
        "GET / HTTP/1.1\r\nX: a\x01z\r\n\r\n",                 // control character
        "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nabc",     // length is not the body's
        "POST / HTTP/1.1\r\nContent-Length: -3\r\n\r\nabc",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
    };
    for (const char* b : bad) EXPECT_FALSE(Kavo::SplitPreparedRequest(b, r)) << b;
    // A malformed request reaches no server.
    LocalHttpServer server(Answer({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}));
    HTTPTransfer t;
    // A bare LF inside a header value is caught before connecting, so the server counts zero
    // connections.
    t.StartRequest(server.Url(), "GET / HTTP/1.1\r\nX: a\nInjected: 1\r\n\r\n");
    t.WaitUntilDone();
    EXPECT_EQ(t.mResult, Kavo::HTTP_SEND_FAILED);
    EXPECT_EQ(server.Connections(), 0);
}

TEST(HttpTransfer, ResponsesGiveResultAndContent) {
    const std::string big(100 * 1024, 'h');
    // Results are plain numeric codes and only 200 counts as success (201 fails like 500). Content
    // after a failure keeps what arrived: the cut-short body keeps its 4 bytes and reports the
    // announced 10. Extra bytes beyond Content-Length are dropped, and an interim 100 is skipped.
    const struct {
        const char* what;
        Reply reply;
        int result;
        std::string content;
        long long contentLength;
    } cases[] = {
        {"sized", {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}}, 0, "hello", 5},
        {"sized, more than asked for", {{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello"}}, 0, "he", 2},
        {"until close", {{"HTTP/1.1 200 OK\r\n\r\nuntil ", "close"}, 20}, 0, "until close", 0},
        {"chunked 5+3+0",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", "3\r\nfgh\r\n", "0\r\n\r\n"}, 20},
         0, "abcdefgh", 0},
        {"chunk extension", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=v\r\nabcde\r\n0\r\n\r\n"}},
         0, "abcde", 0},
        {"identity", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 3\r\n\r\nabc"}}, 0, "abc", 3},
        // A coding the transport cannot undo is refused, not read as chunked.
        {"other encoding", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"}}, 6,
         "", 0},
        {"404", {{"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"}}, 3, "", 0},
        {"500", {{"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"}}, 4, "", 0},
        {"201", {{"HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"}}, 4, "", 0},
        {"100 then 200", {{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}, 0, "ok", 2},
        {"cut short", {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd"}}, 6, "abcd", 10},
        {"chunked without its end", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n"}}, 6,
         "abcde", 0},
        {"100 KiB header", {{"HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\nContent-Length: 2\r\n\r\nok"}}, 6, "", 0},
        {"no response", {{}}, 6, "", 0},
        {"not HTTP", {{"hello there\r\n\r\n"}}, 6, "", 0},
    };
    // Each row gets a fresh server; both flags must be false after WaitUntilDone, even on failure.
    for (const auto& c : cases) {
        LocalHttpServer server(Answer(c.reply));
        HTTPTransfer t;
        Fetch(t, server);
        EXPECT_EQ(t.mResult, c.result) << c.what;
        EXPECT_EQ(t.mContent, c.content) << c.what;
        EXPECT_EQ(t.mContentLength, c.contentLength) << c.what;
        EXPECT_FALSE(t.mActive) << c.what;
        EXPECT_FALSE(t.mWorkerRunning) << c.what;
    }
}

TEST(HttpTransfer, ContentOverItsLimitFails) {
    LocalHttpServer server(Answer({{"HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'x')}}));
    HTTPTransfer t;
    // With a 4096-byte cap, 5000 bytes fail with HTTP_SOCKET_ERROR rather than a cut-down success,
    // whether read until close or announced by Content-Length.
    t.mMaxContentBytes = 4096;
    Fetch(t, server);
    EXPECT_EQ(t.mResult, Kavo::HTTP_SOCKET_ERROR);
    LocalHttpServer sized(Answer({{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x')}}));
    // The same transfer object is reused for a second fetch against another server.
    Fetch(t, sized);
    EXPECT_EQ(t.mResult, Kavo::HTTP_SOCKET_ERROR);
}

TEST(HttpTransfer, RedirectIsAnAnswerNotFollowed) {
    LocalHttpServer elsewhere(Answer({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}));
    LocalHttpServer server(
        Answer({{"HTTP/1.1 302 Found\r\nLocation: " + elsewhere.Url("/b") + "\r\nContent-Length: 0\r\n\r\n"}}));
    HTTPTransfer t;
    Fetch(t, server);
    // A 302 ends as HTTP_OTHER_STATUS, and the connection counts show the Location target was
    // never contacted.
    EXPECT_EQ(t.mResult, Kavo::HTTP_OTHER_STATUS);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(elsewhere.Connections(), 0);
}

TEST(HttpTransfer, RequestGoesOutAsPrepared) {
    LocalHttpServer server(Answer({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}));
    HTTPTransfer t;
    const std::string body = "a=1&b=two";
    // No scheme, only host:port, is still accepted and sent as plain HTTP to loopback.
    t.StartRequest("127.0.0.1:" + std::to_string(server.Port()),
                   "POST /form.php HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                   "User-Agent: Mozilla/4.0 (compatible; tarvik)\r\nHost: reports.example\r\n"
                   "Content-Length: 9\r\nConnection: close\r\n\r\n" +
                       body);
    t.WaitUntilDone();
    EXPECT_EQ(t.mResult, Kavo::HTTP_DONE);
    EXPECT_EQ(t.mContent, "ok");
    const std::string got = server.LastRequest();
    const size_t head = got.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(got.substr(head + 4), body);
    std::vector<std::string> lines;
    std::istringstream in(got.substr(0, head + 2));
    // getline drops the LF and substr drops the CR. The header lines after the request line are
    // sorted, so any order is accepted, but exactly these must arrive with nothing added.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - 1));
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "POST /form.php HTTP/1.1", "Connection: close", "Content-Length: 9",
                         "Content-Type: application/x-www-form-urlencoded", "Host: reports.example",
                         "User-Agent: Mozilla/4.0 (compatible; tarvik)"}));
}

TEST(HttpTransfer, ClosedPortFailsToConnect) {
    HTTPTransfer t;
    // The request goes to the port ClosedPort gives, which the test expects to refuse, giving
    // HTTP_CONNECT_FAILED.
    const std::string url = "http://127.0.0.1:" + std::to_string(testhttp::ClosedPort()) + "/";
    t.StartRequest(url, Get());
    t.WaitUntilDone();
    EXPECT_EQ(t.mResult, Kavo::HTTP_CONNECT_FAILED);
}

TEST(HttpTransfer, StalledServerTimesOutAndAbortIsNotATimeOut) {
    Reply stall{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}};
    // The reply leaves its 10-byte body 7 bytes short, so the transfer can only end by timeout or
    // abort.
    stall.stall = true;
    LocalHttpServer server(Answer(stall));
    {
        HTTPTransfer t;
        // A 300 ms stall limit turns the wait into HTTP_SOCKET_ERROR quickly.
        t.mStallTimeoutMs = 300;
        Fetch(t, server);
        EXPECT_EQ(t.mResult, Kavo::HTTP_SOCKET_ERROR);
    }
    {
        // The owner aborts a transfer that would otherwise wait for half a
        // minute: it ends within a wait slice as aborted.
        HTTPTransfer t;
        t.StartRequest(server.Url(), Get());
        while (server.Connections() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto before = std::chrono::steady_clock::now();
        t.mStop = true;
        // With both flags set the result must be HTTP_ABORTED, not the time-out error.
        t.mAbort = true;
        t.WaitUntilDone();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
        EXPECT_EQ(t.mResult, Kavo::HTTP_ABORTED);
    }
    {
        // Reset stops the worker and starts over with a new id.
        HTTPTransfer t;
        t.StartRequest(server.Url(), Get());
        const int id = t.mTransferId;
        // ResetTransfer must stop the waiting worker, clear the result, content and URL, and leave
        // an id higher than the one the started transfer had.
        t.ResetTransfer();
        EXPECT_EQ(t.mResult, Kavo::HTTP_NOT_STARTED);
        EXPECT_FALSE(t.mWorkerRunning);
        EXPECT_TRUE(t.mContent.empty());
        EXPECT_TRUE(t.mURL.empty());
        EXPECT_GT(t.mTransferId, id);
    }
}

TEST(HttpTransfer, RecordedTransferReplaysWithoutConnecting) {
    LocalHttpServer server(Answer({{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}}));
    const std::string big(40000, 'b');
    LocalHttpServer large(Answer({{"HTTP/1.1 200 OK\r\n\r\n" + big}}));
    TempDir dir;
    const std::string demo = dir / "http.dmo";
    // The id counter is saved before recording so that replay can start it from the same value.
    const int firstId = HTTPTransfer::sNextTransferId;
    std::string recordedLarge;
    {
        shelltest::TestApp app;
        app.mDemoFileName = dir / "recording.dmo";  // the app saves it as it ends
        // While recording is on, finished transfers are kept in app.mDemoBuffer.
        app.mRecordingDemo = true;
        HTTPTransfer t;
        Fetch(t, server);
        EXPECT_EQ(t.mResult, Kavo::HTTP_DONE);
        // The 40000-byte reply is more than the demo keeps.
        Fetch(t, large);
        // The owner sees what the demo keeps.
        EXPECT_EQ(t.mContent, big.substr(0, 32767));
        // ComposeDemoFile turns the buffer into file bytes, which are written in binary; the other
        // arguments stay empty or zero.
        std::vector<uint8_t> file = Kavo::ComposeDemoFile(1, "", {}, 0, app.mDemoBuffer);
        std::ofstream(demo, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(large.Connections(), 1);

    // Restarting the counter gives the replayed transfers the same ids they had when recorded.
    HTTPTransfer::sNextTransferId = firstId;
    shelltest::TestApp app;
    app.mPlayingDemo = true;
    app.mDemoFileName = demo;
    std::string error;
    ASSERT_TRUE(app.LoadDemoFile(error)) << error;
    HTTPTransfer t;
    t.StartRequest(server.Url("/a"), Get("/a"));
    // During playback StartRequest starts no worker and reports HTTP_RUNNING; the recorded answer
    // only appears after PollResult.
    EXPECT_EQ(t.mResult, Kavo::HTTP_RUNNING);
    EXPECT_FALSE(t.mWorkerRunning);
    t.PollResult();
    EXPECT_EQ(t.mResult, Kavo::HTTP_DONE);
    EXPECT_EQ(t.mContent, "hello");
    t.StartRequest(large.Url("/a"), Get("/a"));
    t.WaitUntilDone();  // returns while a demo plays, though no worker runs
    EXPECT_EQ(t.mResult, Kavo::HTTP_DONE);
    EXPECT_EQ(t.mContent, big.substr(0, 32767));
    // The counts are the same as after recording, so playback made no connections.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(large.Connections(), 1);
}
