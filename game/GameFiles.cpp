/*
 * Save-file access that goes through the running application when gAppBase is set, so that a demo
 * records each answer and its replay gets the same one, and through the platform calls when no
 * application runs. Successful writes are opened to every user. Damaged files are renamed to the
 * first free ".bad" name and reported on stderr and in the game's notice queue. Deleted players'
 * files are kept under a free ".deleted" name.
 */
#include "game/GameFiles.h"

#include <cstdio>
#include <vector>

#include "app/Buffer.h"
#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "game/GameApp.h"
#include "platform/Files.h"

namespace Kavo {

bool ReadSaveFile(const std::string& path, Buffer& out) {
    // The read only runs when the file is reported to exist, and both calls go through the
    // application.
    if (gAppBase != nullptr) return gAppBase->FileExists(path) && gAppBase->ReadBufferFromFile(path, out);
    std::vector<uint8_t> bytes;
    // On failure out is left as it was; it is cleared only once the bytes are in hand.
    if (!plat::ReadWholeFile(path, bytes)) return false;
    out.Clear();
    out.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool SaveFileExists(const std::string& path) {
    if (gAppBase != nullptr) return gAppBase->FileExists(path);
    return plat::FileExists(path);
}

bool WriteSaveFile(const std::string& path, Buffer& data) {
    bool ok;
    if (gAppBase != nullptr) {
        ok = gAppBase->WriteBufferToFile(path, data);
    } else {
        // Without the application the folder is created first, because the platform write does not
        // create it.
        MkDir(GetFileDir(path));
        // A buffer with no bytes still hands the platform a non-null pointer, here to an empty
        // literal.
        ok = plat::WriteFileAtomic(path, data.GetBytes() != nullptr ? data.GetBytes() : (const uint8_t*)"",
                                   static_cast<size_t>(data.GetByteSize()));
    }
    // Access is widened only after a successful write, so a failed save leaves nothing to open.
    if (ok) AllowAllAccess(path);
    return ok;
}

void RemoveSaveLeftovers(const std::string& path) {
    // A save writes ".<name>.tmp<random>" beside the file, then renames it.
    const std::string dir = GetFileDir(path, true);
    const std::string name = GetFileNamePart(path);
    // Without a leaf name there is no save name to build the pattern from.
    if (name.empty()) return;
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDir(dir + "." + name + ".tmp*", entries)) return;
    for (const plat::DirEntry& e : entries) {
        // Only files are removed; a folder matching the pattern stays.
        if (!e.isDir) plat::RemoveFile(dir + e.name);
    }
}

std::string FreeAsideName(const std::string& path, const std::string& suffix) {
    // The first try has no number: for "users.dat" and ".bad" the tries are "users.dat.bad", then
    // "users.dat.bad2", "users.dat.bad3" and so on.
    for (int n = 1; n < 1000; n++) {
        const std::string candidate = path + suffix + (n == 1 ? std::string() : std::to_string(n));
        // A folder of that name counts as taken too.
        if (!plat::FileExists(candidate) && !plat::DirExists(candidate)) return candidate;
    }
    return std::string();
}

namespace {

// Renames a save file aside. A replayed demo changes no file: the rename the
// recording made counts as done and the file stays as it is.
bool RenameAside(const std::string& path, const std::string& target) {
    if (gAppBase != nullptr && gAppBase->mPlayingDemo) return true;
    return plat::RenameFile(path, target);
}

// What a set-aside file means for the game, by the file's leaf name.
std::string SetAsideOutcome(const std::string& leaf) {
    const std::string lower = StringToLower(leaf);
    // The leaf is lowercased first, so "Users.DAT" gets the player-list text.
    if (lower == "users.dat")
        return "The players' own files are kept: create a player with the same name to get that player's "
               "progress back.";
    if (lower == "scoretable.dat") return "The high scores start again from the defaults.";
    return "This player starts again from the beginning.";
}

}  // namespace

std::string SetAsideDamagedFile(const std::string& path, const std::string& reason) {
    std::string target = FreeAsideName(path, ".bad");
    // A failed rename clears target, so both the message and the return value say nothing was
    // renamed.
    if (!target.empty() && !RenameAside(path, target)) target.clear();
    const std::string leaf = GetFileNamePart(path);
    const std::string message = "The file \"" + leaf + "\" is damaged (" + reason + "). " +
                                (target.empty() ? std::string("It could not be renamed and is left as it is. ")
                                                : "It was kept as \"" + GetFileNamePart(target) + "\". ") +
                                SetAsideOutcome(leaf);
    std::fprintf(stderr, "Warning: %s (%s)\n", message.c_str(), path.c_str());
    // stderr always gets the warning; the player sees it only while a game application exists.
    if (gGameApp != nullptr) gGameApp->AddFileNotice(message);
    return target;
}

bool KeepDeletedFile(const std::string& path) {
    if (!SaveFileExists(path)) return false;
    const std::string target = FreeAsideName(path, ".deleted");
    return !target.empty() && RenameAside(path, target);
}

}  // namespace Kavo
