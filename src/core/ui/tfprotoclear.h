#pragma once

#include "core/session.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QPushButton;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

// "Очистка протокола": removes the protocol records before a chosen day (at least 61
// days back). Only administrators get the "Выполнить" button.
class TFProtoClear : public QDialog {
    Q_OBJECT
public:
    TFProtoClear(core::Session &session, QWidget *parent = nullptr);
    ~TFProtoClear() override;

    QDateEdit *dateEdit() const { return date_; }
    QPushButton *runButton() const { return run_; }
    // "Выполнить": the clean-up with the chosen day; the window stays open.
    void runCleanup();
    void setInteraction(Interaction *ui) { ui_ = ui; }

private:
    core::Session &s_;
    QDateEdit *date_;
    QPushButton *run_;
    std::unique_ptr<Interaction> boxes_;
    Interaction *ui_;
};

} // namespace tabu::ui
