/*
 * A bare QWidget subclass that adds no state or event handling.
 */
#pragma once
#include <QWidget>

namespace tintora {

class TImageViewer : public QWidget {
    Q_OBJECT
public:
    // A null parent makes it a top-level window that no parent deletes.
    explicit TImageViewer(QWidget* parent = nullptr);
};

}  // namespace tintora
