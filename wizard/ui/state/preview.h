#pragma once

#include <cstdint>
#include <vector>

#include "wizard_state.h"

namespace wizard {

struct FrameSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The viewing options of the preview page's menu; they last for the whole run.
struct ViewingOptions {
    bool alphatestTransparency = true;  // "Alphatest Transparency" checked
    bool tenFramesPerSecond = true;     // "10" checked, else "5"
};

// Milliseconds between frames: 100 at 10 frames a second, 200 at 5.
int frameInterval(const ViewingOptions& options);

// Sizes and places the preview for frames of these sizes, in list order: the area as large as
// the largest frame, centred; the first frame's picture; the white frame around the area; the
// black backing when the first frame is not both the widest and the tallest; and, for frames
// taller than 97 pixels, a window that grows by the difference with the controls below. Sets
// previewLoaded, previewFrame 0 and the drawing mode. Draws nothing.
void buildPreview(WizardState& state, const std::vector<FrameSize>& sizes,
                  const ViewingOptions& options);

// The preview's buttons and ticks on a preview of frameCount frames. Each returns whether the
// frame on show must be drawn (again).
bool previewTick(WizardState& state, int frameCount);
bool previewNext(WizardState& state, int frameCount);
bool previewPrevious(WizardState& state, int frameCount);
void previewStop(WizardState& state);
// Starts the timer of the drawing mode the options give, unless it runs or there is one frame.
void previewPlay(WizardState& state, const ViewingOptions& options, int frameCount);

}  // namespace wizard
