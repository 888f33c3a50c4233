#include "frame_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sequence_script.h"
#include "sprite/bitmap_format.h"
#include "sprite/io/byte_io.h"
#include "sprite/io/file_io.h"

namespace viewer {

namespace {

constexpr std::string_view kBitmapExtension = ".BMP";
constexpr std::string_view kScriptExtension = ".qc";
constexpr std::uint16_t kBitmapPlanes = 1;
constexpr std::uint16_t kBitmapBitsPerPixel = 8;

#ifdef _WIN32
constexpr std::string_view kPathSeparators = "/\\";
#else
constexpr std::string_view kPathSeparators = "/";
#endif

// Position just after the last separator: where the file name starts.
std::size_t fileNameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::string::npos ? 0 : separator + 1;
}

bool fileNameHasDot(const std::string& path) {
    // The search begins at the name, so the dot of a folder does not count: "a.b/cat" gives false.
    return path.find('.', fileNameStart(path)) != std::string::npos;
}

// A keyword line of the script. A value without a keyword is written as its number, so the line
// still ends and the game's compiler refuses it instead of silently building another sprite.
std::string keywordLine(std::optional<std::string_view> keyword, std::int32_t value) {
    return (keyword ? std::string(*keyword) : std::to_string(value)) + "\n";
}

// The script as written to disk. On Windows the file uses the platform's CRLF line ends, as a
// text-mode write would; elsewhere the "\n" of scriptText stands.
std::string scriptFileText(const std::string& text) {
#ifdef _WIN32
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
#else
    return text;
#endif
}

std::optional<std::size_t> firstFrameOf(const LoadedSprite& sprite) {
    return sprite.frames.empty() ? std::nullopt : std::optional<std::size_t>(0);
}

}  // namespace

namespace {

// The 256-entry colour table of a palette: blue, green, red, 0 per colour; colours the sprite
// does not have stay black. The same for every frame of a sprite.
std::vector<std::uint8_t> colourTable(std::span<const std::uint8_t> paletteRgb) {
    std::vector<std::uint8_t> table;
    table.reserve(sprite::kColourTableSize);
    sprite::ByteWriter out(table);
    const std::size_t colours = std::min(paletteRgb.size() / 3, sprite::kColourTableEntries);
    for (std::size_t i = 0; i < colours; ++i) {
        out.u8(paletteRgb[3 * i + 2]);
        out.u8(paletteRgb[3 * i + 1]);
        out.u8(paletteRgb[3 * i + 0]);
        out.u8(0);
    }
    out.zeros(4 * (sprite::kColourTableEntries - colours));
    return table;
}

// Builds the bitmap of one frame into out, replacing its content; false when the size is
// negative or the pixels cannot fill it. A sequence reuses one buffer for all its frames: every
// byte is overwritten, so a buffer already of the right size is not cleared first.
bool buildFrameBitmap(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> pixels,
                      std::int32_t width, std::int32_t height,
                      std::span<const std::uint8_t> table) {
    if (width < 0 || height < 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > pixels.size()) {
        out.clear();
        return false;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t stride = sprite::bitmapStride(w);
    const std::size_t imageSize = stride * h;

    std::vector<std::uint8_t> headers;
    headers.reserve(sprite::kColourTableOffset);
    sprite::ByteWriter file(headers);
    file.u16(sprite::kBitmapSignature);
    file.u32(static_cast<std::uint32_t>(imageSize + sprite::kBitmapPrelude));  // bfSize
    file.u16(0);                                                               // bfReserved1
    file.u16(0);                                                               // bfReserved2
    file.u32(static_cast<std::uint32_t>(sprite::kBitmapPrelude));              // bfOffBits
    file.u32(static_cast<std::uint32_t>(sprite::kBitmapInfoHeaderSize));       // biSize
    file.i32(width);
    file.i32(height);  // positive: rows bottom-up
    file.u16(kBitmapPlanes);
    file.u16(kBitmapBitsPerPixel);
    file.u32(sprite::kCompressionNone);
    file.u32(0);  // biSizeImage: 0 is allowed for uncompressed bitmaps
    file.u32(0);  // biXPelsPerMeter
    file.u32(0);  // biYPelsPerMeter
    file.u32(static_cast<std::uint32_t>(sprite::kColourTableEntries));  // biClrUsed
    file.u32(0);                                                        // biClrImportant

    out.resize(sprite::kBitmapPrelude + imageSize);
    std::uint8_t* p = out.data();
    std::memcpy(p, headers.data(), sprite::kColourTableOffset);
    std::memcpy(p + sprite::kColourTableOffset, table.data(), sprite::kColourTableSize);
    // The bitmap's first row is the frame's bottom row; pad bytes are zero. The frame is read
    // front to back (the rows land in reverse), which keeps the reads of a large frame streaming.
    // A frame 0 pixels wide has no row bytes at all, however many rows it claims.
    std::uint8_t* rows = p + sprite::kBitmapPrelude;
    for (std::size_t y = 0; w != 0 && y < h; ++y) {
        std::uint8_t* row = rows + (h - 1 - y) * stride;
        std::memcpy(row, pixels.data() + y * w, w);
        std::memset(row + w, 0, stride - w);
    }
    return true;
}

sprite::Status writeBitmapWith(std::vector<std::uint8_t>& buffer, const std::string& path,
                               std::span<const std::uint8_t> pixels, std::int32_t width,
                               std::int32_t height, std::span<const std::uint8_t> table) {
    if (pixels.empty()) {
        return sprite::Error{path, "no pixels (an empty frame)"};
    }
    if (!buildFrameBitmap(buffer, pixels, width, height, table)) {
        return sprite::Error{path, "bad frame size (" + std::to_string(width) + " x " +
                                       std::to_string(height) + ")"};
    }
    return sprite::writeFileReplacing(path, buffer);
}

}  // namespace

std::vector<std::uint8_t> frameBitmapBytes(std::span<const std::uint8_t> pixels, std::int32_t width,
                                           std::int32_t height,
                                           std::span<const std::uint8_t> paletteRgb) {
    std::vector<std::uint8_t> out;
    buildFrameBitmap(out, pixels, width, height, colourTable(paletteRgb));
    return out;
}

sprite::Status writeFrameBitmap(const std::string& path, std::span<const std::uint8_t> pixels,
                                std::int32_t width, std::int32_t height,
                                std::span<const std::uint8_t> paletteRgb) {
    std::vector<std::uint8_t> buffer;
    return writeBitmapWith(buffer, path, pixels, width, height, colourTable(paletteRgb));
}

std::string exportBase(const std::string& chosenPath) {
    const std::size_t dot = chosenPath.rfind('.');
    // In "a.b/cat" the last dot is at 1, before the name at 4, so the path is kept; in
    // "a.b/cat.spr" it is at 7, and "a.b/cat" remains.
    if (dot == std::string::npos || dot < fileNameStart(chosenPath)) {
        return chosenPath;
    }
    return chosenPath.substr(0, dot);
}

std::string proposedFrameName(const std::string& spritePath) {
    if (spritePath.empty()) {
        return spritePath;
    }
    return exportBase(spritePath) + std::string(kBitmapExtension);
}

std::string frameBitmapName(const std::string& base, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return base + digits + std::string(kBitmapExtension);
}

std::string scriptName(const std::string& base) {
    return base + std::string(kScriptExtension);
}

std::string fileNameOf(const std::string& path) {
    return path.substr(fileNameStart(path));
}

namespace {

// Hands the script's text to emit in pieces of about 64 KiB, "\n" line ends, so that the script
// of millions of frames is never held whole.
template <class Emit>
void scriptPieces(const LoadedSprite& sprite, const std::string& base, Emit&& emit) {
    constexpr std::size_t kPiece = 1 << 16;
    const sprite::SpriteHeader& header = sprite.header;
    std::string text;
    text += "//\n// " + base + "\n//\n\n";
    text += "$spritename    " + scriptWord(fileNameOf(base)) + "\n";
    text += "$type          " +
            keywordLine(sprite::orientationName(header.orientation), header.orientation);
    text += "$texture\t\t" + keywordLine(sprite::transparencyModeName(header.transparencyMode),
                                         header.transparencyMode);
    text += scriptHeaderLines(sprite);
    ScriptIntervals intervals(sprite);
    for (std::size_t i = 0; i < sprite.frames.size(); ++i) {
        const FrameNode& frame = sprite.frames[i];
        text += startsGroup(sprite, i) ? "$groupstart\n" : "";
        text += "$load\t\t" +
                scriptWord(fileNameOf(frameBitmapName(base, static_cast<int>(i + 1)))) + "\n";
        text += "$frame\t\t0   0   " + std::to_string(frame.width) + "   " +
                std::to_string(frame.height) + frameLineEnd(sprite, i, intervals.next(i)) + "\n";
        text += endsGroup(sprite, i) ? "$groupend\n" : "";
        if (text.size() >= kPiece) {
            emit(text);
            text.clear();
        }
    }
    text += "\n\n";
    emit(text);
}

// A run of frames without pixels, numbered from 1, as one failure.
sprite::Error emptyFramesFailure(const std::string& base, int first, int last) {
    // One empty frame is named by the file it would have had. A longer run has no single path, so
    // its error leaves the path empty and gives the range in the reason.
    if (first == last) {
        return sprite::Error{frameBitmapName(base, first), "no pixels (an empty frame)"};
    }
    return sprite::Error{std::string(), "frames " + std::to_string(first) + "–" +
                                            std::to_string(last) + " have no pixels"};
}

}  // namespace

std::string scriptText(const LoadedSprite& sprite, const std::string& base) {
    std::string text;
    scriptPieces(sprite, base, [&text](const std::string& piece) { text += piece; });
    return text;
}

ExportReport writeSequence(const LoadedSprite& sprite, const std::string& base, bool withScript,
                           const std::string& sourcePath, const FailureSink& onFailure,
                           const ProgressSink& onProgress) {
    ExportReport report;
    auto fail = [&](const sprite::Error& error) {
        ++report.failed;
        if (onFailure) {
            onFailure(error);
        } else {
            report.failures.push_back(error);
        }
    };
    // Every name is looked at before the first file is written: a sprite written over partway
    // would be lost, and the sequence with it.
    if (const std::optional<sprite::FileIdentity> source = sprite::fileIdentity(sourcePath)) {
        const auto refuse = [&](const std::string& path) {
            if (sprite::fileIdentity(path) != source) {
                return false;
            }
            fail(sprite::Error{path, "is the sprite being exported; nothing written"});
            return true;
        };
        int number = 1;
        for (const FrameNode& frame : sprite.frames) {
            // A frame without pixels writes no file.
            if (!frame.pixels.empty() && refuse(frameBitmapName(base, number))) {
                return report;
            }
            ++number;
        }
        if (withScript && refuse(scriptName(base))) {
            return report;
        }
    }
    auto note = [&](const sprite::Status& status) {
        if (status) {
            ++report.written;
        } else {
            fail(status.error());
        }
    };
    const std::vector<std::uint8_t> table = colourTable(sprite.paletteRgb);
    std::vector<std::uint8_t> buffer;
    int number = 0;
    int emptyFrom = 0;  // first frame of the run without pixels now open, or 0
    for (const FrameNode& frame : sprite.frames) {
        ++number;
        if (frame.pixels.empty()) {
            if (emptyFrom == 0) {
                emptyFrom = number;
            }
            continue;
        }
        if (emptyFrom != 0) {
            fail(emptyFramesFailure(base, emptyFrom, number - 1));
            emptyFrom = 0;
        }
        const std::string path = frameBitmapName(base, number);
        note(writeBitmapWith(buffer, path, frame.pixels, frame.width, frame.height, table));
        if (onProgress) {
            onProgress(static_cast<std::size_t>(number), sprite.frames.size());
        }
    }
    if (emptyFrom != 0) {
        fail(emptyFramesFailure(base, emptyFrom, number));
    }
    if (withScript) {
        const std::string path = scriptName(base);
        if (const std::optional<std::string> problem = scriptNameProblem(base)) {
            fail(sprite::Error{path, *problem});
            return report;
        }
        sprite::AtomicFile script(path);
        scriptPieces(sprite, base, [&script](const std::string& piece) {
            const std::string text = scriptFileText(piece);
            script.write(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        });
        const sprite::Status status = script.commit();
        note(status);
        if (status) {
            for (std::string& warning : scriptRebuildNotes(sprite)) {
                report.warnings.push_back(sprite::Error{path, std::move(warning)});
            }
        }
    }
    return report;
}

ExportReport saveFrame(ViewerState& state, ExportQuestions& questions) {
    ExportReport report;
    if (!state.currentSprite) {
        return report;
    }
    state.dialogPath = proposedFrameName(state.spritePath);
    const std::optional<std::string> chosen =
        questions.askSavePath(std::string(kSaveFrameTitle), state.dialogPath);
    if (!chosen) {
        report.cancelled = true;
        return report;
    }
    state.dialogPath = *chosen;
    // Playback may have moved on while the dialog was open; the frame saved is the one current now.
    const LoadedSprite& sprite = *state.currentSprite;
    if (!state.currentFrame || *state.currentFrame >= sprite.frames.size()) {
        state.currentFrame = firstFrameOf(sprite);
    }
    if (!state.currentFrame) {
        return report;
    }
    if (!fileNameHasDot(state.dialogPath)) {
        state.dialogPath += kBitmapExtension;
    }
    const FrameNode& frame = sprite.frames[*state.currentFrame];
    const sprite::Status status = writeFrameBitmap(state.dialogPath, frame.pixels, frame.width,
                                                   frame.height, sprite.paletteRgb);
    if (status) {
        ++report.written;
    } else {
        ++report.failed;
        report.failures.push_back(status.error());
    }
    return report;
}

ExportReport saveSequence(ViewerState& state, ExportQuestions& questions) {
    ExportReport report;
    if (!state.currentSprite) {
        return report;
    }
    const std::optional<std::string> chosen =
        questions.askSavePath(std::string(kSaveSequenceTitle), state.dialogPath);
    if (!chosen) {
        report.cancelled = true;
        return report;
    }
    state.dialogPath = *chosen;
    const ScriptAnswer answer = questions.askScript();
    if (answer == ScriptAnswer::cancel) {
        // Nothing is written, and the chosen path is kept uncut.
        report.cancelled = true;
        return report;
    }
    state.dialogPath = exportBase(state.dialogPath);
    report = writeSequence(*state.currentSprite, state.dialogPath, answer == ScriptAnswer::yes,
                           state.spritePath);
    // Playback resumes from the first frame.
    state.currentFrame = firstFrameOf(*state.currentSprite);
    return report;
}

}  // namespace viewer
