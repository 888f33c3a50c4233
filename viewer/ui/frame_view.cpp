#include "frame_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace viewer::ui {

namespace {

// Pixels one wheel line or one arrow of a scroll bar moves.
constexpr int kScrollStep = 20;
// Qt's unit of wheel turn: one notch.
constexpr int kWheelNotch = 120;

void setRange(QScrollBar* bar, int image, int view) {
    bar->setRange(0, std::max(0, image - view));
    bar->setPageStep(std::max(1, view));
    bar->setSingleStep(kScrollStep);
}

}  // namespace

FrameView::FrameView(Presentation& presentation, QWidget* parent)
    : QAbstractScrollArea(parent), m_presentation(presentation) {
    setFrameShape(QFrame::NoFrame);
    // Every paint covers the whole area itself; the platform's erase would only flicker. The
    // view as a whole is opaque too (the corner between two scroll bars takes the window's
    // colour), so that a grab of it holds the pixels as shown.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FrameView::fill(const QBrush& background) {
    m_background = background;
    m_frameShown = false;
    viewport()->update();
}

void FrameView::showFrame() {
    m_frameShown = true;
    const QImage& frame = m_presentation.scaledImage();
    viewport()->update(QRect(m_presentation.scaledOrigin() - scrollPosition(), frame.size()));
}

void FrameView::setImage(QSize zoomedSize, bool scrollsAcross, bool scrollsDown) {
    m_imageSize = zoomedSize;
    setHorizontalScrollBarPolicy(scrollsAcross ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(scrollsDown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateRanges();
}

void FrameView::resetScroll() {
    m_anchor.reset();
    m_adjusting = true;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_adjusting = false;
    showVisibleArea();
}

QPoint FrameView::scrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void FrameView::updateRanges() {
    const QSize view = viewport()->size();
    m_adjusting = true;
    setRange(horizontalScrollBar(), m_imageSize.width(), view.width());
    setRange(verticalScrollBar(), m_imageSize.height(), view.height());
    if (m_anchor) {
        horizontalScrollBar()->setValue(
            static_cast<int>(m_anchor->x() * m_imageSize.width() - view.width() / 2.0));
        verticalScrollBar()->setValue(
            static_cast<int>(m_anchor->y() * m_imageSize.height() - view.height() / 2.0));
    }
    m_adjusting = false;
    showVisibleArea();
}

void FrameView::showVisibleArea() {
    m_presentation.showArea(QRect(scrollPosition(), viewport()->size()));
    viewport()->update();
}

void FrameView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPoint scroll = scrollPosition();
    // A texture starts at the image's corner, so a checkerboard outside the frame continues the
    // one composed under it.
    painter.setBrushOrigin(-scroll);
    const QImage& frame = m_presentation.scaledImage();
    if (!m_frameShown || frame.isNull()) {
        painter.fillRect(event->rect(), m_background);
        return;
    }
    const QRect frameArea(m_presentation.scaledOrigin() - scroll, frame.size());
    for (const QRect& part : QRegion(event->rect()).subtracted(frameArea)) {
        painter.fillRect(part, m_background);
    }
    // Same size, no scaling left for the painter: a plain copy (a conversion on 1-, 2- and
    // 3-byte images).
    const QRect exposed = event->rect().intersected(frameArea);
    if (!exposed.isEmpty()) {
        painter.drawImage(exposed.topLeft(), frame, exposed.translated(-frameArea.topLeft()));
    }
}

void FrameView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

void FrameView::scrollContentsBy(int, int) {
    if (m_adjusting) {
        return;  // the caller shows the area once the ranges are set
    }
    if (!m_imageSize.isEmpty()) {
        const QSize view = viewport()->size();
        const QPoint at = scrollPosition();
        m_anchor = QPointF((at.x() + view.width() / 2.0) / m_imageSize.width(),
                           (at.y() + view.height() / 2.0) / m_imageSize.height());
    }
    showVisibleArea();
}

void FrameView::wheelEvent(QWheelEvent* event) {
    // Pixel deltas from touchpads as they come; notches as three lines each.
    QPoint delta = event->pixelDelta();
    if (delta.isNull()) {
        delta = event->angleDelta() * QApplication::wheelScrollLines() * kScrollStep / kWheelNotch;
    }
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        // Sideways: whichever way the wheel turned.
        const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        delta = QPoint(along, 0);
    }
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    event->accept();
}

void FrameView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragStart = event->position().toPoint();
    m_dragScroll = scrollPosition();
    if (horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0) {
        viewport()->setCursor(Qt::ClosedHandCursor);  // only where there is something to drag
    }
    event->accept();
}

void FrameView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragStart) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // The image follows the mouse.
    const QPoint moved = event->position().toPoint() - *m_dragStart;
    horizontalScrollBar()->setValue(m_dragScroll.x() - moved.x());
    verticalScrollBar()->setValue(m_dragScroll.y() - moved.y());
    event->accept();
}

void FrameView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragStart) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragStart.reset();
    viewport()->unsetCursor();
    event->accept();
}

void FrameView::keyPressEvent(QKeyEvent* event) {
    // The scroll area's own arrow and page keys would compete with Step on Right and Down.
    event->ignore();
}

}  // namespace viewer::ui
