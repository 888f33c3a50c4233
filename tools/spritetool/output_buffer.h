#pragma once

#include <array>
#include <streambuf>

namespace spritetool {

// A stream buffer over a descriptor (standard output) that keeps the first failed write's
// reason: a full disk or a closed pipe is then reported once, at the end, with its cause, and
// nothing more is tried after it.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // The errno of the first write that failed; 0 while all went out.
    int error() const { return m_error; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    bool drain();
    bool writeAll(const char* bytes, std::size_t count);

    int m_descriptor;
    int m_error = 0;
    std::array<char, 1 << 14> m_buffer;
};

}  // namespace spritetool
