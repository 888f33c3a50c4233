#pragma once

// Inputs that are not regular files, made in a test's own folder: FIFOs fed by a thread, sockets,
// device nodes and sparse files. Never the machine's own /dev entries.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// A FIFO at path whose writer is a thread: it waits for a reader, writes the bytes and closes. A
// reader that stops early makes the write fail quietly (SIGPIPE is ignored in the test program).
// Any later reader, such as a second open of the same input, is let go at once with an empty
// stream, so that code which opened an input twice fails instead of waiting for ever.
class FifoWriter {
public:
    FifoWriter(std::string path, std::vector<std::uint8_t> bytes) : m_path(std::move(path)) {
        static const bool ignoringBrokenPipes = [] {
            std::signal(SIGPIPE, SIG_IGN);
            return true;
        }();
        (void)ignoringBrokenPipes;
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_thread = std::thread([this, bytes = std::move(bytes)] { run(bytes); });
    }
    ~FifoWriter() { finish(); }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }
    // Stops the writer and returns how many bytes went into the pipe before the reader closed
    // its end (the pipe holds some that the reader may never have taken).
    std::size_t finish() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_delivered;
    }

private:
    // A reader is there once an open for writing without waiting succeeds.
    int waitForReader() const {
        while (!m_stop) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                return fd;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

    void run(const std::vector<std::uint8_t>& bytes) {
        if (!m_made) {
            return;
        }
        const int fd = waitForReader();
        if (fd < 0) {
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                break;  // the reader closed its end
            }
            done += static_cast<std::size_t>(wrote);
        }
        m_delivered = done;
        ::close(fd);
        // Every later reader gets an empty stream.
        while (!m_stop) {
            const int again = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (again >= 0) {
                ::close(again);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_delivered{0};
    std::thread m_thread;
};

// A Unix socket's file at path (the socket itself is closed again); false when it cannot be made.
inline bool makeSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A character device node at path with the numbers of the system's endless zero device (1, 5),
// which reads as zeros for ever; false when the process may not make one (not root).
inline bool makeZeroDeviceNode(const std::string& path) {
    return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

// A file of size bytes that stores only the given pieces, each at its offset: everything else is
// a hole that reads as zeros and takes no disk space.
struct FilePiece {
    std::uintmax_t offset;
    std::vector<std::uint8_t> bytes;
};
inline void writeSparse(const std::filesystem::path& path, const std::vector<FilePiece>& pieces,
                        std::uintmax_t size) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const FilePiece& piece : pieces) {
            out.seekp(static_cast<std::streamoff>(piece.offset));
            out.write(reinterpret_cast<const char*>(piece.bytes.data()),
                      static_cast<std::streamsize>(piece.bytes.size()));
        }
    }
    std::filesystem::resize_file(path, size);
}

}  // namespace test_support
