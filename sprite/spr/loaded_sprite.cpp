#include "loaded_sprite.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "sprite/io/file_io.h"

namespace viewer {

namespace {

using sprite::ByteReader;
using sprite::Error;

Error failure(std::string reason) {
    return Error{std::string(), std::move(reason)};
}

std::string frameText(std::size_t number) {
    return "frame " + std::to_string(number);
}

std::int32_t i32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return sprite::loadI32(bytes.data() + at);
}

// What the walk over the frame entries meets, in file order; offsets are from the file's start.
// The first pass only counts, the second keeps.
struct FrameCount {
    std::size_t frames = 0;
    std::size_t groups = 0;

    void unknownOrSingle(std::size_t) { ++frames; }
    void group(std::int32_t, std::size_t, std::size_t) { ++groups; }
    void groupFrame(std::size_t) { ++frames; }
};

// Checks one frame head and steps over its pixels. Every size comes from the file, so the pixel
// count is checked against what is left.
std::optional<Error> skipFrameBody(ByteReader& in, std::size_t number) {
    const sprite::SpriteFrame head = sprite::readFrameHead(in);
    if (!in.ok()) {
        return failure("ends inside " + frameText(number));
    }
    const std::int64_t count = std::int64_t{head.width} * std::int64_t{head.height};
    if (head.width < 0 || head.height < 0 || count > std::int64_t{INT32_MAX}) {
        return failure("bad frame size in " + frameText(number) + " (" +
                       std::to_string(head.width) + " x " + std::to_string(head.height) + ")");
    }
    if (!in.skip(static_cast<std::size_t>(count))) {
        return failure("ends inside " + frameText(number));
    }
    return std::nullopt;
}

// Walks `entries` frame entries from the reader's position and tells visit what it finds; the
// frame numbers in the errors count from 1 in list order. A frame group is an int32 count, count
// float32 intervals, then count heads with their pixels and no kind words between them.
template <class Visitor>
std::optional<Error> walkFrames(ByteReader& in, std::int32_t entries, Visitor& visit) {
    std::size_t frames = 0;  // frames met so far
    for (std::int32_t entry = 0; entry < entries; ++entry) {
        const std::size_t kindAt = in.position();
        const std::int32_t kind = in.i32();
        if (!in.ok()) {
            return failure("ends inside " + frameText(frames + 1));
        }
        if (kind == static_cast<std::int32_t>(sprite::FrameKind::group)) {
            const std::int32_t count = in.i32();
            if (!in.ok()) {
                return failure("ends inside " + frameText(frames + 1));
            }
            if (count < 0) {
                return failure("bad group size in " + frameText(frames + 1) + " (" +
                               std::to_string(count) + ")");
            }
            const std::size_t intervalsAt = in.position();
            if (!in.skip(4 * static_cast<std::size_t>(count))) {
                return failure("ends inside " + frameText(frames + 1));
            }
            if (count > 0) {
                visit.group(entry, intervalsAt, static_cast<std::size_t>(count));
            }
            for (std::int32_t i = 0; i < count; ++i) {
                visit.groupFrame(in.position());
                if (auto error = skipFrameBody(in, ++frames)) {
                    return error;
                }
            }
        } else {
            // A single frame has a head and pixels; an unknown kind has no known body, so the
            // entry stays an empty frame and the next four bytes are the following entry's kind.
            visit.unknownOrSingle(kindAt);
            ++frames;
            if (kind == static_cast<std::int32_t>(sprite::FrameKind::single)) {
                if (auto error = skipFrameBody(in, frames)) {
                    return error;
                }
            }
        }
    }
    return std::nullopt;
}

// The header, palette and frame count, and where the frame entries start.
struct SpriteStart {
    LoadedSprite sprite;
    std::size_t framesAt = 0;
};

sprite::Result<SpriteStart> readStart(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    SpriteStart start;
    LoadedSprite& sprite = start.sprite;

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

    if (sprite.header.frameCount < 0) {
        return failure("bad frame count (" + std::to_string(sprite.header.frameCount) + ")");
    }
    sprite.displayWidth = maxWidth;
    sprite.displayHeight = maxHeight;
    start.framesAt = in.position();
    return start;
}

}  // namespace

// Builds a FrameList in the second pass, into room the first pass measured.
struct FrameListBuilder {
    FrameList& list;

    void unknownOrSingle(std::size_t at) {
        list.m_offsets.push_back(static_cast<std::uint32_t>(at));
    }
    void group(std::int32_t entry, std::size_t intervalsAt, std::size_t count) {
        list.m_groups.push_back({static_cast<std::uint32_t>(list.m_offsets.size()),
                                 static_cast<std::uint32_t>(count), entry,
                                 static_cast<std::uint32_t>(intervalsAt)});
    }
    void groupFrame(std::size_t at) { list.m_offsets.push_back(static_cast<std::uint32_t>(at)); }

    // The two passes. bytes become the list's own, either copied from a span or moved in.
    template <class Bytes>
    static sprite::Result<LoadedSprite> read(Bytes&& bytes) {
        const std::span<const std::uint8_t> view(bytes);
        auto start = readStart(view);
        if (!start) {
            return start.error();
        }
        LoadedSprite& sprite = start.value().sprite;
        const std::int32_t entries = sprite.header.frameCount;

        ByteReader counting(view);
        counting.seek(start.value().framesAt);
        FrameCount count;
        if (auto error = walkFrames(counting, entries, count)) {
            return *error;
        }
        // Offsets are 32-bit; a file read from disk is far smaller (sprite::kMaxWholeFileSize).
        const std::size_t end = counting.position();
        if (end > std::numeric_limits<std::uint32_t>::max()) {
            return failure("too large (more than 4 GiB)");
        }

        FrameList& list = sprite.frames;
        if constexpr (std::is_same_v<std::decay_t<Bytes>, std::vector<std::uint8_t>> &&
                      !std::is_const_v<std::remove_reference_t<Bytes>>) {
            list.m_bytes = std::move(bytes);
        } else {
            list.m_bytes.assign(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(end));
        }
        list.m_offsets.reserve(count.frames);
        list.m_groups.reserve(count.groups);
        ByteReader keeping(list.m_bytes);
        keeping.seek(start.value().framesAt);
        FrameListBuilder builder{list};
        walkFrames(keeping, entries, builder);
        return std::move(sprite);
    }
};

FrameNode FrameList::operator[](std::size_t index) const {
    FrameNode node;
    const std::span<const std::uint8_t> bytes(m_bytes);
    std::size_t head = m_offsets[index];
    // The group whose frames include index, if any: the last group starting at or before it.
    const auto after = std::upper_bound(
        m_groups.begin(), m_groups.end(), index,
        [](std::size_t i, const GroupSpan& group) { return i < group.firstFrame; });
    if (after != m_groups.begin() &&
        index - std::prev(after)->firstFrame < std::prev(after)->count) {
        const GroupSpan& group = *std::prev(after);
        node.frameKind = static_cast<std::int32_t>(sprite::FrameKind::group);
        node.group = group.entry;
        const std::int32_t bits = i32At(bytes, group.intervals + 4 * (index - group.firstFrame));
        std::memcpy(&node.interval, &bits, sizeof node.interval);
    } else {
        node.frameKind = i32At(bytes, head);
        if (node.frameKind != static_cast<std::int32_t>(sprite::FrameKind::single)) {
            return node;  // an entry of unknown kind: an empty frame
        }
        head += 4;
    }
    ByteReader in(bytes.subspan(head));
    const sprite::SpriteFrame frame = sprite::readFrameHead(in);
    node.originX = frame.originX;
    node.originY = frame.originY;
    node.width = frame.width;
    node.height = frame.height;
    const std::size_t count =
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    node.pixels = bytes.subspan(head + sprite::kFrameHeadSize, count);
    node.pixelCount = static_cast<std::int32_t>(count);
    return node;
}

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

namespace {

// The version field, when the file is long enough to hold it.
std::optional<std::int32_t> storedVersion(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kVersionEnd = 8;
    if (bytes.size() < kVersionEnd) {
        return std::nullopt;
    }
    ByteReader in(bytes.subspan(4, 4));
    return in.i32();
}

// Only the magic is checked before reading, so a sprite of another version that happens to fit
// the layout loads; one that does not (as Quake's version 1, whose header is shorter and which
// has no palette) fails for its version rather than for whatever byte went wrong.
sprite::Result<LoadedSprite> explainVersion(sprite::Result<LoadedSprite> loaded,
                                            std::optional<std::int32_t> version) {
    if (!loaded && version && *version != sprite::kVersion &&
        loaded.error().reason != "not a sprite") {
        return failure("version " + std::to_string(*version) + " is not supported (only version " +
                       std::to_string(sprite::kVersion) + " is)");
    }
    return loaded;
}

}  // namespace

sprite::Result<LoadedSprite> readSprite(std::span<const std::uint8_t> bytes) {
    return explainVersion(FrameListBuilder::read(bytes), storedVersion(bytes));
}

sprite::Result<LoadedSprite> readSprite(std::vector<std::uint8_t>&& bytes) {
    const std::optional<std::int32_t> version = storedVersion(bytes);
    return explainVersion(FrameListBuilder::read(std::move(bytes)), version);
}

sprite::Result<LoadedSprite> loadSprite(const std::string& path) {
    if (path.empty()) {
        return failure("no file given");
    }
    sprite::InputFile in(path);
    std::vector<std::uint8_t> bytes;
    // Input that does not start as a sprite is refused without reading on: a pipe of anything
    // else costs four bytes.
    in.append(bytes, sprite::kMagicText.size());
    if (in.ok() && bytes.size() == sprite::kMagicText.size() &&
        !std::equal(bytes.begin(), bytes.end(), sprite::kMagicText.begin())) {
        return Error{path, "not a sprite"};
    }
    if (const sprite::Status read = in.appendRest(bytes); !read) {
        return read.error();
    }
    auto loaded = readSprite(std::move(bytes));
    if (!loaded) {
        return Error{path, loaded.error().reason};
    }
    return loaded;
}

}  // namespace viewer
