#pragma once
// Shared pieces of the minigame tests: the fixture folder, pieces made in
// memory with see-through corners, XML written to a temporary file, and a
// listener that records the amulet model's events by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/MemoryImage.h"
#include "minigames/AmuletModel.h"

namespace mgtest {

inline const std::string kDataDir = std::string(QUILLORY_TEST_DATA) + "/minigames";

// A w x h opaque piece whose corner squares of `corner` pixels are fully
// transparent.
inline Kavo::MemoryImage* MakePiece(int w, int h, int corner, uint32_t rgb = 0xC02020) {
    auto* image = new Kavo::MemoryImage();
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool cx = x < corner || x >= w - corner;
            const bool cy = y < corner || y >= h - corner;
            bits[size_t(y) * size_t(w) + size_t(x)] = (cx && cy) ? rgb : (0xFF000000u | rgb);
        }
    image->SetBits(bits.data(), w, h, true);
    return image;
}

// The fixture's pieces: jewel.png 60 x 40 (corners 6), stone.png 20 x 20
// (corners 4); anything else does not load.
inline Kavo::MemoryImage* FixturePieces(const std::string& path) {
    if (path.ends_with("jewel.png")) return MakePiece(60, 40, 6, 0xC8A028);
    if (path.ends_with("stone.png")) return MakePiece(20, 20, 4);
    return nullptr;
}

// Text in a file of its own under the test's temporary folder.
inline std::string WriteTemp(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quillory_mg_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

class AmuletEvents : public Kavo::TreeGameListener {
public:
    void OnJewelSelected() override { events.push_back("selected"); }
    void OnJewelPlaced() override { events.push_back("placed"); }
    void OnJewelReturned() override { events.push_back("returned"); }
    void OnAmuletComplete() override { events.push_back("complete"); }
    std::string Last() const { return events.empty() ? std::string() : events.back(); }
    std::vector<std::string> events;
};

}  // namespace mgtest
