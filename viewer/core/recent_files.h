#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace viewer {

// Sprites opened lately, the latest first, as whole paths in the file system's encoding.
inline constexpr std::size_t kRecentFileCount = 8;

// Puts path first; an older place of the same path goes, and so does anything past the eighth.
void rememberRecent(std::vector<std::string>& recent, const std::string& path);

// Takes path off the list; whether it was there.
bool forgetRecent(std::vector<std::string>& recent, const std::string& path);

}  // namespace viewer
