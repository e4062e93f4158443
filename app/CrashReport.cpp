/*
 * Turns the raw crash file that the crashed process wrote into a readable report. ParseCrashRaw
 * walks the file's typed, length-prefixed records into a CrashRaw. FormatCrashReport then maps the
 * signal to an exception code and name, and parses the saved memory map so FindModule can turn
 * addresses into module-relative section:offset pairs. It asks an optional symbolizer about each
 * stack frame and appends the registers, the system info and the application's own info text.
 * ResolveMapSymbols is a later, separate pass that swaps each SSSS:OOOOOOOO left in the text for a
 * name taken from a map file.
 */
#include "app/CrashReport.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "app/Common.h"
#include "platform/CrashHandler.h"
#include "platform/DebugInfo.h"

namespace Kavo {

namespace {

// Signal numbers and codes of Linux x86-64, as the raw file carries them.
constexpr int kSIGILL = 4, kSIGABRT = 6, kSIGBUS = 7, kSIGFPE = 8, kSIGSEGV = 11;
constexpr int kFPE_INTDIV = 1, kFPE_INTOVF = 2, kFPE_FLTDIV = 3, kFPE_FLTOVF = 4, kFPE_FLTUND = 5,
              kFPE_FLTRES = 6, kFPE_FLTINV = 7, kFPE_FLTSUB = 8;
constexpr int kBUS_ADRALN = 1;
constexpr int kILL_PRVOPC = 5;

// Reads four bytes at `at` in host byte order. Callers must keep at + 4 within the string, which
// ParseCrashRaw does by checking that 8 bytes remain before each record header.
uint32_t ReadU32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

struct CodeName {
    uint32_t code;
    const char* name;
};
// CrashExceptionName looks codes up here by exact value. The codes CrashExceptionCode returns for
// a C++ exception, for SIGABRT and for unlisted signals are absent, so those reports open with
// "Unknown exception".
constexpr CodeName kCodeNames[] = {
    {0x40000005, "Segment Notification"}, {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},          {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},     {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},              {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"}, {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},     {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},            {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"}, {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"}, {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},       {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"}, {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"}, {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"}, {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

// Returns the register at the handler's index, or 0 when the registers record was missing or too
// short. Callers treat 0 as unknown: the stack test and the choice of fault address both check for
// it.
uint64_t Reg(const CrashRaw& raw, int index) {
    return index < int(raw.registers.size()) ? raw.registers[size_t(index)] : 0;
}

// Checks that `count` characters starting at `from` are all hex digits. A range running past the
// end returns false instead of being read. It is used to spot SSSS:OOOOOOOO in the report.
bool IsHex(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

bool ParseCrashRaw(const std::string& bytes, CrashRaw& out) {
    // Resetting first means a false return, or a file with no records, leaves only defaults and
    // never data from an earlier call.
    out = CrashRaw();
    // The file must open with the 8-byte magic. This is the only false return; everything after it
    // is best effort.
    if (bytes.size() < sizeof plat::kCrashMagic || std::memcmp(bytes.data(), plat::kCrashMagic, 8) != 0) return false;
    size_t pos = 8;
    // Each record is an 8-byte header (32-bit type, then 32-bit payload size) followed by the
    // payload, and fewer than 8 bytes left ends the walk. pos never passes bytes.size(), so the
    // subtraction cannot wrap.
    while (bytes.size() - pos >= 8) {
        const uint32_t type = ReadU32(bytes, pos), size = ReadU32(bytes, pos + 4);
        pos += 8;
        if (size > bytes.size() - pos) break;  // cut short: keep what came before
        const std::string payload = bytes.substr(pos, size);
        pos += size;
        switch (type) {
            case plat::CRASH_SIGNAL:
                // A signal record shorter than the struct is ignored, leaving hasSignal false.
                if (size >= sizeof(plat::CrashSignalRecord)) {
                    plat::CrashSignalRecord s;
                    std::memcpy(&s, payload.data(), sizeof s);
                    out.hasSignal = true;
                    out.signal = s.signal;
                    out.code = s.code;
                    out.address = s.address;
                    out.threadId = s.threadId;
                    out.cxxException = s.cxxException != 0;
                }
                break;
            case plat::CRASH_REGISTERS:
                // Stores one 64-bit value per 8 bytes and drops a trailing partial value, so 20
                // bytes give 2 registers. A later registers record replaces an earlier one.
                out.registers.resize(size / 8);
                if (!out.registers.empty()) std::memcpy(out.registers.data(), payload.data(), out.registers.size() * 8);
                break;
            case plat::CRASH_FRAMES:
                // Reads 16-byte (pc, frame) pairs and skips a partial pair at the end. Frames
                // accumulate across frame records, so the kMaxCrashFrames cap applies to their
                // total.
                for (size_t i = 0; i + 16 <= size && out.frames.size() < size_t(plat::kMaxCrashFrames); i += 16) {
                    uint64_t pc, frame;
                    std::memcpy(&pc, payload.data() + i, 8);
                    std::memcpy(&frame, payload.data() + i + 8, 8);
                    out.frames.emplace_back(pc, frame);
                }
                break;
            // Memory-map records are appended, so a map split over several records joins back up.
            // Each text record below is replaced by any later record of the same type.
            case plat::CRASH_MAPS: out.maps += payload; break;
            case plat::CRASH_PRODUCT: out.product = payload; break;
            case plat::CRASH_VERSION: out.version = payload; break;
            case plat::CRASH_INFO: out.info = payload; break;
            case plat::CRASH_ATTACHMENT: out.attachment = payload; break;
            case plat::CRASH_HOST: out.host = payload; break;
            case plat::CRASH_PROGRAM: out.program = payload; break;
            case plat::CRASH_FIELDS: {
                // Pairs of NUL-ended texts; a pair cut by the end is dropped.
                out.fields.clear();
                size_t at = 0;
                while (at < payload.size()) {
                    const size_t nameEnd = payload.find('\0', at);
                    if (nameEnd == std::string::npos) break;
                    const size_t valueEnd = payload.find('\0', nameEnd + 1);
                    if (valueEnd == std::string::npos) break;
                    // An empty name or value is kept, because two NULs in a row give an empty
                    // string. A later fields record replaces all earlier pairs, since the list is
                    // cleared first.
                    out.fields.emplace_back(payload.substr(at, nameEnd - at),
                                            payload.substr(nameEnd + 1, valueEnd - nameEnd - 1));
                    at = valueEnd + 1;
                }
                break;
            }
            default: break;  // a newer record: skipped
        }
    }
    // Also returns true when a record was cut short or skipped. Check hasSignal to learn whether a
    // signal was read.
    return true;
}

// Parses each line as start-end perms offset dev inode path, reading and discarding the two
// skipped columns. %n records where the path begins after the blanks. For example, "400000-452000
// r-xp 00000000 08:01 123 /usr/bin/app" gives start 0x400000, end 0x452000, offset 0 and path
// /usr/bin/app.
std::vector<MappedModule> ParseMemoryMap(const std::string& maps) {
    std::vector<MappedModule> out;
    std::istringstream in(maps);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long start = 0, end = 0, offset = 0;
        char perms[8] = {};
        int pathAt = 0;
        // %n adds nothing to the count, so 4 means the numbers and the perms were all read. A line
        // without a path leaves pathAt at 0 or at the line's end, and the path stays empty.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &end, perms, &offset, &pathAt) < 4)
            continue;
        MappedModule m;
        m.start = start;
        m.end = end;
        m.offset = offset;
        if (pathAt > 0 && size_t(pathAt) <= line.size()) m.path = line.substr(size_t(pathAt));
        if (m.path.empty() || m.path[0] != '/') continue;  // anonymous, [stack], [heap], ...
        out.push_back(m);
    }
    return out;
}

// Takes the first mapping whose half-open range [start, end) holds the address. The base is the
// start of a mapping of the same file at offset 0 (the last one listed), or start minus offset
// when there is none. For example, with /bin/a at 0x400000 (offset 0) and at 0x401000-0x402000
// (offset 0x1000), address 0x401234 gives base 0x400000. path and base are written only on
// success.
bool FindModule(const std::vector<MappedModule>& maps, uint64_t address, std::string& path, uint64_t& base) {
    for (const MappedModule& m : maps) {
        if (address < m.start || address >= m.end) continue;
        path = m.path;
        base = m.start - m.offset;
        for (const MappedModule& o : maps)
            if (o.path == m.path && o.offset == 0) base = o.start;
        return true;
    }
    return false;
}

uint32_t CrashExceptionCode(const CrashRaw& raw) {
    // The C++ exception flag overrides the signal, whatever it is.
    if (raw.cxxException) return 0xE06D7363;
    switch (raw.signal) {
        case kSIGSEGV: {
            // A fault just below the stack pointer is the stack running out.
            const uint64_t sp = Reg(raw, plat::CREG_RSP);
            // The fault counts as a stack overflow when it lies between 64 KiB below the stack
            // pointer and 4 KiB above it. With sp 0x7fff0000, address 0x7ffefff8 gives stack
            // overflow and address 0x1000 gives access violation. The test is skipped when no RSP
            // was saved.
            if (sp != 0 && raw.address + 65536 >= sp && raw.address < sp + 4096) return 0xC00000FD;
            return 0xC0000005;
        }
        case kSIGFPE:
            switch (raw.code) {
                case kFPE_INTDIV: return 0xC0000094;
                case kFPE_INTOVF: return 0xC0000095;
                case kFPE_FLTDIV: return 0xC000008E;
                case kFPE_FLTOVF: return 0xC0000091;
                case kFPE_FLTUND: return 0xC0000093;
                case kFPE_FLTRES: return 0xC000008F;
                case kFPE_FLTSUB: return 0xC000008C;
                // Invalid operation and any unlisted FPE code share the same result.
                case kFPE_FLTINV:
                default: return 0xC0000090;
            }
        case kSIGILL: return raw.code == kILL_PRVOPC ? 0xC0000096 : 0xC000001D;
        case kSIGBUS: return raw.code == kBUS_ADRALN ? 0x80000002 : 0xC0000006;
        case kSIGABRT:
        // SIGABRT and every other signal fall to a code that has no entry in kCodeNames.
        default: return 0x40000015;
    }
}

const char* CrashExceptionName(uint32_t code) {
    // Linear search; the first match wins.
    for (const CodeName& c : kCodeNames)
        if (c.code == code) return c.name;
    return nullptr;
}

// Adapts the platform symbolizer to the CrashSymbolizer shape by filling the FrameSymbol fields in
// place.
bool SymbolizeWithDebugInfo(const std::string& module, uint64_t base, uint64_t address, FrameSymbol& out) {
    return plat::SymbolizeAddress(module, base, address, out.name, out.displacement, out.file, out.line);
}

// The line ends in CRLF, so the info text FormatCrashReport appends after it starts on its own
// line.
std::string CrashSystemInfo() { return "Linux Ver: " + plat::KernelVersionText() + "\r\n"; }

CrashReportText FormatCrashReport(const CrashRaw& raw, CrashSymbolizer symbolizer, const std::string& systemInfo) {
    CrashReportText r;
    const uint32_t code = CrashExceptionCode(raw);
    // The place of the fault: the instruction for faults on data, the address otherwise.
    const uint64_t pc = Reg(raw, plat::CREG_RIP);
    // For SIGSEGV and SIGBUS the report points at the instruction (RIP), not the faulting data
    // address. Other signals, or a missing RIP, use raw.address.
    const uint64_t address = (raw.signal == kSIGSEGV || raw.signal == kSIGBUS) && pc != 0 ? pc : raw.address;
    std::string& s = r.text;
    // A code without a name, such as the SIGABRT one, takes the "Unknown exception" form; the rest
    // of the line is the same.
    if (const char* name = CrashExceptionName(code))
        s = StrFormat("Exception: %s (code 0x%x) at address %016llX in thread %llX\r\n", name, code,
                      (unsigned long long)address, (unsigned long long)raw.threadId);
    else
        s = StrFormat("Unknown exception: (code 0x%x) at address %016llX in thread %llX\r\n", code,
                      (unsigned long long)address, (unsigned long long)raw.threadId);

    const std::vector<MappedModule> maps = ParseMemoryMap(raw.maps);
    std::string module;
    uint64_t base = 0;
    // An address inside a file mapping gets section 1 and a module-relative offset; any other
    // address gets section 0 and its absolute value. For example, base 0x400000 and address
    // 0x401234 give 0001:00001234, the form ResolveMapSymbols later looks up.
    int section = 0;
    uint64_t offset = address;
    if (FindModule(maps, address, module, base)) {
        section = 1;
        offset = address - base;
        s += "Module: " + GetFileNamePart(module) + "\r\n";
    } else {
        s += "Module: unknown\r\n";
    }
    s += StrFormat("Logical Address: %04X:%08llX\r\n\r\n", section, (unsigned long long)offset);
    // The title carries only the logical address.
    r.title = StrFormat("Exception at %04X:%08llX", section, (unsigned long long)offset);

    // The frames from the faulting one outwards (the handler's own are skipped).
    size_t first = 0;
    // The listing starts at the first frame whose pc equals RIP; when none matches, it starts at
    // frame 0.
    for (size_t i = 0; i < raw.frames.size(); ++i)
        if (raw.frames[i].first == pc) {
            first = i;
            break;
        }
    for (size_t i = first; i < raw.frames.size(); ++i) {
        const auto [framePc, frame] = raw.frames[i];
        if (framePc == 0) break;  // the end of the chain
        // A return address names the call before it.
        const uint64_t lookup = i == first ? framePc : framePc - 1;
        std::string path;
        uint64_t moduleBase = 0;
        const bool inModule = FindModule(maps, lookup, path, moduleBase);
        FrameSymbol sym;
        // The symbol form is used only when the module is found, a symbolizer was given, it
        // succeeded and it returned a name. Otherwise the fallback line carries a section:offset
        // that ResolveMapSymbols can still replace.
        if (inModule && symbolizer != nullptr && symbolizer(path, moduleBase, lookup, sym) && !sym.name.empty()) {
            s += StrFormat("%016llX %016llX %s+0x%llX\r\n", (unsigned long long)frame, (unsigned long long)framePc,
                           sym.name.c_str(), (unsigned long long)sym.displacement);
            if (!sym.file.empty()) s += StrFormat("    %s line %d\r\n", sym.file.c_str(), sym.line);
        } else {
            s += StrFormat("%016llX  %016llX  %04X:%08llX %s\r\n", (unsigned long long)framePc,
                           (unsigned long long)frame, inModule ? 1 : 0,
                           (unsigned long long)(inModule ? framePc - moduleBase : framePc),
                           inModule ? GetFileNamePart(path).c_str() : "unknown");
        }
    }
    s += "\r\n";

    using namespace plat;
    // Registers that were not saved print as zeros through Reg.
    auto R = [&](int i) { return (unsigned long long)Reg(raw, i); };
    s += StrFormat("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX RSI:%016llX RDI:%016llX\r\n", R(CREG_RAX),
                   R(CREG_RBX), R(CREG_RCX), R(CREG_RDX), R(CREG_RSI), R(CREG_RDI));
    s += StrFormat("R8:%016llX R9:%016llX R10:%016llX R11:%016llX\r\n", R(CREG_R8), R(CREG_R9), R(CREG_R10), R(CREG_R11));
    s += StrFormat("R12:%016llX R13:%016llX R14:%016llX R15:%016llX\r\n", R(CREG_R12), R(CREG_R13), R(CREG_R14),
                   R(CREG_R15));
    s += StrFormat("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", R(CREG_RIP), R(CREG_RSP), R(CREG_RBP));
    const uint64_t segs = Reg(raw, CREG_CSGSFS);  // cs, gs, fs, ss in 16-bit fields
    // SS comes from bits 48-63, FS from bits 32-47 and GS from bits 16-31. DS and ES are not saved
    // and print as 0000.
    s += StrFormat("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", unsigned(segs & 0xFFFF),
                   unsigned((segs >> 48) & 0xFFFF), 0u, 0u, unsigned((segs >> 32) & 0xFFFF),
                   unsigned((segs >> 16) & 0xFFFF));
    s += StrFormat("Flags:%08X\r\n\r\n", unsigned(Reg(raw, CREG_EFLAGS)));
    s += systemInfo;
    // systemInfo already ends in CRLF, so this leaves a blank line before the info text.
    if (!raw.info.empty()) s += "\r\n" + raw.info;
    return r;
}

std::string ResolveMapSymbols(const std::string& report, const std::string& mapText) {
    // Names keyed by (section, offset), kept ordered so floorEntry can find the nearest entry at
    // or below an address.
    std::map<std::pair<int, int>, std::string> symbols;
    // Source file and line number keyed by (section, offset), in the same order as the symbols.
    std::map<std::pair<int, int>, std::pair<std::string, int>> lines;
    std::string currentFile;
    std::istringstream in(mapText);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 4096) line.resize(4096);
        // A symbol line has the section in columns 1-4, ':' in column 5, the offset in 6-13 and
        // the name from column 21 up to the next blank. For example, " 0001:00001000       foo
        // ..." maps (1, 0x1000) to foo. A name that runs to the end of the line is not recorded,
        // and a repeated key keeps the later name.
        if (line.size() > 22 && line[5] == ':') {
            int sec = 0, off = 0;
            if (HexStringToInt(line.substr(1, 4), sec) && HexStringToInt(line.substr(6, 8), off) && line[20] == ' ') {
                const size_t blank = line.find(' ', 21);
                if (blank != std::string::npos) symbols[{sec, off}] = line.substr(21, blank - 21);
            }
        } else if (line.rfind("Line numbers", 0) == 0) {
            const size_t open = line.find('(');
            const size_t close = line.rfind(')');
            if (open != std::string::npos)
                currentFile = line.substr(open + 1, (close != std::string::npos && close > open ? close : line.size()) - open - 1);
        } else if (!currentFile.empty() && line.size() == 80) {
            for (size_t c = 0; c < 80; c += 20) {
                int sec = 0, off = 0;
                const int number = std::atoi(line.substr(c, 6).c_str());
                if (HexStringToInt(line.substr(c + 7, 4), sec) && HexStringToInt(line.substr(c + 12, 8), off))
                    lines[{sec, off}] = {currentFile, number};
            }
        }
    }
    // Without symbols the report comes back unchanged, even when line entries were read.
    if (symbols.empty()) return report;

    // The entry with the greatest key not above (section, offset), of the same section.
    auto floorEntry = [](const auto& table, int sec, int off) -> decltype(&*table.begin()) {
        // With foo at (1, 0x1000) and bar at (1, 0x2000), the key (1, 0x1234) lands on foo. The
        // key (2, 0x10) finds nothing, because the entry below it belongs to section 1.
        auto it = table.upper_bound({sec, off});
        if (it == table.begin()) return nullptr;
        --it;
        return it->first.first == sec ? &*it : nullptr;
    };
    std::string out = report;
    // Scans for ':' with four hex digits before it and eight after. With foo at (1, 0x1000),
    // 0001:00001234 becomes "foo+0x234". When a line entry is found, a second line follows naming
    // the file, the line and the distance from that line's start. The scan resumes after the
    // inserted text, so it never matches inside it.
    for (size_t i = 4; i + 8 < out.size(); ++i) {
        if (out[i] != ':' || !IsHex(out, i - 4, 4) || !IsHex(out, i + 1, 8)) continue;
        int sec = 0, off = 0;
        HexStringToInt(out.substr(i - 4, 4), sec);
        HexStringToInt(out.substr(i + 1, 8), off);
        const auto* sym = floorEntry(symbols, sec, off);
        if (sym == nullptr) continue;
        std::string text = sym->second;
        // An exact match adds no displacement.
        if (off != sym->first.second) text += StrFormat("+0x%X", unsigned(off) - unsigned(sym->first.second));
        if (const auto* l = floorEntry(lines, sec, off))
            text += StrFormat("\r\n    %s line %d +0x%X", l->second.first.c_str(), l->second.second,
                              unsigned(off) - unsigned(l->first.second));
        out.replace(i - 4, 13, text);
        i = i - 4 + text.size();
    }
    return out;
}

}  // namespace Kavo
