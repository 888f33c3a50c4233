#pragma once

// Sprites and folders for the viewer tests, built byte by byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "sprite/byte_io.h"
#include "sprite/sprite_format.h"

namespace viewer_test {

using Bytes = std::vector<std::uint8_t>;

// A .spr file in the making: header fields first, then palette and frame entries appended in
// file order. frameCount is written as set; it is not derived from the entries, so tests can make
// it disagree with them.
struct SpriteBytes {
    sprite::SpriteHeader header;
    Bytes body;  // everything after the header

    SpriteBytes(std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t frameCount) {
        header.maxWidth = maxWidth;
        header.maxHeight = maxHeight;
        header.frameCount = frameCount;
        header.boundingRadius = sprite::boundingRadiusFor(maxWidth, maxHeight);
    }

    // paletteSize and its entries; colour i is (i, 255 - i, i * 7 mod 256) unless given.
    SpriteBytes& palette(std::int16_t size) {
        sprite::ByteWriter w(body);
        w.i16(size);
        for (int i = 0; i < size; ++i) {
            w.u8(static_cast<std::uint8_t>(i));
            w.u8(static_cast<std::uint8_t>(255 - i));
            w.u8(static_cast<std::uint8_t>(i * 7));
        }
        return *this;
    }
    SpriteBytes& paletteRgb(const Bytes& rgb) {
        sprite::ByteWriter w(body);
        w.i16(static_cast<std::int16_t>(rgb.size() / 3));
        w.bytes(rgb);
        return *this;
    }
    // A frame head and pixels, without a kind word (as inside a group).
    SpriteBytes& frameBody(std::int32_t width, std::int32_t height, const Bytes& pixels) {
        sprite::ByteWriter w(body);
        w.i32(-(width / 2));
        w.i32(height / 2);
        w.i32(width);
        w.i32(height);
        w.bytes(pixels);
        return *this;
    }
    SpriteBytes& frame(std::int32_t width, std::int32_t height, const Bytes& pixels) {
        kind(0);
        return frameBody(width, height, pixels);
    }
    // A frame whose pixel n is (seed + n) mod 256.
    SpriteBytes& frame(std::int32_t width, std::int32_t height, std::uint8_t seed = 0) {
        return frame(width, height, counting(static_cast<std::size_t>(width) * height, seed));
    }
    SpriteBytes& kind(std::int32_t k) {
        sprite::ByteWriter(body).i32(k);
        return *this;
    }
    SpriteBytes& groupStart(std::int32_t count, const std::vector<float>& intervals) {
        sprite::ByteWriter w(body);
        w.i32(1);
        w.i32(count);
        for (float f : intervals) {
            w.f32(f);
        }
        return *this;
    }
    SpriteBytes& raw(const Bytes& bytes) {
        body.insert(body.end(), bytes.begin(), bytes.end());
        return *this;
    }

    Bytes bytes() const {
        Bytes out;
        sprite::ByteWriter w(out);
        sprite::writeHeader(w, header);
        w.bytes(body);
        return out;
    }

    static Bytes counting(std::size_t n, std::uint8_t seed) {
        Bytes out(n);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<std::uint8_t>(seed + i);
        }
        return out;
    }
};

inline std::uint32_t u32At(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
inline std::uint16_t u16At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

inline Bytes readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void writeAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh, empty folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("viewer-test-" + std::to_string(random()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // File names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path)) {
            out.push_back(std::filesystem::relative(entry.path(), m_path).generic_string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace viewer_test
