/*
 * Builds the worked-time report over a period and writes it as a workbook. build walks the chosen
 * departments in order and feeds each employee-day to classify, which turns it into summed hour
 * and count values and, when the day deviates from its schedule, a detail line. Each employee's
 * values become one row. LevelTotals nests these rows into department totals by how many of a
 * department's ancestors are in the report. workbook lays the rows out on a Rep sheet with a
 * planned-against-worked chart and puts the detail lines on a Detail sheet. make runs build,
 * workbook and saveReport in that order.
 */
#include "eventreports/worked.h"

#include "access/departments.h"
#include "base/errors.h"
#include "core/parameters.h"
#include "timesheet/employeeday.h"
#include "xlsx/style.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace tabu::eventreports {

namespace {

using xlsx::Lang;
using xlsx::Text;
using timesheet::EmployeeDayInput;
using timesheet::EmployeeDayOutcome;

// Each Text holds the wording for both report languages, and text(lang, …) picks one at write
// time.
constexpr Text kTitle{"Отчет об отработанном времени за период с ", "Звіт про відпрацьований час за період з "};
constexpr Text kDetailTitle{"Отклонения от рабочих графиков за период с ",
                            "Відхилення від робочих графіків за період з "};
constexpr Text kTill{" по ", " по "};
constexpr Text kTotal{":  ИТОГО", ":  ПІДСУМОК"};
constexpr Text kNotFound{"не найден", "не знайдено"};
constexpr Text kYes{"да", "так"};
constexpr Text kChartTitle{"Плановое и отработанное время, ч", "Планований та відпрацьований час, год."};
constexpr Text kPlanned{"По графику", "За графіком"};
constexpr Text kWorkedHours{"Отработано", "Відпрацьовано"};

// For example, 465 whole minutes give 7.75 hours.
double hours(Duration d)
{
    // Hours + minutes / 60 of the day's values.
    return double(d.wholeMinutes()) / 60.0;
}

// "h:nn" texts of the detail lines. A month of a large department repeats a few hundred
// values in tens of thousands of lines; each value is made once and the lines share it.
class ClockTexts {
public:
    // Returns a reference, so the caller must copy it before the next call if the value is 48
    // hours or more. Those values share spare_, and the next large value overwrites it.
    const QString &minutes(int64_t m)
    {
        // Negative minutes, such as a negative difference passed by mistake, are shown as zero
        // minutes.
        m = std::max<int64_t>(0, m);
        if (m >= kCached) {
            spare_ = hoursMinutes(m);
            return spare_;
        }
        // The 2880 slots are allocated on first use, so a report without detail lines never pays
        // for them.
        if (texts_.empty())
            texts_.resize(kCached);
        QString &t = texts_[size_t(m)];
        // A null QString marks a slot that has not been made yet.
        if (t.isNull())
            t = hoursMinutes(m);
        return t;
    }
    const QString &duration(Duration d) { return minutes(d.wholeMinutes()); }
    // Seconds are ignored: 08:05:40 gives 485 minutes.
    const QString &timeOfDay(Moment t) { return minutes(int64_t(t.hour()) * 60 + t.minute()); }

private:
    // Covers every time of day and any duration under two days.
    static constexpr int64_t kCached = 48 * 60;
    std::vector<QString> texts_;
    QString spare_;
};

QString dateText(Moment d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// What one employee-day adds to the accumulators, and its detail line when it deviates.
struct DayClass {
    // The values added to the employee's row, in hours or as counts of one.
    WorkedValues v{};
    // False means the day adds nothing and is skipped entirely.
    bool counted = false;
    // True makes the day produce a detail line when detail is requested.
    bool deviation = false;
    // exitMissing: an entry was found but no exit. missed: planned work with no time and no
    // covering pass.
    bool exitMissing = false, missed = false;
    // Zero unless the matching case was found.
    Duration late, away, dinner;
};

// Decides what one employee-day contributes, in this order: unplanned empty days, absence codes,
// unpaid passes and extra-hour values, planned days with no time, then lateness, early exit and
// long breaks on worked days.
DayClass classify(const timesheet::DayContext &ctx, const EmployeeDayInput &in, const EmployeeDayOutcome &out)
{
    DayClass c;
    // A plan shorter than 2 minutes counts as no planned work.
    const bool planned = out.plan.dur >= Duration::minutes(2);
    const timesheet::DisplayValues &f = out.fact;
    // An unplanned day with no overtime, no order hours and no absence code adds nothing.
    if (!planned && f.ov <= Duration() && f.ov2 <= Duration() && in.absence.code == 0)
        return c;
    c.counted = true;
    if (planned)
        c.v[WPlan] = hours(out.plan.dur);
    // An absence code ends the judgement here, so lateness and exits are never checked on such
    // days.
    if (in.absence.code != 0) {
        // An absence that is not working time counts one day in WIll and adds no hours.
        if (!in.absence.WTime) {
            c.v[WIll] = 1;
        } else {
            // An absence that counts as working time credits the planned duration as worked, and
            // as holiday time on a holiday.
            c.v[WFact] = hours(out.plan.dur);
            if (ctx.FHol)
                c.v[WHol] = hours(out.plan.dur);
            c.v[WNight] = hours(f.n);
            c.v[WEven] = hours(f.ev);
            c.v[WDays] = 1;
        }
        return c;
    }
    // Without an analysis, the unpaid pass, lateness, early-exit and missing-exit checks are all
    // skipped.
    const timesheet::DayResult *res = out.analysis ? &out.analysis->result : nullptr;
    if (res && res->NOUv > Duration()) {
        c.v[WUnpaid] = 1;
        c.v[WUnpaidTime] = hours(res->NOUv);
    }
    // Overtime, night, evening and holiday hours are added even on unplanned days, before the
    // return below.
    c.v[WOver] = hours(f.ov);
    c.v[WOver2] = hours(f.ov2);
    c.v[WNight] = hours(f.n);
    c.v[WEven] = hours(f.ev);
    c.v[WHol] = hours(f.hol);
    if (!planned)
        return c;
    // Planned work with no worked time falls into one of three cases: an entry with no exit, a
    // covering pass, or an absence.
    if (f.dur <= Duration()) {
        // An entry with no exit counts as a worked day without hours, not as an absence.
        if (res && !res->FIn.isZero() && res->LOut.isZero()) {
            c.v[WDays] = 1;
            c.exitMissing = true;
            c.deviation = true;
            return c;
        }
        // A leave pass over the whole planned day makes it a worked day without time.
        const bool covered = std::any_of(in.leavePasses.begin(), in.leavePasses.end(), [&](const auto &p) {
            // The pass must span the whole plan. With a 9:00–18:00 plan, a 9:00–13:00 pass does
            // not cover it.
            return p.DatBeg <= out.plan.in && p.DatEnd >= out.plan.out;
        });
        // A covered day stays counted but adds neither an absence nor a detail line.
        if (!covered) {
            c.v[WAbsent] = 1;
            c.missed = true;
            c.deviation = true;
        }
        return c;
    }
    c.v[WDays] = 1;
    c.v[WFact] = hours(f.dur);
    // Lateness is measured from the planned start, not from the tolerance. With a 9:00 plan and a
    // 9:12 entry it is 0:12, or 0.2 hours.
    if (res && res->FLate && !res->FIn.isZero() && res->FIn > out.plan.in) {
        c.late = res->FIn - out.plan.in;
        c.v[WLate] = 1;
        c.v[WLateTime] = hours(c.late);
    }
    // Early departure needs the analysis flag FGo and a last exit before the planned end. A 17:30
    // exit against an 18:00 plan gives 0:30.
    if (res && res->FGo && !res->LOut.isZero() && res->LOut < out.plan.out) {
        c.away = out.plan.out - res->LOut;
        c.v[WAway] = 1;
        c.v[WAwayTime] = hours(c.away);
    }
    // Extra break time counts only when the worked time fell short of plan. A 1:00 planned break
    // and a 1:25 actual one give 0:25.
    if (f.dur < out.plan.dur && f.br > out.plan.br) {
        c.dinner = f.br - out.plan.br;
        c.v[WDinner] = 1;
        c.v[WDinnerTime] = hours(c.dinner);
    }
    // The missing exit is also flagged on days that have worked time.
    if (res && !res->FIn.isZero() && res->LOut.isZero())
        c.exitMissing = true;
    // Overtime and unpaid passes make a worked day a deviation even when its times match the plan.
    c.deviation = c.late > Duration() || c.away > Duration() || c.dinner > Duration() || c.exitMissing
                  || f.ov > Duration() || f.ov2 > Duration() || c.v[WUnpaid] > 0;
    return c;
}

// What the detail lines of a report share: the language's words and the texts of times.
struct DetailTexts {
    // The words are translated once per report, and the clock cache is shared by every
    // department's lines.
    explicit DetailTexts(Lang lang) : notFound(text(lang, kNotFound)), yes(text(lang, kYes)) {}
    QString notFound, yes;
    ClockTexts clock;
};

// Produces the 19 Detail-sheet fields in the order of detCaptions. Values that do not apply are
// left as empty strings.
QStringList detailLine(DetailTexts &t, const QString &depName, const QString &date, const QString &shortFio,
                       const EmployeeDayView &v, const DayClass &c)
{
    const EmployeeDayOutcome &out = v.out;
    const timesheet::DayResult *res = out.analysis ? &out.analysis->result : nullptr;
    const Moment firstIn = res ? res->FIn : Moment();
    const Moment lastOut = res ? res->LOut : Moment();
    // Worked minus planned. A 7:30 fact against an 8:00 plan gives -0:30, written as "-" plus the
    // text of 0:30.
    const Duration delta = out.fact.dur - out.plan.dur;
    ClockTexts &k = t.clock;
    QStringList l;
    l.reserve(19);
    // The last exit shows the "not found" word only when an entry had no exit, and the actual
    // break is blank on a missed day.
    l << depName << date << v.in.tabn << shortFio << k.timeOfDay(out.plan.in)
      << (firstIn.isZero() ? QString() : k.timeOfDay(firstIn)) << (c.late > Duration() ? k.duration(c.late) : QString())
      << k.timeOfDay(out.plan.out)
      << (lastOut.isZero() ? (c.exitMissing ? t.notFound : QString()) : k.timeOfDay(lastOut))
      << (c.away > Duration() ? k.duration(c.away) : QString()) << k.duration(out.plan.br)
      << (c.missed ? QString() : k.duration(out.fact.br)) << (c.dinner > Duration() ? k.duration(c.dinner) : QString())
      << (c.missed ? t.yes : QString()) << k.duration(out.plan.dur) << k.duration(out.fact.dur)
      << (delta < Duration() ? u'-' + k.duration(Duration() - delta) : k.duration(delta))
      << (out.fact.ov > Duration() ? k.duration(out.fact.ov) : QString())
      << (out.fact.ov2 > Duration() ? k.duration(out.fact.ov2) : QString());
    return l;
}

// Adds every slot, including WDelta. For that reason callers zero WDelta before summing and
// recompute it afterwards.
void addTo(WorkedValues &sum, const WorkedValues &v)
{
    for (int i = 0; i < WValueCount; ++i)
        sum[i] += v[i];
}

} // namespace

// Keeps the first word, then adds the initial of each of the next two words with a dot. Three
// words A B C give "A B.C.", and words after the third are dropped.
QString shortName(const QString &fio)
{
    // SkipEmptyParts guarantees that front() below is never called on an empty word.
    const QStringList parts = fio.simplified().split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    QString s = parts.front();
    if (parts.size() > 1) {
        s += u' ';
        for (qsizetype i = 1; i < std::min<qsizetype>(parts.size(), 3); ++i)
            s += parts[i].front() + u'.';
    }
    return s;
}

// Pops every open node whose level is at least the given level and adds each popped sum into the
// node now beneath it. The popped nodes are returned deepest first, so a parent's total always
// includes its children's.
std::vector<std::pair<int, WorkedValues>> LevelTotals::closeTo(int level)
{
    std::vector<std::pair<int, WorkedValues>> closed;
    // Example: with A at level 0 and B at level 1 open, closeTo(1) pops B, adds B into A and
    // returns [B], leaving A open.
    while (!stack_.empty() && stack_.back().level >= level) {
        Open o = stack_.back();
        stack_.pop_back();
        if (!stack_.empty())
            addTo(stack_.back().sum, o.sum);
        closed.emplace_back(o.node, o.sum);
    }
    return closed;
}

// Closes siblings and their subtrees before pushing the new node. The nesting is right only when
// each department comes after every ancestor that is in the report.
std::vector<std::pair<int, WorkedValues>> LevelTotals::open(int node, int level)
{
    auto closed = closeTo(level);
    stack_.push_back(Open{node, level});
    return closed;
}

// Adds to the innermost open node. With nothing open the values are dropped.
void LevelTotals::add(const WorkedValues &v)
{
    if (!stack_.empty())
        addTo(stack_.back().sum, v);
}

// The lowest int is at or below every level, so every node closes.
std::vector<std::pair<int, WorkedValues>> LevelTotals::closeAll()
{
    return closeTo(std::numeric_limits<int>::min());
}

// Refusals are thrown as UserError before any data is read: rights first, then the department
// choice, the period and the tolerance.
WorkedReport WorkedService::build(const WorkedRequest &r)
{
    requireReportRight(s_);
    std::vector<int> deps;
    if (r.allOwn) {
        deps = ownDepartments(s_);
    } else {
        if (r.department == 0)
            throw UserError(QStringLiteral("Выберите подразделение!"));
        requireDepartment(s_, r.department);
    }
    // A zero date or an end day before the start day is refused. A one-day period is allowed.
    if (r.from.isZero() || r.to.isZero() || r.to.startOfDay() < r.from.startOfDay())
        throw UserError(QStringLiteral("Некорректно определён период!"));
    // An unset tolerance is allowed and leaves the configured tolerances in place.
    if (r.toleranceMinutes && (*r.toleranceMinutes < 1 || *r.toleranceMinutes > 280))
        throw UserError(QStringLiteral("Допустимое отклонение: от 1 до 280 минут!"));

    WorkedReport rep;
    rep.request = r;
    rep.lang = reportLanguage(s_);
    // The parameters decide whether the night and evening columns appear in the workbook and what
    // the evening column is called.
    const core::ParameterRow params = core::ParametersService(s_).load().row;
    rep.eveningName = params.eveningName;
    rep.nightCounted = params.nightOn;
    rep.eveningCounted = params.eveningOn;
    if (!r.allOwn) {
        rep.departmentName = departmentName(s_, r.department);
        deps = reportDepartments(s_, r.department, r.withChildren);
    }

    // Levels: how many of a department's ancestors are themselves in the report.
    const access::StructureTree tree = access::StructureTree::load(*s_.vorta, true);
    const QSet<int> inReport(deps.begin(), deps.end());
    LevelTotals totals;
    std::map<int, QString> names;
    std::map<int, int> levels;
    // Turns closed nodes into Total rows. Their delta is recomputed from the summed fact and plan,
    // and a residue within 0.001 is shown as zero.
    auto writeClosed = [&](const std::vector<std::pair<int, WorkedValues>> &closed) {
        for (const auto &[dep, sum] : closed) {
            WorkedRow t;
            t.kind = WorkedRow::Total;
            t.level = levels[dep];
            t.department = dep;
            t.name = names[dep];
            t.values = sum;
            const double delta = sum[WFact] - sum[WPlan];
            t.values[WDelta] = std::abs(delta) > 0.001 ? delta : 0;
            rep.rows.push_back(std::move(t));
        }
    };

    const std::optional<int> tolerance = r.toleranceMinutes;
    // Applied by forEachEmployeeDay to each department day. A given tolerance replaces the
    // department's in and out values, and those of positions with maxAb set.
    const DayAdjust adjust = [tolerance](timesheet::DepartmentDay &day) {
        if (!tolerance)
            return;
        day.ctx.DepPIn = day.ctx.DepROut = *tolerance;
        for (EmployeeDayInput &in : day.employees) {
            if (in.post.maxAb) {
                in.post.pIn = *tolerance;
                in.post.rOut = *tolerance;
            }
        }
    };

    DetailTexts detailTexts(rep.lang);
    for (int dep : deps) {
        // The level counts the ancestors that are in the report. A department chosen with its
        // children is level 0, a child is 1 and a grandchild is 2.
        int level = 0;
        for (int a : tree.ancestors(dep))
            if (inReport.contains(a))
                ++level;
        levels[dep] = level;
        const QString depName = departmentName(s_, dep);
        names[dep] = depName;
        // Writes the totals of any finished sibling subtrees before this department's header, so
        // each total row follows its own subtree.
        writeClosed(totals.open(dep, level));
        if (r.detail) {
            WorkedRow h;
            h.kind = WorkedRow::DepartmentHeader;
            h.level = level;
            h.department = dep;
            h.name = depName;
            rep.rows.push_back(std::move(h));
        }

        struct Person {
            WorkedRow row;
            // Lets the short name be rebuilt only when the employee's full name changes from one
            // day to the next.
            QString fio, shortFio; // the name the short form was made from
        };
        // Rows are keyed by userId and written in the order of order, which keeps the order in
        // which employees were first seen.
        std::map<int, Person> people;
        std::vector<int> order;
        // Per department, so the same message is reported once for each department that produced
        // it.
        QSet<QString> seenErrors;
        Moment date;
        QString dateShown;
        forEachEmployeeDay(
            s_, dep, r.from.startOfDay(), r.to.startOfDay(), std::nullopt,
            [&](const EmployeeDayView &v) {
                for (const timesheet::DiaryEntry &e : v.out.errors) {
                    const QString msg = depName + QStringLiteral(". ") + e.text.trimmed();
                    if (!seenErrors.contains(msg)) {
                        seenErrors.insert(msg);
                        rep.errors << msg;
                    }
                }
                // Errors of left-out days are still collected above before the day is skipped.
                if (v.out.leftOut)
                    return;
                // The first counted or uncounted day creates the row. The job is overwritten on
                // every day, so the row shows the last day's job.
                auto [it, fresh] = people.try_emplace(v.in.userId);
                WorkedRow &row = it->second.row;
                if (fresh) {
                    order.push_back(v.in.userId);
                    row.kind = WorkedRow::Employee;
                    row.level = level;
                    row.department = dep;
                    row.tabn = v.in.tabn;
                    row.name = v.in.fio;
                }
                row.job = v.in.job;
                const DayClass c = classify(v.day.ctx, v.in, v.out);
                if (!c.counted)
                    return;
                addTo(row.values, c.v);
                if (c.deviation && r.detail) {
                    Person &p = it->second;
                    if (p.shortFio.isNull() || p.fio != v.in.fio) {
                        p.fio = v.in.fio;
                        p.shortFio = shortName(v.in.fio);
                    }
                    // The date text is remade only when the day changes, since consecutive lines
                    // mostly share a date.
                    if (dateShown.isNull() || date != v.day.ctx.DR) {
                        date = v.day.ctx.DR;
                        dateShown = dateText(date);
                    }
                    rep.details.push_back(detailLine(detailTexts, depName, dateShown, p.shortFio, v, c));
                }
            },
            adjust);
        // Per-employee rows go into the report only in detail mode. Without detail, the Rep sheet
        // holds total rows alone.
        for (int id : order) {
            WorkedRow &row = people[id].row;
            const double delta = row.values[WFact] - row.values[WPlan];
            row.values[WDelta] = std::abs(delta) > 0.001 ? delta : 0;
            WorkedValues sum = row.values;
            // Zeroed so that the parent's delta is recomputed from its own sums rather than
            // summed.
            sum[WDelta] = 0;
            totals.add(sum);
            if (r.detail)
                rep.rows.push_back(std::move(row));
        }
    }
    // The remaining open departments close here, the outermost last.
    writeClosed(totals.closeAll());
    return rep;
}

QString WorkedService::baseName(const WorkedReport &r)
{
    QString n = QStringLiteral("Отчет об отработанном времени ") + dateText(r.request.from) + u'-'
                + dateText(r.request.to);
    if (!r.request.allOwn)
        n += u' ' + r.departmentName;
    return n;
}

xlsx::Workbook WorkedService::workbook(const WorkedReport &r)
{
    using xlsx::Border;
    using xlsx::HAlign;
    using xlsx::Style;
    using xlsx::VAlign;
    const Lang lang = r.lang;
    xlsx::Workbook book;
    xlsx::Sheet &rep = book.addSheet(QStringLiteral("Rep"));
    xlsx::Sheet &det = book.addSheet(QStringLiteral("Detail"));
    const QString period = dateText(r.request.from) + text(lang, kTill) + dateText(r.request.to);

    // The value columns as finally laid out: night and evening only when they are counted.
    std::vector<int> valueCols(WValueCount, -1);
    // Value columns start after tabn, name and job. A hidden value keeps -1, and every later
    // column moves one to the left.
    int col = 3;
    for (int i = 0; i < WValueCount; ++i) {
        if ((i == WNight && !r.nightCounted) || (i == WEven && !r.eveningCounted))
            continue;
        valueCols[i] = col++;
    }
    const int lastCol = col - 1;

    const Style head = Style().setBold().setBorders(Border::Thin).setAlign(HAlign::Center, VAlign::Center).setWrap();
    const Style body = Style().setBorders(Border::Thin);
    const Style num = Style(body).setNumberFormat(QStringLiteral("0.00"));
    rep.set(0, 0, text(lang, kTitle) + period, Style().setBold().setFontSize(12));
    const bool ru = lang == Lang::Russian;
    const std::array<QString, WValueCount> captions{
        ru ? QStringLiteral("По графику (ч.)") : QStringLiteral("За графіком (год.)"),
        ru ? QStringLiteral("Отработано (ч.)") : QStringLiteral("Відпрацьовано  (год.)"),
        ru ? QStringLiteral("отклонение") : QStringLiteral("відхилення"),
        ru ? QStringLiteral("Ночные") : QStringLiteral("Нічні"),
        r.eveningName.isEmpty() ? (ru ? QStringLiteral("Вечерние") : QStringLiteral("Вечірні")) : r.eveningName,
        ru ? QStringLiteral("Праздничные") : QStringLiteral("Святкові"),
        ru ? QStringLiteral("Сверхурочные") : QStringLiteral("Наднормові"),
        ru ? QStringLiteral("По приказу") : QStringLiteral("За наказом"),
        ru ? QStringLiteral("Выходы на работу") : QStringLiteral("Виходи на роботу"),
        ru ? QStringLiteral("Неявки по уважительным причинам") : QStringLiteral("Неявки з поважних причин"),
        ru ? QStringLiteral("Неявки по невыясненным причинам") : QStringLiteral("Неявки з нез'ясов. причин"),
        ru ? QStringLiteral("Опоздания, кол.") : QStringLiteral("Запізнення, кільк."),
        ru ? QStringLiteral("Опоздания, ч.") : QStringLiteral("Запізнення, год."),
        ru ? QStringLiteral("Досрочный уход, кол.") : QStringLiteral("Дострокове закінчення роботи, кільк."),
        ru ? QStringLiteral("Досрочный уход, ч.") : QStringLiteral("Дострокове закінчення роботи, год."),
        ru ? QStringLiteral("Отсутствие на рабочем месте, кол.")
           : QStringLiteral("Відсутність на робочому місці в робоч.час, кільк."),
        ru ? QStringLiteral("Отсутствие на рабочем месте, ч.")
           : QStringLiteral("Відсутність на робочому місці в робоч.час, год."),
        ru ? QStringLiteral("Записки без сохранения з/п, кол.")
           : QStringLiteral("Записки про звільнення без збереж. з/п, кільк."),
        ru ? QStringLiteral("Записки без сохранения з/п, ч.")
           : QStringLiteral("Записки про звільнення без збереж. з/п, год."),
    };
    rep.set(2, 0, ru ? QStringLiteral("Таб. №") : QStringLiteral("Таб. №"), head);
    rep.set(2, 1, ru ? QStringLiteral("ФИО") : QStringLiteral("ПІБ"), head);
    rep.set(2, 2, ru ? QStringLiteral("Должность") : QStringLiteral("Посада"), head);
    // Each header spans rows 2–4. Data starts at row 5, which is also where the freeze keeps the
    // headers and the three text columns visible.
    rep.merge(xlsx::Range(xlsx::CellRef(2, 0), xlsx::CellRef(4, 0)));
    rep.merge(xlsx::Range(xlsx::CellRef(2, 1), xlsx::CellRef(4, 1)));
    rep.merge(xlsx::Range(xlsx::CellRef(2, 2), xlsx::CellRef(4, 2)));
    for (int i = 0; i < WValueCount; ++i) {
        if (valueCols[i] < 0)
            continue;
        rep.set(2, valueCols[i], captions[i], head);
        rep.merge(xlsx::Range(xlsx::CellRef(2, valueCols[i]), xlsx::CellRef(4, valueCols[i])));
    }
    rep.setColumnWidth(1, 30);
    rep.setColumnWidth(2, 20);
    rep.setColumnWidth(3, lastCol, 10);
    rep.freeze(5, 3);

    // Level colours of totals rows (palette indexes 55, 3, 49, 50, 7, 9, then 42), bold for the top three.
    auto levelStyle = [&](int level, const Style &base) {
        static constexpr int kColors[] = {55, 3, 49, 50, 7, 9, 42};
        Style s = base;
        s.setFill(xlsx::paletteColor(36)).setFontColor(xlsx::paletteColor(kColors[std::min(level, 6)]));
        if (level < 3)
            s.setBold();
        return s;
    };

    int row = 5;
    for (const WorkedRow &w : r.rows) {
        if (w.kind == WorkedRow::DepartmentHeader) {
            rep.set(row, 0, w.name, levelStyle(w.level, body));
            // Fills every column so the level colour spans the whole row.
            for (int c = 1; c <= lastCol; ++c)
                rep.set(row, c, QString(), levelStyle(w.level, body));
            ++row;
            continue;
        }
        const bool total = w.kind == WorkedRow::Total;
        const Style textStyle = total ? levelStyle(w.level, body) : body;
        const Style numStyle = total ? levelStyle(w.level, num) : num;
        if (total) {
            rep.set(row, 0, w.name + text(lang, kTotal), textStyle);
            rep.set(row, 1, QString(), textStyle);
            rep.set(row, 2, QString(), textStyle);
        } else {
            rep.setRow(row, 0, {w.tabn, w.name, w.job}, {textStyle, textStyle, textStyle});
        }
        for (int i = 0; i < WValueCount; ++i) {
            if (valueCols[i] < 0)
                continue;
            const double v = w.values[i];
            // Days are always shown, even 0. The delta is shown when nonzero in either direction,
            // and every other value only when positive.
            const bool show = i == WDays || (i == WDelta ? std::abs(v) > 0.001 : v > 0);
            rep.set(row, valueCols[i], show ? xlsx::Value(v) : xlsx::Value(), numStyle);
        }
        ++row;
    }

    // A chart of planned against worked hours of each department's totals, beside the table.
    if (std::any_of(r.rows.begin(), r.rows.end(), [](const WorkedRow &w) { return w.kind == WorkedRow::Total; })) {
        // A contiguous block beyond the table restates the totals for the chart's ranges.
        const int base = lastCol + 2;
        int cr = 5;
        for (const WorkedRow &w : r.rows) {
            if (w.kind != WorkedRow::Total)
                continue;
            // Each total row becomes a line of name, plan and fact, starting at row 5.
            rep.setRow(cr++, base, {w.name, w.values[WPlan], w.values[WFact]});
        }
        rep.set(4, base + 1, text(lang, kPlanned));
        rep.set(4, base + 2, text(lang, kWorkedHours));
        // Categories and both series cover the same rows, from row 5 to the last one written.
        const xlsx::Range cats(xlsx::CellRef(5, base), xlsx::CellRef(cr - 1, base));
        xlsx::Chart chart;
        chart.kind = xlsx::ChartKind::Column;
        chart.title = text(lang, kChartTitle);
        // The chart is anchored one empty column to the right of the data block.
        chart.anchor = xlsx::CellRef(5, base + 4);
        chart.series.push_back({text(lang, kPlanned), cats, xlsx::Range(xlsx::CellRef(5, base + 1), xlsx::CellRef(cr - 1, base + 1))});
        chart.series.push_back({text(lang, kWorkedHours), cats, xlsx::Range(xlsx::CellRef(5, base + 2), xlsx::CellRef(cr - 1, base + 2))});
        rep.addChart(std::move(chart));
    }

    // Detail sheet.
    det.set(0, 1, text(lang, kDetailTitle) + period, Style().setBold().setFontSize(12));
    // The 19 captions must match the field order of detailLine.
    const QStringList detCaptions =
        ru ? QStringList{"Подразделение", "Дата", "Таб. №", "ФИО", "Начало по графику", "Первый вход",
                         "опоздание на", "Окончание по графику", "Последний выход", "раньше на",
                         "обед. перерыв по графику", "фактическое отсутствие", "больше на", "Неявка",
                         "По графику", "Отработано в пределах графика", "отклонение", "Отработано сверхурочно",
                         "Отработано по приказу"}
           : QStringList{"Підрозділ", "Дата", "Таб. №", "ПІБ", "Початок за графіком", "Перший вхід",
                         "запізнення на", "Закінчення за графіком", "Останній вихід", "раніше на",
                         "обід.перерва за графіком", "фактична відсутність", "більше на", "Неявка",
                         "За графіком", "Відпрацьовано в межах графіку", "відхилення", "Відпрацьовано наднормово",
                         "Відпрацьовано за наказом"};
    // Headers span rows 2–3, and the detail lines start at row 4.
    for (int c = 0; c < detCaptions.size(); ++c) {
        det.set(2, c, detCaptions[c], head);
        det.merge(xlsx::Range(xlsx::CellRef(2, c), xlsx::CellRef(3, c)));
    }
    det.setColumnWidth(0, 25);
    det.setColumnWidth(3, 25);
    int drow = 4;
    for (const QStringList &l : r.details) {
        for (int c = 0; c < l.size(); ++c)
            det.set(drow, c, l[c], body);
        ++drow;
    }
    return book;
}

// A refusal in build throws before anything is saved. Messages collected while building are handed
// out only when errors is not null.
QString WorkedService::make(const WorkedRequest &r, Interaction &ui, QStringList *errors)
{
    const WorkedReport rep = build(r);
    if (errors)
        *errors = rep.errors;
    return saveReport(s_, workbook(rep), s_.outputFolder(), baseName(rep), ui);
}

} // namespace tabu::eventreports
