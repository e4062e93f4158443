// Pasting a long clipboard text into an edit field: without limits (the
// caret is scrolled into view over the whole text), with a character limit
// and with a pixel limit (the paste stops once it alone is over the limit).
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/Font.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kavo;

// Character widths of 5 to 9 pixels, measured the way a real font does:
// one pass over the string.
class BenchFont : public Font {
public:
    BenchFont() {
        mAscent = 10;
        mHeight = 13;
    }
    int StringWidth(const std::string& s) override {
        int w = 0;
        for (char c : s) w += 5 + static_cast<unsigned char>(c) % 5;
        return w;
    }
    Font* Duplicate() override { return new BenchFont(*this); }
};

class ClipboardHost : public WidgetHost {
public:
    std::string mClipboard;
    ClipboardHost() { SetWidgetHost(this); }
    ~ClipboardHost() override { SetWidgetHost(nullptr); }
    std::string GetClipboard() override { return mClipboard; }
};

void PasteLongText(benchmark::State& state, int maxChars, int maxPixels) {
    ClipboardHost host;
    for (int i = 0; i < 100000; ++i) host.mClipboard += static_cast<char>('a' + (i * 7) % 26);
    BenchFont font;
    for (auto _ : state) {
        WidgetManager m(nullptr);
        EditWidget edit(1, nullptr);
        edit.SetFont(&font);
        edit.Resize(0, 0, 300, 20);
        edit.mMaxChars = maxChars;
        edit.mMaxPixels = maxPixels;
        m.AddWidget(&edit);
        m.SetFocus(&edit);
        m.KeyChar(22);  // Ctrl+V
        benchmark::DoNotOptimize(edit.mString.size());
        m.RemoveWidget(&edit);
    }
}

void BM_EditPaste100k_NoLimit(benchmark::State& state) { PasteLongText(state, -1, -1); }
void BM_EditPaste100k_CharLimit(benchmark::State& state) { PasteLongText(state, 256, -1); }
void BM_EditPaste100k_PixelLimit(benchmark::State& state) { PasteLongText(state, -1, 2000); }

}  // namespace

BENCHMARK(BM_EditPaste100k_NoLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditPaste100k_CharLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditPaste100k_PixelLimit)->Unit(benchmark::kMillisecond);
