#pragma once
// Shared pieces of the minigame tests: an application object without a
// window (the boards cut their pieces through it), pictures whose pieces are
// each one flat colour, and a listener that records the board's events.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/KavoAppBase.h"
#include "effects/ParticleSystem.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/MiniGame.h"
#include "minigames/PuzzleParts.h"
#include "resources/IniFile.h"

namespace minitest {

// The colour of the piece that belongs to cell index (never black).
inline uint32_t PieceColor(int index) { return 0xFF000000u | uint32_t(0x203040 + index * 0x0B1713); }

// cols x rows pieces of pw x ph pixels, each filled with PieceColor.
inline std::unique_ptr<Kavo::MemoryImage> MakePicture(int cols, int rows, int pw, int ph) {
    std::vector<uint32_t> bits(size_t(cols * pw) * size_t(rows * ph));
    for (int y = 0; y < rows * ph; ++y)
        for (int x = 0; x < cols * pw; ++x) bits[size_t(y * cols * pw + x)] = PieceColor((y / ph) * cols + x / pw);
    auto image = std::make_unique<Kavo::MemoryImage>();
    image->SetBits(bits.data(), cols * pw, rows * ph, true);
    return image;
}

inline uint32_t Pixel(Kavo::MemoryImage& image, int x, int y) {
    return image.GetBits()[size_t(y) * size_t(image.GetWidth()) + size_t(x)];
}

// Copies through the drawing code may be a step or two off per channel.
inline bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d > 3 || d < -3) return false;
    }
    return true;
}

// The board drawn onto a white screenW x screenH screen with a shadow picture
// of shadowW x shadowH pixels that are all shadowPixel.
template <typename Board>
std::unique_ptr<Kavo::MemoryImage> DrawWithShadow(Board& board, int shadowW, int shadowH, uint32_t shadowPixel,
                                                  int screenW, int screenH) {
    std::vector<uint32_t> bits(size_t(shadowW) * size_t(shadowH), shadowPixel);
    Kavo::MemoryImage shadow;
    shadow.SetBits(bits.data(), shadowW, shadowH, true);
    board.shadowImage = &shadow;
    auto screen = std::make_unique<Kavo::MemoryImage>();
    std::vector<uint32_t> white(size_t(screenW) * size_t(screenH), 0xFFFFFFFFu);
    screen->SetBits(white.data(), screenW, screenH, true);
    Kavo::Graphics g(screen.get());
    board.Draw(&g);
    board.shadowImage = nullptr;
    return screen;
}

// A particle scene that never ends, as a damaged or edited file may make it:
// loaded into a scene a screen made, in place of its own.
inline void MakeEndless(Kavo::ParticleSystem& scene) {
    const std::string text = "[Main]\nTime=1\n[Item1]\nNeverEnding=1\nNUMBER=0,3\nEMISSION_RANGE=0,1\nLIFE=0,1\n";
    IniFile_t file;
    file.Parse(text.data(), text.size(), true);
    scene.Load(file);
}

// Counts a minigame's two reports.
class FinishCounter : public Kavo::MiniGameListener {
public:
    void OnMiniGameFinished() override { ++finished; }
    void OnFinishEffectShown() override { ++effectShown; }
    int finished = 0, effectShown = 0;
};

class EventLog : public Kavo::PuzzleListener {
public:
    void OnWrongMove() override { events += "wrong;"; }
    void OnMoved() override { events += "moved;"; }
    void OnSelected() override { events += "selected;"; }
    void OnComplete() override { events += "complete;"; }
    std::string events;
};

class BoardTest : public ::testing::Test {
protected:
    Kavo::KavoAppBase app;
    EventLog log;
};

}  // namespace minitest
