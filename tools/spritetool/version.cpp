#include "sprite/app/version.h"

#include <ostream>

#include "commands.h"

namespace spritetool {

void printVersion(std::ostream& out) {
    out << "spritetool " << sprite::app::kProgramVersion << "\n";
}

}  // namespace spritetool
