#include <csignal>
#include <iostream>
#include <string>

#include "commands.h"
#include "sprite/io/file_io.h"

int main(int argc, char** argv) {
    using namespace spritetool;
    // A write past the file-size limit then fails with "File too large" and is reported, instead
    // of ending the program with its temporary file left behind; an interrupted or terminated
    // run takes its temporary files with it.
    std::signal(SIGXFSZ, SIG_IGN);
    sprite::removeTemporaryFilesOnSignals();
    Streams io{std::cout, std::cerr};
    if (argc < 2) {
        return usageError(io, "no command given");
    }
    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        printUsage(std::cout);
        return kExitOk;
    }
    if (command == "--version") {
        printVersion(std::cout);
        return kExitOk;
    }
    if (command == "compile") {
        return runCompile(args, io);
    }
    if (command == "check") {
        return runCheck(args, io);
    }
    if (command == "info") {
        return runInfo(args, io);
    }
    if (command == "export") {
        return runExport(args, io);
    }
    if (command == "thumbnail") {
        return runThumbnail(args, io);
    }
    if (command == "script") {
        return runScript(args, io);
    }
    return usageError(io, "unknown command '" + command + "'");
}
