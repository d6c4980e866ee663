#pragma once
// A picture at its natural size on a white background, anchored at its
// top-left corner and panned by dragging with the left mouse button. Every
// paint goes through a back buffer of the client size, so dragging does not
// flicker. There are no scroll bars, no zoom and no selection.
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace tintora {

class TImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TImageViewer(QWidget* parent = nullptr);

    // The picture is not owned: it must outlive its use here or be replaced
    // first. Assigning repaints at once and keeps the offset as it is, so a
    // smaller picture keeps the old offset until the next drag clamps it.
    const QImage* Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage* Value);

    // Keeps the offset inside 0 .. max(picture size - client size, 0);
    // does nothing without a picture.
    void ClampOffset(bool RepaintIfChanged);

    // The picture pixel shown at the client area's top-left corner.
    QPoint Offset() const { return FOffset; }
    // Where the last mouse move that was taken into account happened.
    QPoint LastMouse() const { return FLastMouse; }

signals:
    // The mouse and key events, for the owner to connect to. MouseMove is
    // emitted before the drag applies the move.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void Click();
    void DblClick();
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);
    void KeyPress(QString text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QPoint FLastMouse{0, 0};
    const QImage* FBitmap = nullptr;
    QImage FBuffer;
    QPoint FOffset{0, 0};
    // Set by a left press in this control, cleared by the release.
    bool FLeftDown = false;
    // A single left press whose release fires Click.
    bool FClicked = false;
};

}  // namespace tintora
