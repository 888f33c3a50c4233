#include "wizard_state.h"

#include <initializer_list>
#include <utility>

namespace wizard {

namespace {

using C = Control;

// The designed place of a control and whether it starts shown, with its caption.
struct Design {
    Control control;
    PixelRect geometry;
    bool visible;
    const char* text;
};

// Controls whose place the pages, the frame list or the preview set are listed with the
// geometry the window is built with.
const std::initializer_list<Design> kDesign = {
    {C::upperPanel, {0, 0, 340, 200}, true, ""},
    {C::lowerPanel, {0, 36, 340, 249}, true, ""},
    {C::progressFrame, {25, 252, 289, 12}, true, ""},
    {C::normalChosenMark, {14, 200, 18, 18}, false, ""},
    {C::normalUnchosenMark, {14, 200, 18, 18}, false, ""},
    {C::previousPressed, {112, 98, 19, 19}, false, ""},
    {C::stopPressed, {144, 98, 19, 19}, false, ""},
    {C::playPressed, {176, 98, 19, 19}, false, ""},
    {C::nextFramePressed, {208, 98, 19, 19}, false, ""},
    {C::upPressed, {306, 126, 15, 22}, false, ""},
    {C::upArrow, {305, 125, 15, 22}, true, ""},
    {C::downPressed, {306, 152, 15, 21}, false, ""},
    {C::downArrow, {305, 151, 15, 21}, true, ""},
    {C::helpText1, {0, 0, 0, 0}, true, ""},
    {C::helpText2, {0, 0, 0, 0}, true, ""},
    {C::helpText3, {0, 0, 0, 0}, true, ""},
    {C::exitCross, {307, 12, 13, 29}, true, "x"},
    {C::titleLine, {16, 41, 286, 1}, true, ""},
    {C::title, {36, 18, 231, 19}, true, "Emberline Torvane v1.1"},
    {C::closeLink, {48, 228, 33, 15}, true, "Close"},
    {C::backLink, {120, 228, 30, 15}, true, "Back"},
    {C::finishLink, {256, 228, 34, 15}, true, "Finish"},
    {C::nextLink, {192, 228, 28, 15}, true, "Next"},
    {C::addLink, {303, 180, 21, 15}, false, "Add"},
    {C::deleteCross, {309, 200, 7, 15}, false, "x"},
    {C::logo, {16, 20, 17, 16}, true, ""},
    {C::browseLink, {245, 166, 54, 15}, false, "Browse..."},
    {C::previousButton, {113, 98, 19, 19}, false, ""},
    {C::stopButton, {145, 98, 19, 19}, false, ""},
    {C::playButton, {177, 98, 19, 19}, false, ""},
    {C::nextFrameButton, {209, 98, 19, 19}, false, ""},
    {C::leftSeparator, {22, 107, 75, 1}, false, ""},
    {C::rightSeparator, {243, 107, 75, 1}, false, ""},
    {C::tutorialLink, {233, 106, 74, 15}, false, "sprite tutorial."},
    {C::optionsLink, {36, 99, 44, 14}, false, "Options"},
    {C::additiveCaption,
     {34, 133, 257, 15},
     false,
     "Additive - 256 colors with additive transparency."},
    {C::alphatestCaption,
     {34, 156, 300, 15},
     false,
     "Alphatest - 255 colors; last color is transparency."},
    {C::indexalphaCaption,
     {34, 179, 281, 15},
     false,
     "Indexalpha - Grayscale; last color is the sprite color."},
    {C::normalCaption,
     {34, 202, 274, 15},
     false,
     "Normal -  256 colors; no blending or transparency."},
    {C::indexalphaChosenMark, {14, 177, 18, 18}, false, ""},
    {C::indexalphaUnchosenMark, {14, 177, 18, 18}, false, ""},
    {C::additiveUnchosenMark, {14, 131, 18, 18}, false, ""},
    {C::additiveChosenMark, {14, 131, 18, 18}, false, ""},
    {C::alphatestChosenMark, {14, 154, 18, 18}, false, ""},
    {C::alphatestUnchosenMark, {14, 154, 18, 18}, false, ""},
    {C::previewFrame, {122, 68, 25, 20}, false, ""},
    {C::previewBacking, {106, 72, 25, 20}, false, ""},
    {C::firstFramePicture, {82, 76, 27, 20}, false, ""},
    {C::previewArea, {64, 80, 25, 20}, false, ""},
    {C::progressDots, {27, 247, 287, 12}, true, ""},
    {C::frameListBox, {0, 0, 0, 0}, false, ""},
};

// Large fonts move or widen these; every other control keeps its designed place.
const std::initializer_list<std::pair<Control, PixelRect>> kLargeFontGeometry = {
    {C::exitCross, {305, 12, 13, 29}},     {C::title, {36, 18, 231, 22}},
    {C::closeLink, {48, 228, 35, 15}},     {C::finishLink, {256, 228, 38, 15}},
    {C::addLink, {301, 180, 23, 15}},      {C::browseLink, {245, 166, 55, 15}},
    {C::tutorialLink, {243, 106, 78, 15}}, {C::optionsLink, {36, 99, 46, 16}},
    {C::progressDots, {27, 245, 287, 13}},
};

constexpr int kLargeModeCaptionPoints = 7;

const std::initializer_list<Control> kModeCaptions = {C::additiveCaption, C::alphatestCaption,
                                                      C::indexalphaCaption, C::normalCaption};
const std::initializer_list<Control> kModeMarks = {
    C::normalChosenMark,       C::normalUnchosenMark,   C::indexalphaChosenMark,
    C::indexalphaUnchosenMark, C::additiveUnchosenMark, C::additiveChosenMark,
    C::alphatestChosenMark,    C::alphatestUnchosenMark};
// Options, the playback pictures and the preview's frame: hidden on the mode page, shown on the
// preview page.
const std::initializer_list<Control> kPreviewControls = {
    C::optionsLink,   C::previousButton, C::stopButton,   C::playButton,       C::nextFrameButton,
    C::leftSeparator, C::rightSeparator, C::previewFrame, C::firstFramePicture};
// The controls below the preview area, which move down when the preview grows the window.
const std::initializer_list<Control> kBottomRow = {C::closeLink, C::backLink, C::nextLink,
                                                   C::finishLink};

struct PageTexts {
    const char* help1;
    const char* help2;
    const char* help3;
    int dots;
};

const PageTexts kPageTexts[] = {
    {"This will take you through a few steps to create a sprite for Half-Life.",
     "Once you've made a series of .bmp files, run this wizard to compile them together.",
     "Click Next to continue and Back if you need to change something. Finish will come up when "
     "you're done, and Close will exit. The custom titlebar will let you drag it.",
     0},
    {"All bitmap files should use the same 256 color palette. They don't have to be the same "
     "size, but they won't be offset. Each dimension has to be a multiple of 8, and no more than "
     "256 pixels tall or wide.",
     "Browse to the .bmp files that you want to use for your sprite. Select all of them, then "
     "press Next to continue.",
     "", 18},
    {"Confirm the order the files will be saved in. If one is misplaced, select it and click the "
     "arrows to move it up or down in the list. You can also Add and Delete.",
     "", "", 35},
    {"Choose a Transparency Mode. Additive is the most common, and used for blending. Alphatest "
     "is used if you have a transparent color mask, similar to a .gif.",
     "For more help see Emberline's online", "", 53},
    {"Play your sprite animation and see the Viewing Options for playback speed. Click Finish to "
     "save it.",
     "", "", 71},
};

void setShown(WizardState& state, std::initializer_list<Control> controls, bool visible) {
    for (Control control : controls) {
        state[control].visible = visible;
    }
}

void placeText(WizardState& state, Control control, PixelRect geometry) {
    state[control].geometry = geometry;
    state[control].wordWrap = true;
}

void stopTimers(WizardState& state) {
    state.plainTimerRunning = false;
    state.keyedTimerRunning = false;
}

// Puts the bottom of the window back where the preview found it.
void restoreStandardBottom(WizardState& state) {
    state.windowHeight = kWindowHeight;
    state[C::lowerPanel].geometry.top = 36;
    for (Control control : kBottomRow) {
        state[control].geometry.top = 228;
    }
    state[C::progressDots].geometry.top = state.fontMode == FontMode::large ? 245 : 247;
    state[C::progressFrame].geometry.top = 252;
}

}  // namespace

WizardState initialWizardState() {
    WizardState state;
    for (const Design& design : kDesign) {
        ControlState& control = state[design.control];
        control.geometry = design.geometry;
        control.visible = design.visible;
        control.text = design.text;
    }
    state[C::backLink].enabled = false;
    applyPage(state);
    state.previewFrame = 0;
    state.additiveOn = true;
    state.indexalphaOn = false;
    state.alphatestOn = false;
    state.normalOn = false;
    return state;
}

void applyFontLayout(WizardState& state) {
    state.windowWidth = kWindowWidth;
    state.windowHeight = kWindowHeight;
    for (const Design& design : kDesign) {
        switch (design.control) {
            case C::helpText1:
            case C::helpText2:
            case C::helpText3:
            case C::frameListBox:
            case C::previewArea:
                continue;
            default:
                state[design.control].geometry = design.geometry;
        }
    }
    if (state.fontMode == FontMode::large) {
        for (const auto& [control, geometry] : kLargeFontGeometry) {
            state[control].geometry = geometry;
        }
        for (Control control : kModeCaptions) {
            state[control].pointSize = kLargeModeCaptionPoints;
        }
    }
}

// Each mode row's mark by its flag.
void showMarks(WizardState& state);

void selectMode(WizardState& state, sprite::TransparencyMode mode) {
    state.additiveOn = mode == sprite::TransparencyMode::additive;
    state.indexalphaOn = mode == sprite::TransparencyMode::indexalpha;
    state.alphatestOn = mode == sprite::TransparencyMode::alphatest;
    state.normalOn = mode == sprite::TransparencyMode::normal;
    showMarks(state);
}

void showModeChoice(WizardState& state) {
    showMarks(state);
    setShown(state, kModeCaptions, true);
}

void showMarks(WizardState& state) {
    const std::pair<bool, std::pair<Control, Control>> rows[] = {
        {state.additiveOn, {C::additiveChosenMark, C::additiveUnchosenMark}},
        {state.indexalphaOn, {C::indexalphaChosenMark, C::indexalphaUnchosenMark}},
        {state.alphatestOn, {C::alphatestChosenMark, C::alphatestUnchosenMark}},
        {state.normalOn, {C::normalChosenMark, C::normalUnchosenMark}},
    };
    for (const auto& [on, marks] : rows) {
        state[marks.first].visible = on;
        state[marks.second].visible = !on;
    }
}

sprite::TransparencyMode chosenTransparencyMode(const WizardState& state) {
    sprite::TransparencyMode mode = sprite::TransparencyMode::normal;
    if (state.additiveOn) {
        mode = sprite::TransparencyMode::additive;
    }
    if (state.indexalphaOn) {
        mode = sprite::TransparencyMode::indexalpha;
    }
    if (state.alphatestOn) {
        mode = sprite::TransparencyMode::alphatest;
    }
    if (state.normalOn) {
        mode = sprite::TransparencyMode::normal;
    }
    return mode;
}

void applyPage(WizardState& state) {
    const std::int32_t page = state.currentPage;
    if (page < 1 || page > 5) {
        return;
    }
    const PageTexts& texts = kPageTexts[page - 1];
    state[C::helpText1].text = texts.help1;
    state[C::helpText2].text = texts.help2;
    state[C::helpText3].text = texts.help3;
    state[C::progressDots].text = progressDots(page);

    const bool listed = !state.frameList.empty();
    state[C::helpText1].visible = true;
    state[C::helpText2].visible = page == 1 || page == 2 || page == 4;
    state[C::helpText3].visible = page == 1;
    state[C::backLink].enabled = page != 1;
    state[C::nextLink].enabled = page == 1 || page == 4 || ((page == 2 || page == 3) && listed);
    state[C::finishLink].enabled = page == 5;
    state[C::browseLink].visible = page == 2;
    setShown(state, {C::frameListBox, C::upArrow, C::downArrow, C::addLink, C::deleteCross},
             page == 3);
    state[C::tutorialLink].visible = page == 4;
    if (page != 5) {
        state[C::previewArea].visible = false;
    }

    switch (page) {
        case 1:
            placeText(state, C::helpText1, {16, 50, 305, 33});
            placeText(state, C::helpText2, {16, 97, 305, 45});
            placeText(state, C::helpText3, {16, 144, 305, 65});
            state[C::frameListBox].geometry = {16, 74, 280, 92};
            break;
        case 2:
            placeText(state, C::helpText1, {16, 50, 305, 80});
            placeText(state, C::helpText2, {16, 145, 225, 52});
            break;
        case 3:
            placeText(state, C::helpText1, {16, 50, 305, 57});
            setShown(state, kModeCaptions, false);
            setShown(state, kModeMarks, false);
            state[C::frameListBox].geometry = {16, 102, 280, 119};
            stopTimers(state);
            break;
        case 4:
            placeText(state, C::helpText1, {16, 50, 300, 60});
            placeText(state, C::helpText2, {16, 106, 305, 52});
            placeText(state, C::helpText3, {16, 210, 305, 45});
            showModeChoice(state);
            setShown(state, kPreviewControls, false);
            state[C::previewBacking].visible = false;
            stopTimers(state);
            state.previewDrawMode = PreviewDrawMode::none;
            if (state.windowHeight > kWindowHeight) {
                restoreStandardBottom(state);
            }
            break;
        case 5:
            placeText(state, C::helpText1, {16, 50, 305, 45});
            setShown(state, kModeCaptions, false);
            setShown(state, kModeMarks, false);
            setShown(state, kPreviewControls, true);
            break;
    }
}

void goNext(WizardState& state) {
    ++state.currentPage;
    applyPage(state);
}

void goBack(WizardState& state) {
    --state.currentPage;
    applyPage(state);
}

void resetAfterFinish(WizardState& state) {
    state.currentPage = 1;
    state.lastSelectionCount = 0;
    applyPage(state);
    state.previewFrame = 0;
    state.additiveOn = true;
    state.indexalphaOn = false;
    state.alphatestOn = false;
    state.normalOn = false;
    state.previewLoaded = false;
    stopTimers(state);
    setShown(state,
             {C::previousButton, C::stopButton, C::playButton, C::nextFrameButton, C::previewFrame,
              C::previewArea, C::previewBacking, C::firstFramePicture, C::leftSeparator,
              C::rightSeparator, C::optionsLink},
             false);
    state[C::backLink].enabled = false;
    state[C::finishLink].enabled = false;
    state.frameList.clear();
    state.selection = -1;
}

void showPressed(WizardState& state, Control control) {
    if (const std::optional<Control> twin = pressedLookOf(control)) {
        state[control].visible = false;
        state[*twin].visible = true;
    } else if (controlInfo(control).kind == ControlKind::link) {
        state[control].pressed = true;
    }
}

void showReleased(WizardState& state, Control control) {
    if (const std::optional<Control> twin = pressedLookOf(control)) {
        state[control].visible = true;
        state[*twin].visible = false;
    } else if (controlInfo(control).kind == ControlKind::link) {
        state[control].pressed = false;
    }
}

std::string progressDots(std::int32_t page) {
    if (page < 1 || page > 5) {
        return {};
    }
    return std::string(static_cast<std::size_t>(kPageTexts[page - 1].dots), '.');
}

HitArea titleBarHitTest(int x, int y, int windowLeft, int windowTop) {
    if (windowLeft + 34 < x && x < windowLeft + 303 && y < windowTop + 40) {
        return HitArea::caption;
    }
    return HitArea::client;
}

PlatformKind platformKindFor(int platformId, PlatformKind current) {
    switch (platformId) {
        case 1:
            return PlatformKind::win;
        case 2:
            return PlatformKind::nt;
        default:
            return current;
    }
}

bool usesLargeFonts(PlatformKind platformKind, const DisplaySettings& display) {
    return platformKind != PlatformKind::unknown && display.logicalDpi == 120;
}

bool isPaletteDisplay(PlatformKind platformKind, const DisplaySettings& display) {
    return platformKind != PlatformKind::unknown && display.colourDepth == 8;
}

bool runShowSequence(WizardState& state, int platformId, const DisplaySettings& display) {
    stopTimers(state);
    state.previewLoaded = false;
    state.platformKind = platformKindFor(platformId, state.platformKind);
    state.fontMode =
        usesLargeFonts(state.platformKind, display) ? FontMode::large : FontMode::normal;
    applyFontLayout(state);
    return isPaletteDisplay(state.platformKind, display);
}

}  // namespace wizard
