#include "viewer/image_viewer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "common/value_conversions.h"

namespace tintora {

TImageViewer::TImageViewer(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves without a button held keep FLastMouse current, so a drag starts
    // from the last position seen before the press.
    setMouseTracking(true);
}

void TImageViewer::SetBitmap(const QImage* Value) {
    FBitmap = Value;
    repaint();
}

void TImageViewer::ClampOffset(bool RepaintIfChanged) {
    if (FBitmap == nullptr) return;
    const QPoint before = FOffset;
    FOffset.setX(Clamp(FOffset.x(), 0, std::max(FBitmap->width() - width(), 0)));
    FOffset.setY(Clamp(FOffset.y(), 0, std::max(FBitmap->height() - height(), 0)));
    if (RepaintIfChanged && FOffset != before) repaint();
}

void TImageViewer::paintEvent(QPaintEvent*) {
    // A control painted before it was ever sized (rendered while hidden)
    // still needs a buffer that covers it.
    if (FBuffer.size() != size()) FBuffer = QImage(size(), QImage::Format_RGB32);
    if (FBuffer.isNull()) return;
    {
        QPainter buffer(&FBuffer);
        buffer.fillRect(rect(), Qt::white);
        if (FBitmap != nullptr && !FBitmap->isNull()) {
            // Only the part of the picture that lies under the client area;
            // an offset beyond a smaller picture (or a negative one, left by
            // a drag without a picture) leaves that area white.
            const QRect source = QRect(FOffset, size()).intersected(FBitmap->rect());
            if (!source.isEmpty()) buffer.drawImage(source.topLeft() - FOffset, *FBitmap, source);
        }
    }
    QPainter(this).drawImage(QPoint(0, 0), FBuffer);
}

void TImageViewer::resizeEvent(QResizeEvent* event) {
    // The buffer follows the client size; the offset is kept as it is and
    // the newly exposed area gets its own paint.
    FBuffer = QImage(event->size(), QImage::Format_RGB32);
}

void TImageViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FLeftDown = FClicked = true;
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TImageViewer::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseMove(event->buttons(), event->modifiers(), pos);
    if (FLeftDown && (event->buttons() & Qt::LeftButton)) {
        // Ctrl freezes the picture and keeps the reference point, so the
        // first move after Ctrl is let go catches up the whole distance.
        if (event->modifiers() & Qt::ControlModifier) return;
        FOffset += FLastMouse - pos;
        ClampOffset(false);
        repaint();
    }
    FLastMouse = pos;
}

void TImageViewer::mouseReleaseEvent(QMouseEvent* event) {
    // As the platform does: Click comes before MouseUp, and only for a
    // release that ends a single press inside the control.
    if (event->button() == Qt::LeftButton) {
        FLeftDown = false;
        if (FClicked) {
            FClicked = false;
            if (rect().contains(event->position().toPoint())) emit Click();
        }
    }
    emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TImageViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click drags, but its release is no click.
    if (event->button() == Qt::LeftButton) {
        FLeftDown = true;
        emit DblClick();
    }
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TImageViewer::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event->key(), event->modifiers());
    if (!event->text().isEmpty()) emit KeyPress(event->text());
    QWidget::keyPressEvent(event);
}

void TImageViewer::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) emit KeyUp(event->key(), event->modifiers());
    QWidget::keyReleaseEvent(event);
}

}  // namespace tintora
