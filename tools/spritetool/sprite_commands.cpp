// info and export
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "commands.h"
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
    viewer::ViewerState state;
    viewer::openSprite(state, files[0]);
    if (!state.currentSprite) {
        io.err << "spritetool: " << state.lastLoadError << "\n";
        return kExitFailed;
    }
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
        } else if (arg == "--help" || arg == "-h") {
            printUsage(io.out);
            return kExitOk;
        } else if (arg == "-o") {
            if (i + 1 == args.size()) {
                return usageError(io, "-o needs a path");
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

    const auto loaded = viewer::loadSprite(*spritePath);
    if (!loaded) {
        io.err << "spritetool: " << loaded.error().text() << "\n";
        return kExitFailed;
    }
    // The same names Save sequence gives for this chosen path. Failures are printed as they
    // happen, not kept: a sprite may have millions of frames.
    const viewer::ExportReport report =
        viewer::writeSequence(loaded.value(), viewer::exportBase(*chosenPath), withScript,
                              *spritePath, [&io](const sprite::Error& failure) {
                                  io.err << "spritetool: " << failure.text() << "\n";
                              });
    for (const sprite::Error& warning : report.warnings) {
        io.err << "spritetool: " << warning.text() << "\n";
    }
    return report.ok() ? kExitOk : kExitFailed;
}

}  // namespace spritetool
