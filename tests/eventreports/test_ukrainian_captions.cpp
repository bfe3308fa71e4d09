// The Ukrainian captions of the presence, daily absence and overtime workbooks, cell by
// cell (1-based, as the forms number them), read back through the reader.
#include "eventreports/overtimeacc.h"
#include "eventreports/presence.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::eventreports;

namespace {

// One expected cell: the sheet name, the row and column counted from 1 as on the printed form, and
// the exact text.
struct Caption {
    const char16_t *sheet;
    int row, col; // 1-based
    const char *text;
};

// The workbook is turned into bytes and read back, so a caption passes only if it survives both
// the writer and the reader. An ASSERT failure on a missing sheet returns only from this helper,
// so the remaining cells of that list are skipped.
void expectCaptions(const xlsx::Workbook &written, std::initializer_list<Caption> cells)
{
    const xlsx::Workbook book = xlsx::readWorkbook(xlsx::workbookBytes(written), "captions");
    for (const Caption &c : cells) {
        const xlsx::Sheet *sh = book.findSheet(QString::fromUtf16(c.sheet));
        ASSERT_NE(sh, nullptr) << QString::fromUtf16(c.sheet).toStdString();
        // Positions are shifted to the reader's 0-based indexes; {u"Rep", 4, 2} is read as
        // value(3, 1). A failure names the sheet and the 1-based cell.
        EXPECT_EQ(sh->value(c.row - 1, c.col - 1).text().toStdString(), c.text)
            << QString::fromUtf16(c.sheet).toStdString() << " (" << c.row << ',' << c.col << ')';
    }
}

// Presence in Ukrainian for department 30 at 12.03.2024 10:05. That moment appears in every list
// sheet's title as dd.MM.yyyy hh:mm. One summary row is enough to produce all sheets.
TEST(UkrainianCaptions, Presence)
{
    PresenceReport r;
    r.lang = xlsx::Lang::Ukrainian;
    r.request.department = 30;
    r.request.moment = Moment::dateTime(2024, 3, 12, 10, 5);
    r.departmentName = "Цех";
    // The row's counts are never checked here; only the captions are.
    r.rows.push_back({"Цех", {3, 2, 1, 0, 0, 1, 0}});
    expectCaptions(PresenceService::presenceWorkbook(r),
                   {
                       {u"Rep", 1, 1, "Присутність працівників на робочих місцях 12.03.2024 10:05"},
                       {u"Rep", 4, 1, "Підрозділ"},
                       {u"Rep", 4, 2, "Фактична чисельність"},
                       {u"Rep", 4, 3, "Повинні бути присутніми за графіком"},
                       {u"Rep", 4, 4, "Присутні на території"},
                       {u"Rep", 5, 4, "за графіком"},
                       {u"Rep", 5, 5, "поза графіком"},
                       {u"Rep", 4, 6, "Відсутні"},
                       {u"Rep", 5, 6, "обідня перерва"},
                       {u"Rep", 5, 7, "з поважних причин"},
                       {u"Rep", 5, 8, "з нез'ясованих причин"},
                       {u"Rep", 5, 9, "всього"},
                       {u"Absent", 1, 1, "Перелік відсутніх з нез'ясованих причин 12.03.2024 10:05"},
                       {u"Shedul", 1, 1, "Перелік присутніх поза графіком 12.03.2024 10:05"},
                       {u"Present", 1, 1, "Перелік всіх присутніх 12.03.2024 10:05"},
                       {u"Ill", 1, 1, "Перелік відсутніх з поважних причин 12.03.2024 10:05"},
                       {u"Absent", 4, 2, "Підрозділ"},
                       {u"Absent", 4, 4, "ПІБ"},
                       {u"Absent", 4, 5, "Посада"},
                       {u"Absent", 4, 6, "Графік"},
                       {u"Ill", 4, 6, "Причина відсутності"},
                   });
}

// The sheet names are taken from the built workbook by position, 0 for the summary and 1 for the
// list, instead of being spelled out. They are kept for the second build below.
TEST(UkrainianCaptions, DailyAbsence)
{
    DailyAbsenceReport r;
    r.lang = xlsx::Lang::Ukrainian;
    r.request.date = Moment::date(2024, 3, 12);
    r.request.bySchedule = false;
    // One absence-type column is added, so its caption lands in column 7, right after the six
    // fixed summary columns.
    r.columns.push_back({3, "Лікарняний"});
    r.rows.push_back({"Цех", 3, 0, 2, 1, 1, 0, {0}, {}});
    // First build without schedules: the third column holds the attendance caption, and row 2,
    // column 3 carries the note that schedules were not taken into account.
    const xlsx::Workbook book = PresenceService::dailyAbsenceWorkbook(r);
    const std::u16string sum = book.sheet(0).name().toStdU16String(), list = book.sheet(1).name().toStdU16String();
    // Without schedules the should-be-present column is left out.
    expectCaptions(book, {
                             {sum.c_str(), 1, 1, "Добовий рапорт про відсутніх з наведенням причин"},
                             {list.c_str(), 1, 1, "Добовий рапорт про відсутніх з наведенням причин"},
                             {sum.c_str(), 2, 3, "(не враховуючи робочі графіки)"},
                             {list.c_str(), 2, 1, "12.03.2024  (не враховуючи робочі графіки)"},
                             {sum.c_str(), 3, 1, "Найменування підрозділу"},
                             {sum.c_str(), 3, 2, "Фактична чисельність"},
                             {sum.c_str(), 3, 3, "Присутність явочна"},
                             {sum.c_str(), 3, 4, "Кількість відсутніх"},
                             {sum.c_str(), 3, 5, "Відсутні з невідомих причин"},
                             {sum.c_str(), 3, 6, "Звільнювальна записка"},
                             {sum.c_str(), 3, 7, "Лікарняний"},
                             {list.c_str(), 3, 2, "ПІБ"},
                             {list.c_str(), 3, 4, "Причина відсутності"},
                         });
    // With schedules, column 3 changes to the should-be-present caption and the note cell becomes
    // empty. This relies on the second build keeping the sheet names of the first.
    r.request.bySchedule = true;
    expectCaptions(PresenceService::dailyAbsenceWorkbook(r),
                   {{sum.c_str(), 3, 3, "Повинні бути присутними по графіку"}, {sum.c_str(), 2, 3, ""}});
}

// An overtime report with no rows still gets every caption: months in columns 2 to 13 and the year
// total in 14. The Err sheet's title stays in Russian even in a Ukrainian workbook, as its
// expected text shows.
TEST(UkrainianCaptions, Overtime)
{
    OvertimeReport r;
    r.lang = xlsx::Lang::Ukrainian;
    r.request.year = 2024;
    r.title = "Цех";
    expectCaptions(OvertimeService::workbook(r), {
                                                     {u"Rep1", 1, 1, "Звіт про перепрацьований час"},
                                                     {u"Rep1", 2, 1, "Цех за 2024 р."},
                                                     {u"Rep1", 3, 1, "ПІБ"},
                                                     {u"Rep1", 3, 2, "Січень"},
                                                     {u"Rep1", 3, 13, "Грудень"},
                                                     {u"Rep1", 3, 14, "За рік"},
                                                     {u"Err", 1, 1, "Список ошибок при построении отчета"},
                                                 });
}

} // namespace
