// info and export
#include "commands.h"

namespace spritetool {
int runInfo(const Args&, Streams io) { return usageError(io, "info is not available yet"); }
int runExport(const Args&, Streams io) { return usageError(io, "export is not available yet"); }
}  // namespace spritetool
