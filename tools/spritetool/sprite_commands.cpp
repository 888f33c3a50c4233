// info and export
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "commands.h"
#include "progress.h"
#include "sprite/io/file_io.h"
#include "sprite/spr/loaded_sprite.h"
#include "viewer/core/frame_export.h"
#include "viewer/core/viewer_state.h"

namespace spritetool {

namespace {

std::string orientationText(std::int32_t orientation) {
    if (const auto name = sprite::orientationName(orientation)) {
        return std::string(*name);
    }
    return "Unknown (" + std::to_string(orientation) + ")";
}

std::string frameLine(std::size_t number, const viewer::FrameNode& frame) {
    std::string line = "Frame " + std::to_string(number) + ": ";
    if (frame.frameKind != static_cast<std::int32_t>(sprite::FrameKind::single) &&
        frame.frameKind != static_cast<std::int32_t>(sprite::FrameKind::group)) {
        return line + "empty, kind " + std::to_string(frame.frameKind);
    }
    line += std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", origin " +
            std::to_string(frame.originX) + ", " + std::to_string(frame.originY);
    if (frame.group >= 0) {
        char interval[64];
        std::snprintf(interval, sizeof interval, "%.3f", static_cast<double>(frame.interval));
        // Entries are counted from 1, like frames.
        line += ", group at entry " + std::to_string(frame.group + 1) + ", interval " + interval;
    }
    return line;
}

// The folder part of path, up to and with its last '/'; empty for a bare name.
std::string folderPart(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int runInfo(const Args& args, Streams io) {
    Args files;
    if (const std::optional<int> ended = fileArguments(args, io, "info", files)) {
        return *ended;
    }
    if (files.size() != 1) {
        return usageError(
            io, files.empty() ? "info needs a sprite file" : "info takes one sprite file");
    }
    if (files[0].empty()) {
        return usageError(io, "info: the file name is empty");
    }
    auto loaded = viewer::loadSprite(inputPath(files[0]));
    if (!loaded) {
        printError(io, loaded.error());
        return kExitFailed;
    }
    viewer::ViewerState state;
    state.spritePath = files[0] == "-" ? shownPath(std::string(kStandardInput)) : files[0];
    state.currentSprite = loaded.take();
    const viewer::LoadedSprite& sprite = *state.currentSprite;
    const viewer::SpriteInformation info = viewer::spriteInformation(state);
    io.out << "Sprite name: " << info.name << "\n"
           << "Bounding radius: " << info.boundingRadius << "\n"
           << "Maximum size: " << info.maximumSize << "\n"
           << "Total frames: " << info.totalFrames << "\n"
           << "Transparency mode: " << info.mode << "\n"
           << "Version: " << sprite.header.version << "\n"
           << "Orientation: " << orientationText(sprite.header.orientation) << "\n"
           << "Sync type: " << sprite.header.syncType << "\n"
           << "Palette size: " << sprite.paletteSize << "\n";
    for (std::size_t i = 0; i < sprite.frames.size(); ++i) {
        io.out << frameLine(i + 1, sprite.frames[i]) << "\n";
    }
    return kExitOk;
}

int runExport(const Args& args, Streams io) {
    std::optional<std::string> spritePath;
    std::optional<std::string> chosenPath;
    bool withScript = false;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsDone || !isOption(arg)) {
            if (spritePath) {
                return usageError(io, "export takes one sprite file");
            }
            spritePath = arg;
        } else if (arg == "--") {
            optionsDone = true;
        } else if (isHelp(arg)) {
            printCommandUsage(io.out, "export");
            return kExitOk;
        } else if (arg == "-o") {
            if (i + 1 == args.size()) {
                return usageError(io, "export: -o needs a path");
            }
            if (chosenPath) {
                return usageError(io, "export: -o given twice");
            }
            chosenPath = args[++i];
        } else if (arg == "--qc") {
            withScript = true;
        } else {
            return usageError(io, "unknown option '" + arg + "' for export");
        }
    }
    if (!spritePath) {
        return usageError(io, "export needs a sprite file");
    }
    if (!chosenPath) {
        return usageError(io, "export needs -o BASE");
    }
    if (spritePath->empty() || chosenPath->empty()) {
        return usageError(io, "export: a file name is empty");
    }
    if (*chosenPath == "-") {
        return usageError(io,
                          "export: -o - would need many files on standard output; give a "
                          "folder (out/) or a base name");
    }

    // A path that names a folder ("out/", "..", or "out" when it is one) means "into this
    // folder", the files named after the sprite.
    std::string base;
    if (chosenPath->ends_with('/') || isFolder(*chosenPath)) {
        if (*spritePath == "-") {
            return usageError(io,
                              "export: standard input has no name to give the files; "
                              "use -o FOLDER/NAME");
        }
        const std::string folder = chosenPath->ends_with('/') ? *chosenPath : *chosenPath + "/";
        base = folder + viewer::exportBase(viewer::fileNameOf(*spritePath));
    } else {
        base = viewer::exportBase(*chosenPath);
    }
    const std::string folder = folderPart(base);
    if (!folder.empty() && !isFolder(folder)) {
        io.err << "spritetool: " << folder << ": no such folder; nothing written\n";
        return kExitFailed;
    }

    const auto loaded = viewer::loadSprite(inputPath(*spritePath));
    if (!loaded) {
        printError(io, loaded.error());
        return kExitFailed;
    }
    // The same names Save sequence gives for this chosen path. Failures are printed as they
    // happen, not kept: a sprite may have millions of frames.
    viewer::ExportReport report;
    {
        TerminalProgress progress(io.err, "export " + viewer::fileNameOf(base));
        report = viewer::writeSequence(
            loaded.value(), base, withScript, inputPath(*spritePath),
            [&io](const sprite::Error& failure) { printError(io, failure); },
            [&progress](std::size_t done, std::size_t total) { progress.update(done, total); });
    }
    for (const sprite::Error& warning : report.warnings) {
        printError(io, warning);
    }
    if (report.ok()) {
        const std::size_t frames = report.written - (withScript ? 1 : 0);
        io.out << viewer::fileNameOf(base) << ": " << frames << (frames == 1 ? " frame" : " frames")
               << (withScript ? " and a script" : "") << " written to "
               << (folder.empty() ? std::string("./") : folder) << "\n";
    }
    return report.ok() ? kExitOk : kExitFailed;
}

}  // namespace spritetool
