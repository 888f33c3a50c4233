#include "thumbnail.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "sprite/io/byte_io.h"
#include "sprite/io/file_io.h"
#include "sprite/png/png_format.h"
#include "sprite/spr/sprite_format.h"
#include "viewer/core/mode_colours.h"

namespace spritetool {

namespace {

using sprite::Error;

// The largest maximum size a sprite may claim, as the viewer loads them.
constexpr std::int32_t kMaxDisplaySide = 4096;
// Frame bytes read at a time: whole rows, about this many.
constexpr std::size_t kReadPiece = std::size_t{256} << 10;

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

// The sum of the pixels' alpha, four sums at a time so that the lookups overlap.
std::uint64_t pieceCoverage(std::span<const std::uint8_t> pixels,
                            const std::array<std::uint32_t, 256>& alpha) {
    std::uint64_t sums[4] = {0, 0, 0, 0};
    const std::uint8_t* p = pixels.data();
    const std::size_t quads = pixels.size() / 4;
    for (std::size_t i = 0; i < quads; ++i, p += 4) {
        sums[0] += alpha[p[0]];
        sums[1] += alpha[p[1]];
        sums[2] += alpha[p[2]];
        sums[3] += alpha[p[3]];
    }
    for (std::size_t i = 4 * quads; i < pixels.size(); ++i) {
        sums[0] += alpha[pixels[i]];
    }
    return sums[0] + sums[1] + sums[2] + sums[3];
}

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
    const viewer::ModeColours colours = viewer::modeColours(*rgb, header.transparencyMode);
    std::array<std::uint32_t, 256> alpha{};
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        alpha[i] = colours[i][3];
    }
    if (header.frameCount < 0) {
        return Error{{}, "bad frame count (" + std::to_string(header.frameCount) + ")"};
    }
    // Every frame is read once, in order, for its coverage; of each only the pixels its picture
    // takes are kept (those under the centres of the output pixels), and of the frames only the
    // most visible one's: memory follows the picture, not the file. A file that ends inside a
    // frame is drawn from the whole frames before it, as far as there are any.
    viewer::VisibleFrameChoice choice;
    std::vector<std::uint8_t> samples;
    std::vector<std::uint8_t> bestSamples;
    ImageSize bestSize;
    std::size_t number = 0;  // frames met so far, as the loader numbers them
    std::optional<Error> cut;
    const auto cutHere = [&] { return Error{{}, "ends inside frame " + std::to_string(number)}; };
    // One frame from its head on; false when the file ends inside it.
    // alone: the sprite's only frame, whose coverage decides nothing; of it only the rows the
    // picture takes are read, the others skipped (a seek in a file).
    const auto readFrame = [&](bool alone) -> sprite::Result<bool> {
        const auto frameHead = in.take(sprite::kFrameHeadSize);
        if (!frameHead) {
            return false;
        }
        sprite::ByteReader frameReader(*frameHead);
        const sprite::SpriteFrame frame = sprite::readFrameHead(frameReader);
        const std::int64_t count = std::int64_t{frame.width} * std::int64_t{frame.height};
        if (frame.width < 0 || frame.height < 0 || count > std::int64_t{INT32_MAX}) {
            return Error{{},
                         "bad frame size in frame " + std::to_string(number) + " (" +
                             std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                             ")"};
        }
        if (count == 0) {
            return true;  // no pixels: nothing to show
        }
        const ImageSize size = fitThumbnail(frame.width, frame.height, box);
        samples.resize(std::size_t{1} * static_cast<std::size_t>(size.width) *
                       static_cast<std::size_t>(size.height));
        std::vector<std::size_t> columns(static_cast<std::size_t>(size.width));
        for (std::int64_t x = 0; x < size.width; ++x) {
            columns[static_cast<std::size_t>(x)] = static_cast<std::size_t>(
                (2 * x + 1) * frame.width / (2 * std::int64_t{size.width}));
        }
        const auto rowBytes = static_cast<std::size_t>(frame.width);
        const bool wholeRows = size.width == frame.width;
        const std::int64_t rowsAtOnce =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(kReadPiece / rowBytes));
        std::uint64_t coverage = 0;
        std::int64_t y = 0;  // the next output row
        std::uint8_t* to = samples.data();
        const auto sample = [&](const std::uint8_t* from) {
            if (wholeRows) {
                std::memcpy(to, from, rowBytes);
                to += rowBytes;
            } else {
                for (const std::size_t column : columns) {
                    *to++ = from[column];
                }
            }
        };
        std::int64_t rowsRead = 0;  // rows read or skipped, when alone
        std::optional<std::span<const std::uint8_t>> line;
        for (; alone && y < size.height; ++y) {
            const std::int64_t source =
                (2 * y + 1) * frame.height / (2 * std::int64_t{size.height});
            if (source >= rowsRead) {
                if (!in.skip(static_cast<std::uint64_t>(source - rowsRead) * rowBytes) ||
                    !(line = in.take(rowBytes))) {
                    return false;
                }
                rowsRead = source + 1;
            }
            sample(line->data());
        }
        if (alone && !in.skip(static_cast<std::uint64_t>(frame.height - rowsRead) * rowBytes)) {
            return false;
        }
        for (std::int64_t row = 0; !alone && row < frame.height; row += rowsAtOnce) {
            const std::int64_t rows = std::min(rowsAtOnce, frame.height - row);
            const auto piece = in.take(static_cast<std::size_t>(rows) * rowBytes);
            if (!piece) {
                return false;
            }
            coverage += pieceCoverage(*piece, alpha);
            // Output rows whose centre lies on a source row of this piece.
            for (; y < size.height; ++y) {
                const std::int64_t source =
                    (2 * y + 1) * frame.height / (2 * std::int64_t{size.height});
                if (source >= row + rows) {
                    break;
                }
                sample(piece->data() + static_cast<std::size_t>(source - row) * rowBytes);
            }
        }
        choice.add(number - 1, coverage);
        if (choice.best() == number - 1) {
            std::swap(samples, bestSamples);
            bestSize = size;
        }
        return true;
    };
    for (std::int32_t entry = 0; entry < header.frameCount && !cut; ++entry) {
        const auto kindBytes = in.take(4);
        if (!kindBytes) {
            ++number;
            cut = cutHere();
            break;
        }
        sprite::ByteReader kindReader(*kindBytes);
        const std::int32_t kind = kindReader.i32();
        std::int32_t frames = 1;
        if (kind == static_cast<std::int32_t>(sprite::FrameKind::group)) {
            const auto countBytes = in.take(4);
            sprite::ByteReader countReader(countBytes ? *countBytes
                                                      : std::span<const std::uint8_t>());
            frames = countReader.i32();
            if (!countBytes || (frames > 0 && !in.skip(4 * static_cast<std::uint64_t>(frames)))) {
                ++number;
                cut = cutHere();
                break;
            }
            if (frames < 0) {
                return Error{{},
                             "bad group size in frame " + std::to_string(number + 1) + " (" +
                                 std::to_string(frames) + ")"};
            }
        } else if (kind != static_cast<std::int32_t>(sprite::FrameKind::single)) {
            // An entry of unknown kind has no body: an empty frame, the next entry right after.
            ++number;
            continue;
        }
        for (std::int32_t i = 0; i < frames; ++i) {
            ++number;
            const bool alone = header.frameCount == 1 && frames == 1;
            const sprite::Result<bool> read = readFrame(alone);
            if (!read) {
                return read.error();
            }
            if (!read.value()) {
                cut = cutHere();
                break;
            }
        }
    }
    if (!choice.best()) {
        if (cut) {
            return *cut;
        }
        return Error{{}, number == 0 ? "has no frames" : "no frame has pixels"};
    }
    RgbaImage image;
    image.width = bestSize.width;
    image.height = bestSize.height;
    image.pixels.resize(4 * bestSamples.size());
    std::uint8_t* to = image.pixels.data();
    for (const std::uint8_t index : bestSamples) {
        std::memcpy(to, colours[index].data(), 4);
        to += 4;
    }
    return image;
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
            reason != "no frame has pixels") {
            return Error{path, "version " + std::to_string(*version) +
                                   " is not supported (only version " +
                                   std::to_string(sprite::kVersion) + " is)"};
        }
        return Error{path, reason};
    }
    // Frames cut short by a read failure are no picture to show.
    if (!in.ok()) {
        return in.status().error();
    }
    return image;
}

sprite::Result<std::vector<std::uint8_t>> encodePng(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t{4} * image.width * image.height) {
        return sprite::Error{{}, "no image to write"};
    }
    sprite::png::WriteOptions options;
    options.filter = sprite::png::RowFilter::up;
    return sprite::png::encodeRgbaPng({static_cast<std::uint32_t>(image.width),
                                       static_cast<std::uint32_t>(image.height), image.pixels},
                                      options);
}

}  // namespace spritetool
