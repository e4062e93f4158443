// Demo files: arbitrary bytes loaded as a demo, then the whole stream played
// through the reader, with synchronous reads of every kind mixed in (the
// right kind most of the time, another kind now and then).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Buffer.h"
#include "app/DemoStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kavo::DemoFileInfo info;
    Kavo::Buffer stream;
    std::string error;
    if (!Kavo::ParseDemoFile(data, size, "1.0", info, stream, error)) return 0;
    Kavo::DemoReader r(stream);
    r.Restart();
    int update = 0;
    bool windowed = false;
    int refresh = 0;
    r.ReadScreenMode(update, windowed, refresh);
    uint32_t plan = info.mSeed;
    std::vector<uint8_t> bytes;
    for (int guard = 0; guard < 200000 && !r.IsStopped(); ++guard) {
        plan = plan * 1103515245u + 12345u;
        if (r.mHeaderNeeded && r.AtEnd()) break;
        r.ReadEventHeader(update);
        if (r.IsStopped()) break;
        if (r.mNextEventUpdate < update) break;  // the player stops here
        if (r.mNextEventUpdate > update) {
            update = r.mNextEventUpdate;
            continue;
        }
        // Now and then a call asks for another event than the pending one.
        const int command = (plan >> 24) % 13 == 0 ? int(plan >> 8) % 19 : r.mCommand;
        if (!r.PendingIsSynchronous() && command == r.mCommand) {
            Kavo::DemoEvent e;
            r.ReadInputEvent(update, e);
            continue;
        }
        bool flag = false;
        uint32_t type = 0;
        int result = 0;
        std::string content;
        switch (command) {
        case Kavo::DEMO_REGISTRY_READ: r.ReadRegistryRead(update, flag, type, bytes); break;
        case Kavo::DEMO_FILE_READ: r.ReadFileRead(update, flag, bytes); break;
        case Kavo::DEMO_SYNC_BUFFER: r.ReadSyncBuffer(update, bytes); break;
        case Kavo::DEMO_HTTP_RESULT:
            if (!r.PollHttpResult(update, int(plan >> 16) & 1, result, content)) r.PollHttpResult(update, 0, result, content);
            if (!r.mHeaderNeeded) r.Stop("transfer result not taken", update);
            break;
        case Kavo::DEMO_SCREEN_MODE: r.ReadScreenMode(update, flag, result); break;
        default: r.ReadAnswer(update, command, flag); break;
        }
    }
    return 0;
}
