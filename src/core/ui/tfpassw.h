#pragma once

#include "base/interaction.h"
#include "core/session.h"

#include <QDialog>

class QLineEdit;

namespace tabu::ui {

// "Смена пароля": the logged-in timekeeper changes his own password; the current one is
// asked first.
class TFPassw : public QDialog {
    Q_OBJECT
public:
    TFPassw(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    QLineEdit *oldField() const { return old_; }
    QLineEdit *newField() const { return new_; }
    QLineEdit *confirmField() const { return confirm_; }

public slots:
    void save();

private:
    core::Session &s_;
    Interaction &ui_;
    QLineEdit *old_, *new_, *confirm_;
};

} // namespace tabu::ui
