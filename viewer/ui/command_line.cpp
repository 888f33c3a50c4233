#include "command_line.h"

#include <QFile>

#include "local_path.h"
#include "viewer/core/viewer_state.h"

namespace viewer::ui {

std::string commandLinePath(const QStringList& arguments) {
    if (arguments.size() <= 1) {
        return {};
    }
    const QString joined = arguments.mid(1).join(QLatin1Char(' '));
    return viewer::stripQuotes(toLocalPath(joined));
}

}  // namespace viewer::ui
