// The demo player's marker list and jump-to-time dialogs.
#include <cstdlib>

#include "app/Common.h"
#include "app/KavoAppBase.h"

namespace Kavo {

int DemoJumpTarget(const std::string& text, int totalUpdates, int frameTime) {
    int seconds = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t colon = text.find(':', start);
        if (colon == std::string::npos) colon = text.size();
        if (colon > start) seconds = seconds * 60 + std::atoi(text.substr(start, colon - start).c_str());
        start = colon + 1;
    }
    const int frame = frameTime > 0 ? frameTime : 1;
    return static_cast<int>(totalUpdates - (static_cast<int64_t>(seconds) + 1) * 1000 / frame);
}

std::vector<std::pair<std::string, int>> KavoAppBase::DemoMarkerLines() {
    std::vector<std::pair<std::string, int>> lines;
    for (const DemoMarker& m : mDemoMarkers) {
        if (m.mUpdateCount <= mUpdateCount) continue;
        const int64_t ms = static_cast<int64_t>(mFrameTime) * (mDemoTotalUpdates - m.mUpdateCount);
        const int64_t s = ms / 1000;
        lines.emplace_back(StrFormat("%s (%02d:%02d:%02d)", m.mName.c_str(), static_cast<int>(s / 3600),
                                     static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)),
                           m.mUpdateCount);
    }
    return lines;
}

void KavoAppBase::ShowMarkerListDialog() {}
void KavoAppBase::ShowJumpToTimeDialog() {}

}  // namespace Kavo
