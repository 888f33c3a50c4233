#pragma once

#include <QMainWindow>
#include <QMargins>
#include <memory>
#include <string>

#include "commands.h"
#include "frame_view.h"
#include "platform_services.h"
#include "presentation.h"
#include "viewer/core/viewer_state.h"

class QTimer;

namespace viewer::ui {

struct ViewerOptions {
    std::string spritePath;                // from the command line, quotes already stripped
    PlatformServices* services = nullptr;  // not owned; none: the real dialogs of Qt
    ScreenFormat screen;                   // the pixel format frames are converted into
};

// Lumetra's one window: menu 109, accelerator table 109, the client area with the frame, the
// playback timer and the commands. The viewer's rules live in the ViewerState; the window runs
// them on the platform's events and shows the result.
class ViewerWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewerWindow(ViewerOptions options = {}, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    const viewer::ViewerState& state() const { return m_state; }
    const Presentation& presentation() const { return m_presentation; }
    FrameView* frameView() const { return m_view; }
    // Timer 1051, running from creation to destruction.
    QTimer* playbackTimer() const { return m_timer; }

public slots:
    // Runs one command of the menu or the accelerator table.
    void runCommand(viewer::ui::Command command);
    // One timer period: draws the current frame and moves playback on, without refilling the
    // background.
    void playbackTick();
    // Opens a sprite as Open does with a chosen file.
    void openSpriteFile(const std::string& path);

signals:
    // Each command's id, as it starts.
    void commandStarted(int commandId);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenu();
    // Title and outer size from the state. A resize of a visible window asks for a paint, as the
    // platform does after sizing a window.
    void applyWindowState(bool paintIfResized);
    QMargins currentFrameMargins() const;
    // The window's paint: background from the last drawn frame, then draw and advance.
    void paint();
    void requestPaint();
    // The client area takes the colour of the off-screen image's top-left pixel.
    void fillBackground();
    void restartPlaybackTimer();

    void openCommand();
    void speedCommand();
    void informationCommand();
    void reportFailures(const std::string& caption, const viewer::ExportReport& report);

    viewer::ViewerState m_state;
    Presentation m_presentation;
    std::unique_ptr<PlatformServices> m_ownServices;  // the real dialogs, when none were given
    PlatformServices* m_services;                     // m_ownServices or the caller's
    FrameView* m_view;                                // owned by the window
    QTimer* m_timer;                                  // owned by the window
    QMargins m_appliedMargins;
    bool m_shownOnce = false;
    bool m_paintPending = false;
};

}  // namespace viewer::ui
