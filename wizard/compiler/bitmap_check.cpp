#include "bitmap_check.h"

#include <vector>

namespace compiler {

std::string_view reasonText(BitmapReason reason) {
    switch (reason) {
        case BitmapReason::accepted:
            return "accepted";
        case BitmapReason::cannotOpen:
            return "cannot be opened... not loading.";
        case BitmapReason::isFolder:
            return "is a folder... not loading.";
        case BitmapReason::notRegularFile:
            return "not a regular file... not loading.";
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

BitmapReason checkHeaders(std::span<const std::uint8_t> file, const ColourTable& reference) {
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
    return checkHeaderForm(*layout);
}

BitmapReason checkBitmap(std::span<const std::uint8_t> file, const ColourTable& reference) {
    const BitmapReason headers = checkHeaders(file, reference);
    if (headers != BitmapReason::accepted) {
        return headers;
    }
    const BitmapLayout layout = *readBitmapLayout(file);
    const BitmapReason form = checkForm(file, layout);
    if (form != BitmapReason::accepted || layout.compression != sprite::kCompressionRle8) {
        return form;
    }
    // Run-length data can only be judged by decoding it; checkForm bounds it to 256 x 256.
    const std::size_t rows =
        static_cast<std::size_t>(layout.height < 0 ? -layout.height : layout.height);
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(layout.width) * rows);
    return decodePixels(file, layout, scratch);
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

BitmapReason CheckRun::checkFile(const std::string& path, BitmapFile& file) {
    m_readFailure.clear();
    const BitmapReason opened = file.open(path);
    if (opened != BitmapReason::accepted) {
        if (!file.error().ok()) {
            m_readFailure = file.error().error().reason;
        }
        return opened;
    }
    if (!m_reference) {
        m_reference = referencePalette(file.bytes());
        if (!m_reference) {
            return BitmapReason::tooShort;
        }
    }
    const BitmapReason headers = checkHeaders(file.bytes(), *m_reference);
    if (headers != BitmapReason::accepted) {
        return headers;
    }
    if (file.readRows() != BitmapReason::accepted) {
        if (!file.error().ok()) {
            m_readFailure = file.error().error().reason;
        }
        return BitmapReason::cannotOpen;
    }
    return checkBitmap(file.bytes(), *m_reference);
}

BitmapReason CheckRun::checkFile(const std::string& path) {
    BitmapFile file;
    return checkFile(path, file);
}

}  // namespace compiler
