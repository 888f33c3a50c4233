#include "recent_files.h"

#include <algorithm>

namespace viewer {

void rememberRecent(std::vector<std::string>& recent, const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::erase(recent, path);
    recent.insert(recent.begin(), path);
    if (recent.size() > kRecentFileCount) {
        recent.resize(kRecentFileCount);
    }
}

bool forgetRecent(std::vector<std::string>& recent, const std::string& path) {
    return std::erase(recent, path) > 0;
}

}  // namespace viewer
