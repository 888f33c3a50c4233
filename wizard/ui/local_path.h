#pragma once

// Paths between Qt and the cores: the cores hold paths as the system's bytes in std::string,
// Qt as QString. The one conversion of this program in each direction.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace wizard::ui {

inline QString fromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

inline std::string toLocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace wizard::ui
