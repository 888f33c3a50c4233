#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pixel_rect.h"

namespace wizard {

// The two font layouts of the wizard's windows, by the design's numbers: large fonts are the
// desktop's 120 dots per inch.
enum class FontMode : std::int32_t {
    normal = 1,
    large = 2,
};

// The controls of the main window, in stacking order (first = bottom). Each keeps its old
// component name as its object name, so the tables of the window's design read beside the code.
enum class Control : std::size_t {
    upperPanel,              // Image7
    lowerPanel,              // Image1
    progressFrame,           // Shape1
    normalChosenMark,        // Image17
    normalUnchosenMark,      // Image18
    previousPressed,         // Image9
    stopPressed,             // Image11
    playPressed,             // Image13
    nextFramePressed,        // Image15
    upPressed,               // Image5
    upArrow,                 // Image2
    downPressed,             // Image4
    downArrow,               // Image3
    helpText1,               // Label2
    helpText2,               // Label3
    helpText3,               // Label4
    exitCross,               // Label8
    titleLine,               // Shape2
    title,                   // Label1
    closeLink,               // Label5
    backLink,                // Label6
    finishLink,              // Label10
    nextLink,                // Label9
    addLink,                 // Label12
    deleteCross,             // Label13
    logo,                    // Image6
    browseLink,              // Label11
    previousButton,          // Image8
    stopButton,              // Image10
    playButton,              // Image12
    nextFrameButton,         // Image14
    leftSeparator,           // Shape3
    rightSeparator,          // Shape4
    tutorialLink,            // Label14
    optionsLink,             // Label15
    additiveCaption,         // Label16
    alphatestCaption,        // Label17
    indexalphaCaption,       // Label18
    normalCaption,           // Label19
    indexalphaChosenMark,    // Image19
    indexalphaUnchosenMark,  // Image20
    additiveUnchosenMark,    // Image21
    additiveChosenMark,      // Image22
    alphatestChosenMark,     // Image23
    alphatestUnchosenMark,   // Image24
    previewFrame,            // Shape6
    previewBacking,          // Shape5
    firstFramePicture,       // Image16
    previewArea,             // PaintBox1
    progressDots,            // Label7
    frameListBox,            // ListBox1
    count
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::count);

// What kind of widget stands for a control.
enum class ControlKind {
    picture,        // a fixed picture of the skin
    pictureButton,  // a picture that acts when clicked (arrows, playback, logo, radio marks)
    pressedLook,    // the pressed twin of a picture button
    shape,          // a filled, outlined rectangle
    text,           // a text the user reads
    link,           // a text that acts when clicked
    drawing,        // the preview canvas
    list,           // the frame list
};

// The fixed description of one control: its object name and kind.
struct ControlInfo {
    std::string_view objectName;
    ControlKind kind;
};

const ControlInfo& controlInfo(Control control);
std::string_view objectName(Control control);

// Every control, in stacking order, for loops over all of them.
std::array<Control, kControlCount> allControls();

// One control as the window shows it.
struct ControlState {
    PixelRect geometry;
    bool visible = true;
    bool enabled = true;
    std::string text;   // captions and help texts; empty for pictures and shapes
    int pointSize = 0;  // 0: the control's designed font; otherwise its size in points
    bool wordWrap = false;
    bool pressed = false;  // a text button held down: drawn in the press colour
};

// The pressed twin of a picture button (the grey arrow of the orange one), and back.
std::optional<Control> pressedLookOf(Control released);
std::optional<Control> releasedPictureOf(Control pressedLook);

}  // namespace wizard
