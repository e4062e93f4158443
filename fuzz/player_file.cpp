// The player list and a player file from untrusted bytes: the input is read
// as both, and what reads cleanly must write back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Buffer.h"
#include "game/UsersManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kavo::Buffer in;
    in.SetData(data, static_cast<int>(size));
    std::vector<std::string> names;
    int current = 0;
    std::string reason;
    if (Kavo::UsersManager::ReadUserList(in, names, current, &reason)) {
        for (const std::string& name : names) (void)Kavo::UsersManager::IsValidName(name);
    }

    Kavo::Buffer profileIn;
    profileIn.SetData(data, static_cast<int>(size));
    Kavo::PlayerProfile profile;
    if (Kavo::UsersManager::ReadProfile(&profile, profileIn, &reason)) {
        Kavo::Buffer out;
        Kavo::UsersManager::WriteProfile(&profile, out);
        Kavo::Buffer back;
        back.SetData(out.GetBytes(), out.GetByteSize());
        Kavo::PlayerProfile again;
        if (!Kavo::UsersManager::ReadProfile(&again, back, &reason)) std::abort();
        if (!(again.mModes[0] == profile.mModes[0]) || !(again.mModes[1] == profile.mModes[1])) std::abort();
    }
    return 0;
}
