/*
 * Helpers for the tree game tests. TreeImages is a single process-wide map from resource name to
 * image; SetUp registers TreeImageLookup as the resource lookup, so it serves those images. The
 * map only borrows pointers: TreeBench holds the images in mOwned. TearDown removes the lookup and
 * clears the map before the fixture's members are destroyed. MakePath builds measured trajectories
 * that MakeStandardPaths adds to paths, and TreeEvents tallies the sounds and callbacks the game
 * reports.
 */
#pragma once
// The tree game's test bench: an application without a window (screen size
// 1024 x 768), the fixture folder with its animations, stand-in images by
// resource name, a trajectory set whose paths the test makes, and a record
// of the game's events.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlayTestUtil.h"
#include "app/KavoAppBase.h"
#include "app/MTRand.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "effects/Trajectory.h"
#include "graphics/DDInterface.h"
#include "minigames/TreeGame.h"
#include "resources/ImagesManager.h"

namespace mgtest {

inline std::map<std::string, Kavo::MemoryImage*>& TreeImages() {
    // A function-local static, so every test shares one map and must clear it; unknown names give
    // nullptr.
    static std::map<std::string, Kavo::MemoryImage*> sImages;
    return sImages;
}

inline Kavo::MemoryImage* TreeImageLookup(const std::string& name) {
    auto it = TreeImages().find(name);
    return it == TreeImages().end() ? nullptr : it->second;
}

// A straight path of the given points, lengths measured.
inline std::unique_ptr<Kavo::Trajectory> MakePath(const std::string& name,
                                                  std::vector<std::pair<int, int>> points) {
    auto path = std::make_unique<Kavo::Trajectory>();
    path->name = name;
    for (auto [x, y] : points) {
        Kavo::TrajectoryPoint p;
        p.x = x;
        p.y = y;
        path->points.push_back(p);
    }
    // pointCount must match points before the lengths are measured; two points give a count of 2.
    path->pointCount = uint32_t(path->points.size());
    Kavo::TrajectorySet::ComputeSegmentLengths(*path);
    return path;
}

class TreeEvents : public Kavo::TreeGameEvents {
public:
    void PlaySound(const char* name) override { sounds.push_back(name); }
    void OnTickCounted() override { ticks++; }
    void OnPollenTaken() override { taken++; }
    void OnDelivery() override { deliveries++; }
    int Count(const std::string& sound) const {
        int n = 0;
        // Each equal name adds 1, so a sound played three times counts 3.
        for (const auto& s : sounds) n += s == sound;
        return n;
    }
    std::vector<std::string> sounds;
    int ticks = 0, taken = 0, deliveries = 0;
};

class TreeBench : public ::testing::Test {
protected:
    void SetUp() override {
        mOldDir = std::filesystem::current_path();
        // Relative fixture paths now resolve against kDataDir until TearDown restores the old
        // folder.
        std::filesystem::current_path(kDataDir);
        app.mWidth = 1024;
        app.mHeight = 768;
        app.mDDInterface = new Kavo::DDInterface(&app);
        Kavo::SpriteCache::SetImagesManager(&images);
        Kavo::SetResourceImageLookup(TreeImageLookup);
        // A corner of 0 makes the whole 24 x 12 piece opaque; mNumCols is set to 2 across that
        // width.
        auto* pollenImage = MakePiece(24, 12, 0);
        pollenImage->mNumCols = 2;
        Own("IMAGE_POLLEN", pollenImage);
        for (const char* name : {"IMAGE_INSECT1", "IMAGE_INSECT1FLIP", "IMAGE_INSECT2", "IMAGE_INSECT2FLIP",
                                 "IMAGE_BANKA", "IMAGE_BANKA_BLUE_PROG", "IMAGE_BANKA_YELLOW_PROG",
                                 "IMAGE_BLUE_BLINK", "IMAGE_YELLOW_BLINK", "IMAGE_GREAT_GIRL",
                                 "IMAGE_BLUE_SHINE", "IMAGE_YELLOW_SHINE", "IMAGE_BLUE_SMALL",
                                 "IMAGE_BLUE_BIG", "IMAGE_YELLOW_SMALL", "IMAGE_YELLOW_BIG"})
            Own(name, MakePiece(30, 20, 0));
        // The generator seed and the static colour counter are reset, so each test sees the same
        // random draws and colours whatever ran before.
        Kavo::SeedRand(1);
        Kavo::TreeGame::sColourCounter = 0;
    }
    void TearDown() override {
        // Cached sprites are freed before the images manager is detached, and the lookup goes
        // before the map it reads is cleared.
        Kavo::SpriteCache::FreeAll();
        Kavo::SpriteCache::SetImagesManager(nullptr);
        Kavo::SetResourceImageLookup(nullptr);
        TreeImages().clear();
        std::filesystem::current_path(mOldDir);
    }
    void Own(const std::string& name, Kavo::MemoryImage* image) {
        // mOwned keeps every image; registering a name twice replaces only the map entry.
        mOwned.emplace_back(image);
        TreeImages()[name] = image;
    }
    // Twenty pollen paths and five insect paths, insect path 0 starting left
    // of the screen.
    void MakeStandardPaths() {
        // Pollen path j runs down at x = 100 + j from y 0 to 400 + 50j; path 19 ends at 1350,
        // below the 768-line screen.
        for (int j = 0; j < 20; j++)
            paths.AddPath(MakePath("Pollen" + std::to_string(j), {{100 + j, 0}, {100 + j, 400 + 50 * j}}));
        // Starts at x = -50, off the left edge, and crosses the 1024-wide screen to x = 1100 at y
        // 100.
        paths.AddPath(MakePath("Insect1_0", {{-50, 100}, {1100, 100}}));
        // Paths 1 to 4 run right to left at y = 100j, from 100 to 400.
        for (int j = 1; j < 5; j++)
            paths.AddPath(MakePath("Insect1_" + std::to_string(j), {{1100, 100 * j}, {-50, 100 * j}}));
    }

    Kavo::KavoAppBase app;
    Kavo::ImagesManager images{&app};
    // Empty until a test calls MakeStandardPaths or adds its own paths.
    Kavo::TrajectorySet paths;
    std::vector<std::unique_ptr<Kavo::MemoryImage>> mOwned;
    std::filesystem::path mOldDir;
};

}  // namespace mgtest
