/*
 * Finds rows in an employee list by the start of the surname or personnel number, ignoring case.
 * `find` and the mode-taking `findNext` store the mode and upper-cased text. The other `findNext`,
 * `apply` and `again` reuse that stored state, so a window keeps one `EmployeeSearch` for all its
 * searches.
 */
#include "personnel/employeesearch.h"

namespace tabu::personnel {

QString emptySearchText(EmployeeSearchMode mode)
{
    return mode == EmployeeSearchMode::Surname ? QStringLiteral("Укажите фамилию!")
                                               : QStringLiteral("Укажите табельный номер!");
}

// `text_` is already upper-cased by every setter, so only the row value needs `toUpper` here.
bool EmployeeSearch::matches(const EmployeeRows &rows, int row) const
{
    const QString value = mode_ == EmployeeSearchMode::Surname ? rows.surname(row) : rows.tabNumber(row);
    return value.left(text_.size()).toUpper() == text_;
}

// The text is stored before the empty check, so an empty search also clears `searched()`.
int EmployeeSearch::find(const EmployeeRows &rows, EmployeeSearchMode mode, const QString &text)
{
    mode_ = mode;
    text_ = text.toUpper();
    if (text_.isEmpty())
        return -1;
    for (int i = 0; i < rows.count; ++i)
        if (matches(rows, i))
            return i;
    return -1;
}

// Starts at current + 1, so the row the window stands on is never found again. With current -1 the
// scan starts at row 0.
int EmployeeSearch::findNext(const EmployeeRows &rows, int current) const
{
    if (text_.isEmpty())
        return -1;
    for (int i = current + 1; i < rows.count; ++i)
        if (matches(rows, i))
            return i;
    return -1;
}

// Stores the new mode and text, then scans from the row after current.
int EmployeeSearch::findNext(const EmployeeRows &rows, EmployeeSearchMode mode, const QString &text, int current)
{
    mode_ = mode;
    text_ = text.toUpper();
    return findNext(rows, current);
}

// The "Найти" path falls back to current on a miss without any message. The "Найти далее" path
// stores the request and goes through `again`, which reports the end.
int EmployeeSearch::apply(const EmployeeRows &rows, const EmployeeSearchRequest &request, int current, Interaction &ui)
{
    if (!request.next) {
        const int at = find(rows, request.mode, request.text);
        return at >= 0 ? at : current;
    }
    mode_ = request.mode;
    text_ = request.text.toUpper();
    return again(rows, current, ui);
}

// Before any non-empty search, this returns current and shows nothing.
int EmployeeSearch::again(const EmployeeRows &rows, int current, Interaction &ui)
{
    if (!searched())
        return current;
    const int at = findNext(rows, current);
    if (at >= 0)
        return at;
    // The message shows only when the scan runs off the end, and the position stays where it was.
    ui.inform(kSearchOver);
    return current;
}

} // namespace tabu::personnel
