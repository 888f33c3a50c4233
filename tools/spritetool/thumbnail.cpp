#include "thumbnail.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "sprite/io/byte_io.h"
#include "sprite/io/file_io.h"
#include "sprite/spr/sprite_format.h"

namespace spritetool {

namespace {

using sprite::Error;

constexpr std::uint8_t kAlphatestIndex = 255;  // the colour alphatest sprites leave out
// The largest maximum size a sprite may claim, as the viewer loads them.
constexpr std::int32_t kMaxDisplaySide = 4096;

// One RGBA value per possible index; those past the palette stay opaque black.
using ColourLookup = std::array<std::array<std::uint8_t, 4>, 256>;

ColourLookup colourLookup(std::span<const std::uint8_t> paletteRgb, std::int32_t mode) {
    ColourLookup lookup{};
    for (auto& entry : lookup) {
        entry = {0, 0, 0, 255};
    }
    const std::size_t colours = std::min(paletteRgb.size() / 3, std::size_t{256});
    for (std::size_t i = 0; i < colours; ++i) {
        lookup[i] = {paletteRgb[3 * i], paletteRgb[3 * i + 1], paletteRgb[3 * i + 2], 255};
    }
    if (mode == static_cast<std::int32_t>(sprite::TransparencyMode::alphatest)) {
        lookup[kAlphatestIndex] = {0, 0, 0, 0};
    }
    return lookup;
}

// Exact byte counts from the sprite file, in order.
class SpriteStream {
public:
    explicit SpriteStream(const std::string& path) : m_in(path) {}

    sprite::InputFile& file() { return m_in; }
    // count bytes, or none when the file ends first or cannot be read (file() says which).
    std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
        m_buffer.clear();
        if (m_in.append(m_buffer, count) != count) {
            return std::nullopt;
        }
        return std::span<const std::uint8_t>(m_buffer);
    }
    bool skip(std::uint64_t count) { return m_in.skip(count); }

private:
    sprite::InputFile m_in;
    std::vector<std::uint8_t> m_buffer;
};

// Everything after the 40-byte header, which head holds.
sprite::Result<RgbaImage> readThumbnail(SpriteStream& in, std::span<const std::uint8_t> head,
                                        int box, std::optional<std::int32_t>& version) {
    const auto ends = [](const std::string& where) { return Error{{}, "ends inside " + where}; };
    sprite::ByteReader headReader(head);
    const sprite::SpriteHeader header = sprite::readHeader(headReader);
    version = header.version;
    if (header.maxWidth < 0 || header.maxHeight < 0 || header.maxWidth > kMaxDisplaySide ||
        header.maxHeight > kMaxDisplaySide) {
        return Error{{},
                     "bad maximum size (" + std::to_string(header.maxWidth) + " x " +
                         std::to_string(header.maxHeight) + ")"};
    }
    const auto sizeBytes = in.take(2);
    if (!sizeBytes) {
        return ends("the palette");
    }
    const auto paletteSize = static_cast<std::int16_t>((*sizeBytes)[0] | (*sizeBytes)[1] << 8);
    if (paletteSize < 0) {
        return Error{{}, "bad palette size (" + std::to_string(paletteSize) + ")"};
    }
    const auto rgb = in.take(3 * static_cast<std::size_t>(paletteSize));
    if (!rgb) {
        return ends("the palette");
    }
    const ColourLookup lookup = colourLookup(*rgb, header.transparencyMode);
    if (header.frameCount < 0) {
        return Error{{}, "bad frame count (" + std::to_string(header.frameCount) + ")"};
    }
    // The first frame: the first single frame, or the first frame of the first group that has
    // any; an entry of unknown kind is an empty frame.
    for (std::int32_t entry = 0; entry < header.frameCount; ++entry) {
        const auto kindBytes = in.take(4);
        if (!kindBytes) {
            return ends("frame 1");
        }
        sprite::ByteReader kindReader(*kindBytes);
        const std::int32_t kind = kindReader.i32();
        if (kind == static_cast<std::int32_t>(sprite::FrameKind::group)) {
            const auto countBytes = in.take(4);
            if (!countBytes) {
                return ends("frame 1");
            }
            sprite::ByteReader countReader(*countBytes);
            const std::int32_t count = countReader.i32();
            if (count < 0) {
                return Error{{}, "bad group size in frame 1 (" + std::to_string(count) + ")"};
            }
            if (!in.skip(4 * static_cast<std::uint64_t>(count))) {
                return ends("frame 1");
            }
            if (count == 0) {
                continue;
            }
        } else if (kind != static_cast<std::int32_t>(sprite::FrameKind::single)) {
            return Error{{}, "first frame has no pixels"};
        }
        const auto frameHead = in.take(sprite::kFrameHeadSize);
        if (!frameHead) {
            return ends("frame 1");
        }
        sprite::ByteReader frameReader(*frameHead);
        const sprite::SpriteFrame frame = sprite::readFrameHead(frameReader);
        const std::int64_t count = std::int64_t{frame.width} * std::int64_t{frame.height};
        if (frame.width < 0 || frame.height < 0 || count > std::int64_t{INT32_MAX}) {
            return Error{{},
                         "bad frame size in frame 1 (" + std::to_string(frame.width) + " x " +
                             std::to_string(frame.height) + ")"};
        }
        if (count == 0) {
            return Error{{}, "first frame has no pixels"};
        }
        // Each output row takes the source row under its centre: rows are read in order, those
        // no output row takes skipped, one row in memory.
        const ImageSize size = fitThumbnail(frame.width, frame.height, box);
        RgbaImage image;
        image.width = size.width;
        image.height = size.height;
        image.pixels.resize(std::size_t{4} * size.width * size.height);
        std::vector<std::size_t> columns(static_cast<std::size_t>(size.width));
        for (std::int64_t x = 0; x < size.width; ++x) {
            columns[static_cast<std::size_t>(x)] = static_cast<std::size_t>(
                (2 * x + 1) * frame.width / (2 * std::int64_t{size.width}));
        }
        const auto rowBytes = static_cast<std::size_t>(frame.width);
        std::int64_t rowsRead = 0;  // source rows read or skipped so far
        std::optional<std::span<const std::uint8_t>> row;
        std::uint8_t* to = image.pixels.data();
        for (std::int64_t y = 0; y < size.height; ++y) {
            const std::int64_t sourceRow =
                (2 * y + 1) * frame.height / (2 * std::int64_t{size.height});
            if (sourceRow >= rowsRead) {
                if (!in.skip(static_cast<std::uint64_t>(sourceRow - rowsRead) * rowBytes) ||
                    !(row = in.take(rowBytes))) {
                    return ends("frame 1");
                }
                rowsRead = sourceRow + 1;
            }
            for (const std::size_t column : columns) {
                std::memcpy(to, lookup[(*row)[column]].data(), 4);
                to += 4;
            }
        }
        // The rest of the frame must be there, as the loader wants every byte of it.
        if (!in.skip(static_cast<std::uint64_t>(frame.height - rowsRead) * rowBytes)) {
            return ends("frame 1");
        }
        return image;
    }
    return Error{{}, "has no frames"};
}

}  // namespace

ImageSize fitThumbnail(int width, int height, int box) {
    const auto w = static_cast<std::int64_t>(width);
    const auto h = static_cast<std::int64_t>(height);
    const auto b = static_cast<std::int64_t>(box);
    if (w <= b && h <= b) {
        const std::int64_t factor = std::min(b / w, b / h);
        return {static_cast<int>(w * factor), static_cast<int>(h * factor)};
    }
    // The longer side fills the box; the other keeps the proportion, rounded to nearest.
    const auto shorter = [b](std::int64_t side, std::int64_t longer) {
        return static_cast<int>(std::max<std::int64_t>(1, (side * b + longer / 2) / longer));
    };
    if (w >= h) {
        return {box, shorter(h, w)};
    }
    return {shorter(w, h), box};
}

sprite::Result<RgbaImage> fileThumbnail(const std::string& path, int box) {
    if (path.empty()) {
        return Error{path, "no file given"};
    }
    SpriteStream stream(path);
    sprite::InputFile& in = stream.file();
    if (!in.ok()) {
        return in.status().error();
    }
    // Input that does not start as a sprite is refused after its first four bytes; one cut
    // inside its magic or header is a truncated sprite.
    std::vector<std::uint8_t> head;
    in.append(head, sprite::kMagicText.size());
    if (!std::equal(head.begin(), head.end(), sprite::kMagicText.begin())) {
        return Error{path, "not a sprite"};
    }
    in.append(head, sprite::kHeaderSize - head.size());
    if (!in.ok()) {
        return in.status().error();
    }
    if (head.size() < sprite::kHeaderSize) {
        return Error{path, "ends inside the header"};
    }
    std::optional<std::int32_t> version;
    auto image = readThumbnail(stream, head, box, version);
    if (!image) {
        if (!in.ok()) {
            return in.status().error();
        }
        const std::string& reason = image.error().reason;
        // A sprite of another version that does not fit this layout fails for its version.
        if (version && *version != sprite::kVersion && reason != "has no frames" &&
            reason != "first frame has no pixels") {
            return Error{path, "version " + std::to_string(*version) +
                                   " is not supported (only version " +
                                   std::to_string(sprite::kVersion) + " is)"};
        }
        return Error{path, reason};
    }
    return image;
}

sprite::Result<std::vector<std::uint8_t>> encodePng(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t{4} * image.width * image.height) {
        return sprite::Error{{}, "no image to write"};
    }
    // libpng's simplified interface keeps its error handling (setjmp) to itself.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = 4 * image.width;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr) ==
        0) {
        sprite::Error error{{}, std::string("cannot encode PNG: ") + png.message};
        png_image_free(&png);
        return error;
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), stride,
                                  nullptr) == 0) {
        sprite::Error error{{}, std::string("cannot encode PNG: ") + png.message};
        png_image_free(&png);
        return error;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace spritetool
