/*
 * Resolves one code address to a symbol name and source line. It builds a short-lived elfutils
 * session around a single module file, reports that file at the given base, queries it, then ends
 * the session. KernelVersionText joins uname's fields.
 */
#include "platform/DebugInfo.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <sys/utsname.h>

#include <cstdlib>

namespace plat {

namespace {
char* gDebugInfoPath = nullptr;
// Offline lookup: the ELF is found by build id, debug info is found by the standard search, and
// section addresses are taken as laid out in the file. gDebugInfoPath is the search-path slot and
// is left null.
const Dwfl_Callbacks kOfflineCallbacks = {
    dwfl_build_id_find_elf,
    dwfl_standard_find_debuginfo,
    dwfl_offline_section_address,
    &gDebugInfoPath,
};
}  // namespace

bool SymbolizeAddress(const std::string& module, uint64_t base, uint64_t address, std::string& name,
                      uint64_t& displacement, std::string& file, int& line) {
    name.clear();
    file.clear();
    line = 0;
    displacement = 0;
    Dwfl* dwfl = dwfl_begin(&kOfflineCallbacks);
    if (dwfl == nullptr) return false;
    dwfl_report_begin(dwfl);
    // The module is reported by path with no open descriptor (-1), so libdwfl opens the file
    // itself.
    Dwfl_Module* mod = dwfl_report_elf(dwfl, module.c_str(), module.c_str(), -1, base, false);
    dwfl_report_end(dwfl, nullptr, nullptr);
    bool found = false;
    if (mod != nullptr) {
        GElf_Off offset = 0;
        GElf_Sym sym;
        const char* raw = dwfl_module_addrinfo(mod, address, &offset, &sym, nullptr, nullptr, nullptr);
        if (raw != nullptr) {
            found = true;
            displacement = offset;
            int status = 0;
            char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
            // When demangling fails, the raw symbol name is kept.
            name = (status == 0 && demangled != nullptr) ? demangled : raw;
            std::free(demangled);
        }
        // Source lines are looked up even when no symbol covers the address, but the result is
        // still false then.
        if (Dwfl_Line* l = dwfl_module_getsrc(mod, address)) {
            int lineNo = 0;
            if (const char* src = dwfl_lineinfo(l, nullptr, &lineNo, nullptr, nullptr, nullptr)) {
                file = src;
                line = lineNo;
            }
        }
    }
    dwfl_end(dwfl);
    return found;
}

std::string KernelVersionText() {
    struct utsname u {};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
}

}  // namespace plat
