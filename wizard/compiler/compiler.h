#pragma once

#include <string>
#include <vector>

#include "sprite/result.h"
#include "sprite/sprite_format.h"

namespace compiler {

// Compiles the listed bitmaps, in list order, into one sprite at outputPath. Returns success, or
// an error naming the file and what failed. The sprite is written to a temporary file in the
// target's folder and renamed over the target only when complete, so a failure leaves no partial
// sprite and never destroys an existing file of that name. An output that is one of the inputs
// (the same file, however spelled) is refused before anything is read or written. frameList must
// not be empty.
sprite::Status compileSprite(const std::vector<std::string>& frameList,
                             sprite::TransparencyMode mode, const std::string& outputPath);

// The folder part of a path: the text before its last separator ('/', and '\' on Windows);
// "/" for a file directly in the root; empty when there is no separator. The wizard stores
// folderOf(output path) as its remembered save folder after every compile, failed or not.
std::string folderOf(const std::string& path);

}  // namespace compiler
