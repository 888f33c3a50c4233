#include "preview.h"

namespace wizard {

namespace {

using C = Control;

constexpr int kStandardAreaHeight = 97;  // the tallest frame the standard layout holds

void stopTimers(WizardState& state) {
    state.plainTimerRunning = false;
    state.keyedTimerRunning = false;
}

// Alphatest sprites show their last colour as transparent when the option asks for it.
PreviewDrawMode drawModeFor(const ViewingOptions& options) {
    return options.alphatestTransparency ? PreviewDrawMode::keyed : PreviewDrawMode::plain;
}

}  // namespace

int frameInterval(const ViewingOptions& options) {
    return options.tenFramesPerSecond ? 100 : 200;
}

void buildPreview(WizardState& state, const std::vector<FrameSize>& sizes,
                  const ViewingOptions& options) {
    const int w = state.windowWidth;
    int maxW = 0;
    int maxH = 0;
    int growths = 0;
    for (const FrameSize& size : sizes) {
        if (size.width > maxW) {
            maxW = size.width;
            ++growths;
        }
        if (size.height > maxH) {
            maxH = size.height;
            ++growths;
        }
    }
    const FrameSize first = sizes.empty() ? FrameSize{} : sizes.front();
    const bool backing = growths > 2;

    PixelRect& area = state[C::previewArea].geometry;
    area.width = maxW;
    area.height = maxH;
    area.left = w / 2 - maxW / 2;

    PixelRect& picture = state[C::firstFramePicture].geometry;
    if (backing) {
        picture.width = first.width;
        picture.height = first.height;
        picture.left = area.left;
    } else {
        picture.width = maxW;
        picture.height = maxH;
        picture.left = w / 2 - picture.width / 2;
    }

    PixelRect& frame = state[C::previewFrame].geometry;
    frame.width = maxW + 4;
    frame.height = maxH + 4;
    frame.left = w / 2 - (maxW + 4) / 2;

    if (maxH <= kStandardAreaHeight) {
        area.top = 168 - maxH / 2;
        picture.top = backing ? area.top : 168 - picture.height / 2;
        frame.top = 168 - (maxH + 4) / 2;
    } else {
        area.top = 124;
        picture.top = 124;
        frame.top = 122;
        const int d = maxH - kStandardAreaHeight;
        state.windowHeight += d;
        for (Control control : {C::lowerPanel, C::closeLink, C::backLink, C::progressDots,
                                C::nextLink, C::finishLink, C::progressFrame}) {
            state[control].geometry.top += d;
        }
    }

    state.previewLoaded = true;
    state.previewFrame = 0;
    state.previewDrawMode = PreviewDrawMode::plain;
    if (state.alphatestOn) {
        state.previewDrawMode = drawModeFor(options);
    }
    state[C::previewArea].visible = true;
    if (backing) {
        state[C::previewBacking].geometry = area;
        state[C::previewBacking].visible = true;
    }
}

bool previewTick(WizardState& state, int frameCount) {
    if (frameCount <= 0) {
        return false;
    }
    state.previewFrame = state.previewFrame + 1 == frameCount ? 0 : state.previewFrame + 1;
    return true;
}

bool previewNext(WizardState& state, int frameCount) {
    stopTimers(state);
    return previewTick(state, frameCount);
}

bool previewPrevious(WizardState& state, int frameCount) {
    stopTimers(state);
    if (frameCount <= 0) {
        return false;
    }
    state.previewFrame = state.previewFrame <= 0 ? frameCount - 1 : state.previewFrame - 1;
    return true;
}

void previewStop(WizardState& state) {
    stopTimers(state);
}

void previewPlay(WizardState& state, const ViewingOptions& options, int frameCount) {
    if (state.alphatestOn) {
        state.previewDrawMode = drawModeFor(options);
    }
    if (frameCount <= 1 || state.plainTimerRunning || state.keyedTimerRunning) {
        return;
    }
    if (state.previewDrawMode == PreviewDrawMode::plain) {
        state.plainTimerRunning = true;
    } else if (state.previewDrawMode == PreviewDrawMode::keyed) {
        state.keyedTimerRunning = true;
    }
}

}  // namespace wizard
