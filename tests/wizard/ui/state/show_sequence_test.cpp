#include <gtest/gtest.h>

#include <string>

#include "state_checks.h"
#include "wizard/ui/state/wizard_state.h"

namespace {

using wizard::Control;
using wizard::DisplaySettings;
using wizard::FontMode;
using wizard::PlatformKind;
using wizard::WizardState;

TEST(ShowSequence, PlatformKindFromThePlatformIdentifier) {
    struct Case {
        int platformId;
        PlatformKind before;
        PlatformKind after;
    };
    constexpr PlatformKind win = PlatformKind::win;
    constexpr PlatformKind nt = PlatformKind::nt;
    constexpr PlatformKind unknown = PlatformKind::unknown;
    const Case cases[] = {
        {1, unknown, win}, {2, unknown, nt}, {1, nt, win},   {2, win, nt},
        {0, win, win},     {3, nt, nt},      {-1, win, win}, {0, unknown, unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "id " << c.platformId << ", was " << static_cast<int>(c.before));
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
        FontMode fontMode;
    };
    constexpr FontMode normal = FontMode::normal;
    const Case cases[] = {{96, normal},  {120, FontMode::large}, {119, normal},
                          {121, normal}, {144, normal},          {72, normal}};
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
                      c.fontMode == FontMode::large);
            // The layout of that font mode is in place.
            EXPECT_EQ(state[Control::closeLink].geometry.width,
                      c.fontMode == FontMode::large ? 35 : 33);
            EXPECT_EQ(state[Control::progressDots].geometry.top,
                      c.fontMode == FontMode::large ? 245 : 247);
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
        EXPECT_EQ(wizard::isPaletteDisplay(PlatformKind::nt, DisplaySettings{96, c.depth}), c.warn);
        EXPECT_EQ(state.fontMode, FontMode::normal);
    }
}

TEST(ShowSequence, UnknownPlatformMeansNormalFontsAndNoWarning) {
    WizardState state = wizard::initialWizardState();
    ASSERT_EQ(state.platformKind, PlatformKind::unknown);
    const DisplaySettings display{120, 8};
    EXPECT_FALSE(wizard::runShowSequence(state, 0, display));
    EXPECT_EQ(state.platformKind, PlatformKind::unknown);
    EXPECT_EQ(state.fontMode, FontMode::normal);
    EXPECT_FALSE(wizard::usesLargeFonts(PlatformKind::unknown, display));
    EXPECT_FALSE(wizard::isPaletteDisplay(PlatformKind::unknown, display));

    // The same display on a known platform: large fonts and the warning.
    WizardState known = wizard::initialWizardState();
    EXPECT_TRUE(wizard::runShowSequence(known, 1, display));
    EXPECT_EQ(known.fontMode, FontMode::large);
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
