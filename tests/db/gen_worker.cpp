// Draws numbers from one generator and prints them, one a line: the concurrency test
// starts several of these against the same database.
#include "db/generator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6)
        return 2;
    tabu::ConnectionParams p;
    tabu::parseDriverName(a[1], p.driver);
    p.hostName = a[2];
    p.database = a[3];
    p.userName = a[4];
    const int n = a[5].toInt();
    try {
        auto db = tabu::db::Database::open(p);
        QTextStream out(stdout);
        for (int i = 0; i < n; ++i)
            out << tabu::db::GetGenValue(*db, QStringLiteral("TABU_GEN_TSInWork")) << '\n';
    } catch (const tabu::DbError &e) {
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    return 0;
}
