#include "file_io.h"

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

Result<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    Status status = readFileInto(path, bytes);
    if (!status) {
        return status.error();
    }
    return bytes;
}

Status readFileInto(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    errno = 0;
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in) {
        return Error{path, "cannot open: " + lastSystemError()};
    }
    // A regular file is read in one piece at its size, without growing the buffer; the loop
    // below takes whatever is left (a file that grew meanwhile, or a stream of unknown size).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in) {
        in.clear();
    } else if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) {
            return Error{path, "cannot read: " + lastSystemError()};
        }
        if (!in || in.peek() == std::ifstream::traits_type::eof()) {
            return Status::success();
        }
    }
    constexpr std::size_t kChunk = 1 << 16;
    for (;;) {
        const std::size_t old = bytes.size();
        bytes.resize(old + kChunk);
        in.read(reinterpret_cast<char*>(bytes.data() + old), static_cast<std::streamsize>(kChunk));
        const auto got = static_cast<std::size_t>(in.gcount());
        bytes.resize(old + got);
        if (got < kChunk) {
            break;
        }
    }
    if (in.bad()) {
        return Error{path, "cannot read: " + lastSystemError()};
    }
    return Status::success();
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
