#include "command_line.h"

#include <QFile>

#include "viewer/core/viewer_state.h"

namespace viewer::ui {

std::string commandLinePath(const QStringList& arguments) {
    if (arguments.size() <= 1) {
        return {};
    }
    const QString joined = arguments.mid(1).join(QLatin1Char(' '));
    return viewer::stripQuotes(QFile::encodeName(joined).toStdString());
}

}  // namespace viewer::ui
