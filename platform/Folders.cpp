/*
 * Finds the per-user and program folders from environment variables, the password database and
 * /proc, and returns each one with a trailing '/'. An environment value is used only when it is
 * absolute. The data and config roots fall back to the home folder.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace plat {

namespace {

std::string WithSlash(std::string p) {
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

// An environment folder, used only when it is set to an absolute path.
bool EnvFolder(const char* name, std::string& out) {
    const char* v = std::getenv(name);
    // Unset, empty or relative values are ignored.
    if (!v || v[0] != '/') return false;
    out = WithSlash(v);
    return true;
}

}  // namespace

std::string GetHomeFolder() {
    std::string home;
    if (EnvFolder("HOME", home)) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return WithSlash(pw->pw_dir);
    return "/tmp/";
}

std::string GetProgramFolder() {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return WithSlash(".");
        // readlink neither terminates the name nor reports truncation. A result that fills the
        // whole buffer may have been cut, so the buffer doubles and the call is retried.
        if (size_t(n) < buf.size()) {
            std::string exe(buf.data(), size_t(n));
            size_t slash = exe.rfind('/');
            return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

std::string GetUserDataRoot() {
    std::string r;
    if (EnvFolder("XDG_DATA_HOME", r)) return r;
    return GetHomeFolder() + ".local/share/";
}

std::string GetUserDataFolder(std::string_view company, std::string_view product) {
    std::string r = GetUserDataRoot();
    // append extends r, and WithSlash then adds the separator before the next part.
    if (!company.empty()) r = WithSlash(r.append(company));
    if (!product.empty()) r = WithSlash(r.append(product));
    return r;
}

std::string GetUserConfigFolder() {
    std::string r;
    if (EnvFolder("XDG_CONFIG_HOME", r)) return r;
    return GetHomeFolder() + ".config/";
}

}  // namespace plat
