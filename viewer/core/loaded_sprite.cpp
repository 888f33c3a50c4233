#include "loaded_sprite.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "sprite/file_io.h"

namespace viewer {

namespace {

using sprite::ByteReader;
using sprite::Error;

Error failure(std::string reason) { return Error{std::string(), std::move(reason)}; }

std::string frameText(std::size_t number) { return "frame " + std::to_string(number); }

// The frame list's number (from 1) of the next frame to be read.
std::size_t nextFrameNumber(const LoadedSprite& sprite) { return sprite.frames.size() + 1; }

// Reads one frame head and its pixels. Every size comes from the file, so the pixel count is
// checked against what is left before anything is allocated for it.
std::optional<Error> readFrameBody(ByteReader& in, FrameNode& node, std::size_t number) {
    const sprite::SpriteFrame head = sprite::readFrameHead(in);
    if (!in.ok()) {
        return failure("ends inside " + frameText(number));
    }
    if (head.width < 0 || head.height < 0) {
        return failure("bad frame size in " + frameText(number) + " (" +
                       std::to_string(head.width) + " x " + std::to_string(head.height) + ")");
    }
    const std::int64_t count = std::int64_t{head.width} * std::int64_t{head.height};
    if (count > std::int64_t{INT32_MAX}) {
        return failure("bad frame size in " + frameText(number) + " (" +
                       std::to_string(head.width) + " x " + std::to_string(head.height) + ")");
    }
    if (static_cast<std::uint64_t>(count) > in.remaining()) {
        return failure("ends inside " + frameText(number));
    }
    const std::span<const std::uint8_t> pixels = in.bytes(static_cast<std::size_t>(count));
    node.originX = head.originX;
    node.originY = head.originY;
    node.width = head.width;
    node.height = head.height;
    node.pixels.assign(pixels.begin(), pixels.end());
    node.pixelCount = static_cast<std::int32_t>(count);
    return std::nullopt;
}

// A frame group: an int32 count, count float32 intervals, then count heads with their pixels and
// no kind words between them. All of its frames go into the list, in file order.
std::optional<Error> readFrameGroup(ByteReader& in, LoadedSprite& sprite, std::int32_t entry) {
    const std::size_t first = nextFrameNumber(sprite);
    const std::int32_t count = in.i32();
    if (!in.ok()) {
        return failure("ends inside " + frameText(first));
    }
    if (count < 0) {
        return failure("bad group size in " + frameText(first) + " (" + std::to_string(count) +
                       ")");
    }
    // The intervals are viewed in place, not copied, and each frame is checked as it is read, so
    // a huge count costs nothing before the file runs out.
    if (static_cast<std::size_t>(count) > in.remaining() / 4) {
        return failure("ends inside " + frameText(first));
    }
    const std::span<const std::uint8_t> intervals = in.bytes(4 * static_cast<std::size_t>(count));
    ByteReader intervalReader(intervals);
    for (std::int32_t i = 0; i < count; ++i) {
        FrameNode node;
        node.frameKind = static_cast<std::int32_t>(sprite::FrameKind::group);
        node.group = entry;
        node.interval = intervalReader.f32();
        if (auto error = readFrameBody(in, node, nextFrameNumber(sprite))) {
            return error;
        }
        sprite.frames.push_back(std::move(node));
    }
    return std::nullopt;
}

}  // namespace

void expandPalette(LoadedSprite& sprite) {
    const std::size_t colours = sprite.paletteRgb.size() / 3;
    sprite.paletteEntries.resize(4 * colours);
    for (std::size_t i = 0; i < colours; ++i) {
        sprite.paletteEntries[4 * i + 0] = sprite.paletteRgb[3 * i + 0];
        sprite.paletteEntries[4 * i + 1] = sprite.paletteRgb[3 * i + 1];
        sprite.paletteEntries[4 * i + 2] = sprite.paletteRgb[3 * i + 2];
        sprite.paletteEntries[4 * i + 3] = kPaletteEntryFlag;
    }
}

static sprite::Result<LoadedSprite> readAnyVersion(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    LoadedSprite sprite;

    // Bytes that do not start as "IDSP" are not a sprite, however short; a file that stops
    // inside the magic or after it is a truncated sprite.
    const std::size_t magicBytes = std::min(bytes.size(), sprite::kMagicText.size());
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicBytes),
                    sprite::kMagicText.begin())) {
        return failure("not a sprite");
    }
    sprite.header = sprite::readHeader(in);
    if (!in.ok()) {
        return failure("ends inside the header");
    }
    const std::int32_t maxWidth = sprite.header.maxWidth;
    const std::int32_t maxHeight = sprite.header.maxHeight;
    if (maxWidth < 0 || maxHeight < 0 || maxWidth > kMaxDisplaySide ||
        maxHeight > kMaxDisplaySide) {
        return failure("bad maximum size (" + std::to_string(maxWidth) + " x " +
                       std::to_string(maxHeight) + ")");
    }

    sprite.paletteSize = in.i16();
    if (!in.ok()) {
        return failure("ends inside the palette");
    }
    if (sprite.paletteSize < 0) {
        return failure("bad palette size (" + std::to_string(sprite.paletteSize) + ")");
    }
    const std::size_t paletteBytes = 3 * static_cast<std::size_t>(sprite.paletteSize);
    if (paletteBytes > in.remaining()) {
        return failure("ends inside the palette");
    }
    const std::span<const std::uint8_t> rgb = in.bytes(paletteBytes);
    sprite.paletteRgb.assign(rgb.begin(), rgb.end());
    expandPalette(sprite);

    // The count comes from the file: room is made only for the single frames the rest of the
    // file could hold, and any further entries grow the list as they are actually read.
    const std::int32_t entries = std::max(sprite.header.frameCount, 0);
    sprite.frames.reserve(
        std::min(static_cast<std::size_t>(entries), in.remaining() / sprite::kFrameRecordOverhead));
    for (std::int32_t entry = 0; entry < entries; ++entry) {
        const std::int32_t kind = in.i32();
        if (!in.ok()) {
            return failure("ends inside " + frameText(nextFrameNumber(sprite)));
        }
        if (kind == static_cast<std::int32_t>(sprite::FrameKind::single)) {
            FrameNode node;
            if (auto error = readFrameBody(in, node, nextFrameNumber(sprite))) {
                return *error;
            }
            sprite.frames.push_back(std::move(node));
        } else if (kind == static_cast<std::int32_t>(sprite::FrameKind::group)) {
            if (auto error = readFrameGroup(in, sprite, entry)) {
                return *error;
            }
        } else {
            // An unknown kind has no known body: the entry stays an empty frame and the next
            // four bytes are the following entry's kind.
            FrameNode node;
            node.frameKind = kind;
            sprite.frames.push_back(std::move(node));
        }
    }

    sprite.displayWidth = maxWidth;
    sprite.displayHeight = maxHeight;
    return sprite;
}

sprite::Result<LoadedSprite> readSprite(std::span<const std::uint8_t> bytes) {
    sprite::Result<LoadedSprite> loaded = readAnyVersion(bytes);
    // Only the magic is checked before reading, so a sprite of another version that happens to
    // fit the layout loads; one that does not (as Quake's version 1, whose header is shorter and
    // which has no palette) fails for its version rather than for whatever byte went wrong.
    constexpr std::size_t kVersionEnd = 8;
    if (!loaded && bytes.size() >= kVersionEnd && loaded.error().reason != "not a sprite") {
        ByteReader in(bytes.subspan(4, 4));
        const std::int32_t version = in.i32();
        if (version != sprite::kVersion) {
            return failure("version " + std::to_string(version) +
                           " is not supported (only version " + std::to_string(sprite::kVersion) +
                           " is)");
        }
    }
    return loaded;
}

sprite::Result<LoadedSprite> loadSprite(const std::string& path) {
    if (path.empty()) {
        return failure("no file given");
    }
    auto bytes = sprite::readFile(path);
    if (!bytes) {
        return bytes.error();
    }
    auto loaded = readSprite(bytes.value());
    if (!loaded) {
        return Error{path, loaded.error().reason};
    }
    return loaded;
}

}  // namespace viewer
