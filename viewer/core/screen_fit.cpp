#include "screen_fit.h"

#include <algorithm>

namespace viewer {

WindowPlacement fitToScreen(WindowSize wanted, int left, int top, const ScreenArea& area,
                            int scrollBarExtent) {
    WindowPlacement placement{left, top, wanted, false, false};
    if (area.width <= 0 || area.height <= 0) {
        return placement;
    }
    const int bar = std::max(scrollBarExtent, 0);
    int width = wanted.width;
    int height = wanted.height;
    bool down = height > area.height;
    bool across = width > area.width;
    if (down) {
        width += bar;  // room for the vertical bar
        across = across || width > area.width;
    }
    if (across) {
        height += bar;  // room for the horizontal bar, which may in turn call for the vertical one
        if (!down && height > area.height) {
            down = true;
            width += bar;
        }
    }
    if (!down && !across) {
        return placement;
    }
    placement.size = {std::min(width, area.width), std::min(height, area.height)};
    placement.scrollsAcross = across;
    placement.scrollsDown = down;
    placement.left = std::clamp(left, area.left, area.left + area.width - placement.size.width);
    placement.top = std::clamp(top, area.top, area.top + area.height - placement.size.height);
    return placement;
}

}  // namespace viewer
