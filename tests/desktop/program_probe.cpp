// Loaded into a real Torvane or Lumetra with LD_PRELOAD, to see what only the program's own main
// sets up. It starts with the program's QApplication and reads SPRITE_PROBE:
// - "identity": once the main window is on show, prints the program's identity on standard
//   output (desktopFileName=..., applicationName=..., applicationVersion=..., windowIcon=...)
//   and ends the program with status 0.
// - "finish": drives Torvane through its pages with the real file dialogs, picking
//   SPRITE_PROBE_FRAME and saving as SPRITE_PROBE_SPRITE; the rename that would put the sprite in
//   place creates SPRITE_PROBE_MARKER instead and waits there, for the test to end the program.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

namespace {

QString environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? QString() : QString::fromLocal8Bit(value);
}

// Calls step every 20 ms until it returns true.
void poll(std::function<bool()> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
        if (step()) {
            timer->deleteLater();
        }
    });
    timer->start(20);
}

QWidget* shownMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowHandle() != nullptr &&
            widget->windowHandle()->isExposed() && qobject_cast<QFileDialog*>(widget) == nullptr &&
            widget->parentWidget() == nullptr) {
            return widget;
        }
    }
    return nullptr;
}

void printIdentity() {
    poll([] {
        if (shownMainWindow() == nullptr) {
            return false;
        }
        std::cout << "desktopFileName=" << QGuiApplication::desktopFileName().toStdString() << "\n"
                  << "applicationName=" << QCoreApplication::applicationName().toStdString() << "\n"
                  << "applicationVersion=" << QCoreApplication::applicationVersion().toStdString()
                  << "\n"
                  << "windowIcon=" << (QGuiApplication::windowIcon().isNull() ? "none" : "set")
                  << std::endl;
        QCoreApplication::exit(0);
        return true;
    });
}

// Clicks a control of the main window by its object name, through the window system's path.
bool clickControl(QWidget* window, const char* name) {
    auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
    if (control == nullptr) {
        std::cerr << "program_probe: no control " << name << std::endl;
        std::_Exit(3);
    }
    const QPoint at = control->mapTo(window, control->rect().center());
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    return true;
}

// Answers the next file dialog that opens with path, as a user types it: the whole path in its
// file name box, then OK. Tried on every tick while that dialog is open, since the dialog reads
// its folder in the background; done once it has closed. A box that opens in its place ends the
// program with the box's text.
void answerFileDialog(const QString& path) {
    poll([path, mine = QPointer<QFileDialog>(), seen = false]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (seen && (mine.isNull() || dialog != mine)) {
            return true;
        }
        if (dialog == nullptr || !dialog->isVisible()) {
            if (modal != nullptr) {
                std::cerr << "program_probe: a " << modal->metaObject()->className()
                          << " opened instead of a file dialog:";
                for (const QLabel* label : modal->findChildren<QLabel*>()) {
                    std::cerr << " \"" << label->text().toStdString() << "\"";
                }
                std::cerr << std::endl;
                std::_Exit(5);
            }
            return false;
        }
        mine = dialog;
        seen = true;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            std::cerr << "program_probe: the file dialog has no name box" << std::endl;
            std::_Exit(3);
        }
        name->setText(path);
        // Queued, so that this timer goes on ticking while the dialog finishes.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return false;
    });
}

void driveToFinish() {
    poll([] {
        QWidget* window = shownMainWindow();
        if (window == nullptr) {
            return false;
        }
        // Each click returns after its dialog closed; Label9 is Next, Label11 Browse...,
        // Label10 Finish.
        clickControl(window, "Label9");
        answerFileDialog(environment("SPRITE_PROBE_FRAME"));
        clickControl(window, "Label11");
        for (int page = 3; page <= 5; ++page) {
            clickControl(window, "Label9");
        }
        answerFileDialog(environment("SPRITE_PROBE_SPRITE"));
        clickControl(window, "Label10");
        std::cerr << "program_probe: Finish returned without putting the sprite in place"
                  << std::endl;
        std::_Exit(4);
        return true;
    });
}

void startProbe() {
    const QString probe = environment("SPRITE_PROBE");
    if (probe == QStringLiteral("identity")) {
        printIdentity();
    } else if (probe == QStringLiteral("finish")) {
        driveToFinish();
    }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)

// The last step of writing a sprite: while it waits here, the sprite's bytes are all in the
// temporary file beside the target.
extern "C" int rename(const char* from, const char* to) {
    const char* sprite = std::getenv("SPRITE_PROBE_SPRITE");
    const char* marker = std::getenv("SPRITE_PROBE_MARKER");
    if (sprite != nullptr && marker != nullptr && std::strcmp(to, sprite) == 0) {
        const int fd = ::open(marker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const std::size_t length = std::strlen(from);
            (void)!::write(fd, from, length);
            ::close(fd);
        }
        for (;;) {
            ::pause();
        }
    }
    using Rename = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}
