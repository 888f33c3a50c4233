#include "viewer_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "accelerators.h"
#include "icons.h"
#include "viewer/core/frame_export.h"
#include "viewer_dialogs.h"

namespace viewer::ui {

namespace {

QString fromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

struct MenuItem {
    const char* text;  // nullptr: a separator
    Command command;
};

struct PopUp {
    const char* title;
    std::initializer_list<MenuItem> items;
};

// Menu 109. The texts keep their '&' marks and "\t" hints; Qt underlines the one and shows the
// other as the item's shortcut column.
const std::initializer_list<PopUp> kMenu = {
    {"&File",
     {{"&Open\tCtrl-O", Command::open},
      {"&Save BMP\tCtrl-S", Command::saveBmp},
      {"Sa&ve sequence\tCtrl-Shift-S", Command::saveSequence},
      {nullptr, Command::open},
      {"E&xit\t<Esc>", Command::exit}}},
    {"&View",
     {{"Zoom in\t+", Command::zoomIn},
      {"Zoom out\t-", Command::zoomOut},
      {nullptr, Command::open},
      {"&Step\t<Space>", Command::step},
      {"Play &Once\tCtrl-<Space>", Command::playOnce},
      {"&Cycle Frames\t<Enter>", Command::cycleFrames},
      {"S&peed\tCtrl-P", Command::speed},
      {nullptr, Command::open},
      {"Sprite &Information\tCtrl-I", Command::spriteInformation}}},
    {"&Help", {{"&About ...", Command::about}}},
};

}  // namespace

ViewerWindow::ViewerWindow(ViewerOptions options, QWidget* parent)
    : QMainWindow(parent),
      m_presentation(options.screen),
      m_services(options.services),
      m_view(new FrameView(m_presentation, this)),
      m_timer(new QTimer(this)) {
    if (m_services == nullptr) {
        m_ownServices = std::make_unique<QtPlatformServices>(this);
        m_services = m_ownServices.get();
    }
    // Caption, system menu and minimise box; no maximise box, and a fixed size in place of a
    // sizing border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(programIcon());
    setAcceptDrops(true);
    m_view->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(m_view);
    m_view->setFocus();
    buildMenu();

    // What the window's creation does: the start values, the sprite of the command line, the
    // title, the presentation and the timer.
    m_state.zoom = 1.0f;
    m_state.advancing = true;
    m_state.framesPerSecond = 10;
    m_state.spritePath = options.spritePath;
    viewer::openSprite(m_state, m_state.spritePath);
    m_presentation.prepareSpriteImage(m_state.currentSprite ? &*m_state.currentSprite : nullptr);
    applyWindowState(false);

    m_timer->setObjectName(QStringLiteral("timer%1").arg(viewer::kPlaybackTimerId));
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ViewerWindow::playbackTick);
    restartPlaybackTimer();
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::buildMenu() {
    menuBar()->setObjectName(QStringLiteral("menu%1").arg(kMenuId));
    for (const PopUp& popUp : kMenu) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popUp.title));
        for (const MenuItem& item : popUp.items) {
            if (item.text == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            const int id = static_cast<int>(item.command);
            action->setData(id);
            action->setObjectName(QStringLiteral("command%1").arg(id));
            const Command command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        }
    }
}

void ViewerWindow::runCommand(Command command) {
    emit commandStarted(static_cast<int>(command));
    switch (command) {
        case Command::open:
            openCommand();
            break;
        case Command::saveBmp:
            reportFailures("Save Frame...", viewer::saveFrame(m_state, *m_services));
            break;
        case Command::saveSequence:
            reportFailures("Save Sequence...", viewer::saveSequence(m_state, *m_services));
            break;
        case Command::exit:
            close();
            break;
        case Command::zoomIn:
            viewer::zoomIn(m_state);
            applyWindowState(true);
            fillBackground();
            break;
        case Command::zoomOut:
            viewer::zoomOut(m_state);
            applyWindowState(true);
            fillBackground();
            break;
        case Command::step:
            if (viewer::stepCommand(m_state)) {
                paint();
            }
            break;
        case Command::cycleFrames:
            if (viewer::cycleFramesCommand(m_state)) {
                paint();
            }
            break;
        case Command::playOnce:
            // No repaint: the next tick shows the first frame.
            viewer::playOnceCommand(m_state);
            break;
        case Command::speed:
            speedCommand();
            break;
        case Command::spriteInformation:
            informationCommand();
            break;
        case Command::about: {
            AboutDialog dialog(this);
            dialog.exec();
            break;
        }
    }
}

void ViewerWindow::openCommand() {
    m_state.dialogPath.clear();
    const std::optional<std::string> chosen = m_services->askOpenPath();
    if (!chosen) {
        return;
    }
    openSpriteFile(*chosen);
}

void ViewerWindow::openSpriteFile(const std::string& path) {
    m_state.dialogPath = path;
    m_state.spritePath = path;
    // A file that does not load leaves the no-file state; the title says so.
    m_presentation.releaseSpriteImage();
    viewer::openSprite(m_state, m_state.spritePath);
    m_presentation.prepareSpriteImage(m_state.currentSprite ? &*m_state.currentSprite : nullptr);
    applyWindowState(false);
    fillBackground();
    // The file dialog (or the drop) has just covered the window, so the platform paints it again
    // whether or not its size changed.
    if (isVisible()) {
        requestPaint();
    }
}

void ViewerWindow::speedCommand() {
    SpeedDialog dialog(m_state.framesPerSecond, this);
    if (dialog.exec() == QDialog::Accepted &&
        viewer::applySpeed(m_state, dialog.text().toStdString())) {
        restartPlaybackTimer();
    }
}

void ViewerWindow::informationCommand() {
    // The values as they are now; without a sprite the placeholders stay.
    SpriteInformationDialog dialog(this);
    if (m_state.currentSprite) {
        dialog.fill(viewer::spriteInformation(m_state));
    }
    dialog.exec();
}

void ViewerWindow::reportFailures(const std::string& caption, const viewer::ExportReport& report) {
    if (report.failures.empty()) {
        return;
    }
    std::string text = "These files could not be written:\n";
    for (const sprite::Error& failure : report.failures) {
        text += '\n';
        text += failure.text();
    }
    m_services->showMessage(caption, text);
}

void ViewerWindow::playbackTick() {
    if (!m_state.currentSprite) {
        return;
    }
    if (const std::optional<viewer::FrameNode> frame = viewer::drawAndAdvance(m_state)) {
        m_presentation.drawFrame(*frame, *m_state.currentSprite, m_state.zoom);
        if (m_presentation.ready()) {
            m_view->showFrame();
        }
    }
}

void ViewerWindow::paint() {
    m_paintPending = false;
    fillBackground();
    if (!m_state.currentSprite) {
        m_view->fill(Qt::white);
        return;
    }
    if (const std::optional<viewer::FrameNode> frame = viewer::drawAndAdvance(m_state)) {
        m_presentation.drawFrame(*frame, *m_state.currentSprite, m_state.zoom);
        if (m_presentation.ready()) {
            m_view->showFrame();
        }
    }
}

void ViewerWindow::requestPaint() {
    // Like the platform's paint message: one for any number of requests, after the command.
    if (m_paintPending) {
        return;
    }
    m_paintPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_paintPending) {
                paint();
            }
        },
        Qt::QueuedConnection);
}

void ViewerWindow::fillBackground() {
    if (!m_state.currentSprite) {
        return;
    }
    if (const std::optional<QColor> colour = m_presentation.backgroundColour()) {
        m_view->fill(*colour);
    }
}

void ViewerWindow::applyWindowState(bool paintIfResized) {
    setWindowTitle(fromLocal(viewer::setViewerTitle(m_state)));

    // fitWindowToSprite gives the outer size, frame and caption included; Qt sizes the inside,
    // which holds the menu bar and the client area. The top-left corner stays where it is.
    const viewer::WindowSize outer = viewer::fitWindowToSprite(m_state);
    m_appliedMargins = currentFrameMargins();
    const QSize inside(outer.width - m_appliedMargins.left() - m_appliedMargins.right(),
                       outer.height - m_appliedMargins.top() - m_appliedMargins.bottom());
    const QSize fixed = inside.expandedTo(QSize(1, 1));
    const bool resized = fixed != size();
    setFixedSize(fixed);
    if (resized && paintIfResized && isVisible()) {
        requestPaint();
    }
}

QMargins ViewerWindow::currentFrameMargins() const {
    if (const QWindow* window = windowHandle()) {
        return window->frameMargins();
    }
    return {};
}

void ViewerWindow::restartPlaybackTimer() {
    m_timer->stop();
    // A rate above 1000 gives a period of 0 ms; the timer then runs once a millisecond rather
    // than spinning the event loop.
    m_timer->start(std::max(1, viewer::timerPeriodMs(m_state.framesPerSecond)));
}

bool ViewerWindow::event(QEvent* event) {
    // A key of the accelerator table belongs to the window before any shortcut of Qt's.
    if (event->type() == QEvent::ShortcutOverride &&
        matchAccelerator(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QMainWindow::event(event);
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<Command> command = matchAccelerator(*event)) {
        event->accept();
        runCommand(*command);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shownOnce || event->spontaneous()) {
        return;
    }
    // The first showing: sized with the frame the platform now reports, painted once, then the
    // background filled from the frame just drawn.
    m_shownOnce = true;
    applyWindowState(false);
    paint();
    fillBackground();
}

void ViewerWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Window managers report their frame only once the window is on screen; the outer size is
    // kept by giving the inside what the frame leaves.
    if (isVisible() && currentFrameMargins() != m_appliedMargins) {
        applyWindowState(true);
    }
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // The window's end: the timer stops, the images and the sprite are released.
    m_timer->stop();
    m_paintPending = false;
    m_presentation.releaseSpriteImage();
    viewer::closeSprite(m_state);
    event->accept();
}

namespace {

// The one local .spr file a drag carries, if it carries exactly that.
std::optional<QString> droppedSprite(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return std::nullopt;
    }
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    const QString path = url.toLocalFile();
    if (QFileInfo(path).suffix().compare(QStringLiteral("spr"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedSprite(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void ViewerWindow::dropEvent(QDropEvent* event) {
    if (const std::optional<QString> path = droppedSprite(event->mimeData())) {
        event->acceptProposedAction();
        openSpriteFile(QFile::encodeName(*path).toStdString());
    }
}

}  // namespace viewer::ui
