// The program's entry: the application object titled "Bitmap Tintora", the
// one main window, and the event loop until that window is closed.
#include <QApplication>

#include "app/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tintora::kApplicationTitle));
    tintora::TmainFrm window;
    window.show();
    return app.exec();
}
