// giflib is opened when a GIF is first written or read, not when the program starts, and a
// library that cannot be opened makes each operation fail with its reason. This program does not
// link giflib; GifLibraryUnloadable runs with a libgif.so.7 that is not a library first on the
// library path.
#include "sprite/gif/gif_library.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sprite/gif/gif_format.h"

namespace {

using sprite::gif::IndexedAnimation;

bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    const std::string all{std::istreambuf_iterator<char>(maps), {}};
    EXPECT_FALSE(all.empty()) << "cannot read /proc/self/maps";
    return all.find(name) != std::string::npos;
}

// One 2 x 1 frame of colours 1 and 2 on a palette where colour i is {i, 2i, 3i}.
struct TwoPixels {
    std::array<std::uint8_t, 3 * 256> palette{};
    std::vector<std::uint8_t> indices{1, 2};
    TwoPixels() {
        for (int i = 0; i < 256; ++i) {
            palette[3 * i] = static_cast<std::uint8_t>(i);
            palette[3 * i + 1] = static_cast<std::uint8_t>(2 * i);
            palette[3 * i + 2] = static_cast<std::uint8_t>(3 * i);
        }
    }
    IndexedAnimation animation() const {
        IndexedAnimation a;
        a.width = 2;
        a.height = 1;
        a.palette = palette;
        a.frames.push_back({.indices = indices, .delay = 7});
        return a;
    }
};

TEST(GifLibrary, OpenedWhenTheFirstGifIsWrittenAndUsedToReadItBack) {
    ASSERT_FALSE(mapped("libgif.so")) << "giflib was loaded before any GIF was used";
    const TwoPixels fixture;
    auto encoded = sprite::gif::encodeGif(fixture.animation());
    ASSERT_TRUE(encoded) << encoded.error().text();
    EXPECT_TRUE(mapped("libgif.so.7"));

    auto read = sprite::gif::readGifBytes(encoded.value(), "two.gif");
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read.value().frames.size(), 1u);
    EXPECT_EQ(read.value().frames[0].delay, 7);
    EXPECT_EQ(read.value().frames[0].rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 2, 4, 6, 255}));
}

TEST(GifLibrary, NamesTheLibraryAndWhatIsWrongWithIt) {
    struct Case {
        std::string soname;
        std::string reason;
    };
    const Case cases[] = {
        {"libsprite-absent.so.1",
         "cannot load libsprite-absent.so.1: cannot open shared object file: No such file or "
         "directory"},
        // A library, but not giflib: the first function of the table is missing.
        {"libz.so.1", "cannot load libz.so.1: it has no DGifOpen"},
    };
    for (const Case& c : cases) {
        auto loaded = sprite::gif::loadGifLibrary(c.soname);
        ASSERT_FALSE(loaded) << c.soname;
        EXPECT_EQ(loaded.error().path, "") << c.soname;
        EXPECT_EQ(loaded.error().reason, c.reason) << c.soname;
    }
}

TEST(GifLibraryUnloadable, ReadingAndWritingFailWithTheReason) {
    const std::string reason =
        "cannot load libgif.so.7: " SPRITE_UNLOADABLE_DIR "/libgif.so.7: file too short";
    const TwoPixels fixture;
    const std::vector<std::uint8_t> header = {'G', 'I', 'F', '8', '9', 'a'};
    // The same answer every time, from the one attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto encoded = sprite::gif::encodeGif(fixture.animation());
        ASSERT_FALSE(encoded);
        EXPECT_EQ(encoded.error().text(), reason);

        auto read = sprite::gif::readGifBytes(header, "a.gif");
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().path, "a.gif");
        EXPECT_EQ(read.error().reason, reason);
    }
    // An animation that cannot be written at all keeps its own reason.
    IndexedAnimation empty = fixture.animation();
    empty.frames.clear();
    auto refused = sprite::gif::encodeGif(empty);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason, "an animation needs a frame");
}

}  // namespace
