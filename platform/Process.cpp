/*
 * Sets the working folder and finds the running executable through Linux's /proc.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <vector>

#include "platform/Files.h"

namespace plat {

bool SetCurrentFolder(const std::string& folder) {
    if (folder.empty()) return false;
    return chdir(ResolvePath(folder).c_str()) == 0;
}

std::string GetProgramPath() {
    std::vector<char> buf(4096);
    // readlink writes no terminating null, so the length n is used; a longer path is cut to 4095
    // bytes.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace plat
