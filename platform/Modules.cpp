#include "platform/Modules.h"

#include <dlfcn.h>

namespace plat {

void* LoadModule(const std::string& path) {
    // A name without a slash would make dlopen search the system's folders.
    if (path.find('/') == std::string::npos) return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetModuleEntry(void* module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return dlsym(module, name);
}

void FreeModule(void* module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace plat
