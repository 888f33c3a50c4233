#include <gtest/gtest.h>

#include <string>

#include "state_checks.h"
#include "wizard/ui/state/wizard_state.h"

namespace {

using wizard::Control;
using wizard::DisplaySettings;
using wizard::WizardState;

TEST(ShowSequence, PlatformKindFromThePlatformIdentifier) {
    struct Case {
        int platformId;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {1, "", "WIN"},    {2, "", "NT"},   {1, "NT", "WIN"},   {2, "WIN", "NT"},
        {0, "WIN", "WIN"}, {3, "NT", "NT"}, {-1, "WIN", "WIN"}, {0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.platformId << ", was '" << c.before << "'");
        EXPECT_EQ(wizard::platformKindFor(c.platformId, c.before), c.after);
        WizardState state = wizard::initialWizardState();
        state.platformKind = c.before;
        wizard::runShowSequence(state, c.platformId, DisplaySettings{96, 24});
        EXPECT_EQ(state.platformKind, c.after);
    }
}

TEST(ShowSequence, LargeFontsOnlyAtOneHundredTwentyDotsPerInch) {
    struct Case {
        int dpi;
        int fontMode;
    };
    const Case cases[] = {{96, 1}, {120, 2}, {119, 1}, {121, 1}, {144, 1}, {72, 1}};
    for (const int platformId : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "platform " << platformId << ", " << c.dpi << " dpi");
            WizardState state = wizard::initialWizardState();
            const bool warn =
                wizard::runShowSequence(state, platformId, DisplaySettings{c.dpi, 32});
            EXPECT_FALSE(warn);
            EXPECT_EQ(state.fontMode, c.fontMode);
            EXPECT_EQ(wizard::usesLargeFonts(state.platformKind, DisplaySettings{c.dpi, 32}),
                      c.fontMode == 2);
            // The layout of that font mode is in place.
            EXPECT_EQ(state[Control::closeLink].geometry.width, c.fontMode == 2 ? 35 : 33);
            EXPECT_EQ(state[Control::progressDots].geometry.top, c.fontMode == 2 ? 245 : 247);
        }
    }
}

TEST(ShowSequence, PaletteWarningOnlyAtEightBitsAColour) {
    struct Case {
        int depth;
        bool warn;
    };
    const Case cases[] = {{8, true}, {4, false}, {16, false}, {24, false}, {32, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.depth << " bits");
        WizardState state = wizard::initialWizardState();
        EXPECT_EQ(wizard::runShowSequence(state, 2, DisplaySettings{96, c.depth}), c.warn);
        EXPECT_EQ(wizard::isPaletteDisplay("NT", DisplaySettings{96, c.depth}), c.warn);
        EXPECT_EQ(state.fontMode, 1);
    }
}

TEST(ShowSequence, UnknownPlatformMeansNormalFontsAndNoWarning) {
    WizardState state = wizard::initialWizardState();
    ASSERT_EQ(state.platformKind, "");
    const DisplaySettings display{120, 8};
    EXPECT_FALSE(wizard::runShowSequence(state, 0, display));
    EXPECT_EQ(state.platformKind, "");
    EXPECT_EQ(state.fontMode, 1);
    EXPECT_FALSE(wizard::usesLargeFonts("", display));
    EXPECT_FALSE(wizard::isPaletteDisplay("", display));

    // The same display on a known platform: large fonts and the warning.
    WizardState known = wizard::initialWizardState();
    EXPECT_TRUE(wizard::runShowSequence(known, 1, display));
    EXPECT_EQ(known.fontMode, 2);
}

TEST(ShowSequence, StopsThePreviewAndResetsTheWindow) {
    WizardState state = wizard::initialWizardState();
    state.plainTimerRunning = true;
    state.previewLoaded = true;
    state.windowHeight = 390;
    state[Control::nextLink].geometry.top = 333;
    wizard::runShowSequence(state, 1, DisplaySettings{96, 24});
    EXPECT_FALSE(state.plainTimerRunning);
    EXPECT_FALSE(state.keyedTimerRunning);
    EXPECT_FALSE(state.previewLoaded);
    EXPECT_EQ(state.windowHeight, 285);
    EXPECT_EQ(state[Control::nextLink].geometry.top, 228);
}

}  // namespace
