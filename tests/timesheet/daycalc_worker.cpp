// Recalculates one department day a number of times as a separate program: the
// concurrency tests start several of these against the same databases.
//   daycalc_worker DRIVER HOST VORTA_DB TIMESHEET_DB USER DEP YYYY-MM-DD ROUNDS LOG MODE
// MODE "race": each round prints "ok" or "locked: <message>"; while the lock is held the
// program appends "enter <pid>" and "leave <pid>" lines to LOG.
// MODE "kill": the first round kills its own process half-way through the calculation.
#include "base/clock.h"
#include "core/startup.h"
#include "timesheet/departmentday.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

using namespace tabu;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 11)
        return 2;
    ConnectionParams pv, pt;
    parseDriverName(a[1], pv.driver);
    pt.driver = pv.driver;
    pv.hostName = pt.hostName = a[2];
    pv.database = a[3];
    pt.database = a[4];
    pv.userName = pt.userName = a[5];
    const int dep = a[6].toInt();
    const Moment day = *Moment::parse(a[7]);
    const int rounds = a[8].toInt();
    const QString logPath = a[9];
    const bool kill = a[10] == u"kill";
    QTextStream out(stdout);
    try {
        auto vorta = db::Database::open(pv);
        auto tab = db::Database::open(pt);
        core::Session s;
        s.vorta = vorta.get();
        s.timesheet = tab.get();
        s.clock = &SystemClock::instance();
        s.hostName = QStringLiteral("worker");
        s.keeper = core::Timekeeper{1,
                                    QStringLiteral("w%1").arg(getpid()),
                                    QStringLiteral("Рабочий процесс"),
                                    QStringLiteral("ALL"),
                                    QStringLiteral("ALL"),
                                    QStringLiteral("ALL")};
        s.sessionId = core::drawSessionNumber(*tab);
        timesheet::DepartmentDayService svc(s);
        QFile log(logPath);
        if (!log.open(QIODevice::Append | QIODevice::Unbuffered))
            return 3;
        auto mark = [&](const char *what) {
            const QByteArray line = QByteArray(what) + ' ' + QByteArray::number(getpid()) + '\n';
            log.write(line);
        };
        for (int i = 0; i < rounds; ++i) {
            try {
                svc.recalculateDay(dep, day, false, [&](int done, int total) {
                    if (kill && done == total / 2)
                        ::raise(SIGKILL);
                    if (done == 0)
                        mark("enter");
                    if (done == total)
                        mark("leave");
                    return true;
                });
                out << "ok\n";
            } catch (const timesheet::DayRefusal &e) {
                out << (e.kind() == timesheet::DayRefusal::Locked ? "locked: " : "refused: ") << e.text() << '\n';
            }
            out.flush();
        }
    } catch (const std::exception &e) {
        QTextStream(stderr) << failureText(e, QStringLiteral("расчете")) << '\n';
        return 1;
    }
    return 0;
}
