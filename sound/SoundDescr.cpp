/*
 * Reads sound descriptions from key=value text and caches their waves. Each line with '=' is
 * split, the key is matched without regard to case, and its value goes through lenient number
 * parsers that saturate instead of failing. Keys that match no named field are tried as flag
 * names. With LoadOnStart, reading ends by loading the wave: an .ogg file is preferred to a .wav,
 * a non-streamed Ogg is decoded to PCM behind a header, and anything else is kept as raw file
 * bytes. SoundDescrList_t reads every file of a storage and keeps, in a case-folding map it owns,
 * those whose Read succeeds.
 */
#include "sound/SoundDescr.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include "resources/Storage.h"
#include "resources/StrParse.h"
#include "sound/SoundErrors.h"
#include "sound/SoundSystem.h"
#include "sound/WaveFile.h"

namespace Sound {

namespace {

// A decoded static wave larger than this is refused as a bad file.
constexpr uint64_t kMaxDecodedBytes = 256u << 20;

// The lengths must match first. The unsigned char casts keep tolower defined for bytes above 127.
bool NoCaseEqual(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string TrimSpaces(const std::string& s) {
    // Only the space character is trimmed; other whitespace stays.
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

// Plain decimal from the start of the text: sign, digits, a fraction and an
// exponent; the rest is ignored; no number gives 0.
double ParseDecimal(const std::string& s) {
    // For example, "  -1.5e2x" gives -150. "3e" gives 3 because an exponent without digits is
    // ignored, and ".e5" gives 0 because digits are needed before the exponent.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    double sign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
    double v = 0;
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        v = v * 10 + (s[i++] - '0');
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            v += (s[i++] - '0') * scale;
            scale *= 0.1;
            digits = true;
        }
    }
    if (!digits) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        int esign = 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) esign = s[j++] == '-' ? -1 : 1;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            int e = 0;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) e = std::min(e * 10 + (s[j++] - '0'), 400);
            v *= std::pow(10.0, esign * e);
        }
    }
    return sign * v;
}

// Integer from the start of the text (atoi-like, saturating).
long long ParseInteger(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = std::min(v * 10 + (s[i++] - '0'), 1LL << 40);
    return neg ? -v : v;
}

// For example, "99999999999" becomes INT_MAX.
int ParseInt(const std::string& s) { return int(std::clamp<long long>(ParseInteger(s), INT_MIN, INT_MAX)); }

float ToFloat(double v) {
    // The negated comparison also catches NaN, which maps to +3e38; infinities map to ±3e38.
    if (!(std::fabs(v) <= 3.0e38)) return v < 0 ? -3.0e38f : 3.0e38f;
    return float(v);
}

// Up to three numbers of a comma list into x, y, z; missing ones stay.
void ParseVector(const std::string& value, plat::Vector3f& v) {
    float* out[3] = {&v.x, &v.y, &v.z};
    int n = 0;
    size_t start = 0;
    // Empty pieces use no slot, so "1,,2" sets x=1 and y=2 and leaves z alone. The <= lets the
    // text after a last comma be read.
    while (start <= value.size() && n < 3) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        const std::string piece = TrimSpaces(value.substr(start, comma - start));
        if (!piece.empty()) *out[n++] = ToFloat(ParseDecimal(piece));
        start = comma + 1;
    }
}

struct FlagKey {
    const char* key;
    uint32_t bit;
};
// Flag keys are tried only after every named key fails to match.
const FlagKey kFlagKeys[] = {{"Is3D", Is3D},           {"IsStreamed", IsStreamed},
                             {"IsLoop", IsLoop},       {"PlayOnStart", PlayOnStart},
                             {"PlayIfPlay", PlayIfPlay}, {"LoadOnStart", LoadOnStart},
                             {"DelAfterPlay", DelAfterPlay}, {"MuteAfterMaxDistance", MuteAfterMaxDistance}};

int GroupFromName(const std::string& value) {
    static const char* const kNames[] = {"Dialog", "Effect", "World", "Music", "Interf"};
    const std::string v = TrimSpaces(value);
    // The index matches the SoundGroup value, from Dialog as 0 to Interf as 4.
    for (int i = 0; i < 5; ++i)
        if (NoCaseEqual(v, kNames[i])) return i;
    return GroupInvalid;
}

}  // namespace

// 50% gives 2000*log10(0.5), about -602; 10% gives -2000; 100% gives 0.
int PercentToAttenuation(int percent) {
    if (percent <= 0) return -10000;
    if (percent > 100) return 0;
    return int(2000.0 * std::log10(percent / 100.0));
}

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    // When one name is a case-folded prefix of the other, the shorter sorts first, so the ordering
    // agrees with NoCaseEqual and map lookups ignore case.
    return a.size() < b.size();
}

bool SoundDescr_t::Read(FileDescr_t* file, const std::string& name) {
    if (file == nullptr) throw errSnd_e(7);
    const unsigned size = file->GetSize();
    std::vector<char> text(size);
    unsigned got = 0;
    if (size > 0) file->Read(text.data(), size, &got);
    // Only the bytes actually read are parsed.
    com_string::StrParser_t parser(text.data(), int(std::min<unsigned>(got, INT_MAX)));
    while (char* line = parser.NextLine()) {
        const char* eq = std::strchr(line, '=');
        if (eq == nullptr) continue;
        // The key is the text before the first '='; the value keeps any later '='.
        const std::string key = TrimSpaces(std::string(line, size_t(eq - line)));
        const std::string value = TrimSpaces(std::string(eq + 1));
        if (NoCaseEqual(key, "Position")) {
            ParseVector(value, mParams3D.position);
        } else if (NoCaseEqual(key, "InsideConeAngle")) {
            mParams3D.insideConeAngle = uint32_t(ParseInteger(value));
        } else if (NoCaseEqual(key, "OutsideConeAngle")) {
            mParams3D.outsideConeAngle = uint32_t(ParseInteger(value));
        } else if (NoCaseEqual(key, "ConeOrientation")) {
            ParseVector(value, mParams3D.coneOrientation);
        } else if (NoCaseEqual(key, "ConeOutsideVolume")) {
            mParams3D.coneOutsideVolume = ParseInt(value);
        } else if (NoCaseEqual(key, "MinDistance")) {
            mParams3D.minDistance = ToFloat(ParseDecimal(value));
        } else if (NoCaseEqual(key, "MaxDistance")) {
            mParams3D.maxDistance = ToFloat(ParseDecimal(value));
        } else if (NoCaseEqual(key, "Mode")) {
            mParams3D.mode = uint32_t(ParseInteger(value));
        } else if (NoCaseEqual(key, "WaveName")) {
            // An empty WaveName keeps the previous name; otherwise later lines override earlier
            // ones.
            if (!value.empty()) mWaveName = value;
        } else if (NoCaseEqual(key, "Volume")) {
            mVolume = ParseInt(value);
        } else if (NoCaseEqual(key, "Group")) {
            mGroup = GroupFromName(value);
        } else if (NoCaseEqual(key, "MinTime")) {
            mMinTime = ParseInt(value);
        } else if (NoCaseEqual(key, "MaxTime")) {
            mMaxTime = ParseInt(value);
        } else {
            for (const FlagKey& f : kFlagKeys) {
                if (NoCaseEqual(key, f.key)) {
                    // Flags are only ever set: "IsLoop=0" after "IsLoop=1" leaves the bit on.
                    if (ParseInteger(value) != 0) mFlags |= f.bit;
                    break;
                }
            }
        }
    }
    mName = name;
    // The wave loads before the group check, and a file without a valid Group line returns false
    // because mGroup starts as GroupInvalid.
    if (Has(LoadOnStart)) LoadWave();
    return mGroup >= GroupDialog && mGroup <= GroupInterf;
}

void SoundDescr_t::LoadWave() {
    // A non-empty cache is kept, so repeated calls do not reread the file.
    if (WaveDataSize() != 0 || mWaveName.empty()) return;
    Stg_t* storage = mGroup == GroupDialog ? DialogWaveStorage() : WaveStorage();
    if (storage == nullptr) return;
    FileDescr_t* file = nullptr;
    int kind;
    if (storage->IsFilePresent(mWaveName + ".ogg")) {
        file = storage->OpenFile(mWaveName + ".ogg", 0);
        kind = WaveOgg;
    } else if (storage->IsFilePresent(mWaveName + ".wav")) {
        file = storage->OpenFile(mWaveName + ".wav", 0);
        kind = WaveWav;
    } else {
        return;
    }
    // Closer holds a reference to the file, so it is closed on every exit, including the errors
    // below.
    struct Closer {
        FileDescr_t*& f;
        ~Closer() { CloseFile(f); }
    } closer{file};
    mWaveKind = kind;
    auto bytes = std::make_shared<std::vector<uint8_t>>(file->GetSize());
    unsigned got = 0;
    if (!bytes->empty()) file->Read(bytes->data(), unsigned(bytes->size()), &got);
    bytes->resize(got);
    mDecoded = false;
    // The block holds a header and then frames×blockAlign bytes; for example, 44100 frames of
    // 16-bit stereo (blockAlign 4) take 176400 bytes. Error 6 is raised for an unknown frame count
    // or more than 256 MiB.
    if (kind == WaveOgg && !Has(IsStreamed) && !bytes->empty()) {
        WaveOggFile_t ogg;
        ogg.OpenMemory(bytes->data(), unsigned(bytes->size()));
        const int64_t frames = ogg.TotalFrames();
        if (frames < 0) throw errSnd_e(6);
        const uint64_t n = uint64_t(frames) * ogg.Format().blockAlign;
        if (n > kMaxDecodedBytes) throw errSnd_e(6);
        auto block = std::make_shared<std::vector<uint8_t>>(kMemoryHeaderSize + n, 0);
        WriteFormatRecord(ogg.Format(), block->data());
        const uint32_t n32 = uint32_t(n);
        // The data size is written little-endian at bytes 18..21: 0x00012345 is stored as 45 23 01
        // 00.
        for (int i = 0; i < 4; ++i) (*block)[18 + i] = uint8_t(n32 >> (8 * i));
        // A stream that ends early leaves the rest of the block silent (zeros).
        ogg.ReadFrames(block->data() + kMemoryHeaderSize, int(frames));
        mWaveData = std::move(block);
        mDecoded = true;
        return;
    }
    // WAV files, streamed Ogg files and empty files are cached as raw file bytes, with mDecoded
    // false.
    mWaveData = std::move(bytes);
}

void SoundDescr_t::SetWaveName(const char* name) {
    const std::string n = name != nullptr ? name : "";
    // A name equal apart from case keeps the cache; any other name drops it, so the next LoadWave
    // reads the new file.
    if (NoCaseEqual(mWaveName, n.c_str())) return;
    mWaveName = n;
    ReleaseWave();
}

void SoundDescr_t::ReleaseWave() {
    // Only this description's reference to the block is dropped.
    mWaveData.reset();
    mDecoded = false;
}

int SoundDescr_t::ComputeGroupAttenuation() {
    mGroupAttenuation = PercentToAttenuation(GroupVolumePercent(mGroup));
    return mGroupAttenuation;
}

void SoundDescrList_t::Load(Stg_t* storage) {
    if (storage == nullptr) return;
    StgNameList names;
    storage->Enumerate("*.*", true, false, names);
    for (const std::string& name : names) {
        FileDescr_t* file = storage->OpenFile(name, 0);
        auto descr = std::make_unique<SoundDescr_t>();
        bool valid = false;
        try {
            // A Read error closes the file and propagates, and descriptions already in the map
            // stay there.
            valid = descr->Read(file, name);
        } catch (...) {
            CloseFile(file);
            throw;
        }
        CloseFile(file);
        if (!valid) continue;
        // A later file whose name differs only in case is dropped.
        if (mMap.emplace(name, descr.get()).second) descr.release();
    }
}

SoundDescr_t* SoundDescrList_t::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = mMap.find(name);
    return it != mMap.end() ? it->second : nullptr;
}

void SoundDescrList_t::Clear() {
    // The map owns the descriptions, so pointers returned by Find are invalid after Clear.
    for (auto& [name, d] : mMap) delete d;
    mMap.clear();
}

}  // namespace Sound
