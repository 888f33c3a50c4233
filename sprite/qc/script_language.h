#pragma once

// The words of the game's sprite scripts (.qc), shared by the script compiler, which reads them,
// and the sequence export, which writes them. No file access here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// Commands of the language. Keywords are lower case and matched exactly.
inline constexpr std::string_view kSpriteName = "$spritename";
inline constexpr std::string_view kType = "$type";
inline constexpr std::string_view kTexture = "$texture";
inline constexpr std::string_view kBeamLength = "$beamlength";
inline constexpr std::string_view kSync = "$sync";
inline constexpr std::string_view kLoad = "$load";
inline constexpr std::string_view kFrame = "$frame";
inline constexpr std::string_view kGroupStart = "$groupstart";
inline constexpr std::string_view kGroupEnd = "$groupend";

// What the game's compiler accepts for a frame: every value a multiple of 8, sides at most 256.
inline constexpr std::int32_t kFrameGrid = 8;
inline constexpr std::int32_t kMaxFrameSide = 256;
// What --any-size accepts (any size and position); the viewer loads sprites up to this side.
inline constexpr std::int32_t kMaxAnySizeSide = 4096;

// A frame's interval when $frame gives none, in seconds. Only frames inside a group keep one.
inline constexpr float kDefaultInterval = 0.1f;

// Whether the game's compiler takes a frame of this size: both sides multiples of 8 from 8 to 256.
bool gameCompilerTakesSize(std::int32_t width, std::int32_t height);

// One token: a run of bytes above the blank (32), or the bytes between two double quotes.
struct Token {
    std::string text;
    int line = 0;  // from 1
    bool quoted = false;
};

struct TokenizeError {
    int line = 0;
    std::string reason;
};

// Splits a script into tokens. Bytes 0 to 32 separate tokens, so CR of a CRLF line end is a blank;
// LF ends a line. Where a token would start, ';', '#' and "//" start a comment that runs to the end
// of the line, and a double quote starts a quoted token, which ends at the next double quote on
// the same line. Fails only on a quote that the line does not close.
std::optional<TokenizeError> tokenize(std::string_view text, std::vector<Token>& tokens);

// A token as it appears in a script: quoted when it was, or when it must be to read back as one
// token (see quotedName).
std::string tokenText(const Token& token);

// A name (a file or sprite name) as a script writes it: as it stands when it reads back as one
// token, else in double quotes. None when no script can hold it: a double quote, a line break
// (CR or LF) or an empty name.
std::optional<std::string> quotedName(std::string_view name);

// Numbers as the game's compiler reads them, without its leniency: the whole token must be the
// number. Integers: an optional sign and decimal digits, in 32-bit range.
std::optional<std::int32_t> parseInteger(std::string_view token);
// Decimal or exponent notation with an optional sign, read to the nearest double and then
// rounded to float, as the game's compiler does; none for what is not a finite number.
std::optional<float> parseFloat(std::string_view token);

// The shortest decimal text that parseFloat reads back as exactly these bits; "-0" for negative
// zero. Not finite values have no such text and give "nan" or "inf", which parseFloat refuses.
std::string formatFloat(float value);

// The running sum of a group's intervals after one more frame, in float arithmetic as the game's
// compiler keeps it; a group stores this sum for each of its frames.
float addInterval(float total, float interval);

// The interval a frame must give so that addInterval(total, interval) is exactly `wanted` (as
// bits): of all the positive intervals that do, the one with the shortest formatFloat text, so
// that a group of 0.1 s frames reads 0.1 each time. None when no positive interval gives it.
std::optional<float> intervalFor(float total, float wanted);

}  // namespace script
