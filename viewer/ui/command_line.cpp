#include "command_line.h"

#include <QFile>

#include "viewer/core/viewer_state.h"

namespace viewer::ui {

std::string commandLinePath(const QStringList& arguments) {
    if (arguments.size() <= 1) {
        return {};
    }
    std::vector<std::string> words;
    for (const QString& argument : arguments.mid(1)) {
        words.push_back(QFile::encodeName(argument).toStdString());
    }
    return spritePathOf(words);
}

std::string spritePathOf(const std::vector<std::string>& words) {
    if (words.empty()) {
        return {};
    }
    std::string joined = words.front();
    for (std::size_t i = 1; i < words.size(); ++i) {
        joined += ' ';
        joined += words[i];
    }
    return viewer::stripQuotes(joined);
}

}  // namespace viewer::ui
