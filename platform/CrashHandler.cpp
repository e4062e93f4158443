/*
 * Installs handlers for fatal signals and std::terminate when the program loads. On a crash, the
 * first thread to arrive writes the state of the process into a raw file of typed records, runs an
 * optional hook, forks a report program, then lets the signal end the process. Paths, texts and
 * the command are copied into fixed buffers beforehand by the setters, so the handler itself uses
 * only buffers and system calls that were prepared earlier.
 */
#include "platform/CrashHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/ScreenCapture.h"

// The child passes the process environment to execve.
extern "C" char** environ;

namespace plat {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
bool gInstalled = false;
// The first thread to change this from 0 to 1 does the reporting; it is never reset.
std::atomic<int> gCrashing{0};
std::atomic<bool> gCxxException{false};
std::terminate_handler gPreviousTerminate = nullptr;
CrashHook gHook = nullptr;

// Fixed buffers: nothing is allocated in the handler.
char gRawPath[1024];
// Holds gRawPath (at most 1023 characters) plus ".tmp" and the NUL.
char gRawTempPath[1040];
char gProgram[1024];
char gArgument[128];
struct TextSlot {
    CrashRecordType type;
    size_t length;  // texts may hold NUL bytes (the upload fields)
    char text[4096];
};
TextSlot gTexts[] = {{CRASH_PRODUCT, 0, {}}, {CRASH_VERSION, 0, {}}, {CRASH_INFO, 0, {}}, {CRASH_ATTACHMENT, 0, {}},
                     {CRASH_HOST, 0, {}}, {CRASH_PROGRAM, 0, {}}, {CRASH_FIELDS, 0, {}}};

// Copies at most size-1 bytes and always terminates. The returned length, not the NUL, marks the
// end, so texts holding NUL bytes survive. Example: 5000 bytes into a 4096-byte slot keeps 4095.
size_t CopyCut(char* out, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n;
}

struct Writer {
    int fd;
    // Loops over partial writes and retries on EINTR; an error or a zero-byte write fails.
    bool Write(const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    // Each record is a native-order 32-bit type and size, then the payload. The payload is skipped
    // if the head fails.
    bool Record(uint32_t type, const void* data, uint32_t size) {
        const uint32_t head[2] = {type, size};
        return Write(head, sizeof head) && Write(data, size);
    }
};

struct FrameCollector {
    uint64_t pairs[kMaxCrashFrames * 2];
    int count;
};

_Unwind_Reason_Code CollectFrame(struct _Unwind_Context* context, void* arg) {
    auto* c = static_cast<FrameCollector*>(arg);
    // pairs holds exactly kMaxCrashFrames interleaved IP/CFA pairs; deeper stacks are cut.
    if (c->count >= kMaxCrashFrames) return _URC_END_OF_STACK;
    c->pairs[c->count * 2] = _Unwind_GetIP(context);
    c->pairs[c->count * 2 + 1] = _Unwind_GetCFA(context);
    c->count++;
    return _URC_NO_REASON;
}

void WriteMaps(Writer& w) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // The size is not known ahead: the text goes out as several records.
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Each chunk of up to 16384 bytes is its own CRASH_MAPS record; a reader must join them in
        // order.
        if (!w.Record(CRASH_MAPS, buf, uint32_t(n))) break;
    }
    ::close(fd);
}

void WriteRawFile(int signo, siginfo_t* info, void* ucontextArg) {
    if (gRawPath[0] == 0) return;
    // The file is written under the temporary name and renamed at the end. A report thus appears
    // at the raw path only once it is complete. Failures of single records do not stop the later
    // ones.
    const int fd = ::open(gRawTempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    Writer w{fd};
    w.Write(kCrashMagic, sizeof kCrashMagic);

    CrashSignalRecord s{};
    s.signal = signo;
    s.code = info != nullptr ? info->si_code : 0;
    s.address = info != nullptr ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
    s.threadId = CurrentSystemThreadId();
    s.cxxException = gCxxException.load() ? 1 : 0;
    w.Record(CRASH_SIGNAL, &s, sizeof s);

    // On other architectures, or with no context, the record is still full size and all zero.
    uint64_t regs[CRASH_REG_COUNT] = {};
#if defined(__x86_64__)
    if (ucontextArg != nullptr) {
        const auto* uc = static_cast<const ucontext_t*>(ucontextArg);
        const greg_t* g = uc->uc_mcontext.gregs;
        // The order of this map fixes the register layout of the record.
        const int map[CRASH_REG_COUNT] = {REG_RAX, REG_RBX, ::REG_RCX, ::REG_RDX,
                                          ::REG_RSI, ::REG_RDI, ::REG_RBP, ::REG_RSP, ::REG_R8, ::REG_R9,
                                          ::REG_R10, ::REG_R11, ::REG_R12, ::REG_R13, ::REG_R14, ::REG_R15,
                                          ::REG_RIP, ::REG_EFL, ::REG_CSGSFS};
        for (int i = 0; i < CRASH_REG_COUNT; ++i) regs[i] = uint64_t(g[map[i]]);
    }
#endif
    w.Record(CRASH_REGISTERS, regs, sizeof regs);

    FrameCollector frames{};
    // The walk starts in the handler's own frames.
    _Unwind_Backtrace(CollectFrame, &frames);
    w.Record(CRASH_FRAMES, frames.pairs, uint32_t(frames.count * 2 * sizeof(uint64_t)));

    WriteMaps(w);
    for (const TextSlot& t : gTexts)
        if (t.length != 0) w.Record(t.type, t.text, uint32_t(t.length));
    ::fsync(fd);
    ::close(fd);
    ::rename(gRawTempPath, gRawPath);
}

void StartReportProcess() {
    if (gProgram[0] == 0 || gRawPath[0] == 0) return;
    char* argv[] = {gProgram, gArgument, gRawPath, nullptr};
    const pid_t pid = static_cast<pid_t>(::syscall(SYS_fork));
    if (pid == 0) {
        ::execve(gProgram, argv, environ);
        ::_exit(127);
    }
    // The report process outlives this one; it is not waited for.
}

void CrashSignalHandler(int signo, siginfo_t* info, void* ucontext) {
    int expected = 0;
    // A second crashing thread never returns into the faulting code.
    if (!gCrashing.compare_exchange_strong(expected, 1)) {
        // Another thread is reporting: wait for the process to end.
        for (;;) ::pause();
    }
    // A fault inside the display's libraries after its server went away is
    // the display's end, not a crash of the program: it ends as the lost
    // connection ends it, without a report.
    if (DisplayConnectionGone()) EndForLostDisplay();
    // errno is saved because open, write and rename overwrite it.
    const int savedErrno = errno;
    WriteRawFile(signo, info, ucontext);
    if (gHook != nullptr) gHook();
    StartReportProcess();
    errno = savedErrno;
    // The default action ends the process by this signal.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signo, &dfl, nullptr);
    // The signal is blocked while its handler runs. Without the unblock, the raise below would
    // stay pending.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    // A fault happens again when the instruction is retried; a signal that
    // was sent (abort, kill) is raised again.
    if (signo == SIGABRT || info == nullptr || info->si_code <= 0) ::raise(signo);
}

void CrashTerminate() {
    // Marks the coming SIGABRT record as caused by an uncaught C++ exception or another terminate.
    gCxxException = true;
    std::abort();
}

_Unwind_Reason_Code CountFrame(struct _Unwind_Context*, void* arg) {
    ++*static_cast<int*>(arg);
    return _URC_NO_REASON;
}

// A shared object the handler must not load for the first time.
struct CrashInstaller {
    // Runs during static initialisation and at exit, so no caller has to install the handlers.
    CrashInstaller() { InstallCrashHandler(); }
    ~CrashInstaller() { RestoreCrashHandler(); }
} gCrashInstaller;

}  // namespace

uint64_t CurrentSystemThreadId() { return uint64_t(::syscall(SYS_gettid)); }

namespace {
// The alternate stack of one thread, given back when the thread ends.
struct AltStack {
    void* memory = nullptr;
    // The alternate stack is disabled before it is freed, so no signal can land on freed memory.
    ~AltStack() {
        if (memory == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local AltStack tAltStack;
}  // namespace

void EnsureCrashAltStack() {
    if (tAltStack.memory != nullptr) return;
    stack_t current{};
    // An enabled alternate stack of at least 64 KiB set up elsewhere is kept. If allocation or
    // sigaltstack fails, the thread simply has none, and a stack overflow on it cannot run the
    // handler.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= 65536)
        return;
    constexpr size_t kSize = 128 * 1024;
    void* memory = std::malloc(kSize);
    if (memory == nullptr) return;
    stack_t s{};
    s.ss_sp = memory;
    s.ss_size = kSize;
    s.ss_flags = 0;
    if (::sigaltstack(&s, nullptr) != 0) {
        std::free(memory);
        return;
    }
    tAltStack.memory = memory;
}

void InstallCrashHandler() {
    // A repeated call does nothing until RestoreCrashHandler clears the flag.
    if (gInstalled) return;
    gInstalled = true;
    // Load and warm the unwinder now, not in the handler.
    int warm = 0;
    _Unwind_Backtrace(CountFrame, &warm);
    EnsureCrashAltStack();
    struct sigaction sa {};
    sa.sa_sigaction = CrashSignalHandler;
    // SA_ONSTACK lets the handler run on the alternate stack of threads that called
    // EnsureCrashAltStack.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) ::sigaction(kSignals[i], &sa, &gPrevious[i]);
    gPreviousTerminate = std::set_terminate(CrashTerminate);
}

void RestoreCrashHandler() {
    if (!gInstalled) return;
    gInstalled = false;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    std::set_terminate(gPreviousTerminate);
}

void SetCrashRawPath(const std::string& path) {
    CopyCut(gRawPath, sizeof gRawPath, path);
    // The temporary name is built from the already cut path, so both buffers stay within bounds.
    CopyCut(gRawTempPath, sizeof gRawTempPath, std::string(gRawPath) + ".tmp");
}

void SetCrashText(CrashRecordType type, const std::string& text) {
    // Types without a slot are ignored; a slot left empty writes no record.
    for (TextSlot& t : gTexts)
        if (t.type == type) t.length = CopyCut(t.text, sizeof t.text, text);
}

void SetCrashHook(CrashHook hook) { gHook = hook; }

void SetCrashReportCommand(const std::string& program, const std::string& argument) {
    CopyCut(gProgram, sizeof gProgram, program);
    CopyCut(gArgument, sizeof gArgument, argument);
}

}  // namespace plat
