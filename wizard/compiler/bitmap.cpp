#include "bitmap.h"

#include <algorithm>
#include <cstring>

#include "sprite/byte_io.h"
#include "sprite/file_io.h"

namespace compiler {

namespace {

// Offsets from the start of the file; the information header fields are those every header
// size read here shares with the 40-byte one.
constexpr std::size_t kPixelOffsetField = 10;
constexpr std::size_t kInfoSizeField = 14;
constexpr std::size_t kWidthField = 18;
constexpr std::size_t kHeightField = 22;
constexpr std::size_t kBitsPerPixelField = 28;
constexpr std::size_t kCompressionField = 30;
constexpr std::size_t kColoursUsedField = 46;

bool knownInfoSize(std::uint32_t size) {
    return size == sprite::kBitmapInfoHeaderSize || size == sprite::kBitmapV4HeaderSize ||
           size == sprite::kBitmapV5HeaderSize;
}

// Run-length escapes: a zero count followed by one of these, or by an absolute run of 3 to 255.
constexpr std::uint8_t kRleEndOfLine = 0;
constexpr std::uint8_t kRleEndOfBitmap = 1;
constexpr std::uint8_t kRleDelta = 2;

// Stored rows are counted from the first in the file; the output keeps the top row first.
struct RowOrder {
    std::size_t width;
    std::size_t height;
    bool bottomUp;

    std::uint8_t* row(std::span<std::uint8_t> out, std::size_t storedRow) const {
        const std::size_t r = bottomUp ? height - 1 - storedRow : storedRow;
        return out.data() + r * width;
    }
};

BitmapReason decodeUncompressed(std::span<const std::uint8_t> file, const BitmapLayout& layout,
                                const RowOrder& order, std::span<std::uint8_t> out) {
    const std::size_t stride = sprite::bitmapStride(order.width);
    for (std::size_t y = 0; y < order.height; ++y) {
        std::memcpy(order.row(out, y), file.data() + layout.pixelOffset + y * stride, order.width);
    }
    return BitmapReason::accepted;
}

// Refuses every stream that would write outside the image or that ends without its end-of-bitmap
// code. Each step consumes at least two bytes, so the loop ends with the data.
BitmapReason decodeRunLengths(std::span<const std::uint8_t> file, const BitmapLayout& layout,
                              const RowOrder& order, std::span<std::uint8_t> out) {
    sprite::ByteReader in(file.subspan(layout.pixelOffset));
    std::size_t x = 0;
    std::size_t y = 0;  // stored row
    for (;;) {
        const std::uint8_t count = in.u8();
        const std::uint8_t value = in.u8();
        if (!in.ok()) {
            return BitmapReason::damagedRunLengths;
        }
        if (count > 0) {
            if (y >= order.height || count > order.width - x) {
                return BitmapReason::damagedRunLengths;
            }
            std::memset(order.row(out, y) + x, value, count);
            x += count;
            continue;
        }
        switch (value) {
            case kRleEndOfLine:
                if (y >= order.height) {
                    return BitmapReason::damagedRunLengths;
                }
                x = 0;
                ++y;
                break;
            case kRleEndOfBitmap:
                return BitmapReason::accepted;
            case kRleDelta: {
                const std::uint8_t dx = in.u8();
                const std::uint8_t dy = in.u8();
                // Moving to the end of a row or just below the image is harmless: nothing can be
                // written there without another refusal.
                if (!in.ok() || dx > order.width - x || dy > order.height - y) {
                    return BitmapReason::damagedRunLengths;
                }
                x += dx;
                y += dy;
                break;
            }
            default: {
                // Absolute run: `value` literal bytes, padded to an even count.
                const std::span<const std::uint8_t> literal = in.bytes(value);
                if ((value & 1) != 0) {
                    in.skip(1);
                }
                if (!in.ok() || y >= order.height || value > order.width - x) {
                    return BitmapReason::damagedRunLengths;
                }
                std::memcpy(order.row(out, y) + x, literal.data(), value);
                x += value;
                break;
            }
        }
    }
}

}  // namespace

std::string_view reasonText(BitmapReason reason) {
    switch (reason) {
        case BitmapReason::accepted:
            return "accepted";
        case BitmapReason::cannotOpen:
            return "cannot be opened... not loading.";
        case BitmapReason::tooShort:
            return "file too short... not loading.";
        case BitmapReason::tooLarge:
            return "dimension more than 256 pixels... not loading.";
        case BitmapReason::notMultipleOf8:
            return "dimension not multiple of 8... not loading.";
        case BitmapReason::not256Colours:
            return "not 256 colors... not loading.";
        case BitmapReason::differentPalette:
            return "doesn't share the same palette... not loading.";
        case BitmapReason::unsupportedHeader:
            return "unknown bitmap header... not loading.";
        case BitmapReason::tooManyColours:
            return "more than 256 colors... not loading.";
        case BitmapReason::unsupportedCompression:
            return "unsupported compression... not loading.";
        case BitmapReason::emptyOrMirrored:
            return "dimension zero or negative... not loading.";
        case BitmapReason::misplacedPixels:
            return "pixel data misplaced... not loading.";
        case BitmapReason::pixelsCutShort:
            return "pixel data cut short... not loading.";
        case BitmapReason::damagedRunLengths:
            return "compressed data damaged... not loading.";
    }
    return "unknown reason... not loading.";
}

std::optional<BitmapLayout> readBitmapLayout(std::span<const std::uint8_t> file) {
    sprite::ByteReader in(file);
    BitmapLayout layout;
    in.seek(kPixelOffsetField);
    layout.pixelOffset = in.u32();
    in.seek(kInfoSizeField);
    layout.infoSize = in.u32();
    if (in.ok() && !knownInfoSize(layout.infoSize)) {
        layout.tableEntries = 0;
        return layout;
    }
    in.seek(kWidthField);
    layout.width = in.i32();
    in.seek(kHeightField);
    layout.height = in.i32();
    in.seek(kBitsPerPixelField);
    layout.bitsPerPixel = in.u16();
    in.seek(kCompressionField);
    layout.compression = in.u32();
    in.seek(kColoursUsedField);
    layout.coloursUsed = in.u32();
    in.skip(sprite::kColourTableOffset - kColoursUsedField - 4);
    if (!in.ok()) {
        return std::nullopt;
    }
    // 0 colours used means 256; a count above 256 is refused later, and only 256 are compared.
    if (layout.coloursUsed > 0 && layout.coloursUsed < sprite::kColourTableEntries) {
        layout.tableEntries = layout.coloursUsed;
    }
    // 64-bit, since the header size may be anything up to 4 GiB.
    const std::uint64_t tableOffset =
        layout.infoSize > sprite::kBitmapInfoHeaderSize
            ? std::uint64_t{sprite::kBitmapFileHeaderSize} + layout.infoSize
            : std::uint64_t{sprite::kColourTableOffset};
    if (file.size() < tableOffset + 4 * layout.tableEntries) {
        return std::nullopt;
    }
    layout.tableOffset = static_cast<std::size_t>(tableOffset);
    return layout;
}

std::optional<ColourTable> referencePalette(std::span<const std::uint8_t> file) {
    const std::optional<BitmapLayout> layout = readBitmapLayout(file);
    if (!layout || layout->tableEntries == 0) {
        return std::nullopt;
    }
    ColourTable table{};
    std::memcpy(table.data(), file.data() + layout->tableOffset, 4 * layout->tableEntries);
    return table;
}

std::uint32_t transparentColour(const ColourTable& table) {
    constexpr std::size_t last = 4 * (sprite::kColourTableEntries - 1);
    const std::uint32_t blue = table[last];
    const std::uint32_t green = table[last + 1];
    const std::uint32_t red = table[last + 2];
    return red | green << 8 | blue << 16;
}

BitmapReason checkBitmap(std::span<const std::uint8_t> file, const ColourTable& reference) {
    const std::optional<BitmapLayout> layout = readBitmapLayout(file);
    if (!layout) {
        return BitmapReason::tooShort;
    }
    // The fields the tests read are where they are only in the headers known here.
    if (!knownInfoSize(layout->infoSize)) {
        return BitmapReason::unsupportedHeader;
    }
    const std::int32_t w = layout->width;
    const std::int32_t h = layout->height;
    if (w > kMaxSide || h > kMaxSide) {
        return BitmapReason::tooLarge;
    }
    if ((w & 7) != 0 || (h & 7) != 0) {
        return BitmapReason::notMultipleOf8;
    }
    if (layout->bitsPerPixel != kRequiredBitsPerPixel) {
        return BitmapReason::not256Colours;
    }
    if (*referencePalette(file) != reference) {
        return BitmapReason::differentPalette;
    }
    const BitmapReason form = checkForm(file, *layout);
    if (form != BitmapReason::accepted || layout->compression != sprite::kCompressionRle8) {
        return form;
    }
    // Run-length data can only be judged by decoding it; checkForm bounds it to 256 x 256.
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(w) *
                                      static_cast<std::size_t>(h < 0 ? -h : h));
    return decodePixels(file, *layout, scratch);
}

BitmapReason checkForm(std::span<const std::uint8_t> file, const BitmapLayout& layout,
                       std::int32_t maxSide) {
    if (!knownInfoSize(layout.infoSize)) {
        return BitmapReason::unsupportedHeader;
    }
    if (layout.coloursUsed > sprite::kColourTableEntries) {
        return BitmapReason::tooManyColours;
    }
    if (layout.compression != sprite::kCompressionNone &&
        layout.compression != sprite::kCompressionRle8) {
        return BitmapReason::unsupportedCompression;
    }
    // 64-bit, so that negating the most negative height cannot overflow.
    const std::int64_t w = layout.width;
    const std::int64_t rows = layout.height < 0 ? -std::int64_t{layout.height} : layout.height;
    if (w > maxSide || rows > maxSide) {
        return BitmapReason::tooLarge;
    }
    if (w <= 0 || rows == 0) {
        return BitmapReason::emptyOrMirrored;
    }
    if (layout.bitsPerPixel != kRequiredBitsPerPixel) {
        return BitmapReason::not256Colours;
    }
    if (layout.pixelOffset < layout.tableEnd()) {
        return BitmapReason::misplacedPixels;
    }
    if (layout.pixelOffset > file.size()) {
        return BitmapReason::pixelsCutShort;
    }
    if (layout.compression == sprite::kCompressionNone) {
        // The last row's padding is not needed, so it is not demanded.
        const std::size_t stride = sprite::bitmapStride(static_cast<std::size_t>(w));
        const std::size_t needed =
            stride * static_cast<std::size_t>(rows - 1) + static_cast<std::size_t>(w);
        if (file.size() - layout.pixelOffset < needed) {
            return BitmapReason::pixelsCutShort;
        }
    }
    return BitmapReason::accepted;
}

BitmapReason decodePixels(std::span<const std::uint8_t> file, const BitmapLayout& layout,
                          std::span<std::uint8_t> out, std::int32_t maxSide) {
    // Cheap enough to repeat, and it makes every layout safe to decode.
    const BitmapReason form = checkForm(file, layout, maxSide);
    if (form != BitmapReason::accepted) {
        return form;
    }
    const RowOrder order{
        static_cast<std::size_t>(layout.width),
        static_cast<std::size_t>(layout.height < 0 ? -std::int64_t{layout.height} : layout.height),
        layout.height > 0};
    if (out.size() != order.width * order.height) {
        return BitmapReason::pixelsCutShort;
    }
    if (layout.compression == sprite::kCompressionRle8) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return decodeRunLengths(file, layout, order, out);
    }
    return decodeUncompressed(file, layout, order, out);
}

BitmapReason readBitmap(std::span<const std::uint8_t> file, Bitmap& out, std::int32_t maxSide) {
    const std::optional<BitmapLayout> layout = readBitmapLayout(file);
    if (!layout) {
        return BitmapReason::tooShort;
    }
    BitmapReason reason = checkForm(file, *layout, maxSide);
    if (reason != BitmapReason::accepted) {
        return reason;
    }
    Bitmap bitmap;
    bitmap.width = layout->width;
    bitmap.height = layout->height < 0 ? -layout->height : layout->height;
    bitmap.colours = *referencePalette(file);
    bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width) *
                         static_cast<std::size_t>(bitmap.height));
    reason = decodePixels(file, *layout, bitmap.pixels, maxSide);
    if (reason == BitmapReason::accepted) {
        out = std::move(bitmap);
    }
    return reason;
}

BitmapReason CheckRun::check(std::span<const std::uint8_t> file) {
    if (!m_reference) {
        m_reference = referencePalette(file);
        if (!m_reference) {
            // Too short or of an unknown header, which the checks say before any palette test.
            return checkBitmap(file, ColourTable{});
        }
    }
    return checkBitmap(file, *m_reference);
}

BitmapReason CheckRun::checkFile(const std::string& path) {
    const sprite::Result<std::vector<std::uint8_t>> bytes = sprite::readFile(path);
    if (!bytes) {
        m_readFailure = bytes.error().reason;
        return BitmapReason::cannotOpen;
    }
    return check(bytes.value());
}

}  // namespace compiler
