/*
 * Gathers stream output in a 16384-byte array and passes it to write() when the array fills, on a
 * flush, or at destruction. overflow, sync and xsputn all empty the array through drain, which
 * relies on writeAll to finish short writes. They share one error code that is set once and never
 * cleared, so after a failure the descriptor gets nothing more.
 */
#include "output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace spritetool {

DescriptorBuffer::DescriptorBuffer(int descriptor) : m_descriptor(descriptor) {
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

DescriptorBuffer::~DescriptorBuffer() {
    drain();
}

bool DescriptorBuffer::writeAll(const char* bytes, std::size_t count) {
    while (count > 0 && m_error == 0) {
        const ssize_t written = ::write(m_descriptor, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 sets no errno, so ENOSPC is recorded to end the loop.
        if (written <= 0) {
            m_error = written < 0 ? errno : ENOSPC;
            break;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return m_error == 0;
}

bool DescriptorBuffer::drain() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    // Resetting before the write discards failed bytes, so no later flush retries them.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return writeAll(m_buffer.data(), pending);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() {
    return drain() ? 0 : -1;
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    if (!drain()) {
        return 0;
    }
    // Text of 16384 bytes or more skips the array.
    if (size < m_buffer.size()) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    return writeAll(text, size) ? count : 0;
}

}  // namespace spritetool
