#pragma once
// Names of code addresses from a program's or library's own debug
// information (ELF symbols, DWARF lines), read from the file on disk.
#include <cstdint>
#include <string>

namespace plat {

// `module` loaded at `base` (where its file offset 0 is mapped). True when a
// symbol holds the address; file and line are filled when DWARF knows them.
bool SymbolizeAddress(const std::string& module, uint64_t base, uint64_t address, std::string& name,
                      uint64_t& displacement, std::string& file, int& line);

// "<system> <release> <version> <machine>" of the running kernel.
std::string KernelVersionText();

}  // namespace plat
