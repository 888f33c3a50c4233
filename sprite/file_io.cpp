#include "file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace sprite {

namespace {

std::string lastSystemError() {
    const int code = errno;
    return code != 0 ? std::string(std::strerror(code)) : std::string("unknown error");
}

}  // namespace

std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

namespace {

// "1 GiB", "64 MiB" or a count of bytes.
std::string sizeText(std::uint64_t bytes) {
    if (bytes >= (1u << 30) && bytes % (1u << 30) == 0) {
        return std::to_string(bytes >> 30) + " GiB";
    }
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string tooLargeText(std::size_t limit) {
    return "too large (more than " + sizeText(limit) + ")";
}

}  // namespace

InputFile::InputFile(const std::string& path) : m_path(path) {
    // What the path names is asked before opening: a folder or a device must be refused before
    // anything reads from it. A path that cannot be examined is left to the open, which gives the
    // system's reason.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fsPath(path), error);
    if (!error) {
        if (std::filesystem::is_directory(status)) {
            m_kind = Kind::folder;
            fail("is a folder");
            return;
        }
        if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_fifo(status)) {
            m_kind = Kind::other;
            fail("not a regular file");
            return;
        }
    }
    errno = 0;
    m_in.open(fsPath(path), std::ios::binary);
    if (!m_in) {
        fail("cannot open: " + lastSystemError());
        return;
    }
    if (!error && std::filesystem::is_regular_file(status)) {
        m_kind = Kind::regular;
        const std::uintmax_t size = std::filesystem::file_size(fsPath(path), error);
        m_size = error ? 0 : size;
    } else {
        m_kind = Kind::pipe;
    }
}

void InputFile::fail(const std::string& reason) {
    if (m_status.ok()) {
        m_status = Error{m_path, reason};
    }
    m_atEnd = true;
}

std::size_t InputFile::append(std::vector<std::uint8_t>& bytes, std::size_t count) {
    if (!ok() || m_atEnd || count == 0) {
        return 0;
    }
    const std::size_t old = bytes.size();
    bytes.resize(old + count);
    errno = 0;
    m_in.read(reinterpret_cast<char*>(bytes.data() + old), static_cast<std::streamsize>(count));
    const auto got = static_cast<std::size_t>(m_in.gcount());
    bytes.resize(old + got);
    m_position += got;
    if (m_in.bad()) {
        fail("cannot read: " + lastSystemError());
    } else if (got < count) {
        m_atEnd = true;
    }
    return got;
}

bool InputFile::skip(std::uint64_t count) {
    if (!ok() || m_atEnd) {
        return count == 0 && ok();
    }
    if (m_kind == Kind::regular) {
        // A seek past the end succeeds silently, so the size decides.
        if (m_position + count > m_size) {
            m_atEnd = true;
            return false;
        }
        m_in.seekg(static_cast<std::streamoff>(m_position + count), std::ios::beg);
        if (!m_in) {
            fail("cannot read: " + lastSystemError());
            return false;
        }
        m_position += count;
        return true;
    }
    constexpr std::size_t kPiece = 1 << 16;
    std::vector<std::uint8_t> dropped;
    while (count > 0) {
        dropped.clear();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, kPiece));
        const std::size_t got = append(dropped, want);
        count -= got;
        if (got < want) {
            return false;
        }
    }
    return true;
}

Status InputFile::appendRest(std::vector<std::uint8_t>& bytes, std::size_t limit) {
    if (!ok()) {
        return m_status;
    }
    if (m_kind == Kind::regular && m_size > m_position) {
        // The size known: one read of exactly what is left.
        const std::uint64_t left = m_size - m_position;
        if (bytes.size() > limit || left > limit - bytes.size()) {
            fail(tooLargeText(limit));
            return m_status;
        }
        if (append(bytes, static_cast<std::size_t>(left)) == left &&
            m_in.peek() == std::ifstream::traits_type::eof()) {
            m_atEnd = true;
        }
    }
    // Whatever is left after that (a file that grew, a file whose size says nothing such as those
    // of /proc) or all of a pipe: pieces of growing size, joined at the end, so the bytes are
    // never copied while the total grows.
    std::vector<std::vector<std::uint8_t>> pieces;
    std::size_t total = 0;
    std::size_t pieceSize = 1 << 16;
    while (ok() && !m_atEnd) {
        std::vector<std::uint8_t>& piece = pieces.emplace_back();
        // One byte past the limit tells a file that is too large from one that just fits.
        const std::size_t room = limit - std::min(limit, bytes.size() + total);
        append(piece, room < pieceSize ? room + 1 : pieceSize);
        total += piece.size();
        if (bytes.size() + total > limit) {
            fail(tooLargeText(limit));
        }
        pieceSize = std::min<std::size_t>(pieceSize * 2, std::size_t{1} << 24);
    }
    if (!ok()) {
        return m_status;
    }
    if (!pieces.empty()) {
        bytes.reserve(bytes.size() + total);
        for (std::vector<std::uint8_t>& piece : pieces) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            std::vector<std::uint8_t>().swap(piece);
        }
    }
    return m_status;
}

Result<std::vector<std::uint8_t>> readFile(const std::string& path, std::size_t limit) {
    std::vector<std::uint8_t> bytes;
    Status status = readFileInto(path, bytes, limit);
    if (!status) {
        return status.error();
    }
    return bytes;
}

Status readFileInto(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    bytes.clear();
    InputFile in(path);
    Status status = in.appendRest(bytes, limit);
    if (!status) {
        bytes.clear();
    }
    return status;
}

AtomicFile::AtomicFile(std::string targetPath) : m_target(std::move(targetPath)) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target = fsPath(m_target);
    // One random tag per process tells processes apart, the counter the files of one process;
    // drawing a fresh random number for every file costs microseconds each on some machines.
    static const unsigned processTag = std::random_device()();
    const std::string suffix =
        ".tmp-" + std::to_string(processTag) + "-" + std::to_string(++counter);
    m_tempPath = target;
    m_tempPath += fsPath(suffix);
    errno = 0;
    m_out.open(m_tempPath, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        fail("cannot create: " + lastSystemError());
    }
}

AtomicFile::~AtomicFile() {
    if (!m_committed) {
        if (m_out.is_open()) {
            m_out.close();
        }
        std::error_code ignored;
        std::filesystem::remove(m_tempPath, ignored);
    }
}

void AtomicFile::fail(const std::string& reason) {
    if (m_status.ok()) {
        m_status = Error{m_target, reason};
    }
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!ok() || bytes.empty()) {
        return;
    }
    errno = 0;
    m_out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!m_out) {
        fail("cannot write: " + lastSystemError());
    }
}

void AtomicFile::write(const std::string& text) {
    write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status AtomicFile::commit() {
    if (m_committed) {
        return m_status;
    }
    if (ok()) {
        errno = 0;
        m_out.flush();
        m_out.close();
        if (m_out.fail()) {
            fail("cannot write: " + lastSystemError());
        }
    }
    if (ok()) {
        std::error_code error;
        std::filesystem::rename(m_tempPath, fsPath(m_target), error);
        if (error) {
            fail("cannot replace: " + error.message());
        } else {
            m_committed = true;
        }
    }
    return m_status;
}

Status writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    AtomicFile file(path);
    file.write(bytes);
    return file.commit();
}

}  // namespace sprite
