#pragma once
// The window's buttons: Space presses one, as Qt's do, and so does Enter (on
// the main keys or the keypad), as on the desktop the program was made for,
// where Enter presses the button that has the focus.
#include <QPushButton>

namespace tintora {

class TPushButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tintora
