/*
 * Builds the personnel list in two forms from the same ten texts per employee. personnelListRow
 * turns one Employee into those texts, buildPersonnelWorkbook lays them under a styled header in a
 * sheet, and personnelCsv quotes them into CRLF lines. exportPersonnelList connects the workbook
 * to the session: it names the file after the current time, lets mayWriteOutputFile decide whether
 * the path may be written, then writes it.
 */
#include "personnel/personnelexport.h"

#include "base/helpers.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

namespace tabu::personnel {

using xlsx::Border;
using xlsx::HAlign;
using xlsx::Style;
using xlsx::VAlign;

namespace {
// Must match the ten entries of personnelListRow and of the header row, since the data loop reads
// row[c] for every c below it.
constexpr int kColumns = 10;
constexpr int kFirstRow = 4; // row 5, counted from 0
} // namespace

// number is the one-based row number. Sex comes from pol: 0 gives "муж", 1 gives "жен", any other
// value an empty cell. Each flag becomes "V" or empty.
QStringList personnelListRow(const Employee &e, int number)
{
    const QString mark = QStringLiteral("V");
    return {QString::number(number),
            e.tabnReal,
            e.fullName(),
            e.departmentName,
            e.professionName,
            e.userTypeText,
            e.outPerim ? mark : QString(),
            e.pol == 0   ? QStringLiteral("муж")
            : e.pol == 1 ? QStringLiteral("жен")
                         : QString(),
            e.itr ? mark : QString(),
            e.vip ? mark : QString()};
}

xlsx::Workbook buildPersonnelWorkbook(const std::vector<Employee> &rows, Moment today)
{
    xlsx::Workbook book;
    xlsx::Sheet &s = book.addSheet(QStringLiteral("Список сотрудников"));
    const Style title = Style().setBold().setAlign(HAlign::Center);
    const Style head = Style().setBold().setBorders(Border::Medium).setAlign(HAlign::Center, VAlign::Center).setWrap();
    const Style cell = Style().setBorders(Border::Thin);
    Style mark = cell;
    mark.setAlign(HAlign::Center);
    Style date;
    date.setNumberFormat(QStringLiteral("dd.mm.yyyy"));

    s.set("A1", QStringLiteral("Список сотрудников"), title);
    s.merge(xlsx::Range(0, 0, 0, 5));
    // The exporter passes the start of today here, so the cell holds a date with no time part.
    s.set("C3", xlsx::Value(today), date);
    // The header goes in row index 3, directly above the first data row at kFirstRow = 4.
    s.setRow(3, 0,
             {QStringLiteral("№ п/п"), QStringLiteral("Таб.№"), QStringLiteral("ФИО"), QStringLiteral("Подразделение"),
              QStringLiteral("Должность"), QStringLiteral("Тип"), QStringLiteral("За периметром"),
              QStringLiteral("Пол"), QStringLiteral("ИТР"), QStringLiteral("VIP")},
             {head, head, head, head, head, head, head, head, head, head});

    // Widths fitted to the longest text of the first six columns.
    int longest[kColumns] = {6, 6, 10, 14, 10, 6, 8, 4, 4, 4};
    // The last four columns (outside the perimeter, sex, engineering staff, VIP) hold short marks
    // and are centred; the rest only get thin borders.
    const Style styles[kColumns] = {cell, cell, cell, cell, cell, cell, mark, mark, mark, mark};
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList row = personnelListRow(rows[i], int(i) + 1);
        std::vector<xlsx::Value> values;
        values.reserve(kColumns);
        // The first column is stored as a number rather than the text row[0], so the sheet gets a
        // numeric cell.
        values.emplace_back(int(i) + 1);
        for (int c = 1; c < kColumns; ++c) {
            values.emplace_back(row[c]);
            // Only columns 1 to 5 grow with their contents; columns 6 to 9 keep their starting
            // widths.
            if (c < 6)
                longest[c] = std::max(longest[c], int(row[c].size()));
        }
        s.setRow(kFirstRow + int(i), 0, std::span<const xlsx::Value>(values), std::span<const Style>(styles));
    }
    longest[0] = std::max(longest[0], 4);
    for (int c = 0; c < kColumns; ++c)
        s.setColumnWidth(c, std::min(longest[c] + 2, 80));
    return book;
}

QByteArray personnelCsv(const std::vector<Employee> &rows)
{
    // A value with a comma, quote, CR or LF is wrapped in quotes with inner quotes doubled, so a"b
    // becomes "a""b". Any other value passes unchanged.
    auto field = [](const QString &v) {
        if (!v.contains(u',') && !v.contains(u'"') && !v.contains(u'\n') && !v.contains(u'\r'))
            return v;
        QString q = v;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + q + u'"';
    };
    // Same column order as the workbook header; each line ends in CRLF and the whole text is
    // returned as UTF-8.
    QString out = QStringLiteral("№ п/п,Таб.№,ФИО,Подразделение,Должность,Тип,За периметром,Пол,ИТР,VIP\r\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        QStringList row = personnelListRow(rows[i], int(i) + 1);
        for (QString &f : row)
            f = field(f);
        out += row.join(u',') + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QString personnelReportBaseName(Moment now)
{
    return QStringLiteral("Список сотрудников ") + now.toString(u"dd-MM-yyyy hh_mm");
}

QString exportPersonnelList(core::Session &s, Interaction &ui, const std::vector<Employee> &rows)
{
    // With an empty list the user is told kNoEmployees and no file is touched. The empty path
    // tells the caller nothing was written.
    if (rows.empty()) {
        ui.inform(kNoEmployees);
        return {};
    }
    const Moment now = s.clock->now();
    const QString path = xlsx::reportPath(s.outputFolder(), personnelReportBaseName(now), QStringLiteral("xlsx"),
                                          &DelForbidSimbol);
    OutputFileOptions options;
    options.protectedFiles = s.protectedFiles();
    // When mayWriteOutputFile refuses, for example because the user declines to replace an
    // existing file, nothing is written and the empty path is returned.
    if (!mayWriteOutputFile(path, options, ui))
        return {};
    // The file name carries the full time of now, while the sheet shows only the day.
    xlsx::writeWorkbook(buildPersonnelWorkbook(rows, now.startOfDay()), path, options);
    return path;
}

} // namespace tabu::personnel
