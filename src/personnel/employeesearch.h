#pragma once

// The search over an employee list shared by the group, brigade and picker windows:
// by the beginning of the surname or of the personnel number, ignoring case.

#include "base/interaction.h"

#include <QString>

#include <functional>

namespace tabu::personnel {

enum class EmployeeSearchMode {
    Surname,
    TabNumber
};

// What the search dialog returns.
struct EmployeeSearchRequest {
    EmployeeSearchMode mode = EmployeeSearchMode::Surname;
    QString text;
    bool next = false; // "Найти далее" rather than "Найти"
};

// The empty-field message of a mode.
QString emptySearchText(EmployeeSearchMode mode);

// A list seen through its row count and the surname / personnel number of a row.
struct EmployeeRows {
    int count = 0;
    std::function<QString(int)> surname, tabNumber;
};

// Remembers the last text (upper-cased) and mode of one window.
class EmployeeSearch {
public:
    // First row from the top that matches; -1 when there is none (the position stays).
    int find(const EmployeeRows &rows, EmployeeSearchMode mode, const QString &text);
    // The next matching row after current; -1 when the end is passed without one (the
    // caller stays on current and says "Поиск окончен!").
    int findNext(const EmployeeRows &rows, int current) const;
    int findNext(const EmployeeRows &rows, EmployeeSearchMode mode, const QString &text, int current);
    bool searched() const { return !text_.isEmpty(); }

    // What a window does with the dialog's answer: the row to stand on. "Найти" without a
    // match stays silently; "Найти далее" past the end stays on current and says so.
    int apply(const EmployeeRows &rows, const EmployeeSearchRequest &request, int current, Interaction &ui);
    // F3 once a search was made.
    int again(const EmployeeRows &rows, int current, Interaction &ui);

private:
    bool matches(const EmployeeRows &rows, int row) const;
    EmployeeSearchMode mode_ = EmployeeSearchMode::Surname;
    QString text_;
};

inline const QString kSearchOver = QStringLiteral("Поиск окончен!");

} // namespace tabu::personnel
