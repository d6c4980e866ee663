/*
 * Hands the parent to QWidget, which then owns this widget, and sets up nothing else.
 */
#include "viewer/ImageViewer.h"

namespace tintora {

TImageViewer::TImageViewer(QWidget* parent) : QWidget(parent) {}

}  // namespace tintora
