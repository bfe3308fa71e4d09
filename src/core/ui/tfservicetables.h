#pragma once

#include "core/session.h"

#include <QDialog>

#include <memory>

class QListWidget;
class QPushButton;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

// "Очистка служебных таблиц": who seems to be working now, and the clean-up of the
// per-session work tables. Only administrators get the "Выполнить" button.
class TFServiceTables : public QDialog {
    Q_OBJECT
public:
    TFServiceTables(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~TFServiceTables() override;

    // "Обновить список".
    void refreshList();
    // "Выполнить": asks, cleans, tells; the window stays open and the list as it was.
    void runCleanup();

    QListWidget *list() const { return list_; }
    QPushButton *runButton() const { return run_; }

private:
    core::Session &s_;
    QListWidget *list_;
    QPushButton *run_;
    Interaction &ui_;
};

} // namespace tabu::ui
