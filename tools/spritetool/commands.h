#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace spritetool {

// Exit statuses: 0 done, 1 a file was refused or could not be read or written, 2 bad usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Each command gets the arguments after its name and its two output streams.
struct Streams {
    std::ostream& out;
    std::ostream& err;
};

using Args = std::vector<std::string>;

int runCompile(const Args& args, Streams io);
int runCheck(const Args& args, Streams io);
int runInfo(const Args& args, Streams io);
int runExport(const Args& args, Streams io);
int runThumbnail(const Args& args, Streams io);
int runScript(const Args& args, Streams io);

// An argument that is an option: a '-' and something after it ("-" alone names standard input).
bool isOption(const std::string& arg);

// The arguments of a command that takes only file names: everything but options, all of it after
// "--". --help prints the usage. Returns the exit status when the command ends here (help, or an
// unknown option), none when the files are to be worked on.
std::optional<int> fileArguments(const Args& args, Streams io, const std::string& command,
                                 Args& files);

// Prints "spritetool: <message>" and the usage text to err; returns kExitUsage.
int usageError(Streams io, const std::string& message);
void printUsage(std::ostream& out);
// "spritetool VERSION".
void printVersion(std::ostream& out);

}  // namespace spritetool
