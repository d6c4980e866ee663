/*
 * Shows the main window; the event loop's result becomes the exit code.
 */
#include <QApplication>

#include "app/mainWin.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tintora::TmainFrm window;
    window.show();
    return app.exec();
}
