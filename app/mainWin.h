/*
 * Declares a bare widget that is a top-level window when given no parent.
 */
#pragma once
#include <QWidget>

namespace tintora {

class TmainFrm : public QWidget {
    Q_OBJECT
public:
    explicit TmainFrm(QWidget* parent = nullptr);
};

}  // namespace tintora
