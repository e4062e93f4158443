#pragma once
// The two forms of the platform's pixel loops (SSE2, and AVX2 where the
// processor has it) as a test parameter: a test of a pixel loop runs once in
// each form. The wide run is skipped on a processor without AVX2.
#include <gtest/gtest.h>

#include <string>

#include "platform/WideLoops.h"

enum class PixelLoopForm { Narrow, Wide };

class PixelLoopFormTest : public ::testing::TestWithParam<PixelLoopForm> {
protected:
    void SetUp() override {
        const bool wide = GetParam() == PixelLoopForm::Wide;
        if (plat::AllowWidePixelLoops(wide) != wide) GTEST_SKIP() << "this processor has no AVX2";
    }
    void TearDown() override { plat::AllowWidePixelLoops(true); }
};

inline std::string PixelLoopFormName(const ::testing::TestParamInfo<PixelLoopForm>& info) {
    return info.param == PixelLoopForm::Wide ? "Wide" : "Narrow";
}

#define INSTANTIATE_PIXEL_LOOP_FORMS(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Forms, Suite, ::testing::Values(PixelLoopForm::Narrow, PixelLoopForm::Wide), \
                             PixelLoopFormName)
