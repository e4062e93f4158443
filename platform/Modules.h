#pragma once
// Shared libraries loaded at run time (the Windows LoadLibrary family).
#include <string>

namespace plat {

// Loads the library at exactly this path (no search path is consulted); null
// when it cannot be loaded.
void* LoadModule(const std::string& path);
// The address of an exported entry, or null.
void* GetModuleEntry(void* module, const char* name);
void FreeModule(void* module);

}  // namespace plat
