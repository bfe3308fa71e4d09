#pragma once

// The raw door events of one employee over a period, found through the cards he held
// then: for the grid, a text listing and a workbook.

#include "eventreports/eventkernel.h"

namespace tabu::eventreports {

struct EntryEvent {
    Moment dt;
    int ev = 0;
    QString kind;      // "вход ", "выход", ...
    QString turnstile; // POBJ_TEXT
    QString comment;   // CLI_TEXT
};

struct EntriesReport {
    int userId = 0;
    QString fio;
    Moment from, to;   // dates; the whole of the last day is included
    std::vector<EntryEvent> events;
};

// The "Вход/Выход" text of an event kind; empty for kinds the list leaves out.
QString entryKind(int ev, bool withAllowed);

class EntriesService {
public:
    explicit EntriesService(core::Session &s) : s_(s) {}
    bool canMake() const { return canMakeReports(s_); }

    // Refusals: no employee "Выберите сотрудника!", no end "Задайте период!", an end
    // before the start "Задан некорректный период!", no card in the period
    // "В указанный период сотруднику не была выдана карта.".
    EntriesReport load(int userId, Moment from, Moment to, bool withAllowed);

    static QStringList textLines(const EntriesReport &r, Moment today);
    static xlsx::Workbook workbook(const EntriesReport &r);
    // Proposed file names (inside `folder`).
    static QString textPath(const QString &folder, const EntriesReport &r);
    static QString workbookBaseName(const EntriesReport &r);

    // Writes the text listing (UTF-8) to path; a failure throws.
    void writeText(const EntriesReport &r, const QString &path, bool replace);

private:
    core::Session &s_;
};

} // namespace tabu::eventreports
