// A message box never outlives its program nor holds it past the session's
// end. SDL shows the box from a process it forks; message_box_client shows
// one on a private Xvfb and gets a real signal: after SIGTERM the program
// ends with the answer of a box closed without a choice and the box's
// process and window are gone; after SIGKILL of the program its box's
// process and window are gone; a SIGTERM before the box shows none.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinDefs.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// An Xvfb of its own, on the display number it picks itself.
class PrivateXServer {
public:
    PrivateXServer() {
        int number[2];
        if (pipe(number) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            close(number[0]);
            const std::string fd = std::to_string(number[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(number[1]);
        std::string digits;
        char d = 0;
        while (mPid > 0 && read(number[0], &d, 1) == 1 && d != '\n') digits += d;
        close(number[0]);
        if (!digits.empty()) mDisplay = ":" + digits;
    }
    ~PrivateXServer() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    const std::string& Display() const { return mDisplay; }  // empty when none started

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// The windows titled "Box test" on the display.
std::string BoxWindows(const std::string& display) {
    const std::string cmd =
        "DISPLAY=" + display + " python3 " + QUILLORY_TEST_DATA + "/tools/x_windows.py 'Box test' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// The process's state letter and parent from /proc; state 0 when it is gone.
void ProcState(pid_t pid, char& state, pid_t& parent) {
    state = 0;
    parent = 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return;
    std::istringstream rest(line.substr(close + 1));
    int ppid = 0;
    rest >> state >> ppid;
    parent = ppid;
}

// Running: neither gone nor ended and left unwaited (a zombie).
bool Alive(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    ProcState(pid, state, parent);
    return state != 0 && state != 'Z';
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t p = std::stoi(name);
        char state = 0;
        pid_t parent = 0;
        ProcState(p, state, parent);
        if (parent == pid && state != 'Z') out.push_back(p);
    }
    return out;
}

// Waits up to `limit` for the child to end; its wait status, or -1.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// How the box's program is ended.
enum class End { Term, Kill, TermBeforeTheBox };

struct BoxCase {
    const char* name;
    unsigned type;
    End end;
    int answer;  // the program's exit code after SIGTERM
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxEnd : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxEnd, TheBoxGoesWithTheProgram) {
    if (!Have("Xvfb") || !Have("python3")) GTEST_SKIP() << "no Xvfb or no python3";
    const BoxCase& c = GetParam();
    PrivateXServer server;
    if (server.Display().empty()) GTEST_SKIP() << "the private X server did not start";
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        setenv("DISPLAY", server.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string type = std::to_string(c.type);
        execl(QUILLORY_MESSAGE_BOX_CLIENT, "message_box_client", type.c_str(),
              c.end == End::TermBeforeTheBox ? "early" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::vector<pid_t> box;
    int status = -1;
    // Whatever is left of a failed case goes before its server does.
    struct Leftovers {
        pid_t client;
        const std::vector<pid_t>& box;
        const int& status;
        ~Leftovers() {
            for (pid_t p : box)
                if (Alive(p)) kill(p, SIGKILL);
            if (status == -1) {
                kill(client, SIGKILL);
                waitpid(client, nullptr, 0);
            }
        }
    } leftovers{client, box, status};
    if (c.end == End::TermBeforeTheBox) {
        // The program ends by itself, and no box ever shows.
        const auto t0 = Clock::now();
        bool shown = false;
        while (Clock::now() - t0 < std::chrono::seconds(10)) {
            shown = shown || !BoxWindows(server.Display()).empty();
            status = WaitFor(client, std::chrono::milliseconds(100));
            if (status != -1) break;
            box = ChildrenOf(client);
        }
        EXPECT_FALSE(shown);
    } else {
        // The box shows, from a process of its own.
        const auto t0 = Clock::now();
        while (Clock::now() - t0 < std::chrono::seconds(60)) {
            box = ChildrenOf(client);
            if (!box.empty() && !BoxWindows(server.Display()).empty()) break;
            // SDL draws its box with the server's core fonts; a server
            // without them (no xfonts-base) shows no box, and the program
            // goes on as without a display.
            if (waitpid(client, &status, WNOHANG) == client)
                GTEST_SKIP() << "no box could be shown on this X server (no core fonts?)";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(box.empty());
        ASSERT_NE(BoxWindows(server.Display()), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto signalled = Clock::now();
        kill(client, c.end == End::Term ? SIGTERM : SIGKILL);
        status = WaitFor(client, std::chrono::seconds(10));
        const auto ended = Clock::now();
        // The box's process ends with it (a zombie until someone waits for it
        // is ended).
        bool boxGone = false;
        while (!boxGone && Clock::now() - signalled < std::chrono::seconds(10)) {
            boxGone = true;
            for (pid_t p : box) boxGone = boxGone && !Alive(p);
            if (!boxGone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto boxEnded = Clock::now();
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        std::printf("%s: the program ended %lld ms and its box %lld ms after the signal\n", c.name,
                    static_cast<long long>(duration_cast<milliseconds>(ended - signalled).count()),
                    static_cast<long long>(duration_cast<milliseconds>(boxEnded - signalled).count()));
        EXPECT_TRUE(boxGone);
        // Well under a second at rest; a sanitised program's exit on a loaded
        // machine takes more, and one left waiting never ends at all.
        EXPECT_LT(boxEnded - signalled, std::chrono::seconds(8));
        if (c.end == End::Term) EXPECT_LT(ended - signalled, std::chrono::seconds(8));
        EXPECT_EQ(BoxWindows(server.Display()), "");
    }
    ASSERT_NE(status, -1) << "the program still ran 10 s after the signal";
    if (c.end == End::Kill) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        return;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the program found no display";
    EXPECT_EQ(WEXITSTATUS(status), c.answer);
}

using namespace plat;

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxEnd,
    ::testing::Values(BoxCase{"FatalErrorTerm", MB_OK | MB_ICONERROR, End::Term, IDOK},
                      BoxCase{"QuestionTerm", MB_YESNO | MB_ICONQUESTION, End::Term, IDCANCEL},
                      BoxCase{"WarningTerm", MB_OKCANCEL | MB_ICONWARNING, End::Term, IDCANCEL},
                      BoxCase{"FatalErrorKill", MB_OK | MB_ICONERROR, End::Kill, 0},
                      BoxCase{"QuestionKill", MB_YESNO | MB_ICONQUESTION, End::Kill, 0},
                      BoxCase{"QuestionTermBeforeTheBox", MB_YESNO | MB_ICONQUESTION, End::TermBeforeTheBox, IDCANCEL}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

}  // namespace
