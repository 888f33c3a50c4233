#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>

namespace wizard::ui {

// A listed bitmap as the preview shows it: its palette indices and colour table; none when it can
// no longer be read as one.
std::optional<QImage> loadPreviewFrame(const std::string& path);

// One frame composed on the preview area: the frame at its natural size in the top-left corner,
// black in the rest. Keyed, every pixel of the transparent colour (red | green << 8 |
// blue << 16) is black too; the match is by colour, so another entry of the same colour goes
// black as well.
QImage composeFrame(const QImage& frame, QSize area, bool keyed, std::uint32_t transparentColour);

}  // namespace wizard::ui
