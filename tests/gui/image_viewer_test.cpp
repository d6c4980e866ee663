// The viewer driven with synthetic mouse and key events; what it painted is
// read back by rendering it into an image.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QWindow>
#include <optional>
#include <vector>

#include "viewer/image_viewer.h"

namespace tintora {
namespace {

// Drives a TImageViewer with hand-built Qt events and judges it by its Offset, its LastMouse, its
// signals and the pixels it paints. CoordinatePicture gives each pixel a colour that encodes its
// own position; Shown renders the viewer and PictureAt turns a colour back into a position, so a
// test can tell which part of the picture stands where. Offset is the picture point at the
// viewer's top left corner, so dragging left by 50 raises its x by 50. The tests keep each picture
// alive until another is set or the test ends.
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Each pixel tells where it sits in the picture: red and green carry the low
// bytes of x and y, blue their high parts. Never white for pictures up to
// 1024 x 1024.
QImage CoordinatePicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blue holds the high part of x above two bits for that of y. The point 999, 799
            // becomes red 231, green 31 and blue 3 * 4 + 3 = 15, the largest blue there is up to
            // 1024 x 1024.
            picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 2) | (y >> 8)));
        }
    }
    return picture;
}

// The picture coordinate shown at a client pixel, or nothing when it is white.
std::optional<QPoint> PictureAt(const QImage& shown, int x, int y) {
    const QRgb p = shown.pixel(x, y);
    if (p == kWhite) return std::nullopt;
    // Undoes the packing: blue 15 adds 3 * 256 to both, so red 231 and green 31 come back as 999,
    // 799.
    return QPoint(qRed(p) + ((qBlue(p) >> 2) << 8), qGreen(p) + ((qBlue(p) & 3) << 8));
}

// grab() paints the widget without its being on screen. RGB32 makes each pixel opaque, so whole
// words can be compared with kWhite.
QImage Shown(TImageViewer& viewer) {
    return viewer.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// QRect's right and bottom are the last column and row inside it, hence the <= in both loops:
// QRect(100, 0, 520, 485) covers columns 100 to 619. An empty area counts as white.
bool AllWhite(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != kWhite) return false;
        }
    }
    return true;
}

// button is the one that changed, none for a move, and buttons are those held after the event.
// sendEvent delivers at once, so the viewer has handled the event on return and it may live on the
// stack.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(pos), widget.mapToGlobal(QPointF(pos)), button, buttons,
                      modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

void Hover(QWidget& w, QPoint pos) {
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}
void Press(QWidget& w, QPoint pos) {
    SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}
// The position may lie outside the viewer, as it can while a button is held; tests use this to
// push past the picture's edges.
void DragTo(QWidget& w, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, modifiers);
}
void Release(QWidget& w, QPoint pos) {
    SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// A viewer of the main window's size; the drag starts from a hovered point.
struct ViewerFixture : ::testing::Test {
    TImageViewer viewer;
    // The limits in the tests rest on this size: a 1000 x 800 picture leaves 1000 - 620 = 380 and
    // 800 - 485 = 315 to scroll.
    ViewerFixture() { viewer.resize(620, 485); }
    // A press does not move the reference point, so the hover puts it where the drag begins.
    void StartDrag(QPoint at) {
        Hover(viewer, at);
        Press(viewer, at);
    }
};

TEST_F(ViewerFixture, WithoutPictureIsWhiteAtAnySizeAndDragShowsNothing) {
    EXPECT_TRUE(AllWhite(Shown(viewer), viewer.rect()));
    StartDrag({300, 200});
    // The mouse goes 50 left and 30 up, and the offset grows by as much.
    DragTo(viewer, {250, 170});
    // Nothing to clamp against: the offset moves, invisibly.
    EXPECT_EQ(viewer.Offset(), QPoint(50, 30));
    EXPECT_TRUE(AllWhite(Shown(viewer), viewer.rect()));
    viewer.resize(37, 1000);
    const QImage tall = Shown(viewer);
    ASSERT_EQ(tall.size(), QSize(37, 1000));
    EXPECT_TRUE(AllWhite(tall, viewer.rect()));
}

TEST_F(ViewerFixture, SmallPictureSitsTopLeftAndCannotBeDragged) {
    const QImage picture = CoordinatePicture(100, 80);
    viewer.SetBitmap(&picture);
    // The second round repeats the painting checks after a drag, so a picture that had moved would
    // show.
    for (int round = 0; round < 2; ++round) {
        const QImage shown = Shown(viewer);
        EXPECT_EQ(PictureAt(shown, 0, 0), QPoint(0, 0));
        EXPECT_EQ(PictureAt(shown, 99, 79), QPoint(99, 79));
        // This strip to the right and the one below the picture cover all of the viewer that the
        // picture leaves free.
        EXPECT_TRUE(AllWhite(shown, QRect(100, 0, 520, 485)));
        EXPECT_TRUE(AllWhite(shown, QRect(0, 80, 100, 405)));
        StartDrag({300, 200});
        DragTo(viewer, {100, 50});
        Release(viewer, {100, 50});
        EXPECT_EQ(viewer.Offset(), QPoint(0, 0));
    }
}

TEST_F(ViewerFixture, LargePictureFollowsTheDragAndStopsAtItsEdges) {
    const QImage picture = CoordinatePicture(1000, 800);
    viewer.SetBitmap(&picture);
    StartDrag({300, 200});
    DragTo(viewer, {250, 200});
    EXPECT_EQ(PictureAt(Shown(viewer), 0, 0), QPoint(50, 0));

    // Unclamped, the offset would reach 50 + 2250 = 2300 and 0 + 2200 = 2200; it stops where the
    // picture's last pixel meets the viewer's last.
    DragTo(viewer, {-2000, -2000});
    EXPECT_EQ(viewer.Offset(), QPoint(380, 315));
    const QImage farEnd = Shown(viewer);
    EXPECT_EQ(PictureAt(farEnd, 0, 0), QPoint(380, 315));
    EXPECT_EQ(PictureAt(farEnd, 619, 484), QPoint(999, 799));

    // Moving 5000 right and down would make both offsets negative, and they are held at 0.
    DragTo(viewer, {3000, 3000});
    EXPECT_EQ(viewer.Offset(), QPoint(0, 0));
    EXPECT_EQ(PictureAt(Shown(viewer), 0, 0), QPoint(0, 0));
}

TEST_F(ViewerFixture, DragMeasuresFromTheLastMoveNotFromThePress) {
    const QImage picture = CoordinatePicture(1000, 800);
    viewer.SetBitmap(&picture);
    Hover(viewer, {300, 200});
    // The press is 10 right and 15 down of the last move, yet LastMouse stays. The drag back to
    // 300, 200 is therefore no movement at all.
    Press(viewer, {310, 215});
    EXPECT_EQ(viewer.LastMouse(), QPoint(300, 200));
    DragTo(viewer, {300, 200});
    EXPECT_EQ(viewer.Offset(), QPoint(0, 0));
    DragTo(viewer, {290, 190});
    EXPECT_EQ(viewer.Offset(), QPoint(10, 10));
    // Without the button the moves only update the reference point.
    Release(viewer, {290, 190});
    Hover(viewer, {100, 100});
    EXPECT_EQ(viewer.Offset(), QPoint(10, 10));
    EXPECT_EQ(viewer.LastMouse(), QPoint(100, 100));
}

TEST_F(ViewerFixture, CtrlFreezesThePictureAndTheNextMoveCatchesUp) {
    const QImage picture = CoordinatePicture(1000, 800);
    viewer.SetBitmap(&picture);
    StartDrag({400, 300});
    DragTo(viewer, {390, 300});
    ASSERT_EQ(viewer.Offset(), QPoint(10, 0));

    // With Ctrl held neither the offset nor the reference point moves, so the distance builds up
    // from 390, 300. The first move without Ctrl, to 295, 255, adds 95 and 45 at once and gives
    // 105, 45.
    DragTo(viewer, {350, 280}, Qt::ControlModifier);
    DragTo(viewer, {300, 260}, Qt::ControlModifier);
    EXPECT_EQ(viewer.Offset(), QPoint(10, 0));
    EXPECT_EQ(viewer.LastMouse(), QPoint(390, 300));
    EXPECT_EQ(PictureAt(Shown(viewer), 0, 0), QPoint(10, 0));

    DragTo(viewer, {295, 255});
    EXPECT_EQ(viewer.Offset(), QPoint(105, 45));
    EXPECT_EQ(PictureAt(Shown(viewer), 0, 0), QPoint(105, 45));
}

TEST_F(ViewerFixture, SmallerPictureKeepsTheOldOffsetUntilTheNextDrag) {
    const QImage large = CoordinatePicture(1000, 800);
    viewer.SetBitmap(&large);
    StartDrag({400, 300});
    DragTo(viewer, {200, 200});
    ASSERT_EQ(viewer.Offset(), QPoint(200, 100));

    struct Case {
        QSize size;
        bool partlyShown;
    };
    // The offset stays at 200, 100, so something shows only if the picture is larger in both
    // directions. 200 x 100 is the edge case, its last pixel being 199, 99, and 201 x 101 leaves
    // exactly one pixel.
    for (const Case& c : {Case{{300, 250}, true}, Case{{150, 90}, false}, Case{{200, 100}, false},
                          Case{{201, 101}, true}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
        const QImage smaller = CoordinatePicture(c.size.width(), c.size.height());
        viewer.SetBitmap(&smaller);
        EXPECT_EQ(viewer.Offset(), QPoint(200, 100));
        const QImage shown = Shown(viewer);
        if (c.partlyShown) {
            // The part right of and below the offset is what remains visible: 100 x 150 for the
            // 300 x 250 picture.
            const int w = c.size.width() - 200;
            const int h = c.size.height() - 100;
            EXPECT_EQ(PictureAt(shown, 0, 0), QPoint(200, 100));
            EXPECT_EQ(PictureAt(shown, w - 1, h - 1),
                      QPoint(c.size.width() - 1, c.size.height() - 1));
            EXPECT_TRUE(AllWhite(shown, QRect(w, 0, 620 - w, 485)));
            EXPECT_TRUE(AllWhite(shown, QRect(0, h, 620, 485 - h)));
        } else {
            // Beyond the picture's edge: the background only.
            EXPECT_TRUE(AllWhite(shown, viewer.rect()));
        }
        // The smaller picture ends with this round, so the viewer must be given one that lives on.
        viewer.SetBitmap(&large);
    }

    const QImage smaller = CoordinatePicture(300, 250);
    viewer.SetBitmap(&smaller);
    // One pixel of movement is enough to apply the limit. A 300 x 250 picture fits the viewer
    // whole, so the offset falls to 0, 0 instead of going on to 201, 100.
    DragTo(viewer, {199, 200});
    EXPECT_EQ(viewer.Offset(), QPoint(0, 0));
}

TEST_F(ViewerFixture, NegativeOffsetLeftByADragWithoutPictureDrawsOnlyThePicture) {
    StartDrag({300, 200});
    DragTo(viewer, {350, 230});
    ASSERT_EQ(viewer.Offset(), QPoint(-50, -30));
    // Assigning the picture does not clamp the negative offset, so its corner lands at 50, 30 and
    // its last pixel at 149, 109.
    const QImage picture = CoordinatePicture(100, 80);
    viewer.SetBitmap(&picture);
    const QImage shown = Shown(viewer);
    EXPECT_TRUE(AllWhite(shown, QRect(0, 0, 620, 30)));
    EXPECT_TRUE(AllWhite(shown, QRect(0, 0, 50, 485)));
    EXPECT_EQ(PictureAt(shown, 50, 30), QPoint(0, 0));
    EXPECT_EQ(PictureAt(shown, 149, 109), QPoint(99, 79));
    EXPECT_TRUE(AllWhite(shown, QRect(150, 0, 470, 485)));
    EXPECT_TRUE(AllWhite(shown, QRect(0, 110, 620, 375)));
}

TEST_F(ViewerFixture, ResizeKeepsTheOffsetEvenBeyondTheNewLimit) {
    const QImage picture = CoordinatePicture(1000, 800);
    viewer.SetBitmap(&picture);
    StartDrag({400, 300});
    DragTo(viewer, {-1000, -1000});
    ASSERT_EQ(viewer.Offset(), QPoint(380, 315));
    // The limit is now 1000 - 800 = 200 and 800 - 600 = 200, but resizing does not apply it. The
    // picture ends at column 999 - 380 = 619 and row 799 - 315 = 484, with white beyond.
    viewer.resize(800, 600);
    EXPECT_EQ(viewer.Offset(), QPoint(380, 315));
    const QImage shown = Shown(viewer);
    ASSERT_EQ(shown.size(), QSize(800, 600));
    EXPECT_EQ(PictureAt(shown, 0, 0), QPoint(380, 315));
    EXPECT_EQ(PictureAt(shown, 619, 484), QPoint(999, 799));
    EXPECT_TRUE(AllWhite(shown, QRect(620, 0, 180, 600)));
    EXPECT_TRUE(AllWhite(shown, QRect(0, 485, 800, 115)));
}

TEST_F(ViewerFixture, ClampOffsetRepaintsOnlyWhenAskedAndChanged) {
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            // Returning false lets the event go on to the viewer, which still paints.
            return false;
        }
    } counter(paints);
    viewer.show();
    // Painting at once needs a window on screen.
    for (int i = 0; i < 100 && !viewer.windowHandle()->isExposed(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(viewer.windowHandle()->isExposed());
    // Handles paints still waiting from the show before the counter is installed.
    QCoreApplication::processEvents();
    viewer.installEventFilter(&counter);

    const QImage picture = CoordinatePicture(1000, 800);
    paints = 0;
    viewer.SetBitmap(&picture);
    EXPECT_EQ(paints, 1) << "assigning a picture paints at once";

    viewer.resize(1200, 1000);  // the offset may now exceed the limit
    StartDrag({10, 10});
    paints = 0;
    viewer.ClampOffset(true);
    EXPECT_EQ(paints, 0) << "nothing changed";
    viewer.resize(620, 485);
    // At 620 x 485 this drag stops at 380, 315. The next size allows only 200, 200, so ClampOffset
    // has something to change, and false holds back the repaint.
    DragTo(viewer, {-1000, -1000});
    viewer.resize(800, 600);
    paints = 0;
    viewer.ClampOffset(false);
    EXPECT_EQ(viewer.Offset(), QPoint(200, 200));
    EXPECT_EQ(paints, 0);
    viewer.resize(1000, 700);
    // The limit at 1000 x 700 is 0, 100: the offset changes and a repaint is asked for, so one
    // paint comes at once.
    viewer.ClampOffset(true);
    EXPECT_EQ(viewer.Offset(), QPoint(0, 100));
    EXPECT_EQ(paints, 1);
    viewer.removeEventFilter(&counter);
}

TEST_F(ViewerFixture, ForwardsMouseAndKeyEventsWithTheStateBeforeTheMove) {
    const QImage picture = CoordinatePicture(1000, 800);
    viewer.SetBitmap(&picture);
    std::vector<QString> seen;
    // The slot reads the offset while the signal is being sent. The text for 90, 95 still has
    // offset 0, 0, although the drag ends at 10, 5: the signal comes before the picture moves.
    QObject::connect(&viewer, &TImageViewer::MouseMove,
                     [&](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
                         seen.push_back(QStringLiteral("move %1,%2 offset %3,%4")
                                            .arg(pos.x())
                                            .arg(pos.y())
                                            .arg(viewer.Offset().x())
                                            .arg(viewer.Offset().y()));
                     });
    QObject::connect(
        &viewer, &TImageViewer::MouseDown,
        [&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { seen.push_back("down"); });
    QObject::connect(&viewer, &TImageViewer::MouseUp,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { seen.push_back("up"); });
    QObject::connect(&viewer, &TImageViewer::Click, [&] { seen.push_back("click"); });
    QObject::connect(&viewer, &TImageViewer::KeyDown, [&](int key, Qt::KeyboardModifiers) {
        seen.push_back(QString("key down %1").arg(key));
    });
    QObject::connect(&viewer, &TImageViewer::KeyPress,
                     [&](const QString& text) { seen.push_back("key press " + text); });
    QObject::connect(&viewer, &TImageViewer::KeyUp, [&](int key, Qt::KeyboardModifiers) {
        seen.push_back(QString("key up %1").arg(key));
    });

    StartDrag({100, 100});
    DragTo(viewer, {90, 95});
    Release(viewer, {90, 95});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&viewer, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&viewer, &release);

    // The order counts as much as the content: a release gives the click before the up, and a key
    // gives its code before its text.
    const std::vector<QString> expected = {"move 100,100 offset 0,0",
                                           "down",
                                           "move 90,95 offset 0,0",
                                           "click",
                                           "up",
                                           QString("key down %1").arg(Qt::Key_A),
                                           "key press a",
                                           QString("key up %1").arg(Qt::Key_A)};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(viewer.Offset(), QPoint(10, 5));
}

TEST_F(ViewerFixture, DoubleClickFiresOneClickAndStillDrags) {
    const QImage picture = CoordinatePicture(1000, 800);
    viewer.SetBitmap(&picture);
    std::vector<QString> seen;
    QObject::connect(&viewer, &TImageViewer::Click, [&] { seen.push_back("click"); });
    QObject::connect(&viewer, &TImageViewer::DblClick, [&] { seen.push_back("double"); });
    QObject::connect(&viewer, &TImageViewer::MouseUp,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { seen.push_back("up"); });

    Hover(viewer, {100, 100});
    Press(viewer, {100, 100});
    Release(viewer, {100, 100});
    // Qt reports the second press of a double click as this event in place of a press. It must
    // start a drag as a press does, and the release after it gives no second click.
    SendMouse(viewer, QEvent::MouseButtonDblClick, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    DragTo(viewer, {80, 90});
    Release(viewer, {80, 90});

    EXPECT_EQ(seen, (std::vector<QString>{"click", "up", "double", "up"}));
    EXPECT_EQ(viewer.Offset(), QPoint(20, 10));
}

}  // namespace
}  // namespace tintora
