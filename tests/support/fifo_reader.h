#pragma once

// Reading a FIFO in a thread while the code under test writes to it.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// Opens the FIFO's read end at once, so that a writer never waits for a reader, and keeps it on
// the FIFO itself: should the code under test replace the FIFO by a file, the reader still ends,
// with nothing read, instead of hanging the test.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        m_thread = std::thread([this] { run(); });
    }
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Once every writer is done: everything that came through.
    const std::vector<std::uint8_t>& finish() {
        m_done = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
        return m_bytes;
    }

private:
    void run() {
        std::vector<std::uint8_t> chunk(1 << 16);
        while (m_descriptor >= 0) {
            // Taken before the read: when it was already set, an empty read means all is in.
            const bool done = m_done;
            const ssize_t got = ::read(m_descriptor, chunk.data(), chunk.size());
            if (got > 0) {
                m_bytes.insert(m_bytes.end(), chunk.begin(), chunk.begin() + got);
                continue;
            }
            // 0: no writer at the moment; EAGAIN: a writer, nothing written yet.
            if (got < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
            if (done) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int m_descriptor;
    std::atomic<bool> m_done{false};
    std::vector<std::uint8_t> m_bytes;
    std::thread m_thread;
};

}  // namespace test_support
