// Resource manifests from untrusted bytes: the manager reads records and
// records its first error; nothing is loaded.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "resources/ResourceManager.h"

// A file name of this process alone.
static std::string UniqueTempPath() {
    static int marker;
    auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return (std::filesystem::temp_directory_path() /
            ("quillory_fuzz_manifest_" + std::to_string(reinterpret_cast<uintptr_t>(&marker)) +
             "_" + std::to_string(tick) + ".xml"))
        .string();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = UniqueTempPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        Kavo::ResourceManager manager(nullptr);
        bool ok = manager.ParseResourcesFile(path);
        if (ok == manager.HadError()) __builtin_trap();
        // Counting and releasing walk every record that was read.
        manager.GetNumResources("");
        manager.DeleteResources("");
    }
    std::remove(path.c_str());
    return 0;
}
