#include <ostream>

#include "commands.h"

namespace spritetool {

void printVersion(std::ostream& out) {
    out << "spritetool " SPRITE_TOOLS_VERSION "\n";
}

}  // namespace spritetool
