// tabulon-cli schedule build | show: employees' schedules built from a template for an
// administrator's bulk set-up, through the same construction service as the window, and
// one stored month printed for checking.
#include "apps/cli/common.h"
#include "base/errors.h"
#include "base/interaction.h"
#include "core/session.h"
#include "core/startup.h"
#include "schedules/construction.h"

namespace tabu::cli {
namespace {

using schedules::ConstructionTarget;

// The same text is used as the registry help and as the help that runSubcommand receives.
const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli schedule build --target employee|brigade|department|group КОД --template КОД\n"
    "                             --from ГГГГ-ММ --to ГГГГ-ММ [--shift КОД | --rotation КОД,КОД,...\n"
    "                             [--first-rotation ГГГГ-ММ-ДД] [--cycle N]] [--nested] [--unbound]\n"
    "                             [--zero-holidays] [--nick ТАБЕЛЬЩИК]\n"
    "  tabulon-cli schedule show --employee КОД --month ГГГГ-ММ [--nick ТАБЕЛЬЩИК]\n"
    "build строит график по шаблону и сохраняет его всем сотрудникам цели: сотруднику, бригаде\n"
    "(всем, кто состоял в ней в периоде), подразделению (всем, кто работал в нём в периоде,\n"
    "включая уволенных; с --nested и вложенным) или группе. Прежние графики этих месяцев заменяются.\n"
    "Одна смена: --shift (по умолчанию первая смена шаблона по имени). Ротация: --rotation задаёт\n"
    "порядок смен, график начинается с первой; --first-rotation - дата первой ротации (по умолчанию\n"
    "первый день периода), --cycle - цикличность в днях (0 - по длине цикла каждой смены).\n"
    "Семидневная смена привязывается к дням недели, если не указан --unbound. С --zero-holidays\n"
    "праздники и дополнительные выходные становятся выходными.\n"
    "Месяцы года, идущие до декабря, строятся одним годовым графиком; иначе каждый месяц отдельно.\n"
    "Команда действует с правами табельщика --nick (по умолчанию старшего табельщика).\n";

// The command's own answer to the services: the command line is the confirmation of the
// save; messages go to the error stream.
class CommandInteraction final : public Interaction {
public:
    // The stream is held by reference, so it must outlive this object. runBuild builds it on
    // ctx.err inside the try block.
    explicit CommandInteraction(QTextStream &err) : err_(err) {}
    // The level is ignored: every message goes to the error stream, one per line.
    void message(Level, const QString &text) override { err_ << text << '\n'; }
    // Every question is answered yes, so service confirmations (for example, before replacing
    // earlier schedules) never stop the command.
    bool confirm(const QString &) override { return true; }
    // No choice is ever made; services asking the user to pick an item get an empty answer.
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }

private:
    QTextStream &err_;
};

// Accepts "ГГГГ-ММ" only: the text must split on '-' into exactly two parts of 4 and 2 characters.
// A full date splits into three parts and is rejected, and so is a day-first form. Both parts must
// be numbers, with the year in 2000..3000, and the result is the first day of that month.
std::optional<Moment> parseMonth(const QString &text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2 || parts[0].size() != 4 || parts[1].size() != 2)
        return std::nullopt;
    bool okY = false, okM = false;
    const int y = parts[0].toInt(&okY), m = parts[1].toInt(&okM);
    if (!okY || !okM || y < 2000 || y > 3000)
        return std::nullopt;
    return Moment::fromYmd(y, m, 1);
}

// Gives the value only when the text is a number above zero. "0", "-3" and "abc" all give an empty
// result.
std::optional<int> positive(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v > 0 ? std::optional<int>(v) : std::nullopt;
}

// Removes the session's scratch rows however the command ends.
struct ScratchCleanup {
    core::Session &s;
    // Errors are swallowed because the destructor can run during stack unwinding, and a throw from
    // it there would end the program.
    ~ScratchCleanup()
    {
        try {
            schedules::ConstructionService(s, {}).clear();
        } catch (...) {
        }
    }
};

// Validates all input before opening the databases, then works as a timekeeper with a fresh
// session number. The period is split into yearly and monthly units, and for each unit the
// schedule is built from the template into scratch rows and saved. Any failure stops the whole
// command at that unit.
int runBuild(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    // --target KIND ID: two values.
    std::optional<ConstructionTarget::Kind> kind;
    std::optional<int> targetId;
    // --target takes two values, kind and code, so it is found and removed by hand rather than by
    // takeOption.
    const qsizetype ti = args.indexOf(QStringLiteral("--target"));
    if (ti >= 0) {
        // Both values must follow the key, so index ti + 2 must exist.
        if (ti + 2 >= args.size()) {
            ctx.err << "Ключ --target требует вид цели и код\n";
            return kUsage;
        }
        const QString k = args[ti + 1];
        // An unknown kind leaves kind empty, and the command is refused below with the target
        // message.
        if (k == u"employee")
            kind = ConstructionTarget::Kind::Employee;
        else if (k == u"brigade")
            kind = ConstructionTarget::Kind::Brigade;
        else if (k == u"department")
            kind = ConstructionTarget::Kind::Department;
        else if (k == u"group")
            kind = ConstructionTarget::Kind::Group;
        // A code that is not a positive number leaves targetId empty, which leads to the same
        // refusal.
        targetId = positive(args[ti + 2]);
        // Removes the key and both values so that noExtraArgs does not report them as extra.
        args.remove(ti, 3);
    }
    const auto templ = takeOption(args, QStringLiteral("--template"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto shift = takeOption(args, QStringLiteral("--shift"), &missing);
    const auto rotation = takeOption(args, QStringLiteral("--rotation"), &missing);
    const auto firstRotation = takeOption(args, QStringLiteral("--first-rotation"), &missing);
    const auto cycle = takeOption(args, QStringLiteral("--cycle"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    const bool nested = takeFlag(args, QStringLiteral("--nested"));
    const bool unbound = takeFlag(args, QStringLiteral("--unbound"));
    const bool zeroHolidays = takeFlag(args, QStringLiteral("--zero-holidays"));
    // One flag covers every key above, so the message cannot name the key whose value is missing.
    if (missing) {
        ctx.err << "Ключу не хватает значения\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    if (!kind || !targetId) {
        ctx.err << "Укажите цель: --target employee|brigade|department|group КОД\n";
        return kUsage;
    }
    const auto templateCode = templ ? positive(*templ) : std::nullopt;
    if (!templateCode) {
        ctx.err << "Укажите шаблон: --template КОД\n";
        return kUsage;
    }
    const auto first = from ? parseMonth(*from) : std::nullopt;
    const auto last = to ? parseMonth(*to) : std::nullopt;
    // The last month may equal the first (a one-month period), but it may not come before it.
    if (!first || !last || *last < *first) {
        ctx.err << "Укажите период: --from ГГГГ-ММ --to ГГГГ-ММ (не раньше --from)\n";
        return kUsage;
    }
    // The two are exclusive. When neither is given, the first shift the template returns is used.
    if (shift && rotation) {
        ctx.err << "Укажите либо --shift, либо --rotation\n";
        return kUsage;
    }
    if (nested && *kind != ConstructionTarget::Kind::Department) {
        ctx.err << "Ключ --nested задаётся только для подразделения\n";
        return kUsage;
    }
    std::vector<int> rotationCodes;
    if (rotation) {
        // Every comma-separated part must be a positive code, so an empty part, as in "3,,5" or a
        // trailing comma, refuses the whole list. Codes keep the order given.
        for (const QString &part : rotation->split(u',')) {
            const auto c = positive(part.trimmed());
            if (!c) {
                ctx.err << "--rotation: ожидаются коды смен через запятую\n";
                return kUsage;
            }
            rotationCodes.push_back(*c);
        }
    }
    std::optional<Moment> rotationDate;
    if (firstRotation) {
        rotationDate = Moment::parse(*firstRotation);
        // A value with a time of day other than midnight is refused, so only a plain date passes.
        if (!rotationDate || rotationDate->timeOfDay() != Duration()) {
            ctx.err << "--first-rotation: ожидается дата ГГГГ-ММ-ДД\n";
            return kUsage;
        }
    }
    int cycleDays = 0;
    if (cycle) {
        bool ok = false;
        // 0 is accepted: per the usage text, it means each shift's own cycle length.
        cycleDays = cycle->toInt(&ok);
        if (!ok || cycleDays < 0) {
            ctx.err << "--cycle: ожидается неотрицательное число дней\n";
            return kUsage;
        }
    }

    // Opened without OpenFor::Reading, unlike show, because build saves schedules.
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        core::Session s = commandSession(*dbs);
        s.params = core::readParameters(*s.timesheet);
        if (!actAsTimekeeper(s, nick, ctx.err))
            return kFailure;
        // The session number is drawn before the cleanup guard is created, so the guard clears
        // with that number set. The guard lives inside the try block, so it runs on every return
        // below and before either handler runs.
        s.sessionId = core::drawSessionNumber(*s.timesheet);
        ScratchCleanup cleanup{s};
        CommandInteraction ui(ctx.err);

        // The periods: the months of a year up to December as one year, others one by one.
        struct Unit {
            // year true means one yearly schedule running from month m to December. false means
            // the single month m.
            bool year;
            int y, m;
        };
        std::vector<Unit> units;
        // Example: from month 3 of one year to month 2 of the next. December of the first year is
        // not after the last month, so one year unit starts at month 3 and m jumps to January. In
        // the next year December lies beyond the last month, so January and February become month
        // units.
        for (Moment m = *first; m <= *last;) {
            const Moment yearEnd = Moment::date(m.year(), 12, 1);
            if (*last >= yearEnd) {
                units.push_back({true, m.year(), m.month()});
                m = yearEnd.addMonths(1);
            } else {
                units.push_back({false, m.year(), m.month()});
                m = m.addMonths(1);
            }
        }

        ConstructionTarget target;
        target.kind = *kind;
        target.nested = nested;
        // For a brigade, the code goes into target.brigade, while target.id takes the second
        // member of the service's lookup result. An unknown brigade ends the command before
        // anything is built.
        if (*kind == ConstructionTarget::Kind::Brigade) {
            target.brigade = *targetId;
            const auto b = schedules::ConstructionService(s, {}).brigade(*targetId);
            if (!b) {
                ctx.err << "Бригада " << *targetId << " не найдена\n";
                return kFailure;
            }
            target.id = b->second;
        } else {
            target.id = *targetId;
        }

        // Kept as a maximum over the units, not a sum, and printed in the final summary.
        long long employees = 0;
        int months = 0;
        for (const Unit &u : units) {
            schedules::ConstructionSetup setup;
            setup.yearMode = u.year;
            setup.year = u.y;
            setup.month = u.m;
            setup.target = target;
            // The caption comes from a temporary service built before the caption is set. The
            // working service is then built with the caption already in setup.
            setup.caption = schedules::ConstructionService(s, setup).defaultCaption();
            schedules::ConstructionService svc(s, setup);
            // Rights are checked for each unit before its scratch rows are cleared or filled.
            if (!svc.canEdit()) {
                ctx.err << schedules::kNoScheduleEditRight << '\n';
                return kFailure;
            }
            // Clears scratch rows left over from the previous unit before this unit is filled.
            svc.clear();

            const auto shifts = svc.shifts(*templateCode);
            if (shifts.empty()) {
                ctx.err << "У шаблона " << *templateCode << " нет смен\n";
                return kFailure;
            }
            // Returns a pointer into shifts, so it is valid only during this unit's iteration,
            // which is the only place it is used.
            const auto find = [&](int code) -> const schedules::BuildShift * {
                for (const auto &sh : shifts)
                    if (sh.code == code)
                        return &sh;
                return nullptr;
            };
            schedules::FillRequest r;
            r.templateCode = *templateCode;
            r.bindToWeekdays = !unbound;
            r.zeroOnHolidays = zeroHolidays;
            if (rotation) {
                r.rotation = true;
                // Each rotation code must be a shift of the template. A foreign code stops the
                // command, but units already saved in earlier iterations stay saved.
                for (int c : rotationCodes) {
                    const auto *sh = find(c);
                    if (!sh) {
                        ctx.err << "Смена " << c << " не принадлежит шаблону " << *templateCode << '\n';
                        return kFailure;
                    }
                    r.shifts.push_back(*sh);
                }
                // Without --first-rotation, each unit starts its rotation on its own period's
                // first day, not on the first day of the whole command.
                r.firstRotation = rotationDate.value_or(setup.period().first);
                r.cycle = cycleDays;
            } else {
                // A --shift value that is not a positive number is looked up as code 0. The error
                // message then shows the raw text.
                const auto *sh = shift ? find(positive(*shift).value_or(0)) : &shifts.front();
                if (!sh) {
                    ctx.err << "Смена " << *shift << " не принадлежит шаблону " << *templateCode << '\n';
                    return kFailure;
                }
                r.shifts = {*sh};
            }
            if (!svc.fill(r, ui))
                return kFailure;
            // Any outcome other than Saved counts as failure. Units saved earlier are not undone
            // here.
            const auto outcome = svc.save(*templateCode, ui);
            if (outcome != schedules::SaveOutcome::Saved)
                return kFailure;
            employees = std::max<long long>(employees, (long long)svc.targetEmployees().size());
            // A year unit covers months m through December, so 13 - m of them. For example, a unit
            // starting at month 3 counts 10.
            months += u.year ? 13 - u.m : 1;
            ctx.out << setup.caption << ": сохранено\n";
        }
        ctx.out << "Сотрудников: " << employees << ", месяцев: " << months << '\n';
    } catch (const UserError &e) {
        ctx.err << e.text() << '\n';
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("сохранении графика")) << '\n';
        return kFailure;
    }
    return kOk;
}

// Reads one stored month of an employee's schedule and prints a header, then one line per day:
// date, weekday, and either the day-off code or the times, breaks, length and shift name.
int runShow(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto employee = takeOption(args, QStringLiteral("--employee"), &missing);
    const auto month = takeOption(args, QStringLiteral("--month"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    if (missing) {
        ctx.err << "Ключу не хватает значения\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // 0: no employee code given, or not a positive number.
    const int id = employee ? positive(*employee).value_or(0) : 0;
    const auto mon = month ? parseMonth(*month) : std::nullopt;
    if (id == 0 || !mon) {
        ctx.err << "Укажите --employee КОД и --month ГГГГ-ММ\n";
        return kUsage;
    }
    // Opened for reading only, since show never writes.
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s = commandSession(*dbs);
        s.params = core::readParameters(*s.timesheet);
        if (!actAsTimekeeper(s, nick, ctx.err))
            return kFailure;
        const auto m = schedules::readStoredMonth(s, id, *mon);
        // The name is fetched before the result is checked so that the "no schedule" message can
        // name the employee.
        const QString name = schedules::ConstructionService(s, {}).employeeName(id);
        if (!m) {
            ctx.err << "Нет графика сотрудника " << name << " за " << schedules::monthLabel(*mon) << '\n';
            return kFailure;
        }
        // dayOfWeek() runs from 1 to 7 and is shifted by one to index this table, so value 1
        // selects the first entry.
        static const char *const kWeekdays[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
        ctx.out << "Сотрудник: " << name << '\n'
                << "Месяц: " << schedules::monthLabel(*mon) << '\n'
                << "Шаблон: " << m->templateName << '\n';
        // The weekend code comes from the parameters, with "В" used when that parameter is empty.
        const QString off = s.params.weekendCode.isEmpty() ? QStringLiteral("В") : s.params.weekendCode;
        for (const schedules::ScheduleDay &d : m->days) {
            ctx.out << d.date.toShortDate() << ' ' << kWeekdays[d.date.dayOfWeek() - 1] << "  ";
            if (d.isDayOff()) {
                ctx.out << off << '\n';
                continue;
            }
            ctx.out << d.start.toString(u"HH:mm") << '-' << d.end.toString(u"HH:mm");
            // A break is printed only when its start and end differ; equal values mean no break.
            // The second break follows the first after a comma.
            if (d.din1 != d.din2)
                ctx.out << "  перерыв " << d.din1.toString(u"HH:mm") << '-' << d.din2.toString(u"HH:mm");
            if (d.din3 != d.din4)
                ctx.out << ", " << d.din3.toString(u"HH:mm") << '-' << d.din4.toString(u"HH:mm");
            ctx.out << "  " << schedules::shownLength(d).toHMM();
            // The shift name is appended only when the month's name map has the day's shift code.
            const auto sn = m->shiftNames.find(d.shiftCode);
            if (sn != m->shiftNames.end())
                ctx.out << "  " << sn->second;
            ctx.out << '\n';
        }
    } catch (const UserError &e) {
        ctx.err << e.text() << '\n';
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("чтении графика")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runSchedule(CommandContext &ctx)
{
    // Dispatches on the subcommand word to build or show, passing the usage text along.
    return runSubcommand(ctx, {{"build", runBuild}, {"show", runShow}}, QString::fromUtf8(kUsageText));
}

// Registers "schedule" with a one-line summary and the full usage text.
const Registrar reg(QStringLiteral("schedule"),
                    QStringLiteral("schedule build|show ...   построение рабочих графиков по шаблону, просмотр месяца"),
                    runSchedule, QString::fromUtf8(kUsageText));

} // namespace
} // namespace tabu::cli
