#include "game/GameFiles.h"

#include <cstdio>
#include <vector>

#include "app/Buffer.h"
#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "platform/Files.h"

namespace Kavo {

bool ReadSaveFile(const std::string& path, Buffer& out) {
    if (gAppBase != nullptr) return gAppBase->FileExists(path) && gAppBase->ReadBufferFromFile(path, out);
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes)) return false;
    out.Clear();
    out.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool WriteSaveFile(const std::string& path, Buffer& data) {
    bool ok;
    if (gAppBase != nullptr) {
        ok = gAppBase->WriteBufferToFile(path, data);
    } else {
        MkDir(GetFileDir(path));
        ok = plat::WriteFileAtomic(path, data.GetBytes() != nullptr ? data.GetBytes() : (const uint8_t*)"",
                                   static_cast<size_t>(data.GetByteSize()));
    }
    if (ok) AllowAllAccess(path);
    return ok;
}

void RemoveSaveLeftovers(const std::string& path) {
    // A save writes ".<name>.tmp<random>" beside the file, then renames it.
    const std::string dir = GetFileDir(path, true);
    const std::string name = GetFileNamePart(path);
    if (name.empty()) return;
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDir(dir + "." + name + ".tmp*", entries)) return;
    for (const plat::DirEntry& e : entries) {
        if (!e.isDir) plat::RemoveFile(dir + e.name);
    }
}

std::string SetAsideDamagedFile(const std::string& path, const std::string& reason) {
    std::string target;
    for (int n = 1; n < 1000 && target.empty(); n++) {
        const std::string candidate = path + (n == 1 ? ".bad" : ".bad" + std::to_string(n));
        if (!plat::FileExists(candidate) && !plat::DirExists(candidate)) target = candidate;
    }
    if (!target.empty() && !plat::RenameFile(path, target)) target.clear();
    const std::string message = "The file \"" + path + "\" is damaged (" + reason + "). " +
                                (target.empty() ? std::string("It could not be renamed")
                                                : "It was kept as \"" + target + "\"") +
                                " and the game starts from defaults.";
    if (gAppBase != nullptr)
        gAppBase->Popup(message);  // also on stderr
    else
        std::fprintf(stderr, "%s\n", message.c_str());
    return target;
}

}  // namespace Kavo
