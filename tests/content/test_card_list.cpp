// The card list of the built content: with vhw.dat beside the program the 3D
// capability test passes our software triangle device without a failure or a
// warning, so the game starts in 3D mode.
#include <gtest/gtest.h>

#include <memory>

#include "ContentTestUtil.h"
#include "app/KavoAppBase.h"
#include "graphics/D3DTester.h"
#include "platform/Registry.h"
#include "platform/TriangleDevice.h"
#include "platform/DisplayDevice.h"

namespace {

using namespace contenttest;
using namespace Kavo;

int gWindow = 0;

class CardList : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        plat::ResetDisplayConfig();
        plat::Reset3DConfig();
        plat::SetUserRegistryFile((mDir / "registry.dat").string());
        fs::copy_file(BuildDir() / "vhw.dat", mDir / "vhw.dat");
        fs::current_path(mDir);
    }
    void TearDown() override {
        plat::SetUserRegistryFile("");
        plat::Reset3DConfig();
        plat::ResetDisplayConfig();
        TempDirTest::TearDown();
    }
};

TEST_F(CardList, OurDeviceIsAcceptedWithoutAWarning) {
    KavoAppBase app;
    app.mRegKey = "Quillory Content Test";
    EXPECT_FALSE(fs::exists(mDir / "vhwb.dat"));
    auto tester = std::make_unique<D3DTester>();
    tester->mMinVidMemory = 6;
    tester->mRecommendedVidMemory = 14;
    tester->Test3DAcceleration(&gWindow, nullptr);
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "");
}

}  // namespace
