#pragma once

#include <QColor>
#include <QImage>
#include <optional>

#include "viewer/core/frame_convert.h"
#include "viewer/core/loaded_sprite.h"

namespace viewer::ui {

// The screen's pixel format as the presentation writes it: 1 (palette indices shown through the
// sprite's colours), 2 (5-6-5), 3 (b, g, r) or 4 (b, g, r, 0) bytes per pixel; a screen of any
// other depth is shown black.
struct ScreenFormat {
    int bytesPerPixel = 4;
};

// The frame on its way to the screen: an off-screen image of the sprite's display size in the
// screen's format, and its copy scaled by the zoom with nearest-neighbour sampling, which the
// window puts in the client area's top-left corner. Holds no widget; the window paints from it.
class Presentation {
public:
    explicit Presentation(ScreenFormat format = {});

    // A new off-screen image for the sprite (nothing without a sprite or for a display size of
    // zero), all zero, in the sprite's colours on 1-byte screens.
    void prepareSpriteImage(const viewer::LoadedSprite* sprite);
    // Drops both images, before another sprite is loaded.
    void releaseSpriteImage();
    bool ready() const { return !m_offscreen.isNull(); }

    // Converts the frame into the off-screen image and makes the scaled copy at trunc(size x zoom).
    // Does nothing before prepareSpriteImage.
    void drawFrame(const viewer::FrameNode& frame, const viewer::LoadedSprite& sprite, float zoom);

    // The colour of the off-screen image's top-left pixel, which fills the background; none
    // without an image.
    std::optional<QColor> backgroundColour() const;

    const QImage& offscreenImage() const { return m_offscreen; }
    const QImage& scaledImage() const { return m_scaled; }
    ScreenFormat format() const { return m_format; }

private:
    ScreenFormat m_format;
    QImage m_offscreen;  // displayWidth x displayHeight
    // What the last draw wrote into m_offscreen; the rest of it is zero, so a draw touches only
    // the frames, not the whole display.
    viewer::ConvertedArea m_covered;
    QImage m_scaled;     // trunc(displayWidth x zoom) x trunc(displayHeight x zoom)
};

// The QImage format that holds a screen format's bytes as they are (for 1 byte: indexed).
QImage::Format imageFormatFor(ScreenFormat format);

// Nearest-neighbour copy of source into destination, which has the size already: destination
// pixel (x, y) is source pixel (x / zoom, y / zoom) cut toward zero. Rows that come from the same
// source row are copied whole.
void scaleNearest(const QImage& source, QImage& destination, float zoom);

}  // namespace viewer::ui
