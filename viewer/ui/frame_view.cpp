#include "frame_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace viewer::ui {

FrameView::FrameView(const Presentation& presentation, QWidget* parent)
    : QWidget(parent), m_presentation(presentation) {
    // Every paint covers the whole area itself; the platform's erase would only flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void FrameView::fill(const QColor& colour) {
    m_background = colour;
    m_frameShown = false;
    update();
}

void FrameView::showFrame() {
    m_frameShown = true;
    update(QRect(QPoint(0, 0), m_presentation.scaledImage().size()));
}

void FrameView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& frame = m_presentation.scaledImage();
    if (!m_frameShown || frame.isNull()) {
        painter.fillRect(event->rect(), m_background);
        return;
    }
    const QRect frameArea(QPoint(0, 0), frame.size());
    for (const QRect& part : QRegion(event->rect()).subtracted(frameArea)) {
        painter.fillRect(part, m_background);
    }
    // Same size, no scaling left for the painter: a plain copy (a conversion on 1-, 2- and
    // 3-byte images).
    const QRect exposed = event->rect().intersected(frameArea);
    if (!exposed.isEmpty()) {
        painter.drawImage(exposed.topLeft(), frame, exposed);
    }
}

}  // namespace viewer::ui
