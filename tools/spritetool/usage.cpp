#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "commands.h"

namespace spritetool {

namespace {

// Each command's part of the help: its synopsis and what it does.
struct CommandUsage {
    std::string_view name;
    std::string_view text;
};

constexpr CommandUsage kCommands[] = {
    {"compile",
     "compile [--mode normal|additive|indexalpha|alphatest] [--pad]\n"
     "          [--palette auto|FILE] [--background R,G,B] [--threshold N]\n"
     "          [--key R,G,B] [--colour R,G,B] [--dither] -o OUT.spr IN...\n"
     "        compile images, in the order given, into one sprite (default mode:\n"
     "        additive): 8-bit bitmaps of one palette as the game's compiler does;\n"
     "        PNG, 16/24/32-bit bitmaps and GIF frames (or 8-bit bitmaps of\n"
     "        different palettes, with --palette auto) through one palette made for\n"
     "        all frames, or FILE's (a sprite, 8-bit bitmap or PNG, JASC .pal).\n"
     "        Sides must be multiples of 8, at most 256; --pad pads each frame to\n"
     "        them with transparent pixels around it. normal lays colours over black\n"
     "        (--background); additive premultiplies them by alpha; alphatest makes\n"
     "        alpha below 128 (--threshold) index 255, of colour 0,0,255 (--key);\n"
     "        indexalpha makes each index the alpha of one colour (--colour, or the\n"
     "        frames' best fit); --dither diffuses the error\n"},
    {"check",
     "check IN.bmp...\n"
     "        check bitmaps as the wizard does; the first fixes the palette\n"},
    {"info",
     "info SPRITE.spr\n"
     "        print the sprite's header values and frames\n"},
    {"export",
     "export SPRITE.spr -o BASE [--qc] [--png | --sheet [COLUMNS] | --gif]\n"
     "        write every frame as BASE001.BMP, BASE002.BMP, ... and, with --qc,\n"
     "        the sprite-compiler script BASE.qc (an extension of BASE's file name,\n"
     "        as in -o out/fire.bmp, is dropped); a BASE that is a folder (out/)\n"
     "        gets the files named after the sprite\n"
     "    --png  every frame as BASE001.png, ...: 8-bit PNG with the sprite's palette\n"
     "        and indices (alphatest: index 255 transparent; indexalpha: alpha = index)\n"
     "    --sheet [COLUMNS]  all frames in one sheet, BASE.png, and BASE.qc, the\n"
     "        script that cuts it back into the same sprite\n"
     "    --gif [--fps N]  the animation as BASE.gif, looping, N frames a second\n"
     "        (default 10) and a group's own intervals\n"
     "    --look [--background black|grey|checker]  with --png or --gif: drawn as\n"
     "        the game shows the mode, over the background (default black)\n"},
    {"thumbnail",
     "thumbnail SPRITE.spr OUT.png [SIZE]\n"
     "        write the most visible frame as a PNG that fits SIZE x SIZE pixels\n"
     "        (default 128), each mode's transparency as the game draws it, for file\n"
     "        managers; an OUT.png that exists is written in place\n"},
    {"script",
     "script [--check] [--any-size] [--root DIR] [-o OUT.spr] [--palette FILE]\n"
     "          [--background R,G,B] [--threshold N] [--key R,G,B] [--colour R,G,B]\n"
     "          [--dither] FILE.qc\n"
     "        compile a sprite script as the game's sprite compiler does: each\n"
     "        $spritename NAME becomes NAME.spr beside the script (-o: the one sprite\n"
     "        of the script goes there); --check writes nothing; --any-size takes\n"
     "        frames of 1 to 4096 pixels a side at any position; --root finds\n"
     "        absolute Windows paths (\\game\\a.bmp, C:\\game\\a.bmp) under DIR.\n"
     "        $load also takes PNG and 16/24/32-bit bitmaps: a sprite that cuts\n"
     "        frames from them gets one palette made for all its frames, by its\n"
     "        $texture mode and the palette options as for compile\n"},
};

constexpr std::string_view kExitText =
    "Exit status: 0 done, 1 a file was refused or could not be read or written,\n"
    "2 bad usage.\n";

constexpr std::string_view kStreamsText =
    "A file named - is standard input (or, as an output, standard output); a file\n"
    "of that name is ./-\n";

}  // namespace

void printUsage(std::ostream& out) {
    out << "usage: spritetool <command> [options] [files]\n"
           "\n"
           "commands:\n";
    for (const CommandUsage& command : kCommands) {
        out << "  " << command.text;
    }
    out << "\n"
           "  --help, -h      show this text (COMMAND --help: that command's)\n"
           "  --version, -V   show the version\n"
           "\n"
        << kStreamsText << "\n"
        << kExitText;
}

void printCommandUsage(std::ostream& out, std::string_view command) {
    const auto found = std::ranges::find(kCommands, command, &CommandUsage::name);
    if (found == std::end(kCommands)) {
        printUsage(out);
        return;
    }
    out << "usage: spritetool " << found->text << "\n" << kStreamsText << "\n" << kExitText;
}

int usageError(Streams io, const std::string& message) {
    io.err << "spritetool: " << message << "\n"
           << "Try 'spritetool --help'.\n";
    return kExitUsage;
}

bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

bool isHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

std::string inputPath(const std::string& arg) {
    return arg == "-" ? std::string(kStandardInput) : arg;
}

std::string outputPath(const std::string& arg) {
    return arg == "-" ? std::string(kStandardOutput) : arg;
}

std::string shownPath(const std::string& path) {
    if (path == kStandardInput) {
        return "standard input";
    }
    if (path == kStandardOutput) {
        return "standard output";
    }
    return path;
}

void printError(Streams io, const sprite::Error& error) {
    io.err << "spritetool: " << sprite::Error{shownPath(error.path), error.reason}.text() << "\n";
}

std::optional<int> fileArguments(const Args& args, Streams io, const std::string& command,
                                 Args& files) {
    bool optionsDone = false;
    for (const std::string& arg : args) {
        if (optionsDone || !isOption(arg)) {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (isHelp(arg)) {
            printCommandUsage(io.out, command);
            return kExitOk;
        } else {
            return usageError(io, command + ": unknown option '" + arg + "'");
        }
    }
    return std::nullopt;
}

}  // namespace spritetool
