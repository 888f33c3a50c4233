#pragma once

#include <QStringList>
#include <string>

namespace viewer::ui {

// The sprite path the program was started with: every argument after the program's name joined
// with single spaces is one path (an unquoted path with spaces arrives split), in the file
// system's encoding, without one leading and one trailing double quote.
std::string commandLinePath(const QStringList& arguments);

}  // namespace viewer::ui
