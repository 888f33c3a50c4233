#pragma once

#include <QAbstractScrollArea>
#include <QBrush>
#include <QPointF>
#include <optional>

#include "presentation.h"

namespace viewer::ui {

// The window's client area. It shows what the window last put there: a background over the whole
// area, and the scaled frame from the image's top-left corner once one has been drawn since the
// last fill. A zoomed image larger than the area scrolls: with the scroll bars, the mouse wheel
// (Shift for sideways) and dragging with the left button; only the part in view is scaled.
// Painting and scrolling change no playback state, so a repaint, a scroll or a grab never moves
// playback on. Keys are left to the window's accelerator table.
class FrameView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    FrameView(Presentation& presentation, QWidget* parent = nullptr);

    // The whole area takes the background (a colour, or a texture laid from the image's corner);
    // the frame is covered until the next draw.
    void fill(const QBrush& background);
    // The presentation's scaled image is on show from now on.
    void showFrame();

    // The zoomed image's size, and which ways the window lets it scroll (the other ways keep
    // their bars hidden). The point of the image at the centre of the view stays there where it
    // can; a new sprite starts from its top-left corner (resetScroll).
    void setImage(QSize zoomedSize, bool scrollsAcross, bool scrollsDown);
    void resetScroll();
    // The zoomed image's pixel at the view's top-left corner.
    QPoint scrollPosition() const;

    const QBrush& background() const { return m_background; }
    bool frameShown() const { return m_frameShown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateRanges();
    void showVisibleArea();

    Presentation& m_presentation;  // owned by the window, outlives the view
    QBrush m_background = Qt::white;
    bool m_frameShown = false;
    QSize m_imageSize;
    // The image point at the view's centre, as fractions of the image, once the user has
    // scrolled; none: the view stays at the top-left corner.
    std::optional<QPointF> m_anchor;
    bool m_adjusting = false;           // the ranges are being set, not the user scrolling
    std::optional<QPoint> m_dragStart;  // where a left-button drag began, in the viewport
    QPoint m_dragScroll;                // the scroll position then
};

}  // namespace viewer::ui
