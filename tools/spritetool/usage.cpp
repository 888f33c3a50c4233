#include <ostream>
#include <string>

#include "commands.h"

namespace spritetool {

void printUsage(std::ostream& out) {
    out << "usage: spritetool <command> [options] [files]\n"
           "\n"
           "commands:\n"
           "  compile [--mode normal|additive|indexalpha|alphatest] -o OUT.spr IN.bmp...\n"
           "        compile 8-bit bitmaps, in the order given, into one sprite\n"
           "        (default mode: additive)\n"
           "  check IN.bmp...\n"
           "        check bitmaps as the wizard does; the first fixes the palette\n"
           "  info SPRITE.spr\n"
           "        print the sprite's header values and frames\n"
           "  export SPRITE.spr -o BASE [--qc]\n"
           "        write every frame as BASE001.BMP, BASE002.BMP, ... and, with --qc,\n"
           "        the sprite-compiler script BASE.qc (an extension of BASE's file name,\n"
           "        as in -o out/fire.bmp, is dropped)\n"
           "  thumbnail SPRITE.spr OUT.png [SIZE]\n"
           "        write the first frame as a PNG that fits SIZE x SIZE pixels (default\n"
           "        128), for file managers\n"
           "  script [--check] [--any-size] [--root DIR] [-o OUT.spr] FILE.qc\n"
           "        compile a sprite script as the game's sprite compiler does: each\n"
           "        $spritename NAME becomes NAME.spr beside the script (-o: the one sprite\n"
           "        of the script goes there); --check writes nothing; --any-size takes\n"
           "        frames of 1 to 4096 pixels a side at any position; --root finds\n"
           "        absolute Windows paths (\\game\\a.bmp, C:\\game\\a.bmp) under DIR\n"
           "\n"
           "  --help     show this text\n"
           "  --version  show the version\n"
           "\n"
           "Exit status: 0 done, 1 a file was refused or could not be read or written,\n"
           "2 bad usage.\n";
}

int usageError(Streams io, const std::string& message) {
    io.err << "spritetool: " << message << "\n";
    printUsage(io.err);
    return kExitUsage;
}

bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

std::optional<int> fileArguments(const Args& args, Streams io, const std::string& command,
                                 Args& files) {
    bool optionsDone = false;
    for (const std::string& arg : args) {
        if (optionsDone || !isOption(arg)) {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            printUsage(io.out);
            return kExitOk;
        } else {
            return usageError(io, command + ": unknown option '" + arg + "'");
        }
    }
    return std::nullopt;
}

}  // namespace spritetool
