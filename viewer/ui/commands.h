#pragma once

namespace viewer::ui {

// Command ids of menu 109 and accelerator table 109. The numbers are the resource ids the viewer
// has always used; tests and the menu's actions carry them.
enum class Command : int {
    open = 32778,
    saveBmp = 32779,
    saveSequence = 32781,
    exit = 105,
    zoomIn = 32775,
    zoomOut = 32776,
    step = 32773,
    playOnce = 32777,
    cycleFrames = 32774,
    speed = 32772,
    spriteInformation = 32782,
    about = 104,
    // The viewer's own additions, after the resource ids.
    gameLook = 32783,
    nextBackdrop = 32784,
    blackBackdrop = 32785,
    greyBackdrop = 32786,
    checkerboardBackdrop = 32787,
    statusBar = 32788,
    saveFramePng = 32789,
    saveAnimationGif = 32790,
};

inline constexpr int kMenuId = 109;
inline constexpr int kAboutDialogId = 103;
inline constexpr int kSpeedDialogId = 130;
inline constexpr int kInformationDialogId = 131;
inline constexpr int kProgramIconId = 107;
inline constexpr int kSmallIconId = 108;

}  // namespace viewer::ui
