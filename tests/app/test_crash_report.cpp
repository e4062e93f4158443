/*
 * Tests the crash pipeline end to end. RawFile builds a raw crash file, an 8-byte magic followed
 * by records that each have a 32-bit type and size. ParseCrashRaw reads that file into a CrashRaw,
 * and FormatCrashReport turns it into the report text and title. The death tests fork children
 * that install the crash handler and crash on purpose, then run RunCrashReportProcess on the raw
 * file left behind and check crash.txt. A further test checks a demo being recorded is saved, and
 * the last runs the program's executable in report mode with an unusable display.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ShellTestApp.h"
#include "app/CrashReport.h"
#include "app/DemoStream.h"
#include "platform/CrashHandler.h"
#include "tests/platform/TempDir.h"

using namespace Kavo;

namespace {

// The record head is the type and the size as two 32-bit words in host byte order, followed by the
// payload.
void Put(std::string& out, uint32_t type, const void* data, size_t size) {
    const uint32_t head[2] = {type, uint32_t(size)};
    out.append(reinterpret_cast<const char*>(head), 8);
    out.append(static_cast<const char*>(data), size);
}

std::string RawFile(int signo, int code, uint64_t address, uint64_t rip, uint64_t rsp, bool cxx, const std::string& maps) {
    std::string out(plat::kCrashMagic, 8);
    plat::CrashSignalRecord s{};
    s.signal = signo;
    s.code = code;
    s.address = address;
    // This thread id is what the first report line shows as "in thread 1234".
    s.threadId = 0x1234;
    s.cxxException = cxx ? 1 : 0;
    Put(out, plat::CRASH_SIGNAL, &s, sizeof s);
    uint64_t regs[plat::CRASH_REG_COUNT] = {};
    regs[plat::CREG_RIP] = rip;
    regs[plat::CREG_RSP] = rsp;
    Put(out, plat::CRASH_REGISTERS, regs, sizeof regs);
    // Read as address and frame-value pairs. The pair before rip is dropped as the handler's own,
    // and the report lists rip and rip+0x40 with 0x7000 and 0x7100, then a blank line, so the pair
    // with address 0 never appears.
    const uint64_t frames[] = {0x999, 0x1, rip, 0x7000, rip + 0x40, 0x7100, 0, 0x7200};
    Put(out, plat::CRASH_FRAMES, frames, sizeof frames);
    Put(out, plat::CRASH_MAPS, maps.data(), maps.size());
    const std::string info = "Product: Test\r\n";
    Put(out, plat::CRASH_INFO, info.data(), info.size());
    return out;
}

// rip 0x555500001234 falls in the executable's second mapping and is reported as 0001:00001234,
// its distance from the first mapping. A fault address inside the [stack] range near RSP is what
// the stack-overflow case relies on.
const std::string kMaps =
    "555500000000-555500001000 r--p 00000000 08:01 100 /opt/game/quillory\n"
    "555500001000-555500100000 r-xp 00001000 08:01 100 /opt/game/quillory\n"
    "7ffd00000000-7ffd00100000 rw-p 00000000 00:00 0 [stack]\n";

// Report lines end in "\r\n".
std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

}  // namespace

TEST(CrashReport, ExceptionLineByKindOfCrash) {
    struct Case {
        int signo, code;
        uint64_t address;
        bool cxx;
        const char* start;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x10, false, "Exception: Access Violation (code 0xc0000005) at address 0000555500001234"},
        {SIGSEGV, SEGV_ACCERR, 0x7ffd00000ff8 - 0x100, false, "Exception: Stack Overflow (code 0xc00000fd)"},
        {SIGFPE, FPE_INTDIV, 0x555500001234, false, "Exception: Integer Divide by Zero (code 0xc0000094)"},
        {SIGFPE, FPE_FLTDIV, 0x555500001234, false, "Exception: Divide by Zero (code 0xc000008e)"},
        {SIGILL, ILL_ILLOPN, 0x555500001234, false, "Exception: Illegal Instruction (code 0xc000001d)"},
        {SIGBUS, BUS_ADRALN, 0x3, false, "Exception: Data Type Misalignment (code 0x80000002)"},
        {SIGBUS, BUS_ADRERR, 0x3, false, "Exception: In Page Error (code 0xc0000006)"},
        {SIGABRT, SI_TKILL, 0, false, "Unknown exception: (code 0x40000015) at address"},
        {SIGABRT, SI_TKILL, 0, true, "Unknown exception: (code 0xe06d7363) at address"},
    };
    // The address after "at address" is rip, 0x555500001234, not the faulting data address 0x10.
    for (const Case& c : cases) {
        CrashRaw raw;
        ASSERT_TRUE(ParseCrashRaw(RawFile(c.signo, c.code, c.address, 0x555500001234, 0x7ffd00000ff8, c.cxx, kMaps), raw));
        const CrashReportText r = FormatCrashReport(raw, nullptr, "Linux Ver: test\r\n");
        EXPECT_EQ(r.text.rfind(c.start, 0), 0u) << r.text;
        EXPECT_NE(FirstLine(r.text).find(" in thread 1234"), std::string::npos) << r.text;
    }
}

TEST(CrashReport, ModuleStackAndRegisters) {
    CrashRaw raw;
    ASSERT_TRUE(ParseCrashRaw(RawFile(SIGSEGV, SEGV_MAPERR, 0x10, 0x555500001234, 0x7ffd00000ff8, false, kMaps), raw));
    const std::string text = FormatCrashReport(raw, nullptr, "Linux Ver: test\r\n").text;
    EXPECT_NE(text.find("\r\nModule: quillory\r\nLogical Address: 0001:00001234\r\n\r\n"), std::string::npos) << text;
    // Frames from the faulting one on, in the frame-chain form; the handler's own are skipped.
    EXPECT_NE(text.find("\r\n0000555500001234  0000000000007000  0001:00001234 quillory\r\n"
                        "0000555500001274  0000000000007100  0001:00001274 quillory\r\n\r\n"),
              std::string::npos)
        << text;
    // The handler's own frame, 0x999, must not appear.
    EXPECT_EQ(text.find("0000000000000999"), std::string::npos);
    EXPECT_NE(text.find("RIP:0000555500001234 RSP:00007FFD00000FF8  RBP:0000000000000000\r\n"), std::string::npos);
    // The register block ends with Flags, then the system text passed in, then the CRASH_INFO
    // record.
    EXPECT_NE(text.find("Flags:00000000\r\n\r\nLinux Ver: test\r\n\r\nProduct: Test\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Params:"), std::string::npos);

    // Outside every module: "unknown", section 0 and the raw address.
    CrashRaw lost;
    // rip 0x4000 lies in no mapping, so the report and the title fall back to section 0000.
    ASSERT_TRUE(ParseCrashRaw(RawFile(SIGILL, ILL_ILLOPN, 0x4000, 0x4000, 0x7ffd00000ff8, false, kMaps), lost));
    const CrashReportText r = FormatCrashReport(lost, nullptr, "");
    EXPECT_NE(r.text.find("Module: unknown\r\nLogical Address: 0000:00004000\r\n"), std::string::npos) << r.text;
    EXPECT_EQ(r.title, "Exception at 0000:00004000");
}

TEST(CrashReport, CutAndForeignFilesAreTolerated) {
    const std::string full = RawFile(SIGSEGV, SEGV_MAPERR, 0x10, 0x555500001234, 0x7ffd00000ff8, false, kMaps);
    CrashRaw raw;
    EXPECT_FALSE(ParseCrashRaw("not a crash file", raw));
    EXPECT_FALSE(ParseCrashRaw("", raw));
    // Every cut gives the records before it and a report.
    for (size_t cut = 8; cut < full.size(); cut += 7) {
        ASSERT_TRUE(ParseCrashRaw(full.substr(0, cut), raw)) << cut;
        FormatCrashReport(raw, nullptr, "");
    }
    // Cutting right after the signal record keeps the signal and no registers.
    ASSERT_TRUE(ParseCrashRaw(full.substr(0, 8 + 8 + sizeof(plat::CrashSignalRecord)), raw));
    EXPECT_TRUE(raw.hasSignal);
    EXPECT_TRUE(raw.registers.empty());
    // A record that claims more than the file holds ends the reading.
    std::string lying = full.substr(0, 8);
    // A size of 0xFFFFFFF0 runs past the file, so the record is ignored and parsing still
    // succeeds.
    const uint32_t head[2] = {plat::CRASH_MAPS, 0xFFFFFFF0u};
    lying.append(reinterpret_cast<const char*>(head), 8);
    ASSERT_TRUE(ParseCrashRaw(lying, raw));
    EXPECT_TRUE(raw.maps.empty());
}

// The upload's server and form fields ride in the raw file.
TEST(CrashUpload, SnapshotCarriesHostAndFormFields) {
    std::string raw(plat::kCrashMagic, 8);
    // The explicit length of 27 keeps the embedded NULs. Fields are NUL-terminated name and value
    // pairs, so "cut" is dropped because its value "no end" has no terminator.
    const std::string host = "reports.example.org", fields("email\0a@b\0empty\0\0cut\0no end", 27);
    Put(raw, plat::CRASH_HOST, host.data(), host.size());
    Put(raw, plat::CRASH_FIELDS, fields.data(), fields.size());
    CrashRaw out;
    ASSERT_TRUE(ParseCrashRaw(raw, out));
    EXPECT_EQ(out.host, "reports.example.org");
    EXPECT_EQ(out.fields, (std::vector<std::pair<std::string, std::string>>{{"email", "a@b"}, {"empty", ""}}));
}

TEST(CrashReport, MapFileNamesLogicalAddresses) {
    const std::string map =
        " Address         Publics by Value              Rva+Base     Lib:Object\n"
        "\n"
        " 0001:00000500       _Start                     00401500 f   start.obj\n"
        " 0001:00001000       _Foo                       00402000 f   foo.obj\n"
        " 0002:00000010       _Data                      00405010     data.obj\n"
        "\n"
        "Line numbers for foo.obj(c:\\src\\foo.cpp) segment .text\n"
        "\n"
        "    12 0001:00001000    13 0001:00001008    14 0001:0000100c    15 0001:00001020\n";
    EXPECT_EQ(ResolveMapSymbols("at 0001:00001010 here", map), "at _Foo+0x10\r\n    c:\\src\\foo.cpp line 14 +0x4 here");
    EXPECT_EQ(ResolveMapSymbols("0001:00001000", map), "_Foo\r\n    c:\\src\\foo.cpp line 12 +0x0");
    EXPECT_EQ(ResolveMapSymbols("0001:00000600", map), "_Start+0x100");
    // Another section with nothing below it, and text that only looks close.
    EXPECT_EQ(ResolveMapSymbols("0003:00000010 and 0002:0000001", map), "0003:00000010 and 0002:0000001");
    EXPECT_EQ(ResolveMapSymbols("0001:00001010", ""), "0001:00001010");
    // Offsets past 0x7FFFFFFF (the eight hex digits read as a negative int):
    // the distance is still taken without an overflow (found by the fuzzer).
    const std::string high = " 0001:80000000       _High                      00401500 f   high.obj\n";
    // 0x80001000 - 0x80000000 gives the +0x1000 distance.
    EXPECT_EQ(ResolveMapSymbols("0001:80001000", high), "_High+0x1000");
}

namespace {

// Kept apart so that throwing from the noexcept CrashNow ends in std::terminate.
[[noreturn]] void Throw() { throw std::runtime_error("nobody catches this"); }

// Case 0 writes to address 16, case 1 divides by zero, case 2 traps, case 3 aborts, and any other
// value throws out of a noexcept function; the test below expects SIGSEGV, SIGFPE, SIGILL and
// SIGABRT in turn.
void CrashNow(int how) noexcept {
    switch (how) {
        case 0: *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1; break;
        // cltd sign-extends eax into edx before idivl divides by ecx, which the xorl set to 0.
        case 1: asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx"); break;
        case 2: __builtin_trap();
        case 3: std::abort();
        default: Throw();  // out of a function that may not throw: terminate
    }
}

// Reads the whole file in binary; a missing file gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Children crash five ways: each ends by its signal and leaves a raw file from
// which the report process writes crash.txt.
TEST(CrashHandlerDeathTest, ChildrenEndByTheirSignalAndLeaveAReport) {
    struct Case {
        int how, signo;
        const char* start;
    } cases[] = {
        {0, SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address"},
        {1, SIGFPE, "Exception: Integer Divide by Zero (code 0xc0000094)"},
        {2, SIGILL, "Exception: Illegal Instruction (code 0xc000001d)"},
        {3, SIGABRT, "Unknown exception: (code 0x40000015)"},
        {4, SIGABRT, "Unknown exception: (code 0xe06d7363)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string raw = dir / "crash.raw";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::InstallCrashHandler();
            plat::SetCrashRawPath(raw);
            // With an empty report command set, the test runs the report step itself in a second
            // child below.
            plat::SetCrashReportCommand("", "");
            CrashNow(c.how);
            // Reached only if the crash did not happen, and then WIFSIGNALED fails in the parent.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die by the same signal its crash raised, not by a normal exit.
        ASSERT_TRUE(WIFSIGNALED(status)) << c.how << " status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signo) << c.how;

        const pid_t reporter = fork();
        ASSERT_GE(reporter, 0);
        if (reporter == 0) {
            // The report child gets an empty DISPLAY and a silenced stderr.
            setenv("DISPLAY", "", 1);
            freopen("/dev/null", "w", stderr);
            _exit(RunCrashReportProcess(raw));
        }
        ASSERT_EQ(waitpid(reporter, &status, 0), reporter);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.how;
        const std::string text = ReadAll(dir / "crash.txt");
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        // The report must name CrashNow, so the stack frames are resolved to function names.
        EXPECT_NE(text.find("CrashNow"), std::string::npos) << text;
        // The report process deletes the raw file once crash.txt is written.
        EXPECT_FALSE(std::ifstream(raw).good());
    }
}

// While a demo is recorded, the crash saves it with a closing filler.
TEST(CrashHandlerDeathTest, RecordingDemoIsSavedByTheCrash) {
    TempDir dir;
    const std::string demo = dir / "kavoapp.dmo";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::InstallCrashHandler();
        shelltest::TestApp app;  // the newest application is the one the crash saves
        app.mRecordingDemo = true;
        app.mProductVersion = "1.0";
        app.mRandSeed = 99;
        app.mDemoFileName = demo;
        app.StartDemo();
        app.RecordScreenMode();
        app.mUpdateCount = 47;
        plat::SetCrashRawPath(dir / "crash.raw");
        plat::SetCrashReportCommand("", "");
        CrashNow(0);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The expected demo is the recorded screen-mode event followed by a filler long with the
    // update count 47, composed with seed 99 and version "1.0".
    Kavo::Buffer expected;
    Kavo::DemoWriter w(expected);
    w.ScreenMode(0, true, 100);
    w.Long(47, Kavo::DEMO_FILLER);
    const std::vector<uint8_t> want = Kavo::ComposeDemoFile(99, "1.0", {}, 47, expected);
    EXPECT_EQ(ReadAll(demo), std::string(want.begin(), want.end()));
    // No report process runs here, so the raw file is still present.
    EXPECT_TRUE(std::ifstream(dir / "crash.raw").good());
}

// The report process of the program (quillory with the report argument) on a
// raw record while DISPLAY names a display number no server has: it opens no
// window on some other video driver, where nobody could see or close it, but
// writes crash.txt, prints the report on stderr and ends.
TEST(CrashReportProcess, EndsWithTheReportOnStderrWhenTheDisplayIsGone) {
    // The executable is looked for in the parent of the test binary's folder; the test is skipped
    // when it is missing.
    const std::string game =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillory").string();
    if (access(game.c_str(), X_OK) != 0) GTEST_SKIP() << "no quillory";
    int number = 300;
    // A display number counts as taken when its socket or lock file exists; the search starts at
    // 300 and takes the first free one, so no server answers it.
    const auto used = [](int n) {
        return access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
               access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0;
    };
    while (used(number)) ++number;
    TempDir dir;
    const std::string raw = dir / "crash.raw";
    std::ofstream(raw, std::ios::binary)
        << RawFile(SIGSEGV, SEGV_MAPERR, 0x10, 0x555500001234, 0x7ffd00000ff8, false, kMaps);
    const std::string err = dir / "stderr.txt";
    const pid_t reporter = fork();
    ASSERT_GE(reporter, 0);
    if (reporter == 0) {
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        // Clears other display choices, so only the dead X display number remains.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        if (freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
        execl(game.c_str(), game.c_str(), kCrashReportArgument, raw.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    pid_t done = 0;
    // Polls with WNOHANG every 100 ms, up to 300 times.
    for (int i = 0; i < 300 && done == 0; ++i) {  // 30 s for a sanitised start on a busy machine
        done = waitpid(reporter, &status, WNOHANG);
        if (done == 0) usleep(100000);
    }
    if (done == 0) {
        // A report process that hangs is killed and reaped before the test fails.
        kill(reporter, SIGKILL);
        waitpid(reporter, &status, 0);
        FAIL() << "the report process did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(dir / "crash.txt").rfind("Exception: Access Violation", 0), 0u);
    // The report title printed on stderr begins with "Exception at ".
    EXPECT_NE(ReadAll(err).find("Exception at "), std::string::npos) << ReadAll(err);
}
