// A program whose X server goes away ends at once with exit code 1, instead of
// running its static destructors under its still-running threads.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Window.h"

namespace {

plat::LRESULT Proc(plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

}  // namespace

TEST(DisplayLoss, TheProgramEndsAtOnceWhenItsXServerEnds) {
    if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
    const std::string display = ":" + std::to_string(90 + getpid() % 500);
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        close(ready[0]);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // The server needs a moment to listen.
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!plat::InitVideo()) _exit(77);
        // exit() would run this (and every static destructor under the running threads).
        std::atexit([] { _exit(3); });
        plat::WindowStyle style;
        style.visible = true;
        if (plat::CreateWindow("display loss", 0, 0, 64, 64, style, Proc) == nullptr) _exit(78);
        if (write(ready[1], "U", 1) != 1) _exit(79);
        for (int i = 0; i < 2000; i++) {  // at most 20 s
            plat::Msg m;
            while (plat::PeekMessage(m)) plat::DispatchMessage(m);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _exit(0);  // never reached when the mend holds
    }
    close(ready[1]);
    char c = 0;
    const bool connected = read(ready[0], &c, 1) == 1;  // the window is up (or the client ended)
    close(ready[0]);
    kill(server, SIGTERM);
    int serverStatus = 0;
    waitpid(server, &serverStatus, 0);
    int status = 0;
    waitpid(client, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (!connected && WEXITSTATUS(status) == 77) GTEST_SKIP() << "the private X server did not start";
    ASSERT_TRUE(connected) << WEXITSTATUS(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);  // 3: it ended through exit()
}
