// The picture-puzzle definitions from untrusted text: the input is read as
// "data/puzzles.txt", and every definition the catalogue takes is dealt on
// the three boards over a 64 x 48 picture, then played a little and solved.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "FuzzTempFile.h"
#include "app/KavoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/AnySwapBoard.h"
#include "minigames/FifteenBoard.h"
#include "minigames/JigsawBoard.h"
#include "minigames/PuzzleCatalogue.h"
#include "platform/CrtRand.h"

namespace {

Kavo::MemoryImage& Picture() {
    static Kavo::KavoAppBase app;  // the boards cut their pieces through it
    static Kavo::MemoryImage picture = [] {
        Kavo::MemoryImage image;
        std::vector<uint32_t> bits(64 * 48);
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        image.SetBits(bits.data(), 64, 48, true);
        return image;
    }();
    return picture;
}

template <class Board>
void Play(Board& board) {
    for (int i = 0; i < 40; ++i) {
        const int x = board.originX + (i * 37) % 70 - 3, y = board.originY + (i * 23) % 54 - 3;
        board.MouseDown(x, y, 1 + i % 3 - 1);
        board.MouseDrag(x + 11, y + 7);
        board.UpdateMotion(1.0f);
        board.Update();
    }
    board.SolveAll();
    (void)board.IsSolved();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kavo::MemoryImage& picture = Picture();
    const std::string path = FuzzTempPath("puzzles", ".txt");
    if (!WriteFuzzInput(path, data, size)) return 0;
    const int count = Kavo::PuzzleCatalogue::Load(path);
    std::filesystem::remove(path);
    for (int i = 0; i < count && i < 8; ++i) {
        const Kavo::PuzzleDefinition* def = Kavo::PuzzleCatalogue::Pick(i);
        // Big grids of one-pixel pieces are valid but slow: the boards take them, the fuzzer need not.
        if (def->Rows > 16 || def->Cols > 16) continue;
        plat::CrtSrand(unsigned(i));
        Kavo::JigsawBoard jigsaw;
        if (jigsaw.Setup(&picture, def->Rows, def->Cols, def->Rotate, true)) Play(jigsaw);
        Kavo::AnySwapBoard any;
        if (any.Setup(&picture, def->Rows, def->Cols, def->Rotate, true)) Play(any);
        Kavo::FifteenBoard fifteen;
        if (fifteen.Setup(&picture, def->Rows, def->Cols, def->Rotate, true)) {
            for (int k = 0; k < 40; ++k) {
                fifteen.MouseDown(fifteen.originX + (k * 13) % 64, fifteen.originY + (k * 7) % 48, 1);
                fifteen.MouseDrag(fifteen.originX + (k * 29) % 64, fifteen.originY + (k * 17) % 48);
                fifteen.UpdateMotion(1.0f);
                fifteen.Update();
            }
            fifteen.SolveAll();
        }
    }
    Kavo::PuzzleCatalogue::Load("");
    return 0;
}
