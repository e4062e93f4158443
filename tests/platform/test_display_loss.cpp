// A program whose X server goes away ends at once with exit code 1, instead of
// running its static destructors under its still-running threads. The client
// is display_loss_client, started fresh on a private Xvfb.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

}  // namespace

// How the client first meets the gone server: reading its events, or writing a
// request to the closed socket (which raises SIGPIPE unless the program ends
// through the lost-connection handler first).
struct LossCase {
    const char* name;
    bool writesFirst;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class DisplayLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(DisplayLoss, TheProgramEndsAtOnceWhenItsXServerEnds) {
    if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
    const bool writesFirst = GetParam().writesFirst;
    // The server picks a free display itself and reports its number.
    int number[2];
    ASSERT_EQ(pipe(number), 0);
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        close(number[0]);
        const std::string fd = std::to_string(number[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(number[1]);
    std::string digits;
    char d = 0;
    while (read(number[0], &d, 1) == 1 && d != '\n') digits += d;
    close(number[0]);
    if (digits.empty()) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "the private X server did not start";
    }
    const std::string display = ":" + digits;
    int ready[2], gone[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(gone), 0);
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        close(ready[0]);
        close(gone[1]);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string readyFd = std::to_string(ready[1]);
        const std::string goneFd = writesFirst ? std::to_string(gone[0]) : "-1";
        execl(QUILLORY_DISPLAY_LOSS_CLIENT, "display_loss_client", readyFd.c_str(), goneFd.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    close(gone[0]);
    char c = 0;
    const bool connected = read(ready[0], &c, 1) == 1;  // the window is up (or the client ended)
    close(ready[0]);
    kill(server, SIGTERM);
    int serverStatus = 0;
    waitpid(server, &serverStatus, 0);
    // The server's socket is closed now.
    if (connected && writesFirst) EXPECT_EQ(write(gone[1], "G", 1), 1);  // it waits for this
    close(gone[1]);
    int status = 0;
    waitpid(client, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (!connected && WEXITSTATUS(status) == 77) GTEST_SKIP() << "the private X server did not start";
    ASSERT_TRUE(connected) << WEXITSTATUS(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);  // 3: it ended through exit()
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayLoss,
                         ::testing::Values(LossCase{"ReadingEvents", false},
                                           LossCase{"WritingRequests", true}),
                         [](const ::testing::TestParamInfo<LossCase>& i) { return std::string(i.param.name); });
