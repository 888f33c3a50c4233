#include <ostream>

#include "commands.h"
#include "sprite/app/version.h"

namespace spritetool {

void printVersion(std::ostream& out) {
    out << "spritetool " << sprite::app::kProgramVersion << "\n";
}

}  // namespace spritetool
