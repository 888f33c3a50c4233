#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sprite/io/result.h"

namespace spritetool {

// Largest SIZE the thumbnail command takes: file managers ask for 1024 at most, and a square of
// this side is 64 MiB of RGBA.
inline constexpr int kMaxThumbnailSide = 4096;
inline constexpr int kDefaultThumbnailSide = 128;

// Straight-alpha RGBA, 4 bytes a pixel in the order r, g, b, a, rows top first, no padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size a width x height frame takes inside a box x box square, aspect kept. A frame larger
// than the box is scaled down until its longer side fills it (the shorter side rounded, at least
// 1); one that fits is scaled up by the largest whole factor that still fits, so that pixel art
// stays crisp: 64 x 32 in 128 gives 128 x 64, 48 x 48 gives 96 x 96. Sides must be positive.
ImageSize fitThumbnail(int width, int height, int box);

// The sprite file's first frame fitted into a box x box square, in the colours the viewer shows:
// every palette colour opaque, whatever the sprite's mode, indices past the palette black; in
// alphatest sprites index 255 is transparent, as the game draws them. Only the header, the
// palette and that frame are read, its rows one at a time and scaled as they are converted
// (nearest neighbour, each output pixel taking the source pixel under its centre), so a sprite of
// any size costs little more than its thumbnail. Errors name the file: the loader's reasons for
// what is read ("not a sprite", "ends inside frame 1", ...), "has no frames", "first frame has no
// pixels".
sprite::Result<RgbaImage> fileThumbnail(const std::string& path, int box);

// The image as a PNG file with an alpha channel, through libpng; the error's path is empty.
sprite::Result<std::vector<std::uint8_t>> encodePng(const RgbaImage& image);

}  // namespace spritetool
