#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sprite/bmp/bitmap_writer.h"
#include "sprite/io/result.h"
#include "sprite/qc/script_writer.h"
#include "sprite/spr/loaded_sprite.h"
#include "viewer_state.h"

namespace viewer {

// Texts of the export's dialogs and question box.
inline constexpr std::string_view kSaveFrameTitle = "Save Frame...";
inline constexpr std::string_view kSaveSequenceTitle = "Save Sequence...";
inline constexpr std::string_view kBitmapFilterName = "Bitmap (*.BMP)";
inline constexpr std::string_view kBitmapFilterPattern = "*.BMP";
inline constexpr std::string_view kScriptQuestion = "Create \".qc\" script file?";
inline constexpr std::string_view kScriptQuestionCaption = "Save sequence...";

// The chosen path without the extension of its file name: cut at the last '.' after the last
// path separator; a file name without '.' is kept whole. Dotted folders are never cut.
std::string exportBase(const std::string& chosenPath);

// Save BMP's proposed name: the sprite's path with its extension replaced by ".BMP".
std::string proposedFrameName(const std::string& spritePath);

// "<base>.qc".
std::string scriptName(const std::string& base);

// What one export wrote and left unwritten.
struct ExportReport {
    bool cancelled = false;
    std::size_t written = 0;              // files written
    std::size_t failed = 0;               // failures reported; a run of frames counts once
    std::vector<sprite::Error> failures;  // each failure, unless they went to a FailureSink
    std::vector<sprite::Error> warnings;  // what the written script cannot rebuild as it is
    bool ok() const { return failed == 0; }
};

// Takes each failure of an export as it happens, in place of ExportReport::failures, so that an
// export of millions of frames keeps none of them.
using FailureSink = std::function<void(const sprite::Error&)>;
// Counts a failure of an export and hands it to onFailure when given, else keeps it in report.
void reportFailure(ExportReport& report, const FailureSink& onFailure, const sprite::Error& error);
// The refusal of an output that is the open sprite's own file, however spelled.
sprite::Error ownFileError(const std::string& path);

// Told after each frame how many of the sprite's frames are done, for a progress display.
using ProgressSink = std::function<void(std::size_t done, std::size_t total)>;

// Writes every frame as base001.BMP, base002.BMP, ... and, with withScript, base.qc (written in
// pieces, never held whole). A frame without pixels (an entry of unknown kind) has no bitmap: it
// is reported as a failure for its name, and a run of such frames as one failure, "frames
// 3–26214402 have no pixels"; the script still names each of them with size 0 x 0. A base no
// script can name (scriptNameProblem) gets the bitmaps and a failure for the script; a written
// script gets a warning for each thing it cannot rebuild as the sprite has it
// (scriptRebuildNotes). When one of the names to be written is the file at sourcePath (the
// sprite's own file, however spelled), nothing is written and that name is the one failure.
// Failures go to onFailure when given, else into the report.
ExportReport writeSequence(const LoadedSprite& sprite, const std::string& base, bool withScript,
                           const std::string& sourcePath = {}, const FailureSink& onFailure = {},
                           const ProgressSink& onProgress = {});

enum class ScriptAnswer { yes, no, cancel };

// What the export commands ask the user; the window answers with real dialogs, tests with fakes.
class ExportQuestions {
public:
    virtual ~ExportQuestions() = default;
    // A save dialog ("Save Frame..." / "Save Sequence...", filter "Bitmap (*.BMP)") starting from
    // initialPath; none when cancelled.
    virtual std::optional<std::string> askSavePath(const std::string& title,
                                                   const std::string& initialPath) = 0;
    // "Create \".qc\" script file?" with Yes, No and Cancel.
    virtual ScriptAnswer askScript() = 0;
};

// The dialog each save command starts with: proposes `proposed` in dialogPath, which then holds
// the chosen path. False, with the report marked cancelled, when the user cancelled.
bool askExportPath(ViewerState& state, ExportQuestions& questions, std::string_view title,
                   std::string proposed, ExportReport& report);
// The frame a single-frame save writes: the current one, or the first when playback has moved
// past the frames while the dialog was open; none for a sprite without frames.
std::optional<std::size_t> frameToSave(ViewerState& state);
// Counts one file a save command wrote, or its failure.
void countSaved(ExportReport& report, const sprite::Status& status);

// The Save BMP command. Proposes proposedFrameName(spritePath) in dialogPath; after the dialog,
// dialogPath holds the chosen path (with ".BMP" appended when its file name has no '.'), which
// receives the current frame (the first when none). Cancel writes nothing; the sprite's own file
// (spritePath, however spelled) is refused.
ExportReport saveFrame(ViewerState& state, ExportQuestions& questions);
// The Save sequence command. Starts the dialog from dialogPath, asks about the script, then cuts
// dialogPath to exportBase and writes as writeSequence does; currentFrame goes back to the first
// frame. Cancel in either question writes nothing and leaves dialogPath uncut. The sprite's own
// file (spritePath) is never written over.
ExportReport saveSequence(ViewerState& state, ExportQuestions& questions);

}  // namespace viewer
