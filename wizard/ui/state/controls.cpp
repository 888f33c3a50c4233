#include "controls.h"

#include <utility>

namespace wizard {

namespace {

constexpr std::array<ControlInfo, kControlCount> kControls = {{
    {"Image7", ControlKind::picture},        {"Image1", ControlKind::picture},
    {"Shape1", ControlKind::shape},          {"Image17", ControlKind::pictureButton},
    {"Image18", ControlKind::pictureButton}, {"Image9", ControlKind::pressedLook},
    {"Image11", ControlKind::pressedLook},   {"Image13", ControlKind::pressedLook},
    {"Image15", ControlKind::pressedLook},   {"Image5", ControlKind::pressedLook},
    {"Image2", ControlKind::pictureButton},  {"Image4", ControlKind::pressedLook},
    {"Image3", ControlKind::pictureButton},  {"Label2", ControlKind::text},
    {"Label3", ControlKind::text},           {"Label4", ControlKind::text},
    {"Label8", ControlKind::link},           {"Shape2", ControlKind::shape},
    {"Label1", ControlKind::text},           {"Label5", ControlKind::link},
    {"Label6", ControlKind::link},           {"Label10", ControlKind::link},
    {"Label9", ControlKind::link},           {"Label12", ControlKind::link},
    {"Label13", ControlKind::link},          {"Image6", ControlKind::pictureButton},
    {"Label11", ControlKind::link},          {"Image8", ControlKind::pictureButton},
    {"Image10", ControlKind::pictureButton}, {"Image12", ControlKind::pictureButton},
    {"Image14", ControlKind::pictureButton}, {"Shape3", ControlKind::shape},
    {"Shape4", ControlKind::shape},          {"Label14", ControlKind::link},
    {"Label15", ControlKind::link},          {"Label16", ControlKind::text},
    {"Label17", ControlKind::text},          {"Label18", ControlKind::text},
    {"Label19", ControlKind::text},          {"Image19", ControlKind::pictureButton},
    {"Image20", ControlKind::pictureButton}, {"Image21", ControlKind::pictureButton},
    {"Image22", ControlKind::pictureButton}, {"Image23", ControlKind::pictureButton},
    {"Image24", ControlKind::pictureButton}, {"Shape6", ControlKind::shape},
    {"Shape5", ControlKind::shape},          {"Image16", ControlKind::picture},
    {"PaintBox1", ControlKind::drawing},     {"Label7", ControlKind::text},
    {"ListBox1", ControlKind::list},
}};

constexpr std::pair<Control, Control> kPressedTwins[] = {
    {Control::upArrow, Control::upPressed},
    {Control::downArrow, Control::downPressed},
    {Control::previousButton, Control::previousPressed},
    {Control::stopButton, Control::stopPressed},
    {Control::playButton, Control::playPressed},
    {Control::nextFrameButton, Control::nextFramePressed},
};

}  // namespace

std::optional<Control> pressedLookOf(Control released) {
    for (const auto& [picture, twin] : kPressedTwins) {
        if (picture == released) {
            return twin;
        }
    }
    return std::nullopt;
}

std::optional<Control> releasedPictureOf(Control pressedLook) {
    for (const auto& [picture, twin] : kPressedTwins) {
        if (twin == pressedLook) {
            return picture;
        }
    }
    return std::nullopt;
}

const ControlInfo& controlInfo(Control control) {
    return kControls[static_cast<std::size_t>(control)];
}

std::string_view objectName(Control control) {
    return controlInfo(control).objectName;
}

std::array<Control, kControlCount> allControls() {
    std::array<Control, kControlCount> all{};
    for (std::size_t i = 0; i < kControlCount; ++i) {
        all[i] = static_cast<Control>(i);
    }
    return all;
}

}  // namespace wizard
