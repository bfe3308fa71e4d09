#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

namespace tabu::ui {

// The search dialog "Найти": one field, prefilled by the caller, and three outcomes —
// search from the start, search onward from the current position, or cancel. The buttons
// and the dialog's pop-up menu offer the same three, with Ctrl+F, F3 and Esc.
class TFFind : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Cancel, Find, FindNext };
    struct Answer {
        Outcome outcome = Outcome::Cancel;
        QString text;
    };

    explicit TFFind(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // What the user chose; Cancel until a search was chosen.
    Outcome outcome() const { return outcome_; }

    QAction *findAction() const { return findAction_; }
    QAction *findNextAction() const { return findNextAction_; }
    QAction *cancelAction() const { return cancelAction_; }

    // Shows the dialog modally and returns the choice with the text entered.
    static Answer ask(QWidget *parent, const QString &prefill);

public slots:
    void chooseFind();
    void chooseFindNext();

private:
    void finish(Outcome outcome);
    void updateEnabled();

    QLineEdit *edit_;
    QPushButton *findButton_, *findNextButton_;
    QAction *findAction_, *findNextAction_, *cancelAction_;
    Outcome outcome_ = Outcome::Cancel;
};

} // namespace tabu::ui
