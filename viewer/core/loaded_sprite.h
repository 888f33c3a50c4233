#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sprite/result.h"
#include "sprite/sprite_format.h"

namespace viewer {

// Flag byte of every display palette entry (the platform's "no collapse" palette flag).
inline constexpr std::uint8_t kPaletteEntryFlag = 4;

// Largest maxWidth or maxHeight a loaded sprite may have. The display size sizes the image every
// draw fills (up to 4 bytes a pixel), so a damaged header must not be able to ask for gigabytes;
// the compiler writes at most 256.
inline constexpr std::int32_t kMaxDisplaySide = 4096;

// One frame as the viewer holds it. Frames read from a frame group keep their group's number and
// their interval; single frames have group -1.
struct FrameNode {
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frameKind = 0;        // the kind word of the entry the frame came from
    std::vector<std::uint8_t> pixels;  // width x height palette indices, rows top first
    std::int32_t pixelCount = 0;       // width x height; 0 for an empty frame
    std::int32_t group = -1;           // index of the frame group among the file's entries, or -1
    float interval = 0.0f;             // seconds, for frames from a group

    // No pixels: an entry of unknown kind (no size either), or a frame 0 pixels wide or high.
    // Such a frame has no bitmap to export.
    bool empty() const { return pixels.empty(); }
};

// A sprite in memory: the header exactly as read, both palette forms and the frames in file order.
struct LoadedSprite {
    sprite::SpriteHeader header;
    std::vector<std::uint8_t> paletteEntries;  // paletteSize x {r, g, b, 4}; for drawing
    std::vector<std::uint8_t> paletteRgb;      // paletteSize x {r, g, b}, as read; for export
    std::int16_t paletteSize = 0;
    std::vector<FrameNode> frames;             // file order; frames.front() is the first frame
    std::int32_t displayWidth = 0;             // the header's maxWidth once loaded
    std::int32_t displayHeight = 0;            // the header's maxHeight once loaded
};

// Parses a whole .spr file. Fails with a reason such as "not a sprite", "ends inside the header",
// "ends inside the palette", "ends inside frame 3", "bad frame size in frame 2 (-1 x 8)",
// "bad group size in frame 4 (-3)", "bad palette size (-2)" or "bad maximum size (9000 x 8)";
// frames are numbered from 1 as they appear in `frames`. A file of a version other than 2 loads
// when it fits this layout; when it does not, the reason is "version 1 is not supported (only
// version 2 is)". The error's path is left empty.
// Never allocates more than the input can fill. Frame groups (kind 1) are read whole and their
// frames appended in file order; entries of any other kind become empty frames.
sprite::Result<LoadedSprite> readSprite(std::span<const std::uint8_t> bytes);

// Reads and parses a file; the error names the file. An empty path fails without touching the
// file system.
sprite::Result<LoadedSprite> loadSprite(const std::string& path);

// Builds paletteEntries from paletteRgb.
void expandPalette(LoadedSprite& sprite);

}  // namespace viewer
