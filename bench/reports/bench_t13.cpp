// The T-13 form of a large department against bare libxlsxwriter writing the same cells.
//
//   bench_t13 [EMPLOYEES] [ROUNDS]      default 1000 5
//
// A month of 30 stored days per employee (worked days with overtime and night time now
// and then, absences, days off), built in memory as the loader gives it.
//
//   bare    libxlsxwriter: one format per style made up front, one write call per cell of
//           the form (texts and numbers as the form has them), merges, close
//   form    buildT13() (codes, totals, summary, layout) + writeWorkbook() (temporary
//           file, read-back check, fsync, rename)
//
// Times are the median of the rounds, the variants taking turns; the ratio form / bare
// is what compares across machines.
#include "reports/t13.h"
#include "xlsx/writer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace tabu;

namespace {

reports::MonthSheet month(int employees)
{
    reports::MonthSheet m;
    m.department = 1;
    m.departmentName = QStringLiteral("Механосборочный цех № 3");
    m.first = Moment::date(2024, 4, 1);
    m.daysInMonth = 30;
    m.last = Moment::date(2024, 4, 30);
    m.daysOff = {6, 7, 13, 14, 20, 21, 27, 28};
    m.absenceKinds[1] = {1, QStringLiteral("Б"), QStringLiteral("Больничный"), false, false, false, {}};
    m.absenceKinds[2] = {2, QStringLiteral("ОТ"), QStringLiteral("Отпуск"), false, false, false, {}};
    m.absenceKinds[3] = {3, QStringLiteral("К"), QStringLiteral("Командировка"), true, false, false, {}};
    for (int e = 0; e < employees; ++e) {
        reports::MonthEmployee emp;
        emp.userId = e + 1;
        emp.tabn = QString::number(10000 + e);
        emp.fName = QStringLiteral("Петренко%1").arg(e);
        emp.sName = QStringLiteral("Марьяна");
        emp.mName = QStringLiteral("Ивановна");
        emp.job = QStringLiteral("Слесарь механосборочных работ");
        for (int d = 1; d <= 30; ++d) {
            reports::StoredDay s;
            s.date = m.first.addDays(d - 1);
            s.day = d;
            const bool weekend = s.date.dayOfWeek() >= 6;
            if (!weekend) {
                s.planWork = Duration::hours(8);
                const int k = (e + d) % 23;
                if (k == 0)
                    s.absence = 1;
                else if (k == 1)
                    s.absence = 3;
                else if (k != 2)
                    s.factWork = Duration::hm(7, 30 + (e + d) % 30);
                if (k == 5)
                    s.factOver = Duration::hours(2);
                if (k == 7)
                    s.factNight = Duration::hm(1, 30);
            }
            emp.days.push_back(s);
        }
        m.employees.push_back(std::move(emp));
    }
    return m;
}

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// The same cells with bare libxlsxwriter: the values of the built form, a format per style.
double bare(const xlsx::Workbook &book, const QString &path)
{
    QElapsedTimer t;
    t.start();
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    const xlsx::Sheet &src = book.sheet(0);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Tab");
    std::map<xlsx::StyleId, lxw_format *> formats;
    for (int row : src.rowNumbers())
        for (const xlsx::Cell &c : src.rowCells(row)) {
            lxw_format *&f = formats[c.style];
            if (!f) {
                f = workbook_add_format(wb);
                const xlsx::Style &st = book.style(c.style);
                format_set_font_name(f, "Arial");
                format_set_font_size(f, 8);
                if (st.bold)
                    format_set_bold(f);
                format_set_border(f, LXW_BORDER_THIN);
                format_set_align(f, LXW_ALIGN_CENTER);
                if (!st.numberFormat.isEmpty())
                    format_set_num_format(f, st.numberFormat.toUtf8().constData());
            }
            if (c.value.type() == xlsx::Value::Type::Number)
                worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(c.col), c.value.number(), f);
            else if (c.value.type() == xlsx::Value::Type::Text)
                worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(c.col), c.value.text().toUtf8().constData(), f);
            else
                worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(c.col), f);
        }
    for (const xlsx::Range &r : src.merges())
        worksheet_merge_range(ws, lxw_row_t(r.first.row), lxw_col_t(r.first.col), lxw_row_t(r.last.row),
                              lxw_col_t(r.last.col), nullptr, nullptr);
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, 9);
    worksheet_repeat_rows(ws, 10, 15);
    if (workbook_close(wb) != LXW_NO_ERROR)
        std::fprintf(stderr, "libxlsxwriter failed\n");
    return seconds(t);
}

double form(const reports::MonthSheet &m, const QString &path, double *buildOnly)
{
    QElapsedTimer t;
    t.start();
    reports::T13Options o;
    o.codes.nn = QStringLiteral("НН");
    o.codes.weekend = QStringLiteral("В");
    o.codes.over = QStringLiteral("С");
    o.codes.nightOn = true;
    o.today = Moment::date(2024, 5, 6);
    const xlsx::Workbook book = reports::buildT13(m, o);
    *buildOnly = seconds(t);
    OutputFileOptions opts;
    opts.replace = true;
    xlsx::writeWorkbook(book, path, opts);
    return seconds(t);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    const reports::MonthSheet m = month(employees);
    reports::T13Options o;
    o.codes.nn = QStringLiteral("НН");
    o.codes.weekend = QStringLiteral("В");
    o.codes.over = QStringLiteral("С");
    o.codes.nightOn = true;
    o.today = Moment::date(2024, 5, 6);
    const xlsx::Workbook reference = reports::buildT13(m, o);
    std::vector<double> b, f, fb;
    for (int i = 0; i < rounds; ++i) {
        b.push_back(bare(reference, dir.filePath("bare.xlsx")));
        double build = 0;
        f.push_back(form(m, dir.filePath("form.xlsx"), &build));
        fb.push_back(build);
    }
    const double mb = median(b), mf = median(f), mfb = median(fb);
    std::printf("T-13, %d employees, %d rounds (medians)\n", employees, rounds);
    std::printf("  bare libxlsxwriter, same cells   %8.3f s\n", mb);
    std::printf("  form: build + write              %8.3f s   (build alone %.3f s)\n", mf, mfb);
    std::printf("  ratio form / bare                %8.2f\n", mf / mb);
    return 0;
}
