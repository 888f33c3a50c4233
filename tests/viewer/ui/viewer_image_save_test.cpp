// Lumetra's File menu saves the current frame as PNG and the animation as GIF, with the refusals
// and failure reports of Save BMP, and Save BMP now refuses the open sprite's own file.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include "sprite/gif/gif_format.h"
#include "sprite/png/png_format.h"
#include "support/test_files.h"
#include "viewer_window_fixture.h"

namespace viewer::ui::test {
namespace {

class ViewerImageSaveTest : public ViewerWindowTest {
protected:
    void SetUp() override {
        m_sprite = threeColourSprite().writeTo(m_dir, QStringLiteral("fire.spr"));
        show(m_sprite);
    }

    // The item as the user picks it from the File menu.
    void pick(Command command) {
        QMenu* file = m_window->menuBar()->actions().at(0)->menu();
        ASSERT_NE(file, nullptr);
        for (QAction* action : file->actions()) {
            if (action->objectName() ==
                QStringLiteral("command%1").arg(static_cast<int>(command))) {
                action->trigger();
                settle();
                return;
            }
        }
        FAIL() << "no File item for command " << static_cast<int>(command);
    }

    std::string path(const char* name) const {
        return QFile::encodeName(m_dir.filePath(QString::fromLatin1(name))).toStdString();
    }

    std::string m_sprite;
};

TEST_F(ViewerImageSaveTest, SaveFrameAsPngWritesTheFrameSaveBmpWrites) {
    key(Qt::Key_Space);
    m_services.saveAnswers = {path("one.BMP"), path("one")};
    pick(Command::saveBmp);
    pick(Command::saveFramePng);
    ASSERT_EQ(m_services.saveQuestions.size(), 2u);
    EXPECT_EQ(m_services.saveQuestions[1].title, "Save Frame as PNG...");
    EXPECT_EQ(m_services.saveQuestions[1].initialPath, path("fire.png"));
    EXPECT_TRUE(m_services.messages.empty()) << m_services.messages.front().text;
    // ".png" is added to a name without an extension.
    const auto png = sprite::png::readPng(path("one.png"));
    ASSERT_TRUE(png) << png.error().text();
    ASSERT_TRUE(png.value().indexed());
    // The bitmap's first pixel (after its 1078-byte prelude) is the frame's index.
    const std::uint8_t index = test_support::readBytes(path("one.BMP")).at(1078);
    EXPECT_TRUE(index >= 1 && index <= 3) << int{index};
    EXPECT_EQ(png.value().pixels, std::vector<std::uint8_t>(64, index));
    const Rgb colour = threeColourSprite().palette[index];
    EXPECT_EQ(png.value().palette.entries[index].r, colour[0]);
    EXPECT_EQ(png.value().palette.entries[index].g, colour[1]);
    EXPECT_EQ(png.value().palette.entries[index].b, colour[2]);
}

TEST_F(ViewerImageSaveTest, SaveAnimationAsGifWritesEveryFrameAtThePlaybackSpeed) {
    m_services.saveAnswers = {path("anim.gif")};
    pick(Command::saveAnimationGif);
    ASSERT_EQ(m_services.saveQuestions.size(), 1u);
    EXPECT_EQ(m_services.saveQuestions[0].title, "Save Animation as GIF...");
    EXPECT_EQ(m_services.saveQuestions[0].initialPath, path("fire.gif"));
    EXPECT_TRUE(m_services.messages.empty()) << m_services.messages.front().text;
    const auto gif = sprite::gif::readGif(path("anim.gif"));
    ASSERT_TRUE(gif) << gif.error().text();
    ASSERT_EQ(gif.value().frames.size(), 3u);
    // 10 frames a second, the viewer's speed.
    EXPECT_EQ(gif.value().frames[1].delay, 10);
    const std::vector<std::uint8_t>& blue = gif.value().frames[2].rgba;
    EXPECT_EQ(std::vector<std::uint8_t>(blue.begin(), blue.begin() + 4),
              (std::vector<std::uint8_t>{kBlue[0], kBlue[1], kBlue[2], 255}));
}

TEST_F(ViewerImageSaveTest, TheGameLookIsSavedAsTheWindowShowsIt) {
    m_services.saveAnswers = {path("raw.png"), path("look.png")};
    pick(Command::saveFramePng);
    key(Qt::Key_G, Qt::ControlModifier);
    pick(Command::saveFramePng);
    const auto raw = sprite::png::readPng(path("raw.png"));
    const auto png = sprite::png::readPng(path("look.png"));
    ASSERT_TRUE(raw) << raw.error().text();
    ASSERT_TRUE(png) << png.error().text();
    // Drawn, so truecolour; the fixture is normal, its colours opaque.
    ASSERT_FALSE(png.value().indexed());
    const Rgb colour = threeColourSprite().palette[raw.value().pixels.at(0)];
    EXPECT_EQ(std::vector<std::uint8_t>(png.value().pixels.begin(), png.value().pixels.begin() + 4),
              (std::vector<std::uint8_t>{colour[0], colour[1], colour[2], 255}));
}

TEST_F(ViewerImageSaveTest, EverySaveRefusesTheSpritesOwnFileAndReportsFailures) {
    const std::vector<std::uint8_t> before = test_support::readBytes(m_sprite);
    const std::string missing = path("missing/out");
    struct Case {
        Command command;
        std::string caption;
        std::string chosen;
        std::string named;  // in the message
    };
    const std::vector<Case> cases = {
        {Command::saveBmp, "Save Frame...", m_sprite, m_sprite + ": is the sprite being exported"},
        {Command::saveFramePng, "Save Frame as PNG...", m_sprite,
         m_sprite + ": is the sprite being exported"},
        {Command::saveAnimationGif, "Save Animation as GIF...", m_sprite,
         m_sprite + ": is the sprite being exported"},
        {Command::saveFramePng, "Save Frame as PNG...", missing, missing + ".png"},
        {Command::saveAnimationGif, "Save Animation as GIF...", missing, missing + ".gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + " to " + c.chosen);
        m_services.messages.clear();
        m_services.saveAnswers = {c.chosen};
        pick(c.command);
        ASSERT_EQ(m_services.messages.size(), 1u);
        EXPECT_EQ(m_services.messages[0].caption, c.caption);
        EXPECT_NE(m_services.messages[0].text.find(c.named), std::string::npos)
            << m_services.messages[0].text;
        EXPECT_EQ(test_support::readBytes(m_sprite), before);
    }
    // Cancel writes nothing and says nothing.
    m_services.messages.clear();
    m_services.saveAnswers.clear();
    pick(Command::saveAnimationGif);
    EXPECT_TRUE(m_services.messages.empty());
}

}  // namespace
}  // namespace viewer::ui::test
