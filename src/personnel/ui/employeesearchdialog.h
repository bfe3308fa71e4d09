#pragma once

#include "base/interaction.h"
#include "personnel/employeesearch.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QRadioButton;

namespace tabu::ui {

// "Поиск сотрудника": by surname or by personnel number. One dialog per owning window,
// kept while that window is open, so that it shows the last input again.
class TFFindEmployee : public QDialog {
    Q_OBJECT
public:
    TFFindEmployee(Interaction &ui, QWidget *parent = nullptr);

    // Shows the dialog modally; the request, or nothing after "Отмена".
    std::optional<personnel::EmployeeSearchRequest> ask();

    QLineEdit *surnameEdit() const { return surname_; }
    QLineEdit *numberEdit() const { return number_; }
    QRadioButton *bySurname() const { return bySurname_; }
    QRadioButton *byNumber() const { return byNumber_; }

public slots:
    void find() { submit(false); }
    void findNext() { submit(true); }

private:
    void submit(bool next);
    Interaction &ui_;
    QLineEdit *surname_, *number_;
    QRadioButton *bySurname_, *byNumber_;
    personnel::EmployeeSearchRequest request_;
};

} // namespace tabu::ui
