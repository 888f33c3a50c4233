#include "compiler.h"

#include <algorithm>

#include "bitmap.h"
#include "sprite/byte_io.h"
#include "sprite/file_io.h"

namespace compiler {

namespace {

// One listed bitmap, read once into memory and measured.
struct Source {
    std::vector<std::uint8_t> bytes;
    BitmapLayout layout;
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, whichever order they are stored in
};

sprite::Result<Source> readSource(const std::string& path) {
    sprite::Result<std::vector<std::uint8_t>> bytes = sprite::readFile(path);
    if (!bytes) {
        return bytes.error();
    }
    Source source;
    source.bytes = bytes.take();
    const std::optional<BitmapLayout> layout = readBitmapLayout(source.bytes);
    if (!layout) {
        return sprite::Error{path, std::string(reasonText(BitmapReason::tooShort))};
    }
    // The checks made when the file was listed are not repeated; only what reading needs is.
    const BitmapReason form = checkForm(source.bytes, *layout);
    if (form != BitmapReason::accepted) {
        return sprite::Error{path, std::string(reasonText(form))};
    }
    source.layout = *layout;
    source.width = layout->width;
    source.height = layout->height < 0 ? -layout->height : layout->height;
    return source;
}

}  // namespace

sprite::Status compileSprite(const std::vector<std::string>& frameList,
                             sprite::TransparencyMode mode, const std::string& outputPath) {
    if (frameList.empty()) {
        return sprite::Error{outputPath, "no frames to compile"};
    }
    // Every file is read once; the header needs the largest sides before the first byte goes out.
    std::vector<Source> sources;
    sources.reserve(frameList.size());
    sprite::SpriteHeader header;
    header.transparencyMode = static_cast<std::int32_t>(mode);
    std::size_t total = sprite::kFirstFrameOffset;
    for (const std::string& path : frameList) {
        sprite::Result<Source> source = readSource(path);
        if (!source) {
            return source.error();
        }
        Source& s = sources.emplace_back(source.take());
        // Width and height are taken independently, possibly from different files.
        header.maxWidth = std::max(header.maxWidth, s.width);
        header.maxHeight = std::max(header.maxHeight, s.height);
        total += sprite::kFrameRecordOverhead +
                 static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    }
    header.boundingRadius = sprite::boundingRadiusFor(header.maxWidth, header.maxHeight);
    header.frameCount = static_cast<std::int32_t>(frameList.size());

    // The whole sprite is built in memory and written in one piece.
    std::vector<std::uint8_t> out;
    out.reserve(total);
    sprite::ByteWriter writer(out);
    sprite::writeHeader(writer, header);
    writer.i16(sprite::kPaletteColours);
    // All listed files share the first one's colour table; stored blue, green, red, unused.
    const ColourTable colours = *referencePalette(sources.front().bytes);
    for (std::size_t i = 0; i < sprite::kColourTableEntries; ++i) {
        writer.u8(colours[4 * i + 2]);
        writer.u8(colours[4 * i + 1]);
        writer.u8(colours[4 * i]);
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        writer.i32(static_cast<std::int32_t>(sprite::FrameKind::single));
        sprite::SpriteFrame frame;
        frame.originX = -(s.width / 2);
        frame.originY = s.height / 2;
        frame.width = s.width;
        frame.height = s.height;
        sprite::writeFrameHead(writer, frame);
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
        const BitmapReason reason =
            decodePixels(s.bytes, s.layout, std::span<std::uint8_t>(out).subspan(start));
        if (reason != BitmapReason::accepted) {
            return sprite::Error{frameList[i], std::string(reasonText(reason))};
        }
    }
    return sprite::writeFileReplacing(outputPath, out);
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
