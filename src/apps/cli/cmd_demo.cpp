// tabulon-cli demo: fills the access-control database with a demo enterprise.
#include "apps/cli/common.h"
#include "access/schema.h"
#include "base/clock.h"
#include "db/migrations.h"
#include "demo/demo.h"
#include "demo/demo_absences.h"
#include "demo/demo_movement.h"
#include "demo/demo_brigades.h"
#include "demo/demo_calendar.h"
#include "demo/demo_shifts.h"
#include "demo/demo_groups.h"
#include "demo/demo_nonsync.h"
#include "demo/demo_passes.h"
#include "demo/demo_personnel.h"
#include "demo/demo_schedules.h"
#include "demo/demo_secondjobs.h"
#include "demo/demo_kiosk.h"
#include "core/passwords.h"

#include <QSysInfo>
#include "timesheet/democalc.h"
#include "demo/demo_errors.h"

#include <QElapsedTimer>

namespace tabu::cli {
namespace {

// Session-lock key taken by each demo run for the timesheet steps; two runs that use the same key
// wait for each other.
constexpr int kTimesheetDemoLock = 72310006; // held over the timesheet share of one demo run

// Builds the demo enterprise in this order: migrate and fill the access database, add staff
// movement, migrate the timesheet database, take the demo lock, then write each timesheet part. A
// UserError prints only its text; any other exception is wrapped by failureText.
int runDemo(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool missing = false;
    demo::Options o;
    // The demo is built around today's system date unless --today gives another one.
    o.today = SystemClock::instance().today();
    o.replace = takeFlag(args, QStringLiteral("--replace"));
    if (auto v = takeOption(args, QStringLiteral("--employees"), &missing)) {
        bool ok = false;
        o.employees = v->toInt(&ok);
        // The number of employees must be 1 to 200000.
        if (!ok || o.employees < 1 || o.employees > 200000) {
            ctx.err << "--employees: ожидается число от 1 до 200000\n";
            return kUsage;
        }
    }
    if (auto v = takeOption(args, QStringLiteral("--seed"), &missing)) {
        bool ok = false;
        // toULongLong refuses negative numbers and text, so any unsigned 64-bit value is a valid
        // seed.
        o.seed = v->toULongLong(&ok);
        if (!ok) {
            ctx.err << "--seed: ожидается неотрицательное целое число\n";
            return kUsage;
        }
    }
    if (auto v = takeOption(args, QStringLiteral("--today"), &missing)) {
        const auto d = Moment::parse(*v);
        // Only a bare date is accepted; a time of day is refused.
        if (!d || d->timeOfDay() != Duration()) {
            ctx.err << "--today: ожидается дата в виде ГГГГ-ММ-ДД\n";
            return kUsage;
        }
        o.today = *d;
    }
    if (missing) {
        ctx.err << "Ключу не хватает значения\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        // The access schema is brought up to date before demo::generate writes into it.
        db::migrate(*dbs->vorta, db::kAccessScope, access::accessMigrations(), SystemClock::instance());
        QElapsedTimer timer;
        timer.start();
        // Generation reports its progress lines to stderr, flushed one by one, so stdout keeps
        // only the results.
        const demo::Result r = demo::generate(*dbs->vorta, o, [&](const QString &line) {
            ctx.err << line << '\n';
            ctx.err.flush();
        });
        // Staff movement is written now but printed further down, among the timesheet results.
        const int moved = demo::writeStaffMovement(*dbs->vorta, o.seed, o.today);
        db::migrate(*dbs->timesheet, db::kTimesheetScope, db::timesheetMigrations(), SystemClock::instance());
        // The timesheet side is many steps, each committed on its own (calendar, groups,
        // schedules, registers, the calculated days): two demo runs against one server
        // take turns over all of them instead of interleaving their inserts.
        const QString demoLock = dbs->timesheet->dialect().sessionLock(kTimesheetDemoLock);
        // An empty statement means the dialect gives no session lock, and the timesheet steps then
        // run without one.
        if (!demoLock.isEmpty())
            dbs->timesheet->exec(demoLock);
        const long long mirrored = demo::mirrorPersonnel(*dbs->vorta, *dbs->timesheet, o.seed);
        const long long shiftDays = demo::writeShiftTemplates(*dbs->timesheet, o.replace);
        // The elapsed time is taken here, so it covers generation, movement, mirroring and shift
        // templates, not the steps printed after it.
        const double secs = double(timer.elapsed()) / 1000.0;
        ctx.out << "Демонстрационное предприятие записано в " << dbs->vorta->description() << '\n';
        ctx.out << "События проходов: с " << r.firstEventDay.toShortDate() << " по " << r.lastEventDay.toShortDate() << '\n';
        long long total = 0;
        for (const auto &[table, n] : r.rows) {
            ctx.out << "  " << table.leftJustified(16) << ' ' << n << '\n';
            total += n;
        }
        // The mirrored personnel rows are added to the table list and its total under the name
        // TABU_PERSONNEL.
        ctx.out << "  " << QStringLiteral("TABU_PERSONNEL").leftJustified(16) << ' ' << mirrored << '\n';
        total += mirrored;
        if (shiftDays > 0)
            ctx.out << "Шаблоны рабочих графиков записаны в " << dbs->timesheet->description()
                    << " (дней смен: " << shiftDays << ")\n";
        ctx.out << "Всего строк: " << total << ", время: " << QString::number(secs, 'f', 1) << " с\n";
        // Each remaining step runs inside its own output statement, so the steps run in the order
        // of these lines and each count is printed as soon as its step finishes.
        ctx.out << "Праздники производственного календаря добавлены: " << demo::writeCalendar(*dbs->timesheet) << '\n';
        ctx.out << "Сотрудников в группах с одинаковыми графиками: " << demo::writeEmployeeGroups(*dbs->timesheet, o.seed) << '\n';
        ctx.out << "Членство в бригадах: " << demo::writeBrigades(*dbs->vorta, *dbs->timesheet, o.seed, o.today, o.replace) << '\n';
        ctx.out << "Сотрудников в несинхронизируемых группах: "
                << demo::writeNonSyncGroups(*dbs->vorta, *dbs->timesheet, o.seed, o.replace) << '\n';
        ctx.out << "Рабочих графиков на месяц: " << demo::writeSchedules(*dbs->vorta, *dbs->timesheet, r, o.today) << '\n';
        ctx.out << "Переводов и увольнений в текущем месяце: " << moved << '\n';
        ctx.out << "Отсутствия по уважительным причинам: " << demo::writeAbsences(*dbs->vorta, *dbs->timesheet, r.away, o.seed, o.today, o.replace) << '\n';
        const auto pw = demo::writePassesAndOvertime(*dbs->vorta, *dbs->timesheet, o.seed, o.today, o.replace);
        ctx.out << "Увольнительных записок: " << pw.passes << ", сверхурочных: " << pw.overtime << '\n';
        ctx.out << "Работ по совместительству: " << demo::writeSecondJobs(*dbs->vorta, *dbs->timesheet, o.seed, o.today, o.replace).registrations << '\n';
        // The kiosk of this computer; its operator's password is made now and shown once.
        const QString kioskPassword = core::generatePassword(10);
        for (const QString &line : demo::describeKiosk(demo::writeKiosk(*dbs->vorta, *dbs->timesheet, QSysInfo::machineHostName(), core::hashPassword(kioskPassword), QStringLiteral("127.0.0.1"), o.today), kioskPassword))
            ctx.out << line << '\n';
        ctx.out << "Рассчитано дней табеля подразделений: "
                << timesheet::calculateDemoMonth(*dbs->vorta, *dbs->timesheet, FixedClock(o.today + Duration::hours(12)), commandLineActor()) << '\n';
        ctx.out << "Обработано ошибок табеля: " << demo::markDemoErrors(*dbs->timesheet, o.today) << '\n';
    } catch (const UserError &e) {
        ctx.err << e.text() << '\n';
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("создании демонстрационных данных")) << '\n';
        return kFailure;
    }
    return kOk;
}

const Registrar reg(QStringLiteral("demo"),
                    QStringLiteral("demo [--employees N] [--seed S] [--today ГГГГ-ММ-ДД] [--replace]   демонстрационное предприятие"),
                    runDemo);

} // namespace
} // namespace tabu::cli
