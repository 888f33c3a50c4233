#include "icons.h"

namespace viewer::ui {

QIcon programIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/lumetra/icon107-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/lumetra/icon107-16.png"), QSize(16, 16));
    // The small image the title bar and task list use when they ask for 16 pixels.
    icon.addFile(QStringLiteral(":/lumetra/icon108-16.png"), QSize(16, 16));
    return icon;
}

QPixmap largeProgramIcon() {
    return QPixmap(QStringLiteral(":/lumetra/icon107-32.png"));
}

}  // namespace viewer::ui
