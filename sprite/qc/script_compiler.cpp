#include "script_compiler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "sprite/bmp/bitmap.h"
#include "sprite/io/byte_io.h"
#include "sprite/io/file_io.h"
#include "sprite/qc/script_language.h"
#include "sprite/spr/sprite_writer.h"

namespace script {

namespace {

using sprite::Error;

using Palette = compiler::PaletteRgb;  // red, green, blue per colour

constexpr std::string_view kSpriteExtension = ".spr";

// A name from the script, relative to the script's folder.
std::string besideScript(const std::string& scriptPath, const std::string& name) {
    return sprite::utf8Path(sprite::fsPath(scriptPath).parent_path() / sprite::fsPath(name));
}

// The current source image: what $load read, with every pixel a $frame cut since set to 0.
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // rows from the top
    Palette palette{};
};

struct Frame {
    sprite::SpriteFrame head;
    std::vector<std::uint8_t> pixels;
    float total = 0.0f;  // inside a group: the running sum of the group's intervals
};

// One frame entry of the file: a single frame, or a group of frames.
struct Entry {
    bool group = false;
    std::vector<Frame> frames;
};

struct SpriteInProgress {
    ScriptSprite out;
    std::optional<Palette> palette;  // fixed by the first frame: the palette of its image
    std::vector<Entry> entries;
    bool hasFrame() const { return !entries.empty(); }
};

std::string bitmapProblem(compiler::BitmapReason reason) {
    using compiler::BitmapReason;
    switch (reason) {
        case BitmapReason::accepted:
            return "accepted";
        case BitmapReason::cannotOpen:
            return "cannot be opened";
        case BitmapReason::isFolder:
            return "is a folder";
        case BitmapReason::notRegularFile:
            return "not a regular file";
        case BitmapReason::tooShort:
            return "not a complete bitmap";
        case BitmapReason::tooLarge:
            return "larger than " + std::to_string(kMaxSheetSide) + " pixels a side";
        case BitmapReason::notMultipleOf8:
            return "sides not multiples of 8";
        case BitmapReason::not256Colours:
            return "not an 8-bit (256-colour) bitmap";
        case BitmapReason::differentPalette:
            return "doesn't share a palette with the previous bitmap";
        case BitmapReason::unsupportedHeader:
            return "unknown bitmap header";
        case BitmapReason::tooManyColours:
            return "more than 256 colours";
        case BitmapReason::unsupportedCompression:
            return "unsupported compression";
        case BitmapReason::emptyOrMirrored:
            return "a side of zero or a negative width";
        case BitmapReason::misplacedPixels:
            return "pixel data misplaced";
        case BitmapReason::pixelsCutShort:
            return "pixel data cut short";
        case BitmapReason::damagedRunLengths:
            return "compressed data damaged";
    }
    return "not a usable bitmap";
}

std::optional<std::int32_t> keywordIndex(std::string_view keyword,
                                         std::optional<std::string_view> (*nameOf)(std::int32_t)) {
    for (std::int32_t value = 0;; ++value) {
        const std::optional<std::string_view> name = nameOf(value);
        if (!name) {
            return std::nullopt;
        }
        if (*name == keyword) {
            return value;
        }
    }
}

std::string keywordList(std::optional<std::string_view> (*nameOf)(std::int32_t)) {
    std::string list;
    for (std::int32_t value = 0; nameOf(value); ++value) {
        list += (value == 0 ? "" : ", ") + std::string(*nameOf(value));
    }
    return list;
}

std::vector<std::uint8_t> spriteBytes(const SpriteInProgress& s, sprite::SpriteHeader& header) {
    sprite::SpriteExtent extent;
    std::size_t size = sprite::kSpriteStartSize;
    for (const Entry& entry : s.entries) {
        extent.addEntry();
        size += entry.group ? 8 + 4 * entry.frames.size() : 4;
        for (const Frame& frame : entry.frames) {
            extent.addFrame(frame.head);
            size += sprite::kFrameHeadSize + frame.pixels.size();
        }
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    sprite::ByteWriter out(bytes);
    sprite::writeSpriteStart(out, header, extent, *s.palette);
    std::vector<float> totals;
    for (const Entry& entry : s.entries) {
        if (entry.group) {
            totals.clear();
            for (const Frame& frame : entry.frames) {
                totals.push_back(frame.total);
            }
            sprite::writeGroupEntryHead(out, totals);
            for (const Frame& frame : entry.frames) {
                sprite::writeFrameHead(out, frame.head);
                out.bytes(frame.pixels);
            }
        } else {
            for (const Frame& frame : entry.frames) {
                sprite::writeSingleEntryHead(out, frame.head);
                out.bytes(frame.pixels);
            }
        }
    }
    return bytes;
}

class ScriptReader {
public:
    ScriptReader(const std::string& scriptPath, const ScriptOptions& options,
                 const ReadFile& readFile)
        : m_scriptPath(scriptPath), m_options(options), m_readFile(readFile) {}

    sprite::Result<std::vector<ScriptSprite>> run(std::string_view text);

private:
    // The command being read: its token and the arguments taken so far, for messages.
    struct Command {
        const Token* name = nullptr;
        std::vector<const Token*> args;
        std::string text() const {
            std::string out = tokenText(*name);
            for (const Token* arg : args) {
                out += " " + tokenText(*arg);
            }
            return out;
        }
    };

    Error failAt(int line, const std::string& what) const {
        return Error{m_scriptPath + ":" + std::to_string(line), what};
    }
    Error fail(const Command& command, const std::string& what) const {
        return failAt(command.name->line, command.text() + ": " + what);
    }

    // Takes up to `most` further tokens from the command's own line.
    void takeArgs(Command& command, std::size_t most) {
        while (command.args.size() < most && m_next < m_tokens.size() &&
               m_tokens[m_next].line == command.name->line) {
            command.args.push_back(&m_tokens[m_next++]);
        }
    }

    // Whether the current sprite has a frame yet, counting those of the group being read.
    bool spriteHasFrame() const {
        return m_sprite && (m_sprite->hasFrame() || (m_group && !m_group->frames.empty()));
    }

    std::optional<Error> step(Command& command);
    std::optional<Error> startSprite(Command& command);
    std::optional<Error> finishSprite();
    std::optional<Error> load(Command& command);
    std::optional<Error> frame(Command& command);

    const std::string& m_scriptPath;
    const ScriptOptions& m_options;
    const ReadFile& m_readFile;

    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    std::optional<Image> m_image;  // kept from one sprite to the next, like the palette it has
    std::optional<SpriteInProgress> m_sprite;
    std::optional<Entry> m_group;  // the group being read
    const Token* m_groupStart = nullptr;
    std::vector<ScriptSprite> m_done;
    std::vector<std::uint8_t> m_fileBuffer;
};

sprite::Result<std::vector<ScriptSprite>> ScriptReader::run(std::string_view text) {
    if (const std::optional<TokenizeError> error = tokenize(text, m_tokens)) {
        return failAt(error->line, error->reason);
    }
    while (m_next < m_tokens.size()) {
        Command command;
        command.name = &m_tokens[m_next++];
        if (std::optional<Error> error = step(command)) {
            return *error;
        }
    }
    if (m_group) {
        return failAt(m_groupStart->line, "$groupstart: the script ends inside this group");
    }
    if (std::optional<Error> error = finishSprite()) {
        return *error;
    }
    if (m_done.empty()) {
        return Error{m_scriptPath, "describes no sprite ($spritename NAME starts one)"};
    }
    if (m_options.outputPath) {
        if (m_done.size() != 1) {
            return Error{m_scriptPath, "-o names one sprite, but the script describes " +
                                           std::to_string(m_done.size())};
        }
        m_done.front().outputPath = *m_options.outputPath;
    }
    return std::move(m_done);
}

std::optional<Error> ScriptReader::step(Command& command) {
    const std::string_view name = command.name->text;
    const bool known = name == kSpriteName || name == kType || name == kTexture ||
                       name == kBeamLength || name == kSync || name == kLoad || name == kFrame ||
                       name == kGroupStart || name == kGroupEnd;
    if (!known) {
        return fail(command, name.starts_with('$') ? "unknown command" : "not a command");
    }
    if (m_group && name != kFrame && name != kLoad && name != kGroupEnd) {
        return fail(command, "not allowed inside a group (only $frame, $load and $groupend are)");
    }
    if (name == kSpriteName) {
        return startSprite(command);
    }
    if (name == kLoad) {
        return load(command);
    }
    if (!m_sprite) {
        return fail(command, "comes before the first $spritename");
    }
    SpriteInProgress& s = *m_sprite;
    if (name == kType || name == kTexture) {
        takeArgs(command, 1);
        const bool type = name == kType;
        auto* const nameOf = type ? sprite::orientationName : sprite::transparencyModeName;
        if (command.args.empty()) {
            return fail(command, "needs one of " + keywordList(nameOf));
        }
        const std::optional<std::int32_t> value = keywordIndex(command.args[0]->text, nameOf);
        if (!value) {
            return fail(command, std::string(type ? "unknown orientation" : "unknown texture") +
                                     " (one of " + keywordList(nameOf) + ")");
        }
        (type ? s.out.header.orientation : s.out.header.transparencyMode) = *value;
        return std::nullopt;
    }
    if (name == kBeamLength) {
        takeArgs(command, 1);
        if (command.args.empty()) {
            return fail(command, "needs a length");
        }
        const std::optional<float> length = parseFloat(command.args[0]->text);
        if (!length) {
            return fail(command, "not a number");
        }
        s.out.header.beamLength = *length;
        return std::nullopt;
    }
    if (name == kSync) {
        s.out.header.syncType = 0;
        return std::nullopt;
    }
    if (name == kFrame) {
        return frame(command);
    }
    if (name == kGroupStart) {
        m_group = Entry{true, {}};
        m_groupStart = command.name;
        return std::nullopt;
    }
    // $groupend
    if (!m_group) {
        return fail(command, "no group to end");
    }
    if (m_group->frames.empty()) {
        return fail(command, "empty group");
    }
    s.entries.push_back(std::move(*m_group));
    m_group.reset();
    return std::nullopt;
}

std::optional<Error> ScriptReader::startSprite(Command& command) {
    takeArgs(command, 1);
    if (command.args.empty() || command.args[0]->text.empty()) {
        return fail(command, "needs a name");
    }
    if (std::optional<Error> error = finishSprite()) {
        return error;
    }
    SpriteInProgress s;
    s.out.name = command.args[0]->text;
    s.out.line = command.name->line;
    s.out.outputPath = besideScript(m_scriptPath, s.out.name + std::string(kSpriteExtension));
    for (const ScriptSprite& done : m_done) {
        if (done.outputPath == s.out.outputPath) {
            return fail(command, "a sprite of this name is already made at line " +
                                     std::to_string(done.line));
        }
    }
    // Defaults of every new sprite.
    s.out.header.orientation =
        static_cast<std::int32_t>(sprite::SpriteOrientation::vp_parallel_upright);
    s.out.header.transparencyMode = static_cast<std::int32_t>(sprite::TransparencyMode::normal);
    s.out.header.beamLength = 0.0f;
    s.out.header.syncType = sprite::kSyncTypeRandom;
    m_sprite = std::move(s);
    return std::nullopt;
}

std::optional<Error> ScriptReader::finishSprite() {
    if (!m_sprite) {
        return std::nullopt;
    }
    SpriteInProgress& s = *m_sprite;
    if (!s.hasFrame()) {
        return failAt(s.out.line, std::string(kSpriteName) + " " + s.out.name + ": no frames");
    }
    s.out.bytes = spriteBytes(s, s.out.header);
    for (const Entry& entry : s.entries) {
        s.out.frames += static_cast<std::int32_t>(entry.frames.size());
        s.out.groups += entry.group ? 1 : 0;
    }
    m_done.push_back(std::move(s.out));
    m_sprite.reset();
    return std::nullopt;
}

std::optional<Error> ScriptReader::load(Command& command) {
    takeArgs(command, 1);
    if (command.args.empty()) {
        return fail(command, "needs a bitmap file");
    }
    const std::string path = besideScript(m_scriptPath, command.args[0]->text);
    const sprite::Status read = m_readFile(path, m_fileBuffer);
    if (!read) {
        return fail(command, read.error().reason);
    }
    const std::span<const std::uint8_t> file(m_fileBuffer);
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        return fail(command, "not a bitmap");
    }
    compiler::Bitmap bitmap;
    const compiler::BitmapReason reason = compiler::readBitmap(file, bitmap, kMaxSheetSide);
    if (reason != compiler::BitmapReason::accepted) {
        return fail(command, bitmapProblem(reason));
    }
    Image image;
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.pixels = std::move(bitmap.pixels);
    // A table of fewer entries is padded with zeros.
    image.palette = compiler::paletteRgbOf(bitmap.colours);
    // Until a sprite has a frame, each load sets its palette; after that all must agree.
    if (spriteHasFrame()) {
        if (image.palette != *m_sprite->palette) {
            return fail(command, "doesn't share a palette with the previous bitmap");
        }
    }
    m_image = std::move(image);
    return std::nullopt;
}

std::optional<Error> ScriptReader::frame(Command& command) {
    takeArgs(command, 7);
    if (command.args.size() < 4) {
        return fail(command, "needs X Y W H");
    }
    if (command.args.size() == 6) {
        return fail(command, "an origin needs both OX and OY");
    }
    std::array<std::int32_t, 4> box{};  // x, y, w, h
    for (std::size_t i = 0; i < box.size(); ++i) {
        const std::optional<std::int32_t> value = parseInteger(command.args[i]->text);
        if (!value) {
            return fail(command, "'" + command.args[i]->text + "' is not a whole number");
        }
        box[i] = *value;
    }
    const auto [x, y, w, h] = box;
    float interval = kDefaultInterval;
    if (command.args.size() >= 5) {
        const std::optional<float> value = parseFloat(command.args[4]->text);
        if (!value) {
            return fail(command, "'" + command.args[4]->text + "' is not a number");
        }
        if (!(*value > 0.0f)) {
            return fail(command, "the interval must be positive");
        }
        interval = *value;
    }
    sprite::SpriteFrame head;
    head.width = w;
    head.height = h;
    head.originX = -(w / 2);
    head.originY = h / 2;
    if (command.args.size() == 7) {
        const std::optional<std::int32_t> ox = parseInteger(command.args[5]->text);
        const std::optional<std::int32_t> oy = parseInteger(command.args[6]->text);
        if (!ox || !oy || *ox == INT32_MIN) {
            return fail(command, "the origin is not two whole numbers");
        }
        head.originX = -*ox;
        head.originY = *oy;
    }
    if (w <= 0 || h <= 0) {
        return fail(command, "a side of 0 or less");
    }
    if (m_options.anySize) {
        if (w > kMaxAnySizeSide || h > kMaxAnySizeSide) {
            return fail(command, "larger than " + std::to_string(kMaxAnySizeSide));
        }
    } else {
        if (x % kFrameGrid != 0 || y % kFrameGrid != 0 || w % kFrameGrid != 0 ||
            h % kFrameGrid != 0) {
            return fail(command, "not a multiple of 8");
        }
        if (w > kMaxFrameSide || h > kMaxFrameSide) {
            return fail(command, "larger than " + std::to_string(kMaxFrameSide) +
                                     " (--any-size takes up to " + std::to_string(kMaxAnySizeSide) +
                                     ")");
        }
    }
    if (!m_image) {
        return fail(command, "no bitmap loaded ($load FILE.bmp first)");
    }
    Image& image = *m_image;
    if (x < 0 || y < 0 || std::int64_t{x} + w > image.width || std::int64_t{y} + h > image.height) {
        return fail(command, "outside the bitmap (" + std::to_string(image.width) + " x " +
                                 std::to_string(image.height) + ")");
    }

    SpriteInProgress& s = *m_sprite;
    if (!spriteHasFrame()) {
        s.palette = image.palette;
    }
    Frame frame;
    frame.head = head;
    frame.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Each cut pixel becomes 0 in the source, so a later overlapping cut reads zeros there.
    for (std::int32_t r = 0; r < h; ++r) {
        std::uint8_t* row =
            image.pixels.data() +
            static_cast<std::size_t>(y + r) * static_cast<std::size_t>(image.width) +
            static_cast<std::size_t>(x);
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w),
                    row, static_cast<std::size_t>(w));
        std::memset(row, 0, static_cast<std::size_t>(w));
    }
    if (m_group) {
        const float before = m_group->frames.empty() ? 0.0f : m_group->frames.back().total;
        frame.total = addInterval(before, interval);
        m_group->frames.push_back(std::move(frame));
    } else {
        s.entries.push_back(Entry{false, {}});
        s.entries.back().frames.push_back(std::move(frame));
    }
    return std::nullopt;
}

}  // namespace

sprite::Result<std::vector<ScriptSprite>> compileScript(std::string_view text,
                                                        const std::string& scriptPath,
                                                        const ScriptOptions& options,
                                                        const ReadFile& readFile) {
    ScriptReader reader(scriptPath, options, readFile);
    return reader.run(text);
}

sprite::Result<std::vector<ScriptSprite>> compileScriptFile(const std::string& scriptPath,
                                                            const ScriptOptions& options) {
    const sprite::Result<std::vector<std::uint8_t>> text = sprite::readFile(scriptPath);
    if (!text) {
        return text.error();
    }
    const std::vector<std::uint8_t>& bytes = text.value();
    std::vector<std::string> inputs = {scriptPath};
    sprite::Result<std::vector<ScriptSprite>> compiled = compileScript(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), scriptPath,
        options, [&inputs](const std::string& path, std::vector<std::uint8_t>& out) {
            inputs.push_back(path);
            return sprite::readFileInto(path, out);
        });
    if (!compiled) {
        return compiled;
    }
    // Everything is read before anything is written, but a sprite written over its own script
    // or bitmap would still destroy it.
    for (const ScriptSprite& s : compiled.value()) {
        for (const std::string& input : inputs) {
            std::error_code error;
            if (std::filesystem::equivalent(sprite::fsPath(s.outputPath), sprite::fsPath(input),
                                            error)) {
                return Error{scriptPath, "writing " + s.outputPath +
                                             " would overwrite one of the script's inputs"};
            }
        }
    }
    return compiled;
}

sprite::Status writeScriptSprites(const std::vector<ScriptSprite>& sprites) {
    std::vector<std::unique_ptr<sprite::AtomicFile>> files;
    for (const ScriptSprite& s : sprites) {
        // What the tools write, they read: a sprite is read whole, up to a limit.
        if (s.bytes.size() > sprite::kMaxWholeFileSize) {
            return sprite::Error{s.outputPath,
                                 "too large: the sprite would be more than 1 GiB, "
                                 "the most that can be read back"};
        }
    }
    for (const ScriptSprite& s : sprites) {
        files.push_back(std::make_unique<sprite::AtomicFile>(s.outputPath));
        files.back()->write(s.bytes);
        // A written output waits without a descriptor, so any number of sprites fit the
        // open-file limit.
        if (!files.back()->finishWriting()) {
            return files.back()->commit();
        }
    }
    for (const std::unique_ptr<sprite::AtomicFile>& file : files) {
        const sprite::Status status = file->commit();
        if (!status) {
            return status;
        }
    }
    return sprite::Status::success();
}

}  // namespace script
