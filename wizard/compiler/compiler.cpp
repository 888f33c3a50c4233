#include "compiler.h"

#include <algorithm>

#include "bitmap.h"
#include "sprite/byte_io.h"
#include "sprite/file_io.h"

namespace compiler {

namespace {

// What the first pass learns of one listed bitmap.
struct Source {
    BitmapLayout layout;
    std::size_t fileSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, whichever order they are stored in
};

// Reads one listed file into buffer and measures it. The checks made when the file was listed
// are not repeated; only what reading it needs is.
sprite::Result<Source> measure(const std::string& path, std::vector<std::uint8_t>& buffer) {
    const sprite::Status read = sprite::readFileInto(path, buffer);
    if (!read) {
        return read.error();
    }
    const std::optional<BitmapLayout> layout = readBitmapLayout(buffer);
    if (!layout) {
        return sprite::Error{path, std::string(reasonText(BitmapReason::tooShort))};
    }
    const BitmapReason form = checkForm(buffer, *layout);
    if (form != BitmapReason::accepted) {
        return sprite::Error{path, std::string(reasonText(form))};
    }
    Source source;
    source.layout = *layout;
    source.fileSize = buffer.size();
    source.width = layout->width;
    source.height = layout->height < 0 ? -layout->height : layout->height;
    return source;
}

bool sameLayout(const BitmapLayout& a, const BitmapLayout& b) {
    return a.pixelOffset == b.pixelOffset && a.infoSize == b.infoSize && a.width == b.width &&
           a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           a.compression == b.compression && a.coloursUsed == b.coloursUsed;
}

}  // namespace

// Two passes over the list, like the wizard's: the header needs the largest sides before the
// first byte goes out, and nothing is patched afterwards. Each pass reads one file at a time into
// the same buffer, and each frame record goes out in one write, so a compile costs little more
// than copying its bytes.
sprite::Status compileSprite(const std::vector<std::string>& frameList,
                             sprite::TransparencyMode mode, const std::string& outputPath) {
    if (frameList.empty()) {
        return sprite::Error{outputPath, "no frames to compile"};
    }
    // However it is spelled, an input would be destroyed by writing the sprite over it.
    if (const std::optional<std::string> input = sprite::findSameFile(outputPath, frameList)) {
        return sprite::Error{outputPath, "is the input " + *input + "; not written"};
    }
    std::vector<std::uint8_t> buffer;
    std::vector<Source> sources;
    sources.reserve(frameList.size());
    sprite::SpriteHeader header;
    header.transparencyMode = static_cast<std::int32_t>(mode);
    ColourTable colours{};
    for (const std::string& path : frameList) {
        sprite::Result<Source> source = measure(path, buffer);
        if (!source) {
            return source.error();
        }
        if (sources.empty()) {
            // All listed files share the first one's colour table.
            colours = *referencePalette(buffer);
        }
        const Source& s = sources.emplace_back(source.take());
        // Width and height are taken independently, possibly from different files.
        header.maxWidth = std::max(header.maxWidth, s.width);
        header.maxHeight = std::max(header.maxHeight, s.height);
    }
    header.boundingRadius = sprite::boundingRadiusFor(header.maxWidth, header.maxHeight);
    header.frameCount = static_cast<std::int32_t>(frameList.size());

    sprite::AtomicFile file(outputPath);
    std::vector<std::uint8_t> record;
    record.reserve(sprite::kFirstFrameOffset);
    sprite::ByteWriter writer(record);
    sprite::writeHeader(writer, header);
    writer.i16(sprite::kPaletteColours);
    // Stored blue, green, red, unused; the sprite holds red, green, blue.
    for (std::size_t i = 0; i < sprite::kColourTableEntries; ++i) {
        writer.u8(colours[4 * i + 2]);
        writer.u8(colours[4 * i + 1]);
        writer.u8(colours[4 * i]);
    }
    file.write(record);

    for (std::size_t i = 0; i < sources.size() && file.ok(); ++i) {
        const std::string& path = frameList[i];
        const Source& s = sources[i];
        const sprite::Status read = sprite::readFileInto(path, buffer);
        if (!read) {
            return read.error();
        }
        const std::optional<BitmapLayout> layout = readBitmapLayout(buffer);
        if (!layout || buffer.size() != s.fileSize || !sameLayout(*layout, s.layout)) {
            return sprite::Error{path, "changed while the sprite was being compiled"};
        }
        record.clear();
        writer.i32(static_cast<std::int32_t>(sprite::FrameKind::single));
        sprite::SpriteFrame frame;
        frame.originX = -(s.width / 2);
        frame.originY = s.height / 2;
        frame.width = s.width;
        frame.height = s.height;
        sprite::writeFrameHead(writer, frame);
        const std::size_t start = record.size();
        record.resize(start +
                      static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
        const BitmapReason reason =
            decodePixels(buffer, *layout, std::span<std::uint8_t>(record).subspan(start));
        if (reason != BitmapReason::accepted) {
            return sprite::Error{path, std::string(reasonText(reason))};
        }
        file.write(record);
    }
    return file.commit();
}

std::string folderOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("/\\");
#else
    const std::size_t cut = path.find_last_of('/');
#endif
    if (cut == std::string::npos) {
        return {};
    }
    if (cut == 0) {
        return path.substr(0, 1);  // a file directly in the root
    }
#ifdef _WIN32
    if (cut == 2 && path[1] == ':') {
        return path.substr(0, 3);  // "C:\" is the root of drive C; "C:" alone is not
    }
#endif
    return path.substr(0, cut);
}

}  // namespace compiler
