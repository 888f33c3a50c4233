#pragma once

// The game's sprite compiler: reads a sprite script (.qc) and builds the sprites it describes,
// byte for byte as the game's own compiler writes them, without its limits. No Qt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sprite/io/result.h"
#include "sprite/spr/sprite_format.h"

namespace script {

// Largest side of a bitmap a script may load: a sheet holds many frames, so it may be far larger
// than one frame, and 8192 x 8192 bytes is as much as one load may cost.
inline constexpr std::int32_t kMaxSheetSide = 8192;

struct ScriptOptions {
    // Frames of any size from 1 to 4096 a side, at any position in the bitmap: for sprites that
    // other tools made, which the game's compiler refuses but the engine loads.
    bool anySize = false;
    // Where the one sprite of the script goes instead of NAME.spr; a script with more fails.
    std::optional<std::string> outputPath;
};

// One sprite of a script, compiled.
struct ScriptSprite {
    std::string name;         // as $spritename gave it
    std::string outputPath;   // NAME.spr in the script's folder, or ScriptOptions::outputPath
    int line = 0;             // the line of its $spritename
    std::int32_t frames = 0;  // pictures, grouped or not
    std::int32_t groups = 0;
    sprite::SpriteHeader header;
    std::vector<std::uint8_t> bytes;  // the whole .spr file
};

// Reads the bitmap a $load names, at the script's folder joined with the name.
using ReadFile =
    std::function<sprite::Status(const std::string& path, std::vector<std::uint8_t>& bytes)>;

// Compiles the text of the script at scriptPath. A failure's text names the script, the line and
// what is wrong, as "fire.qc:12: $frame 4 0 32 32: not a multiple of 8" (the Error's path is
// "fire.qc:12"); failures that belong to no line name the script alone. Nothing is written.
sprite::Result<std::vector<ScriptSprite>> compileScript(std::string_view text,
                                                        const std::string& scriptPath,
                                                        const ScriptOptions& options,
                                                        const ReadFile& readFile);

// Reads the script and its bitmaps from the file system and compiles it. A sprite that would be
// written over the script or one of its bitmaps is a failure.
sprite::Result<std::vector<ScriptSprite>> compileScriptFile(const std::string& scriptPath,
                                                            const ScriptOptions& options);

// Writes every sprite through a temporary file in its folder; the temporary files are renamed
// over the targets only once all of them are complete. Returns the first failure.
sprite::Status writeScriptSprites(const std::vector<ScriptSprite>& sprites);

}  // namespace script
