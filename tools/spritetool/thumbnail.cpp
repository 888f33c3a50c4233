#include "thumbnail.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace spritetool {

namespace {

constexpr std::uint8_t kAlphatestIndex = 255;  // the colour alphatest sprites leave out

}  // namespace

ImageSize fitThumbnail(int width, int height, int box) {
    const auto w = static_cast<std::int64_t>(width);
    const auto h = static_cast<std::int64_t>(height);
    const auto b = static_cast<std::int64_t>(box);
    if (w <= b && h <= b) {
        const std::int64_t factor = std::min(b / w, b / h);
        return {static_cast<int>(w * factor), static_cast<int>(h * factor)};
    }
    // The longer side fills the box; the other keeps the proportion, rounded to nearest.
    const auto shorter = [b](std::int64_t side, std::int64_t longer) {
        return static_cast<int>(std::max<std::int64_t>(1, (side * b + longer / 2) / longer));
    };
    if (w >= h) {
        return {box, shorter(h, w)};
    }
    return {shorter(w, h), box};
}

RgbaImage frameColours(const viewer::FrameNode& frame, const viewer::LoadedSprite& sprite) {
    RgbaImage image;
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels.empty()) {
        return image;
    }
    // One RGBA value per possible index; those past the palette stay opaque black.
    std::array<std::array<std::uint8_t, 4>, 256> lookup{};
    for (auto& entry : lookup) {
        entry = {0, 0, 0, 255};
    }
    const std::size_t colours =
        std::min({sprite.paletteRgb.size() / 3, std::size_t{256},
                  static_cast<std::size_t>(std::max<std::int16_t>(sprite.paletteSize, 0))});
    for (std::size_t i = 0; i < colours; ++i) {
        lookup[i] = {sprite.paletteRgb[3 * i], sprite.paletteRgb[3 * i + 1],
                     sprite.paletteRgb[3 * i + 2], 255};
    }
    if (sprite.header.transparencyMode ==
        static_cast<std::int32_t>(sprite::TransparencyMode::alphatest)) {
        lookup[kAlphatestIndex] = {0, 0, 0, 0};
    }

    image.width = frame.width;
    image.height = frame.height;
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    image.pixels.resize(4 * count);
    // A frame's pixel count matches its size once loaded; never read past them all the same.
    const std::size_t available = std::min(count, frame.pixels.size());
    for (std::size_t i = 0; i < available; ++i) {
        std::memcpy(&image.pixels[4 * i], lookup[frame.pixels[i]].data(), 4);
    }
    return image;
}

RgbaImage scaleNearest(const RgbaImage& image, ImageSize size) {
    RgbaImage out;
    if (image.width <= 0 || image.height <= 0 || size.width <= 0 || size.height <= 0) {
        return out;
    }
    out.width = size.width;
    out.height = size.height;
    out.pixels.resize(std::size_t{4} * size.width * size.height);
    // Source column of each output column, sampled at the output pixel's centre.
    std::vector<std::size_t> columns(static_cast<std::size_t>(size.width));
    for (std::int64_t x = 0; x < size.width; ++x) {
        columns[static_cast<std::size_t>(x)] =
            static_cast<std::size_t>((2 * x + 1) * image.width / (2 * std::int64_t{size.width}));
    }
    std::uint8_t* to = out.pixels.data();
    for (std::int64_t y = 0; y < size.height; ++y) {
        const auto sourceRow =
            static_cast<std::size_t>((2 * y + 1) * image.height / (2 * std::int64_t{size.height}));
        const std::uint8_t* from = image.pixels.data() + 4 * sourceRow * image.width;
        for (const std::size_t column : columns) {
            std::memcpy(to, from + 4 * column, 4);
            to += 4;
        }
    }
    return out;
}

sprite::Result<RgbaImage> spriteThumbnail(const viewer::LoadedSprite& sprite, int box) {
    if (sprite.frames.empty()) {
        return sprite::Error{{}, "has no frames"};
    }
    const viewer::FrameNode& first = sprite.frames.front();
    if (first.empty() || first.width <= 0 || first.height <= 0) {
        return sprite::Error{{}, "first frame has no pixels"};
    }
    return scaleNearest(frameColours(first, sprite), fitThumbnail(first.width, first.height, box));
}

sprite::Result<std::vector<std::uint8_t>> encodePng(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t{4} * image.width * image.height) {
        return sprite::Error{{}, "no image to write"};
    }
    // libpng's simplified interface keeps its error handling (setjmp) to itself.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = 4 * image.width;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr) ==
        0) {
        sprite::Error error{{}, std::string("cannot encode PNG: ") + png.message};
        png_image_free(&png);
        return error;
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), stride,
                                  nullptr) == 0) {
        sprite::Error error{{}, std::string("cannot encode PNG: ") + png.message};
        png_image_free(&png);
        return error;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace spritetool
