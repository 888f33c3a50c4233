#include <QApplication>
#include <iostream>

#include "command_line.h"
#include "sprite/app/command_line.h"
#include "sprite/app/version.h"
#include "viewer_window.h"

namespace {

constexpr sprite::app::ProgramUsage kUsage{
    "lumetra", "[SPRITE.spr]",
    "Lumetra views a Half-Life sprite (.spr): it zooms, steps and plays the frames, shows the\n"
    "header values and exports the frames as bitmaps with a script for the game's compiler.\n"
    "Without SPRITE.spr it opens empty; File > Open picks one.",
    true};

}  // namespace

int main(int argc, char* argv[]) {
    const sprite::app::CommandLine line =
        sprite::app::readCommandLine(kUsage, argc, argv, std::cout, std::cerr);
    if (line.exitCode) {
        return *line.exitCode;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetra"));
    // Matches the installed lumetra.desktop, for the desktop's icon and task list.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumetra"));
    QApplication::setApplicationVersion(QString::fromLatin1(sprite::app::kProgramVersion));

    viewer::ui::ViewerOptions options;
    options.spritePath = viewer::ui::spritePathOf(line.files);
    viewer::ui::ViewerWindow window(std::move(options));
    window.show();
    return QApplication::exec();
}
