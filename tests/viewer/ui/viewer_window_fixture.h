#pragma once

// The viewer window under test: sprites made for it, and a fixture that shows a window on one with
// the test's own fake services and settings file.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ui_test_support.h"
#include "viewer/ui/viewer_window.h"

namespace viewer::ui::test {

inline constexpr Rgb kRed{200, 0, 0};
inline constexpr Rgb kGreen{0, 180, 0};
inline constexpr Rgb kBlue{0, 0, 220};
inline constexpr Rgb kWhite{255, 255, 255};

// Three 8 x 8 frames, solid red, green and blue (palette indices 1, 2, 3).
inline FixtureSprite threeColourSprite() {
    FixtureSprite sprite;
    sprite.maxWidth = 8;
    sprite.maxHeight = 8;
    sprite.palette[1] = kRed;
    sprite.palette[2] = kGreen;
    sprite.palette[3] = kBlue;
    for (std::uint8_t index : {1, 2, 3}) {
        sprite.frames.push_back(FixtureFrame::solid(8, 8, index));
    }
    return sprite;
}

// One frame of the given size whose every pixel has its own colour: index 1 + y * width + x.
inline FixtureSprite patternSprite(std::int32_t width, std::int32_t height) {
    FixtureSprite sprite;
    sprite.maxWidth = width;
    sprite.maxHeight = height;
    for (int i = 0; i < 256; ++i) {
        sprite.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 4),
                                                       static_cast<std::uint8_t>(255 - i * 3),
                                                       static_cast<std::uint8_t>(i * 2 + 7)};
    }
    FixtureFrame frame{width, height, {}, 0};
    for (int i = 0; i < width * height; ++i) {
        frame.pixels.push_back(static_cast<std::uint8_t>(1 + i));
    }
    sprite.frames.push_back(frame);
    return sprite;
}

// What a screen of the format shows for a colour: 5-6-5 keeps the high bits, which Qt widens
// again by repeating them.
inline QRgb shownOn(int bytesPerPixel, const Rgb& colour) {
    if (bytesPerPixel != 2) {
        return rgbOf(colour);
    }
    const int r = colour[0] >> 3;
    const int g = colour[1] >> 2;
    const int b = colour[2] >> 3;
    return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

class ViewerWindowTest : public ::testing::Test {
protected:
    // A shown window on the sprite at path (none: no file). With stopTimer the test makes every
    // tick itself.
    ViewerWindow& show(const std::string& path, ScreenFormat screen = {}, bool stopTimer = true) {
        m_window = std::make_unique<ViewerWindow>(
            ViewerOptions{path, &m_services, screen, settingsFile()});
        if (stopTimer) {
            m_window->playbackTimer()->stop();
        }
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        settle();
        return *m_window;
    }

    // Lets posted work (the paint after a resize) run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QImage drawn() const {
        return m_window->frameView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QRgb drawnAt(int x, int y) const { return drawn().pixel(x, y) | 0xff000000u; }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window->frameView(), static_cast<Qt::Key>(key), modifiers);
        settle();
    }

    QSize outerSize() const { return m_window->frameGeometry().size(); }

    // Each test's own settings file, so that runs share nothing but what a test makes them share.
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("Lumetra.ini")); }

    QTemporaryDir m_dir;
    FakeServices m_services;
    std::unique_ptr<ViewerWindow> m_window;
};

}  // namespace viewer::ui::test
