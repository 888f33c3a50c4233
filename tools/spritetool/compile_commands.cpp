// compile and check
#include "commands.h"

namespace spritetool {
int runCompile(const Args&, Streams io) { return usageError(io, "compile is not available yet"); }
int runCheck(const Args&, Streams io) { return usageError(io, "check is not available yet"); }
}  // namespace spritetool
