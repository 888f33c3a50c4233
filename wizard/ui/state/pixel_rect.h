#pragma once

namespace wizard {

// A rectangle in pixels: a control within its window, or a window on the screen.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

}  // namespace wizard
