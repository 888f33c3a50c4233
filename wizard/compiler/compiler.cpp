#include "compiler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "sprite/io/byte_io.h"
#include "sprite/io/file_io.h"
#include "sprite/spr/sprite_writer.h"
#include "wizard/compiler/bitmap_check.h"

namespace compiler {

namespace {

std::string systemError() {
    const int code = errno;
    return code != 0 ? std::string(std::strerror(code)) : std::string("unknown error");
}

// The frame records of a sprite being compiled, in list order, until its header can be written.
// They are held in memory up to a limit, in pieces that are never copied or cleared: each record
// is built in place (one buffer grown by doubling, or cleared before use, costs more than the rest
// of the compile). Beyond the limit they go on in an unnamed temporary file that the system
// removes however the process ends.
class FrameRecords {
public:
    FrameRecords(std::string outputPath, std::size_t heldLimit)
        : m_output(std::move(outputPath)), m_limit(heldLimit) {}

    // Room for the next record of size bytes, to be filled and then kept by keep(). Its bytes
    // hold anything until filled.
    sprite::Result<std::span<std::uint8_t>> next(std::size_t size) {
        // What the tools write, they read: a sprite is read whole, up to a limit.
        if (size > kLargestRecords - m_total) {
            return failure(
                "too large: the sprite would be more than 1 GiB, the most that can be "
                "read back");
        }
        m_total += size;
        if (!m_spill && m_held + size > m_limit) {
            errno = 0;
            m_spill.reset(std::tmpfile());
            if (!m_spill) {
                return failure("cannot create a temporary file: " + systemError());
            }
            for (const Piece& piece : m_pieces) {
                if (!spill({piece.bytes.get(), piece.size})) {
                    return failure("cannot write a temporary file: " + systemError());
                }
            }
            m_pieces.clear();
        }
        if (m_spill) {
            if (m_scratch.size() < size) {
                m_scratch.resize(size);
            }
            m_next = {m_scratch.data(), size};
            return m_next;
        }
        if (m_pieces.empty() || m_pieces.back().capacity - m_pieces.back().size < size) {
            // Each piece twice the last, up to 16 MiB: few allocations, and large enough for the
            // system to back them with large pages.
            const std::size_t capacity =
                m_pieces.empty() ? kFirstPiece
                                 : std::min(2 * m_pieces.back().capacity, kLargestPiece);
            Piece& piece = m_pieces.emplace_back();
            piece.capacity = std::max(capacity, size);
            piece.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(piece.capacity);
        }
        Piece& piece = m_pieces.back();
        m_next = {piece.bytes.get() + piece.size, size};
        return m_next;
    }

    // Keeps the record filled in the room next() gave.
    sprite::Status keep() {
        if (m_spill) {
            if (!spill(m_next)) {
                return failure("cannot write a temporary file: " + systemError());
            }
        } else {
            m_pieces.back().size += m_next.size();
            m_held += m_next.size();
        }
        return sprite::Status::success();
    }

    // Copies every record into out, in order.
    sprite::Status writeTo(sprite::AtomicFile& out) {
        if (m_spill) {
            errno = 0;
            if (std::fflush(m_spill.get()) != 0 || std::fseek(m_spill.get(), 0, SEEK_SET) != 0) {
                return failure("cannot read a temporary file: " + systemError());
            }
            std::vector<std::uint8_t> piece(kFirstPiece);
            for (;;) {
                const std::size_t got = std::fread(piece.data(), 1, piece.size(), m_spill.get());
                out.write(std::span<const std::uint8_t>(piece).first(got));
                if (got < piece.size()) {
                    break;
                }
            }
            if (std::ferror(m_spill.get()) != 0) {
                return failure("cannot read a temporary file: " + systemError());
            }
        }
        for (const Piece& piece : m_pieces) {
            out.write(std::span<const std::uint8_t>(piece.bytes.get(), piece.size));
        }
        return sprite::Status::success();
    }

private:
    static constexpr std::size_t kFirstPiece = std::size_t{1} << 20;
    static constexpr std::size_t kLargestRecords =
        sprite::kMaxWholeFileSize - sprite::kFirstFrameOffset;
    static constexpr std::size_t kLargestPiece = std::size_t{16} << 20;

    struct Piece {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;  // bytes of records
        std::size_t capacity = 0;
    };
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    bool spill(std::span<const std::uint8_t> bytes) {
        errno = 0;
        return std::fwrite(bytes.data(), 1, bytes.size(), m_spill.get()) == bytes.size();
    }
    sprite::Error failure(std::string reason) const { return {m_output, std::move(reason)}; }

    std::string m_output;
    std::size_t m_limit;
    std::size_t m_held = 0;   // bytes of records in m_pieces
    std::size_t m_total = 0;  // bytes of records asked for, held or spilled
    std::vector<Piece> m_pieces;
    std::vector<std::uint8_t> m_scratch;  // the next record, once spilling
    std::span<std::uint8_t> m_next;
    std::unique_ptr<std::FILE, Closer> m_spill;
};

// Both compiles: one pass over the list, each file opened and read once, its record built and
// kept. With checks, each file is checked as a picking run would and the records are built only
// while nothing has been refused; without, only what reading a file needs is checked.
sprite::Status compileFrames(const std::vector<std::string>& frameList,
                             sprite::TransparencyMode mode, const std::string& outputPath,
                             CheckRun* checks, const RefusedFile& refused,
                             std::size_t heldFrameBytes) {
    if (frameList.empty()) {
        return sprite::Error{outputPath, "no frames to compile"};
    }
    // However it is spelled, an input would be destroyed by writing the sprite over it.
    if (const std::optional<std::string> input = sprite::findSameFile(outputPath, frameList)) {
        return sprite::Error{outputPath, "is the input " + *input + "; not written"};
    }
    sprite::SpriteHeader header;
    header.transparencyMode = static_cast<std::int32_t>(mode);
    sprite::SpriteExtent extent;
    ColourTable colours{};
    BitmapFile file;
    FrameRecords records(outputPath, heldFrameBytes);
    std::vector<std::uint8_t> record;
    sprite::ByteWriter writer(record);
    bool refusedAny = false;
    for (const std::string& path : frameList) {
        if (checks) {
            const BitmapReason reason = checks->checkFile(path, file);
            if (reason != BitmapReason::accepted) {
                refusedAny = true;
                if (refused) {
                    refused(path, reason, *checks);
                }
                continue;
            }
            if (refusedAny) {
                continue;  // nothing will be written: the others are only checked
            }
        } else {
            if (file.open(path) != BitmapReason::accepted ||
                file.readRows() != BitmapReason::accepted) {
                return file.error().error();
            }
        }
        const std::optional<BitmapLayout> layout = readBitmapLayout(file.bytes());
        if (!layout) {
            return sprite::Error{path, std::string(reasonText(BitmapReason::tooShort))};
        }
        const BitmapReason form = checkForm(file.bytes(), *layout);
        if (form != BitmapReason::accepted) {
            return sprite::Error{path, std::string(reasonText(form))};
        }
        if (&path == &frameList.front()) {
            // All listed files share the first one's colour table.
            colours = *referencePalette(file.bytes());
        }
        const std::int32_t width = layout->width;
        const std::int32_t height = layout->height < 0 ? -layout->height : layout->height;
        sprite::SpriteFrame frame;
        frame.originX = -(width / 2);
        frame.originY = height / 2;
        frame.width = width;
        frame.height = height;
        extent.addFrame(frame);
        extent.addEntry();

        record.clear();
        sprite::writeSingleEntryHead(writer, frame);
        // The pixels are decoded straight into the record's place.
        const std::size_t pixels =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        sprite::Result<std::span<std::uint8_t>> room = records.next(record.size() + pixels);
        if (!room) {
            return room.error();
        }
        std::copy(record.begin(), record.end(), room.value().begin());
        const BitmapReason reason =
            decodePixels(file.bytes(), *layout, room.value().subspan(record.size()));
        if (reason != BitmapReason::accepted) {
            return sprite::Error{path, std::string(reasonText(reason))};
        }
        if (const sprite::Status kept = records.keep(); !kept) {
            return kept;
        }
    }
    if (refusedAny) {
        return sprite::Error{outputPath, "not written"};
    }
    sprite::AtomicFile out(outputPath);
    record.clear();
    sprite::writeSpriteStart(writer, header, extent, paletteRgbOf(colours));
    out.write(record);
    if (const sprite::Status copied = records.writeTo(out); !copied) {
        return copied;
    }
    return out.commit();
}

}  // namespace

// One pass over the list: each file is read once and its frame record built at once; the records
// wait (held or spilled, see kHeldFrameBytes) until the largest sides are known and the header can
// go out first. Nothing is patched afterwards, and the output is written in one sequential pass.
sprite::Status compileSprite(const std::vector<std::string>& frameList,
                             sprite::TransparencyMode mode, const std::string& outputPath,
                             std::size_t heldFrameBytes) {
    return compileFrames(frameList, mode, outputPath, nullptr, {}, heldFrameBytes);
}

sprite::Status checkAndCompileSprite(const std::vector<std::string>& frameList,
                                     sprite::TransparencyMode mode, const std::string& outputPath,
                                     const RefusedFile& refused, std::size_t heldFrameBytes) {
    CheckRun checks;
    return compileFrames(frameList, mode, outputPath, &checks, refused, heldFrameBytes);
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
