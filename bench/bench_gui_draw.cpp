// Lumetra's draw: one 256 x 256 frame converted into the off-screen image and copied, scaled by
// the zoom, into the image the window shows, beside a memcpy of that destination's bytes.
//   draw at zoom 16 (4096 x 4096) <= 3 x the memcpy
// Also shown, not targeted: Qt's own scaled drawImage for the same copy, and the plain blit the
// window's paint does afterwards.

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench_support.h"
#include "sprite/byte_io.h"
#include "sprite/sprite_format.h"
#include "viewer/core/loaded_sprite.h"
#include "viewer/ui/presentation.h"

namespace {

using bench::bestMs;
using bench::Bytes;

constexpr int kSide = 256;
constexpr int kRuns = 15;
constexpr double kTargetRatio = 3.0;

}  // namespace

int main() {
    auto loaded = viewer::readSprite(bench::makeSprite(1, kSide, 11));
    if (!loaded) {
        std::fprintf(stderr, "sprite did not load: %s\n", loaded.error().text().c_str());
        return 1;
    }
    const viewer::LoadedSprite sprite = loaded.take();
    const viewer::FrameNode& frame = sprite.frames.front();

    std::printf("one %d x %d frame, 4 bytes per pixel, best of %d runs\n", kSide, kSide, kRuns);
    std::printf("%-5s %-11s %10s %10s %7s %14s %10s\n", "zoom", "shown", "draw ms", "memcpy ms",
                "ratio", "Qt scaled ms", "blit ms");
    bool met = true;
    unsigned sink = 0;
    for (const float zoom : {1.0f, 4.0f, 16.0f}) {
        viewer::ui::Presentation presentation(viewer::ui::ScreenFormat{4});
        presentation.prepareSpriteImage(&sprite);
        presentation.drawFrame(frame, sprite, zoom);  // first touch of the images, untimed
        const double drawMs = bestMs([&] { presentation.drawFrame(frame, sprite, zoom); }, kRuns);

        const QImage& shown = presentation.scaledImage();
        const auto bytes = static_cast<std::size_t>(shown.sizeInBytes());
        Bytes copy(bytes);
        const double memcpyMs =
            bestMs([&] { std::memcpy(copy.data(), shown.constBits(), bytes); }, kRuns);
        sink += copy[bytes / 2];

        // The same scaled copy left to QPainter, for comparison.
        QImage target(shown.size(), QImage::Format_RGB32);
        const double qtMs = bestMs(
            [&] {
                QPainter painter(&target);
                painter.drawImage(QRect(QPoint(0, 0), shown.size()), presentation.offscreenImage());
            },
            kRuns);
        // What the window's paint adds: the finished image copied unscaled into the window.
        const double blitMs = bestMs(
            [&] {
                QPainter painter(&target);
                painter.drawImage(QPoint(0, 0), shown);
            },
            kRuns);
        sink += target.pixel(1, 1);

        const double ratio = drawMs / memcpyMs;
        const bool targeted = zoom == 16.0f;
        if (targeted && ratio > kTargetRatio) {
            met = false;
        }
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", shown.width(), shown.height());
        std::printf(
            "%-5g %-11s %10.3f %10.3f %7.2f %14.3f %10.3f  %s\n", zoom, size, drawMs, memcpyMs,
            ratio, qtMs, blitMs,
            targeted ? (ratio <= kTargetRatio ? "(target <= 3) ok" : "(target <= 3) OVER") : "");
    }
    return met && sink != 0 ? 0 : 1;
}
