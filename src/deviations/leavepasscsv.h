#pragma once

// The text files of registrations that other personnel systems hand over: UTF-8, one
// registration per line, fields separated by ";", a first line naming the fields. A
// field may be put in double quotes (a quote inside it doubled), and then may hold ";".

#include "base/moment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabu::deviations {

struct CsvRow {
    int line = 0;          // the line number in the file, the header being line 1
    QStringList fields;
};

// Checks the header against the expected field names (case not counted) and returns the
// data lines, empty lines left out. Throws UserError naming the line for a wrong header,
// a wrong number of fields or an unclosed quote.
std::vector<CsvRow> readCsv(const QByteArray &data, const QStringList &header);

// One line of fields with quotes where they are needed.
QString csvLine(const QStringList &fields);

// A date and time of a file: "dd.MM.yyyy hh:mm[:ss]" or "yyyy-MM-dd hh:mm[:ss]"; a date
// alone is its midnight. nullopt for anything else.
std::optional<Moment> parseCsvMoment(const QString &text);

// The refusal of a whole file because of one line: "Строка N: " + the reason.
[[noreturn]] void rejectLine(int line, const QString &reason);

} // namespace tabu::deviations
