#pragma once
// The report process's side of the crash reporter: reads the raw record file
// the crashed process wrote (outside input: sizes checked, a cut file gives
// what it holds) and builds the report text.
#include <cstdint>
#include <string>
#include <vector>

namespace Kavo {

struct CrashRaw {
    bool hasSignal = false;
    int signal = 0;
    int code = 0;
    uint64_t address = 0;
    uint64_t threadId = 0;
    bool cxxException = false;
    std::vector<uint64_t> registers;                    // in the handler's order
    std::vector<std::pair<uint64_t, uint64_t>> frames;  // (pc, frame), innermost first
    std::string maps;
    std::string product, version, info, attachment, host, program;
    std::vector<std::pair<std::string, std::string>> fields;  // the upload's form fields
};

// False only when the text is not a raw crash file at all.
bool ParseCrashRaw(const std::string& bytes, CrashRaw& out);

struct MappedModule {
    uint64_t start = 0, end = 0, offset = 0;
    std::string path;
};
std::vector<MappedModule> ParseMemoryMap(const std::string& maps);

// The module holding an address: its file and its load base (the start of
// its mapping at file offset 0). False outside every file mapping.
bool FindModule(const std::vector<MappedModule>& maps, uint64_t address, std::string& path, uint64_t& base);

// The exception code the report names for a signal.
uint32_t CrashExceptionCode(const CrashRaw& raw);
// The name of a code, or null for codes without one.
const char* CrashExceptionName(uint32_t code);

// One frame as the debug information names it.
struct FrameSymbol {
    std::string name;    // demangled; empty when unknown
    uint64_t displacement = 0;
    std::string file;    // empty when no line is known
    int line = 0;
};
// Looks a code address up in a module file loaded at `base`.
using CrashSymbolizer = bool (*)(const std::string& module, uint64_t base, uint64_t address, FrameSymbol& out);
bool SymbolizeWithDebugInfo(const std::string& module, uint64_t base, uint64_t address, FrameSymbol& out);

struct CrashReportText {
    std::string title;
    std::string text;
};
// `systemInfo` is the "Linux Ver:" line block.
CrashReportText FormatCrashReport(const CrashRaw& raw, CrashSymbolizer symbolizer, const std::string& systemInfo);
std::string CrashSystemInfo();

// Replaces every "SSSS:OOOOOOOO" of the report by the symbol the map file
// names for it (with its source line when the map has one).
std::string ResolveMapSymbols(const std::string& report, const std::string& mapText);

// The report process: builds the report from the raw file, writes
// "crash.txt" beside it (the raw file is deleted), puts the report on the
// clipboard, resolves "*.map" symbols of the current folder, and shows the
// "Fatal Error!" window (stderr without a display). Returns the exit code.
int RunCrashReportProcess(const std::string& rawPath);
extern const char* const kCrashReportArgument;
// Crash reports for this program: KavoMain's first step.
void EnableCrashReports();

}  // namespace Kavo
