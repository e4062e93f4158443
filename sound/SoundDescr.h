#pragma once
// Sound descriptions: how one named sound plays (wave, group, volume, flags,
// 3D parameters), read from a small key=value file, and the list of all of
// them found by name without regard to case. A description caches its wave;
// the cached block is shared with the sounds made from it, so dropping the
// cache never frees bytes a playing sound still reads.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/SoundDevice.h"

class FileDescr_t;
class Stg_t;

namespace Sound {

enum SoundGroup { GroupDialog = 0, GroupEffect = 1, GroupWorld = 2, GroupMusic = 3, GroupInterf = 4, GroupAllButWorld = 5, GroupInvalid = 6 };

enum DescrFlags : uint32_t {
    Is3D = 1,
    IsStreamed = 2,
    IsLoop = 4,
    PlayOnStart = 8,
    PlayIfPlay = 16,
    LoadOnStart = 32,
    DelAfterPlay = 64,
    MuteAfterMaxDistance = 128,
};

enum WaveKind { WaveWav = 0, WaveOgg = 1, WaveNotLoaded = 2 };

using WaveBlock = std::shared_ptr<const std::vector<uint8_t>>;

// Attenuation in hundredths of a decibel for a volume in percent.
int PercentToAttenuation(int percent);

class SoundDescr_t {
public:
    SoundDescr_t() = default;
    virtual ~SoundDescr_t() = default;
    SoundDescr_t(const SoundDescr_t&) = delete;
    SoundDescr_t& operator=(const SoundDescr_t&) = delete;

    // Parses the file; `name` becomes the description's name. True when the
    // last Group line names a group.
    bool Read(FileDescr_t* file, const std::string& name);
    // Fills the wave cache from the wave storage of its group.
    void LoadWave();
    void SetWaveName(const char* name);
    void ReleaseWave();
    void SetWaveKind(int kind) { mWaveKind = kind; }
    int ComputeGroupAttenuation();

    std::string mName;
    std::string mWaveName;  // empty until a WaveName line
    plat::Buffer3DParams mParams3D;
    uint32_t mFlags = 0;
    int mVolume = 0;
    int mGroupAttenuation = 0;
    int mGroup = GroupInvalid;
    int mMinTime = 0, mMaxTime = 0;
    WaveBlock mWaveData;  // null when nothing is cached
    int mWaveKind = WaveNotLoaded;
    bool mDecoded = false;  // the block holds the 22-byte header and decoded PCM

    uint32_t WaveDataSize() const { return mWaveData ? uint32_t(mWaveData->size()) : 0; }
    bool Has(uint32_t flag) const { return (mFlags & flag) != 0; }
};

// Names ordered with ASCII letters folded to lower case.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class SoundDescrList_t {
public:
    SoundDescrList_t() = default;
    virtual ~SoundDescrList_t() { Clear(); }
    SoundDescrList_t(const SoundDescrList_t&) = delete;
    SoundDescrList_t& operator=(const SoundDescrList_t&) = delete;

    // Reads every file of the description storage.
    void Load(Stg_t* storage);
    SoundDescr_t* Find(const char* name) const;
    void Clear();
    size_t Size() const { return mMap.size(); }

private:
    std::map<std::string, SoundDescr_t*, NoCaseLess> mMap;
};

}  // namespace Sound
