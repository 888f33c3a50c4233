#pragma once

#include <string>
#include <string_view>

#include "wizard/compiler/bitmap_check.h"

namespace compiler {

// The error box's caption for a refused bitmap.
inline constexpr std::string_view kRejectionCaption = "Torvane";

// The message of a refused bitmap: its full path, a line break, then the reason text.
std::string rejectionMessage(const std::string& path, BitmapReason reason);

// A rectangle in pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where `showRejection` puts the error box and its controls.
struct RejectionLayout {
    PixelRect box;       // on the screen, centred on the main window
    PixelRect label;     // the message label, within the box
    int buttonLeft = 0;  // the OK button, within the box
    int buttonTop = 0;
};

// Sizes the error box to the reason and to the path's length in characters, in the normal or
// the large-font layout, centred on the main window's screen rectangle. The OK button's own size
// is the box's to choose; it is centred and placed from it.
RejectionLayout rejectionLayout(BitmapReason reason, int pathLength, bool largeFonts,
                                const PixelRect& mainWindow, int buttonWidth, int buttonHeight);

}  // namespace compiler
