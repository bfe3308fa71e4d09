/*
 * Turns a loaded list of protocol rows into a one-sheet xlsx workbook and saves it as a report
 * file. buildProtocolWorkbook lays out a title, the selection text, the creation time, a header
 * row and one formatted row per record. It then registers defined names over these cells.
 * writeProtocolWorkbook saves the workbook through the output-file options. exportProtocol checks
 * right P and derives the path from the report folder and protocolReportBaseName. It asks through
 * ui before an existing file is replaced.
 */
#include "core/protocolexport.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

namespace tabu::core {

using namespace protocol_sheet;
using xlsx::Border;
using xlsx::HAlign;
using xlsx::Style;
using xlsx::VAlign;

QString protocolSelectionText(const ProtocolSelection &sel)
{
    // An unfiltered list leaves A2 empty.
    if (!sel.filtered)
        return {};
    QString text;
    // The period part and the operator part are independent. With only an operator chosen, the
    // text starts with the blank of " Оператор: ", for example " Оператор: ivanov.".
    if (sel.period)
        text = QStringLiteral("Выборка за период с ") + sel.from.toString(u"dd.MM.yy h:mm") + QStringLiteral(" по ")
               + sel.to.toString(u"dd.MM.yy h:mm") + u'.';
    if (sel.nick)
        text += QStringLiteral(" Оператор: ") + (sel.operatorShown.isEmpty() ? *sel.nick : sel.operatorShown) + u'.';
    return text;
}

QString protocolReportBaseName(Moment now)
{
    // The name carries minutes only, so two exports in the same minute produce the same file name.
    // That collision is why exportProtocol asks before replacing.
    return QStringLiteral("Фрагмент протокола программы ") + now.toString(u"dd-MM-yyyy hh_mm");
}

xlsx::Workbook buildProtocolWorkbook(const std::vector<ProtocolRow> &rows, const ProtocolSelection &sel, Moment now)
{
    xlsx::Workbook book;
    xlsx::Sheet &s = book.addSheet(kSheetName);

    const QString font = QStringLiteral("Arial");
    const Style title = Style().setFont(font, 12).setBold();
    const Style note = Style().setFont(font, 10).setItalic();
    const Style head = Style()
                           .setFont(font, 10)
                           .setBold()
                           .setBorders(Border::Thin)
                           .setFill(0xD9D9D9)
                           .setAlign(HAlign::Center, VAlign::Center)
                           .setWrap();
    const Style cell = Style().setFont(font, 9).setBorders(Border::Thin).setVAlign(VAlign::Top).setWrap();
    // The date style starts as a copy of cell, so it keeps the 9-point font and thin borders. It
    // differs only in left alignment, no wrapping and a date-time number format.
    Style date = cell;
    date.setAlign(HAlign::Left, VAlign::Top).setWrap(false).setNumberFormat(QStringLiteral("dd.mm.yy hh:mm"));

    // One width per column, in the order of the header texts set below.
    const double widths[kColumns] = {15, 36, 44, 30, 34, 20};
    for (int c = 0; c < kColumns; ++c)
        s.setColumnWidth(c, widths[c]);

    s.set("A1", QStringLiteral("Протокол работы с программой"), title);
    s.set("A2", protocolSelectionText(sel), note);
    s.set("A3", now.toString(u"dd.MM.yyyy hh:mm"), note);
    // Row index 4 is sheet row 5, which holds the header. Its height is set just after so the
    // wrapped captions fit.
    s.setRow(4, 0,
             {QStringLiteral("Дата"), QStringLiteral("Событие"), QStringLiteral("С чем или кем связано"),
              QStringLiteral("Комментарий"), QStringLiteral("ФИО оператора"), QStringLiteral("Имя компьютера в сети")},
             {head, head, head, head, head, head});
    s.setRowHeight(4, 27);

    // Row 6 carries the formats of a record; it is repeated for every row of the list
    // (and stays, empty, when there is none).
    s.setRow(kFirstRow, 0, {{}, {}, {}, {}, {}, {}}, {date, cell, cell, cell, cell, cell});
    const int n = int(rows.size());
    // Row 6 is formatted before the loop, so that repeatDown copies its formats to the n rows the
    // loop then fills.
    s.repeatDown(xlsx::Range(kFirstRow, 0, kFirstRow, kColumns - 1), n);
    for (int i = 0; i < n; ++i) {
        const ProtocolRow &r = rows[size_t(i)];
        s.setRow(kFirstRow + i, 0,
                 {xlsx::Value(r.when), xlsx::Value(r.eventText), xlsx::Value(r.object), xlsx::Value(r.comment),
                  xlsx::Value(r.operatorName), xlsx::Value(r.computer)});
    }

    book.defineName(kSelectionName, s, "A2");
    book.defineName(kCreatedName, s, "A3");
    // std::max keeps the range at least one row, so "ProtocolRows" still names A6:F6 when the list
    // is empty. With 3 records it names A6:F8.
    book.defineName(kRowsName, s, xlsx::Range(kFirstRow, 0, kFirstRow + std::max(n, 1) - 1, kColumns - 1));

    // Freezing at index 5 keeps rows 1 to 5, the title, selection and header, in view while
    // scrolling.
    s.freeze(kFirstRow, 0);
    xlsx::PageSetup &page = s.pageSetup();
    page.orientation = xlsx::Orientation::Landscape;
    page.paper = xlsx::paper::kA4;
    // One page wide and, with fitTall 0, as many pages tall as the rows need.
    page.fitWide = 1;
    page.fitTall = 0;
    // Sheet row 5, the header, is printed at the top of every page.
    page.repeatFirstRow = 4;
    page.repeatLastRow = 4;
    return book;
}

void writeProtocolWorkbook(const std::vector<ProtocolRow> &rows, const ProtocolSelection &sel, Moment now,
                           const QString &path, const OutputFileOptions &options)
{
    xlsx::writeWorkbook(buildProtocolWorkbook(rows, sel, now), path, options);
}

QString exportProtocol(Session &session, Interaction &ui, const std::vector<ProtocolRow> &rows,
                       const ProtocolSelection &sel)
{
    // The right is checked before the clock, the path or any file is touched.
    if (!session.keeper.hasRight(u'P'))
        throw UserError(QStringLiteral("Недостаточно прав для просмотра протокола!"));
    const Moment now = session.clock->now();
    const QString path = xlsx::reportPath(session.outputFolder(), protocolReportBaseName(now), QStringLiteral("xlsx"), &DelForbidSimbol);
    OutputFileOptions options;
    // The session's protected files go into the options, so the writer refuses to write over them
    // even when the user agrees to replace.
    options.protectedFiles = session.protectedFiles();
    // A refusal, such as a No to the replace question, returns an empty path and writes nothing.
    if (!mayWriteOutputFile(path, options, ui))
        return {};
    writeProtocolWorkbook(rows, sel, now, path, options);
    return path;
}

} // namespace tabu::core
