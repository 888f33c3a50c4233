#include <QApplication>

#include "skin.h"
#include "sprite/io/file_io.h"
#include "wizard_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // A sprite half written when the session ends leaves no temporary file behind.
    sprite::removeTemporaryFilesOnSignals();
    QApplication::setApplicationName(QStringLiteral("Torvane"));
    // Matches the installed torvane.desktop, for the desktop's icon and task list.
    QGuiApplication::setDesktopFileName(QStringLiteral("torvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Torvane"));
    QApplication::setWindowIcon(wizard::ui::programIcon());

    wizard::ui::WizardWindow window;
    window.showWizard();
    return QApplication::exec();
}
