#pragma once

#include "base/interaction.h"
#include "core/session.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace tabu::ui {

class DateField;

// "Очистка протокола": removes the protocol records before a chosen day (at least 61
// days back), after asking. Only administrators get the "Выполнить" button.
class TFProtoClear : public QDialog {
    Q_OBJECT
public:
    TFProtoClear(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~TFProtoClear() override;

    DateField *dateEdit() const { return date_; }
    QPushButton *runButton() const { return run_; }
    // "Выполнить": refuses a date that is not complete or too recent, asks, and cleans
    // up; the window stays open. True when records were removed.
    bool runCleanup();

private:
    core::Session &s_;
    DateField *date_;
    QPushButton *run_;
    Interaction &ui_;
};

} // namespace tabu::ui
