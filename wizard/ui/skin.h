#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "wizard/ui/state/controls.h"

namespace wizard::ui {

// The skin's colours.
inline const QColor kLinkColour{255, 128, 0};     // clickable text and the title
inline const QColor kPressColour{128, 128, 128};  // clickable text while pressed
inline const QColor kPanelGrey{47, 47, 47};       // list box, progress bar, Options
inline const QColor kBarOutline{255, 128, 64};    // the progress bar's frame
inline const QColor kSilver{192, 192, 192};
inline const QColor kGrey{128, 128, 128};

// A colour of the controls' rows.
QColor skinColour(SkinColour colour);

// A rectangle of the layout tables as Qt holds it.
inline QRect toQRect(const PixelRect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

// Arial at a pixel size; where Arial is missing, the metric-compatible Liberation Sans.
QFont arialFont(int pixelSize, bool bold = false, bool underline = false);
// MS Sans Serif at a pixel size, or the faces that stand in for it.
QFont sansSerifFont(int pixelSize, bool bold = false);
// A font of the controls' rows.
QFont skinFont(const TextFont& font);

// A picture of the skin, from the program's resources, by file name ("arrow-up.png").
QPixmap skinPicture(const QString& name);
// The 32 x 32 pointing hand with its hot spot at (10, 5).
const QCursor& handCursor();
// The program's icon at every size it is drawn in.
QIcon programIcon();

// A filled rectangle with an outline, like the window's frames and lines. A rectangle too thin
// for its outline shows the outline's colour alone.
class ShapeWidget final : public QWidget {
    Q_OBJECT
public:
    ShapeWidget(QColor fill, QColor outline, int outlineWidth, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_outline;
    int m_outlineWidth;
};

}  // namespace wizard::ui
