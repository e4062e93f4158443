// Registry settings, the command line, the clipboard and the reads and
// writes of the outside world that a demo records and replays.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "app/Buffer.h"
#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "resources/PakInterface.h"

namespace Kavo {

namespace {

// A failed save's reason as the player reads it.
std::string WriteFailureText(plat::WriteFailure failure) {
    // Each case is worded to finish the sentence SaveFailed prints. Any other failure kind gets
    // the general wording.
    switch (failure) {
        case plat::WriteFailure::DiskFull: return "the disk is full";
        case plat::WriteFailure::NoPermission: return "there is no permission to write in the save folder";
        case plat::WriteFailure::ReadOnly: return "the save folder is read-only";
        default: return "the file could not be written";
    }
}

// "SOFTWARE\" + key, then the part of the value name before its last
// backslash as a subkey.
void SplitRegistryPath(const std::string& regKey, const std::string& valueName, std::string& path,
                       std::string& name) {
    // For example, key "Game" and value name "Profiles\Volume" give path "SOFTWARE\Game\Profiles"
    // and name "Volume". A name with no backslash stays whole under the key itself.
    path = RemoveTrailingSlash("SOFTWARE\\" + regKey);
    name = valueName;
    const size_t slash = valueName.rfind('\\');
    if (slash != std::string::npos) {
        path += '\\';
        path.append(valueName, 0, slash);
        name = valueName.substr(slash + 1);
    }
}

// A volume (0..1) as the whole hundredths stored for it, rounded to the
// nearest: a stored step reads back as step x 0.01, which may lie a hair
// below the step, and must be written as that step again.
int VolumeToStep(double volume) { return static_cast<int>(std::lround(volume * 100)); }

}  // namespace

// Returns the highest number among files named base, a number and ".dmo", or 0 when there are
// none, so the first recording becomes number 1.
int FindDemoFileNumber(const std::string& base, int keep, bool deleteOldest) {
    // The base may name a folder: names are matched without it.
    const std::string folder = GetFileDir(base, true);
    const std::string name = GetFileName(base);
    std::vector<plat::DirEntry> entries;
    std::set<int> numbers;
    if (plat::ListDir(base + "*.dmo", entries)) {
        const std::string pattern = name + "%d.dmo";
        for (const plat::DirEntry& e : entries) {
            int n = 0;
            // "demo12.dmo" yields 12 for base "demo"; names whose middle is not a number, and
            // folders, are skipped.
            if (!e.isDir && std::sscanf(e.name.c_str(), pattern.c_str(), &n) == 1) numbers.insert(n);
        }
    }
    if (numbers.empty()) return 0;
    // The lowest number is removed once at least keep files exist. With files 1 to 5 and keep 5,
    // file 1 goes and 5 is returned; the caller then writes 6, leaving five.
    if (deleteOldest && static_cast<int>(numbers.size()) > keep - 1)
        plat::RemoveFile(folder + name + std::to_string(*numbers.begin()) + ".dmo");
    return *numbers.rbegin();
}

bool KavoAppBase::RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* bytes,
                                uint32_t length) {
    // Without a registry key nothing is written and the write reports failure.
    if (mRegKey.empty()) return false;
    bool answer = false;
    // During a replay the recorded result stands in for the write, and nothing touches the
    // registry. A recorded failure is told to the player again.
    if (ReplayDemoAnswer(DEMO_REGISTRY_WRITE, true, answer)) {
        if (!answer) ReplayedSaveFailed("settings");
        return answer;
    }
    std::string path, name;
    SplitRegistryPath(mRegKey, valueName, path, name);
    const bool ok = plat::UserRegistry().SetValue(path, name, type, bytes, length);
    RecordDemoAnswer(DEMO_REGISTRY_WRITE, ok);
    // Failures are reported under the single name "settings", so SaveFailed tells at most one
    // registry failure per run.
    if (!ok) SaveFailed("settings", WriteFailureText(plat::LastWriteFailure()));
    return ok;
}

bool KavoAppBase::RegistryWriteString(const std::string& valueName, const std::string& text) {
    return RegistryWrite(valueName, plat::REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<uint32_t>(text.size()));
}

bool KavoAppBase::RegistryWriteInteger(const std::string& valueName, int value) {
    uint8_t b[4];
    // The integer's bytes are stored in the machine's own order, which RegistryReadInt copies back
    // the same way.
    std::memcpy(b, &value, 4);
    return RegistryWrite(valueName, plat::REG_DWORD, b, 4);
}

bool KavoAppBase::RegistryWriteBoolean(const std::string& valueName, bool value) {
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

// The length is in and out: the buffer's size going in, the bytes stored coming back. A replay
// fills all three outputs from the recording.
bool KavoAppBase::RegistryRead(const std::string& valueName, uint32_t* type, uint8_t* bytes, uint32_t* length) {
    if (mRegKey.empty()) return false;
    bool answer = false;
    if (ReplayDemoRegistryRead(type, bytes, length, answer)) return answer;
    std::string path, name;
    SplitRegistryPath(mRegKey, valueName, path, name);
    uint32_t valueType = 0;
    const bool ok = plat::UserRegistry().QueryValue(path, name, &valueType, bytes, length);
    if (type != nullptr) *type = valueType;
    // A failed read is recorded with a length of zero, so its replay returns no bytes.
    RecordDemoRegistryRead(ok, valueType, bytes, ok && length != nullptr ? *length : 0);
    return ok;
}

bool KavoAppBase::RegistryReadString(const std::string& valueName, std::string* text) {
    uint8_t buf[1024];
    // The buffer is one byte larger than the length offered to the read.
    uint32_t type = 0, length = sizeof buf - 1;
    // Values stored as any other type read as absent.
    if (!RegistryRead(valueName, &type, buf, &length) || type != plat::REG_SZ) return false;
    // A stored terminating zero is not part of the text.
    while (length > 0 && buf[length - 1] == 0) --length;
    text->assign(reinterpret_cast<const char*>(buf), length);
    return true;
}

bool KavoAppBase::RegistryReadInt(const std::string& valueName, int* value) {
    uint8_t b[4];
    uint32_t type = 0, length = 4;
    // Only a 4-byte DWORD counts; a value of another size or type leaves *value unchanged.
    if (!RegistryRead(valueName, &type, b, &length) || type != plat::REG_DWORD || length != 4) return false;
    std::memcpy(value, b, 4);
    return true;
}

bool KavoAppBase::RegistryReadBool(const std::string& valueName, bool* value) {
    int v = 0;
    if (!RegistryReadInt(valueName, &v)) return false;
    *value = v != 0;
    return true;
}

bool KavoAppBase::RegistryReadData(const std::string& valueName, uint8_t* buffer, uint32_t* length) {
    uint32_t type = 0;
    // Only REG_BINARY values count, though the buffer may already hold another type's bytes when
    // this returns false.
    return RegistryRead(valueName, &type, buffer, length) && type == plat::REG_BINARY;
}

bool KavoAppBase::RegistryEraseKey(const std::string& keyName) {
    if (mRegKey.empty()) return false;
    bool answer = false;
    if (ReplayDemoAnswer(DEMO_REGISTRY_ERASE, true, answer)) return answer;
    // Unlike value names, the key name is not split: all of it is a subkey path under the
    // application's key.
    const std::string path = RemoveTrailingSlash("SOFTWARE\\" + mRegKey) + "\\" + keyName;
    const bool ok = plat::UserRegistry().DeleteKey(path);
    RecordDemoAnswer(DEMO_REGISTRY_ERASE, ok);
    return ok;
}

void KavoAppBase::RegistryEraseValue(const std::string& valueName) {
    if (mRegKey.empty()) return;
    std::string path, name;
    SplitRegistryPath(mRegKey, valueName, path, name);
    // Erasing a value is neither recorded in a demo nor replayed from one.
    plat::UserRegistry().DeleteValue(path, name);
}

void KavoAppBase::ReadFromRegistry() {
    mReadFromRegistry = true;
    // The string table may replace the key. An empty key leaves every setting at its default and
    // writes no InProgress mark.
    mRegKey = GetString("RegistryKey", mRegKey);
    if (mRegKey.empty()) return;
    int v = 0;
    bool b = false;
    // Stored volumes outside 0..1 and mute counts other than 0 and 1 come
    // from damaged or edited files; they are brought back into range.
    if (RegistryReadInt("MusicVolume", &v)) mMusicVolume = std::clamp(v * 0.01, 0.0, 1.0);
    if (RegistryReadInt("SfxVolume", &v)) mSfxVolume = std::clamp(v * 0.01, 0.0, 1.0);
    if (RegistryReadInt("Muted", &v)) mMuteCount = v != 0 ? 1 : 0;
    // Only a stored 0 means windowed; any other value is full screen.
    if (RegistryReadInt("ScreenMode", &v)) mIsWindowed = v == 0;
    if (RegistryReadInt("PreferredX", &v)) mPreferredX = v;
    if (RegistryReadInt("PreferredY", &v)) mPreferredY = v;
    if (RegistryReadInt("CustomCursors", &v)) {
        mCustomCursorsEnabled = v != 0;
        // A changed cursor setting takes effect at once, not at the next cursor update.
        EnforceCursor();
    }
    if (RegistryReadBool("WaitForVSync", &b)) mWaitForVSync = b;
    // This runs after the vsync setting is read, so the display takes the stored choice.
    SyncDisplaySettings();
    // Each run stores 1 here and WriteToRegistry stores 0. A 1 found at start comes from a run
    // that did not reach WriteToRegistry, and it reads as a shutdown that was not graceful.
    if (RegistryReadInt("InProgress", &v)) mLastShutdownWasGraceful = v == 0;
    if (!mIsScreenSaver) RegistryWriteInteger("InProgress", 1);
}

void KavoAppBase::WriteToRegistry() {
    // Nested batches in the calls below join this one.
    plat::RegistryBatch batch(plat::UserRegistry());  // one locked write for the whole table
    WriteVolumesToRegistry();
    // Only mutes beyond the automatic ones persist: mute count 2 with 1 automatic stores 1, while
    // 1 with 1 automatic stores 0.
    RegistryWriteInteger("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    RegistryWriteInteger("ScreenMode", mIsWindowed ? 0 : 1);
    RegistryWriteInteger("PreferredX", mPreferredX);
    RegistryWriteInteger("PreferredY", mPreferredY);
    RegistryWriteInteger("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
}

void KavoAppBase::WriteVolumesToRegistry() {
    plat::RegistryBatch batch(plat::UserRegistry());
    RegistryWriteInteger("MusicVolume", VolumeToStep(mMusicVolume));
    RegistryWriteInteger("SfxVolume", VolumeToStep(mSfxVolume));
}

void KavoAppBase::WriteAcceptedSettingsToRegistry(bool windowed, bool is3D) {
    plat::RegistryBatch batch(plat::UserRegistry());
    WriteVolumesToRegistry();
    // The mode SwitchScreenMode will take.
    if (mForceFullscreen) windowed = false;
    RegistryWriteInteger("ScreenMode", windowed ? 0 : 1);
    // The 3D choice only where AskAbout3D would store it at the end of the
    // run without a question; where it would ask, the question stays its own.
    if (mDDInterface == nullptr) return;
    const bool changed = mUserChanged3DSetting || is3D != mDDInterface->mIs3D;
    if (changed && Is3DChoiceKeptWithoutAsking()) RegistryWriteBoolean("Is3D", is3D);
}

void KavoAppBase::ParseCommandLine() {
    mCmdLineParsed = true;
    const std::string& line = mCommandLine;
    size_t pos = 0;
    // A quoted program path may hold spaces, so arguments start after its closing quote. An
    // unclosed quote leaves no arguments to parse.
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        if (close == std::string::npos) return;
        pos = close + 1;
    }
    // For example, "\"C:\Game\run.exe\" -play" passes "-play" on. A line with no space after the
    // program name has no parameters.
    const size_t blank = line.find(' ', pos);
    if (blank == std::string::npos) return;
    ParseCommandLineText(line.substr(blank + 1));
}

void KavoAppBase::ParseCommandLineText(const std::string& text) {
    std::string key, value;
    bool inQuotes = false, inValue = false;
    // A parameter ends at a closing quote, at an unquoted space, or at the end of the text.
    // "-demofile=\"my run.dmo\" -play" gives the key -demofile with value "my run.dmo", then the
    // key -play with an empty value. Empty keys, as between those two, are skipped.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool ended = false;
        if (c == '"') {
            inQuotes = !inQuotes;
            if (!inQuotes) ended = true;
        } else if (c == ' ' && !inQuotes) {
            ended = true;
        } else if (c == '=') {
            inValue = true;
        } else if (inValue) {
            value += c;
        } else {
            key += c;
        }
        if ((ended || i + 1 == text.size()) && !key.empty()) {
            HandleCmdLineParam(key, value);
            key.clear();
            value.clear();
            inValue = false;
        }
    }
}

void KavoAppBase::HandleCmdLineParam(const std::string& key, const std::string& value) {
    const auto appDataRelative = [](const std::string& name) {
        // A drive letter or a leading slash or backslash marks a path as absolute; anything else
        // is placed in the application-data folder.
        const bool absolute = name.size() >= 2 && (name[1] == ':' || name[0] == '/' || name[0] == '\\');
        return absolute ? name : GetAppDataFolder() + name;
    };
    if (key == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (key == "-record") {
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (key == "-recnum") {
        const int n = std::atoi(value.c_str());
        // A missing, zero or negative count keeps five recordings.
        const int keep = n > 0 ? n : 5;
        // Counted where they are written: in the application-data folder.
        const int number = FindDemoFileNumber(GetAppDataFolder() + mDemoPrefix, keep, true) + 1;
        mDemoFileName = appDataRelative(StrFormat("%s%d.dmo", mDemoPrefix.c_str(), number));
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (key == "-playnum") {
        // A count of n plays the nth newest recording: with 7 newest and value 2, back is 1 and
        // demo 6 plays. A missing or zero value plays the newest.
        const int back = std::max(std::atoi(value.c_str()) - 1, 0);
        const int number = FindDemoFileNumber(GetAppDataFolder() + mDemoPrefix, back, false) - back;
        mDemoFileName = appDataRelative(StrFormat("%s%d.dmo", mDemoPrefix.c_str(), number));
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (key == "-demofile") {
        mDemoFileName = appDataRelative(value);
    } else if (key == "-screensaver") {
        mIsScreenSaver = true;
    } else if (key == "-changedir") {
        mChangeDirTo = value;
    } else if (key == "-crash") {
        // The crash reporter's self-test: a deliberate fault on the main thread.
        volatile int* volatile p = nullptr;
        *p = 0;
    } else {
        Popup(GetString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + key);
        // An unknown parameter stops the program with exit code 1 after the message.
        DoExit(1);
    }
}

void KavoAppBase::CopyToClipboard(const std::string& text) {
    // A played demo never changes the system clipboard.
    if (mPlayingDemo) return;
    plat::SetClipboardText(text);
}

std::string KavoAppBase::GetClipboard() {
    std::string text;
    // While replaying, the system clipboard is not read; the text is left to DemoSyncString, which
    // takes it by reference.
    if (!IsDemoReplaying()) text = plat::GetClipboardText();
    DemoSyncString(text);
    return text;
}

// With bypassDemo set, the read is neither replayed nor recorded, so demo playback and recording
// skip it.
bool KavoAppBase::ReadBufferFromFile(const std::string& path, Buffer& out, bool bypassDemo) {
    bool answer = false;
    if (!bypassDemo && ReplayDemoFileRead(out, answer)) return answer;
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    if (f == nullptr) {
        if (!bypassDemo) RecordDemoFileRead(false, out);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[8192];
    size_t n;
    while ((n = PakFRead(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    PakFClose(f);
    // On success the old contents of out are replaced. On failure out is left as it was, apart
    // from what a replay puts there.
    out.Clear();
    out.SetData(bytes.data(), static_cast<int>(bytes.size()));
    if (!bypassDemo) RecordDemoFileRead(true, out);
    return true;
}

bool KavoAppBase::FileExists(const std::string& path) {
    bool answer = false;
    if (ReplayDemoAnswer(DEMO_FILE_EXISTS, true, answer)) return answer;
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    if (f != nullptr) PakFClose(f);
    // The answer is recorded, so a replay sees the same files whether or not they exist there.
    RecordDemoAnswer(DEMO_FILE_EXISTS, f != nullptr);
    return f != nullptr;
}

// A save that fails keeps the old file; each file's failure is told once a run.
bool KavoAppBase::WriteBytesToFile(const std::string& path, const void* bytes, int length) {
    bool answer = false;
    if (ReplayDemoAnswer(DEMO_FILE_WRITE, true, answer)) {
        if (!answer) ReplayedSaveFailed(path);
        return answer;
    }
    MkDir(GetFileDir(path));
    // A zero or negative length writes an empty file.
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    const bool ok = plat::WriteFileAtomic(path, size > 0 ? bytes : "", size);
    RecordDemoAnswer(DEMO_FILE_WRITE, ok);
    if (ok) return true;
    SaveFailed(path, WriteFailureText(plat::LastWriteFailure()));
    return false;
}

void KavoAppBase::ReplayedSaveFailed(const std::string& path) {
    // The recording told the player of this failure (the game shows a box the
    // recorded input then answered): the replay tells it again. Why it failed
    // was not recorded.
    SaveFailed(path, WriteFailureText(plat::WriteFailure::Other));
}

void KavoAppBase::SaveFailed(const std::string& path, const std::string& why) {
    static std::mutex reportedLock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(reportedLock);
    // The set is shared by every caller and thread, which is why it is locked. The registry's
    // "settings" entry is counted among the paths.
    if (reported.insert(path).second)
        std::fprintf(stderr, "Could not save \"%s\" (%s); the old file is kept.\n", path.c_str(), why.c_str());
}

bool KavoAppBase::WriteBufferToFile(const std::string& path, Buffer& buffer) {
    return WriteBytesToFile(path, buffer.GetBytes(), buffer.GetByteSize());
}

}  // namespace Kavo
