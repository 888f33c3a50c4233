#pragma once

#include "viewer_state.h"

namespace viewer {

// The available area of a screen (without panels and docks), in desktop pixels.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where the window goes and how big it is, outer frame included.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    WindowSize size;
    bool scrollsAcross = false;  // the frame view is narrower than the zoomed image
    bool scrollsDown = false;    // the frame view is lower than the zoomed image
};

// Fits the outer size the window asks for (wanted, with its top-left corner at left, top) to the
// screen's available area. A window that fits keeps its size and its corner, wherever that is.
// One that is too wide or too high is cut to the area and its frame view scrolls that way; the
// scroll bar's breadth (scrollBarExtent pixels) is then added across the other way, as far as the
// area allows, so that the bar does not hide what would otherwise be shown whole. A window that
// was cut is moved as little as puts it wholly inside the area, so its caption stays on screen.
// An empty area leaves the window as it is.
WindowPlacement fitToScreen(WindowSize wanted, int left, int top, const ScreenArea& area,
                            int scrollBarExtent);

}  // namespace viewer
