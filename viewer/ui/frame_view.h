#pragma once

#include <QColor>
#include <QWidget>

#include "presentation.h"

namespace viewer::ui {

// The window's client area. It shows what the window last put there: a background colour over
// the whole area, and the scaled frame in the top-left corner once one has been drawn since the
// last fill. Painting changes no state, so a repaint or a grab never moves playback on.
class FrameView final : public QWidget {
    Q_OBJECT
public:
    FrameView(const Presentation& presentation, QWidget* parent = nullptr);

    // The whole area takes the colour; the frame is covered until the next draw.
    void fill(const QColor& colour);
    // The presentation's scaled image is on show from now on.
    void showFrame();

    QColor background() const { return m_background; }
    bool frameShown() const { return m_frameShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Presentation& m_presentation;  // owned by the window, outlives the view
    QColor m_background = Qt::white;
    bool m_frameShown = false;
};

}  // namespace viewer::ui
