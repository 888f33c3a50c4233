#include <QApplication>

#include "command_line.h"
#include "viewer_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetra"));
    // Matches the installed lumetra.desktop, for the desktop's icon and task list.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumetra"));

    viewer::ui::ViewerOptions options;
    options.spritePath = viewer::ui::commandLinePath(QApplication::arguments());
    viewer::ui::ViewerWindow window(std::move(options));
    window.show();
    return QApplication::exec();
}
