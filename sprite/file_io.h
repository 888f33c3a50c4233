#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace sprite {

// Paths are UTF-8 strings everywhere in the program; this is the one place they become
// file-system paths.
std::filesystem::path fsPath(const std::string& utf8);

// The largest file read whole (a sprite): 1 GiB. A sprite's frames are addressed by 32-bit
// offsets into its bytes, and a pipe that never ends stops here. Bitmaps are read only as far as
// their rows, which is far less.
inline constexpr std::size_t kMaxWholeFileSize = std::size_t{1} << 30;

// A file opened for reading once, from its start, as a stream: a regular file or a pipe (a FIFO,
// a shell's <(...)). Folders and devices are refused when opened ("is a folder", "not a regular
// file"), so nothing ever sizes a buffer from a folder or reads an endless device. Errors name
// the path.
class InputFile {
public:
    enum class Kind { none, regular, pipe, folder, other };

    explicit InputFile(const std::string& path);

    // Success while the file is open and every read so far worked; otherwise the first failure.
    const Status& status() const { return m_status; }
    bool ok() const { return m_status.ok(); }
    // What the path named when it was opened; none when it could not be examined or opened.
    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    // Bytes read or skipped so far.
    std::uint64_t position() const { return m_position; }
    bool atEnd() const { return m_atEnd; }

    // Appends up to count bytes to bytes; fewer only at the end of the file or after a failure.
    // Returns how many were appended.
    std::size_t append(std::vector<std::uint8_t>& bytes, std::size_t count);
    // Moves count bytes on without keeping them (a regular file seeks). False when the file ends
    // first or a read fails.
    bool skip(std::uint64_t count);
    // Appends everything that is left. More than limit bytes in bytes fails with "too large",
    // before reading when the file's size tells. A pipe is read in pieces that are joined once at
    // the end, so it never needs more than twice its size.
    Status appendRest(std::vector<std::uint8_t>& bytes, std::size_t limit = kMaxWholeFileSize);

private:
    void fail(const std::string& reason);

    std::string m_path;
    std::ifstream m_in;
    Status m_status;
    Kind m_kind = Kind::none;
    std::uint64_t m_size = 0;  // regular files: the size when opened
    std::uint64_t m_position = 0;
    bool m_atEnd = false;
};

// The whole file (at most limit bytes), or an Error naming it ("cannot open: No such file or
// directory", "is a folder").
Result<std::vector<std::uint8_t>> readFile(const std::string& path,
                                           std::size_t limit = kMaxWholeFileSize);
// The same into a caller's buffer, whose storage is reused when it is large enough: for reading
// many files in a row without allocating for each.
Status readFileInto(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::size_t limit = kMaxWholeFileSize);

// Writes a file so that a failure never leaves a partial file under the target's name and never
// destroys an existing file: the bytes go to a temporary file in the target's folder, which is
// renamed over the target by commit(). Without commit() the temporary file is removed.
class AtomicFile {
public:
    explicit AtomicFile(std::string targetPath);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything failed; the first failure is kept.
    bool ok() const { return m_status.ok(); }
    void write(std::span<const std::uint8_t> bytes);
    void write(const std::string& text);
    // Flushes, closes and renames over the target. Returns the first failure of the whole life.
    Status commit();

    const std::string& targetPath() const { return m_target; }

private:
    void fail(const std::string& reason);

    std::string m_target;
    std::filesystem::path m_tempPath;
    std::ofstream m_out;
    Status m_status;
    bool m_committed = false;
};

// One-call form of AtomicFile.
Status writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace sprite
