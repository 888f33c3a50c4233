#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include "local_path.h"
#include "platform_services.h"
#include "wizard_dialogs.h"

#ifdef Q_OS_MACOS
#include <QDesktopServices>
#include <QUrl>
#endif
#ifdef Q_OS_WIN
#include <QSettings>
// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

namespace wizard::ui {

namespace {

#ifdef Q_OS_WIN
// The default value of a key under HKEY_CLASSES_ROOT; empty when the key or value is missing.
QString classesRootDefault(const QString& key) {
    const QSettings settings(QStringLiteral("HKEY_CLASSES_ROOT\\") + key, QSettings::NativeFormat);
    return settings.value(QStringLiteral("Default")).toString();
}

BrowserOutcome openWithRegisteredBrowser(const std::string& address) {
    // The class of .htm documents, or of .html when .htm has none; then its open command.
    QString documentClass = classesRootDefault(QStringLiteral(".htm"));
    if (documentClass.isEmpty()) {
        documentClass = classesRootDefault(QStringLiteral(".html"));
    }
    const QString command =
        documentClass.isEmpty()
            ? QString()
            : classesRootDefault(documentClass + QStringLiteral("\\shell\\open\\command"));
    if (command.isEmpty()) {
        return BrowserOutcome::notFound;
    }
    const BrowserCommand split = splitBrowserCommand(command.toStdString());
    const std::wstring file = QString::fromStdString(split.program).toStdWString();
    const std::wstring directory = QString::fromStdString(split.directory).toStdWString();
    const std::wstring parameters = QString::fromStdString(address).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = directory.c_str();
    info.nShow = SW_SHOWDEFAULT;
    return ShellExecuteExW(&info) ? BrowserOutcome::started : BrowserOutcome::launchFailed;
}
#elif defined(Q_OS_MACOS)
BrowserOutcome openWithDesktopHandler(const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)))
               ? BrowserOutcome::started
               : BrowserOutcome::launchFailed;
}
#else
// The desktop's handler for web addresses, as xdg-mime reports it; empty when none is set.
QString defaultWebHandler() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/http")});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

BrowserOutcome openWithDesktopHandler(const std::string& address) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || defaultWebHandler().isEmpty()) {
        return BrowserOutcome::notFound;
    }
    // The address is one argument of a program started without a shell.
    return QProcess::startDetached(opener, {QString::fromStdString(address)})
               ? BrowserOutcome::started
               : BrowserOutcome::launchFailed;
}
#endif

}  // namespace

int QtPlatformServices::platformId() {
    // Every platform this program is built for counts as the NT family.
    return 2;
}

DisplaySettings QtPlatformServices::displaySettings() {
    DisplaySettings settings;
    const QScreen* screen = m_owner != nullptr && m_owner->screen() != nullptr
                                ? m_owner->screen()
                                : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        settings.logicalDpi = qRound(screen->logicalDotsPerInch());
        settings.colourDepth = screen->depth();
    }
    return settings;
}

std::optional<std::string> QtPlatformServices::askSavePath(const std::string& initialFolder) {
    QFileDialog dialog(m_owner);
    configureSaveDialog(dialog, initialFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return toLocalPath(dialog.selectedFiles().constFirst());
}

std::optional<std::vector<std::string>> QtPlatformServices::askOpenPaths(
    const std::string& title, const std::string& initialFolder) {
    QFileDialog dialog(m_owner);
    configureOpenDialog(dialog, title, initialFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles()) {
        paths.push_back(toLocalPath(file));
    }
    return paths;
}

BrowserOutcome QtPlatformServices::openInBrowser(const std::string& address) {
#ifdef Q_OS_WIN
    return openWithRegisteredBrowser(address);
#else
    return openWithDesktopHandler(address);
#endif
}

int QtPlatformServices::runModal(QDialog& dialog) {
    return dialog.exec();
}

QAction* QtPlatformServices::runMenu(QMenu& menu, const QPoint& screenPoint) {
    return menu.exec(screenPoint);
}

bool QtPlatformServices::startSystemMove(QWindow& window) {
    return window.startSystemMove();
}

namespace {

void startIn(QFileDialog& dialog, const std::string& initialFolder) {
    const QString folder = fromLocalPath(initialFolder);
    if (!folder.isEmpty() && QDir(folder).exists()) {
        dialog.setDirectory(folder);
    }
    dialog.selectFile(QString());
}

// Qt's own dialog, so that the pattern matches files named in either case (fire.bmp beside
// FIRE.BMP) on a case-sensitive file system too.
void setCaselessFilter(QFileDialog& dialog, const QString& filter) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters({filter});
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

}  // namespace

void configureOpenDialog(QFileDialog& dialog, const std::string& title,
                         const std::string& initialFolder) {
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    setCaselessFilter(dialog, QStringLiteral("Bitmaps (*.bmp)"));
    startIn(dialog, initialFolder);
}

void configureSaveDialog(QFileDialog& dialog, const std::string& initialFolder) {
    dialog.setWindowTitle(QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setDefaultSuffix(QStringLiteral("spr"));
    setCaselessFilter(dialog, QStringLiteral("Sprites (*.spr)"));
    startIn(dialog, initialFolder);
}

}  // namespace wizard::ui
