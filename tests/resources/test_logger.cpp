/*
 * Checks LoggerHub's process-wide shared window, which exists only while at least one hub is alive
 * and loads the rich edit control once for two hubs. The tests also cover the output flag bits and
 * their effect on the log file and the windows, and WindowLogger_t's reference count.
 */
#include <gtest/gtest.h>

#include "resources/Logger.h"

namespace {

TEST(LoggerHub, SharedWindowLivesWithTheHubs) {
    // Taken as a baseline, because loads made earlier in the process count too.
    int loadsBefore = LoggerHub::RichEditLoads();
    EXPECT_EQ(LoggerHub::SharedWindow(), nullptr);
    {
        LoggerHub first;
        WindowLogger_t* shared = LoggerHub::SharedWindow();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->Title(), "Shared log window");
        LoggerHub second;
        EXPECT_EQ(LoggerHub::SharedWindow(), shared);
        EXPECT_EQ(LoggerHub::RichEditLoads(), loadsBefore + 1);
    }
    EXPECT_EQ(LoggerHub::SharedWindow(), nullptr);
}

TEST(LoggerHub, OutputFlags) {
    LoggerHub hub;
    // A new hub starts with outputs 2 and level mask 31.
    EXPECT_EQ(hub.GetOutputs(), 2);
    EXPECT_EQ(hub.GetLevelMask(), 31);

    // Flag 1 alone opens no file and creates neither the hub's own window nor the shared one.
    hub.SetOutputs(1);
    EXPECT_FALSE(hub.File()->IsOpen());
    EXPECT_FALSE(hub.OwnWindow()->HasWindow());
    EXPECT_FALSE(LoggerHub::SharedWindow()->HasWindow());

    // Flag 4 creates the hub's own window and shows it.
    hub.SetOutputs(1 | 4);
    EXPECT_TRUE(hub.OwnWindow()->HasWindow());
    EXPECT_TRUE(hub.OwnWindow()->IsShown());
    hub.OwnWindow()->Show(false);  // as the close box does: hidden, not destroyed
    hub.SetOutputs(1);
    EXPECT_FALSE(hub.OwnWindow()->IsShown());
    EXPECT_TRUE(hub.OwnWindow()->HasWindow());
    // Setting flag 4 again shows the hidden window again without creating a new one.
    hub.SetOutputs(4);
    EXPECT_TRUE(hub.OwnWindow()->IsShown());

    // Flag 8 shows the shared window.
    hub.SetOutputs(4 | 8);
    EXPECT_TRUE(LoggerHub::SharedWindow()->IsShown());
    hub.SetOutputs(0);
    EXPECT_TRUE(LoggerHub::SharedWindow()->IsShown());  // clearing hides nothing
}

TEST(Logger, CountedLifetime) {
    auto* logger = new WindowLogger_t;
    // A new logger starts with a count of 1, so AddRef returns 2.
    EXPECT_EQ(logger->AddRef(), 2);
    EXPECT_EQ(logger->Release(), 1);
    logger->OpenWindow("Mine");
    EXPECT_EQ(logger->Title(), "Mine");
    EXPECT_EQ(logger->Release(), 0);  // destroyed; LeakSanitizer would notice otherwise
}

}  // namespace
