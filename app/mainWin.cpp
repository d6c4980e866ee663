/*
 * Sets the window's title and leaves everything else to QWidget.
 */
#include "app/mainWin.h"

namespace tintora {

TmainFrm::TmainFrm(QWidget* parent) : QWidget(parent) { setWindowTitle("Tintora"); }

}  // namespace tintora
