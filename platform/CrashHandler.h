#pragma once
// The crashed process's side of the crash reporter. Installed before main for
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (and for a C++ exception nobody
// caught). The handler runs once per process, only async-signal-safe calls:
// it writes a raw record file (signal, registers, stack pairs, the memory map
// and the snapshot the program keeps up to date), runs the program's save
// hook, starts the report process (the program again, with the report
// argument and the raw file), and re-raises the signal with the default
// action, so the process ends by its signal.
//
// Raw file: "QCRASH01", then records {uint32 type, uint32 size, bytes}.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

enum CrashRecordType : uint32_t {
    CRASH_SIGNAL = 1,    // CrashSignalRecord
    CRASH_REGISTERS = 2, // uint64[CRASH_REG_COUNT]
    CRASH_FRAMES = 3,    // {uint64 pc, uint64 frame} pairs, innermost first
    CRASH_MAPS = 4,      // /proc/self/maps text
    CRASH_PRODUCT = 5,
    CRASH_VERSION = 6,
    CRASH_INFO = 7,      // the application's report lines
    CRASH_ATTACHMENT = 8,
    CRASH_HOST = 9,
    CRASH_PROGRAM = 10,  // path of the program file
    CRASH_FIELDS = 11,   // upload form fields: name NUL value NUL ...
};

enum CrashRegister {
    CREG_RAX, CREG_RBX, CREG_RCX, CREG_RDX, CREG_RSI, CREG_RDI, CREG_RBP, CREG_RSP,
    CREG_R8, CREG_R9, CREG_R10, CREG_R11, CREG_R12, CREG_R13, CREG_R14, CREG_R15,
    CREG_RIP, CREG_EFLAGS, CREG_CSGSFS, CRASH_REG_COUNT
};

struct CrashSignalRecord {
    int32_t signal;
    int32_t code;       // si_code
    uint64_t address;   // fault address (the instruction for SIGILL/SIGFPE)
    uint64_t threadId;  // system thread id
    uint32_t cxxException;  // an uncaught C++ exception ended the process
    uint32_t reserved;
};

constexpr char kCrashMagic[8] = {'Q', 'C', 'R', 'A', 'S', 'H', '0', '1'};
constexpr int kMaxCrashFrames = 64;

// Called at static construction; safe to call again.
void InstallCrashHandler();
// Puts the previous handlers back (at exit).
void RestoreCrashHandler();
// An alternate signal stack (64 KiB or more) for the calling thread.
void EnsureCrashAltStack();

// The snapshot, kept in fixed buffers (longer texts are cut).
void SetCrashRawPath(const std::string& path);
void SetCrashText(CrashRecordType type, const std::string& text);
// Runs in the handler after the raw file is written (the demo save).
using CrashHook = void (*)();
void SetCrashHook(CrashHook hook);
// The program and argument that start the report process; empty: no report
// process is started.
void SetCrashReportCommand(const std::string& program, const std::string& argument);

// For tests: the system thread id of the caller.
uint64_t CurrentSystemThreadId();

}  // namespace plat
