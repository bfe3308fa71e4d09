#pragma once

// Reading and pruning the work protocol (TABU_TKEEPING): the viewer's list with its
// filter and sort order, comments typed into the list, and the clean-up of old records.

#include "base/clock.h"
#include "base/inifile.h"
#include "base/moment.h"
#include "core/protocol.h"
#include "core/session.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tabu::core {

// Code of the record the protocol clean-up writes about itself. The codes of the other
// writers leave 26 and 29 free; 29 is taken here.
inline constexpr int kProtocolCleanupEvent = 29;
inline const QString kProtocolCleanupText = QStringLiteral("Очистка протокола");

// The events the filter offers: every code of eventKinds(), and the clean-up's own.
std::vector<EventKind> protocolFilterEvents();

// ---- Sort order ----

// The columns the list can be sorted on, in the order the sort dialog offers them.
enum class ProtoSortColumn { Date, Event, Object, Operator, Nick };

struct ProtoSortInfo {
    ProtoSortColumn column;
    QString sqlName;   // the column of TABU_TKEEPING
    QString caption;   // as the sort dialog offers it
};
const std::vector<ProtoSortInfo> &protocolSortColumns();

// The order of the list: up to four columns, each at most once, always followed by the
// row number. The statement's order clause is built from the fixed list above only.
class ProtocolOrder {
public:
    static constexpr int kLevels = 4;

    // "order by DT, CODE": the list as it opens.
    ProtocolOrder() = default;
    // Levels in order; repeated columns and levels past the fourth are dropped. An empty
    // list keeps the date order.
    explicit ProtocolOrder(const std::vector<ProtoSortColumn> &levels);
    // Reads the column names after "order by ", split at ","; names that are not
    // sortable columns (CODE) select nothing.
    static ProtocolOrder fromClause(const QString &clause);

    const std::vector<ProtoSortColumn> &levels() const { return levels_; }
    // "order by DT, CODE" for the opening order, else "order by EVENT_,DT,CODE".
    QString clause() const;
    bool operator==(const ProtocolOrder &o) const { return levels_ == o.levels_ && custom_ == o.custom_; }

private:
    std::vector<ProtoSortColumn> levels_{ProtoSortColumn::Date};
    bool custom_ = false;
};

// ---- Filter ----

// One operator of the protocol: a distinct pair of nick and full name.
struct ProtocolOperator {
    QString nick;
    QString fullName;
    // How the filter's drop-down shows it: nick + " (" + full name + ") ".
    QString shown() const { return nick + QStringLiteral(" (") + fullName + QStringLiteral(") "); }
    bool operator==(const ProtocolOperator &) const = default;
};

// The filter dialog as the user filled it: dates and times as typed ("dd.MM.yyyy",
// "hh:mm"), ticked events, the chosen operator.
struct ProtocolFilterInput {
    QString startDate;
    QString startTime = QStringLiteral("00:00");
    QString endDate;
    QString endTime = QStringLiteral("00:00");
    QList<int> events;
    std::optional<ProtocolOperator> op;

    // The four texts kept in the INI section "Фильтр протокола работы" (times default
    // to "00:00"); events and operator are not kept.
    static ProtocolFilterInput fromIni(const IniFile &ini);
    void saveToIni(IniFile &ini) const;
    // "Очистить": no dates, both times "00:00", no operator, no events.
    void clear();
};

// What the list statement is run with.
struct ProtocolSelection {
    Moment from;                 // :pD1
    Moment to;                   // :pD2
    bool filtered = false;       // a filter is set (the viewer's mark)
    bool period = false;         // the filter has a start date (from/to come from it)
    QList<int> events;           // empty: every event
    std::optional<QString> nick;         // the operator's nick
    std::optional<QString> operatorName; // and full name, when chosen from the list
    QString operatorShown;       // the operator as the filter showed it (for the export)

    // No limit: 1 January 1900 to a year after today.
    static ProtocolSelection everything(const Clock &clock);
};

// A time typed into the filter: "h:mm" or "hh:mm", hours below 24. Throws UserError
// "Некорректно указано время " + text + "!" otherwise.
Duration parseFilterTime(const QString &text);
// A date typed into the filter: "dd.MM.yyyy" (or "yyyy-MM-dd"); empty (or only the
// mask) gives nullopt.
// Throws UserError "Некорректно указана дата " + text + "!" for anything else.
std::optional<Moment> parseFilterDate(const QString &text);

// Checks the filter and turns it into a selection: the period from start date + time
// to end date + time when a start date is given (none otherwise, even with an end
// date); "Задан некорректный период!" when it runs backwards. An end without a time of
// day (the time field at 00:00) means the whole end day, to its last millisecond.
ProtocolSelection resolveFilter(const ProtocolFilterInput &input, const Clock &clock);

// The period of a command line under the same rules: `from` and `to` are a date
// ("dd.MM.yyyy" or "yyyy-MM-dd"), optionally followed by a time " hh:mm". A `to` without
// a time means the whole day; no `to` runs to a year after today. Without `from` there
// is no period. Marked filtered only when a period is set.
ProtocolSelection resolveCommandPeriod(const std::optional<QString> &from, const std::optional<QString> &to,
                                       const Clock &clock);

// Limits the selection to the operator with this nick, as the filter's list does: a
// nick that always wrote under one name is that operator (nick and full name); otherwise
// the nick alone limits, and is shown as it is.
void selectOperator(ProtocolSelection &sel, const QString &nick, const std::vector<ProtocolOperator> &operators);

// Leaving the start date puts it into the end date when that is empty or earlier; the
// end date's new text, or the old one.
QString endDateAfterStart(const QString &startDate, const QString &endDate);

// ---- The list ----

struct ProtocolRow {
    qint64 code = 0;
    Moment when;
    int event = 0;
    QString eventText;
    QString object;
    QString comment;
    QString operatorName;
    QString computer;
    QString nick;
};

class ProtocolLog {
public:
    explicit ProtocolLog(Session &session) : s_(session) {}

    // The distinct operators of the table, by nick (then full name), for the filter.
    std::vector<ProtocolOperator> operators();

    // The statement the list runs: a fixed text with the filter's values as parameters.
    static QString listStatement(const ProtocolSelection &sel, const ProtocolOrder &order);
    // The rows of the selection in the given order. Text columns are ordered
    // alphabetically without regard to case (the same on every database engine).
    // Needs right "P".
    std::vector<ProtocolRow> load(const ProtocolSelection &sel, const ProtocolOrder &order);

    // Stores the comment of one record (at most 255 characters). Needs right "P".
    void setComment(qint64 code, const QString &comment);

    // ---- Clean-up ----
    // The date the clean-up window offers: today - 61 days.
    static Moment defaultCleanupDate(const Clock &clock);
    // Whether records before `before` may go: only when that day lies more than 60 days
    // before today.
    static bool cleanupAllowed(Moment before, const Clock &clock);
    // Deletes every record before midnight of `before` and records who did it, in one
    // transaction; returns the number of records deleted. Only for administrators;
    // "Невозможно очистить протокол за последние 60 дней!" for a later date.
    int clean(Moment before);

private:
    Session &s_;
};

// The text of the refusals above.
inline const QString kCleanupTooRecent = QStringLiteral("Невозможно очистить протокол за последние 60 дней!");
inline const QString kInvalidPeriod = QStringLiteral("Задан некорректный период!");
inline const QString kCleanupDone = QStringLiteral("Очистка выполнена.");

} // namespace tabu::core
