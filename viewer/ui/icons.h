#pragma once

#include <QIcon>
#include <QPixmap>

namespace viewer::ui {

// Icon 107 (32 and 16 pixels) with icon 108 as its small image: the window's icon.
QIcon programIcon();
// Icon 107 at 32 pixels, as the About box shows it.
QPixmap largeProgramIcon();

}  // namespace viewer::ui
