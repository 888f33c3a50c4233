#pragma once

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

// The whole file, or an Error naming it ("cannot open: No such file or directory").
Result<std::vector<std::uint8_t>> readFile(const std::string& path);
// The same into a caller's buffer, whose storage is reused when it is large enough: for reading
// many files in a row without allocating for each.
Status readFileInto(const std::string& path, std::vector<std::uint8_t>& bytes);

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
