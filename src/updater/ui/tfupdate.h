#pragma once

#include "base/interaction.h"
#include "updater/updater.h"

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tabu::ui {

// "Обновление программы "Мобильный терминал"": the update's source, "Выполнить" and
// "Выход". The run itself is UpdateRun's; the window shows its progress.
class TFUpdate : public QDialog {
    Q_OBJECT
public:
    TFUpdate(const updater::UpdateSource &source, updater::UpdateRun &run, Interaction &ui, QWidget *parent = nullptr);

    QLineEdit *pathField() const { return path_; }
    QPushButton *runButton() const { return run_; }
    QProgressBar *progressBar() const { return progress_; }
    // "Выполнить": true when the new version was put in place.
    bool execute();

private:
    updater::Mode mode_;
    QString address_;   // as stored, with any password in it
    QString displayed_; // as shown: a password replaced
    updater::UpdateRun &updateRun_;
    Interaction &ui_;
    QLineEdit *path_;
    QPushButton *run_;
    QPushButton *exit_;
    QProgressBar *progress_;
};

} // namespace tabu::ui
