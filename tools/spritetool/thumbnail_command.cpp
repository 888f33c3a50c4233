// thumbnail: a sprite's first frame as a PNG, for file managers and for the command line.
#include <charconv>
#include <ostream>
#include <string>

#include "commands.h"
#include "sprite/io/file_io.h"
#include "sprite/spr/loaded_sprite.h"
#include "thumbnail.h"

namespace spritetool {

namespace {

// A whole decimal number from 1 to kMaxThumbnailSide, or 0.
int parseSide(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kMaxThumbnailSide) {
        return 0;
    }
    return value;
}

}  // namespace

int runThumbnail(const Args& args, Streams io) {
    Args files;
    for (const std::string& arg : args) {
        if (isHelp(arg)) {
            printCommandUsage(io.out, "thumbnail");
            return kExitOk;
        }
        if (arg.size() > 1 && arg.front() == '-') {
            return usageError(io, "unknown option '" + arg + "' for thumbnail");
        }
        files.push_back(arg);
    }
    if (files.size() < 2 || files.size() > 3) {
        return usageError(io, "thumbnail needs a sprite file, a PNG file and at most a size");
    }
    int side = kDefaultThumbnailSide;
    if (files.size() == 3) {
        side = parseSide(files[2]);
        if (side == 0) {
            return usageError(io, "thumbnail size must be a whole number from 1 to " +
                                      std::to_string(kMaxThumbnailSide) + ", not '" + files[2] +
                                      "'");
        }
    }
    const std::string spritePath = inputPath(files[0]);
    const std::string pngPath = outputPath(files[1]);
    if (files[0].empty() || files[1].empty()) {
        return usageError(io, "thumbnail: a file name is empty");
    }
    // The sprite's own file, however spelled, is never replaced by its picture.
    if (const auto identity = sprite::fileIdentity(spritePath);
        identity && identity == sprite::fileIdentity(pngPath)) {
        printError(io, sprite::Error{pngPath, "is the sprite being read; nothing written"});
        return kExitFailed;
    }
    const auto image = fileThumbnail(spritePath, side);
    if (!image) {
        printError(io, image.error());
        return kExitFailed;
    }
    const auto png = encodePng(image.value());
    if (!png) {
        printError(io, sprite::Error{pngPath, png.error().reason});
        return kExitFailed;
    }
    // A failed write leaves no partial file for a file manager to cache.
    const sprite::Status written = sprite::writeFileReplacing(pngPath, png.value());
    if (!written) {
        printError(io, written.error());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace spritetool
