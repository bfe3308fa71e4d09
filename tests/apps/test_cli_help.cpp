// tabulon-cli's help as a user and the build read it: `COMMAND --help` for every command
// listed by --help, without an INI file or databases; the sub-command usage of the
// commands made of sub-commands; the manual page generated from the same registry.
#include "clirun.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tabu::test::CliRun;

class CliHelp : public ::testing::Test {
protected:
    // No INI file exists: any command that tried to open the databases would fail.
    CliRun run(const QStringList &args)
    {
        const CliRun r =
            tabu::test::runCli({}, dir_, args, {}, 60000, {{"TABULON_INI", dir_.filePath("absent.ini")}});
        EXPECT_TRUE(r.finished);
        return r;
    }

    // The command names of the list --help prints.
    QStringList commands()
    {
        const CliRun r = run({"--help"});
        EXPECT_EQ(r.code, 0);
        QStringList names;
        const QString list = r.out.mid(r.out.indexOf(QStringLiteral("Команды:")));
        static const QRegularExpression head(QStringLiteral("^  ([a-z][a-z-]*)"), QRegularExpression::MultilineOption);
        for (auto it = head.globalMatch(list); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!names.contains(name))
                names << name;
        }
        return names;
    }

    QTemporaryDir dir_;
};

TEST_F(CliHelp, EveryCommandExplainsItselfWithoutOpeningAnything)
{
    const QStringList names = commands();
    ASSERT_TRUE(names.contains("calc-period") && names.contains("schedule")) << names.join(' ').toStdString();
    for (const QString &name : names) {
        const CliRun r = run({name, "--help"});
        EXPECT_EQ(r.code, 0) << name.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(name)) << name.toStdString() << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << name.toStdString() << ": " << r.err.toStdString();
    }
    // --help after the options of a sub-command works as well.
    const CliRun sub = run({"calc-period", "--from", "2025-01-01", "--help"});
    EXPECT_EQ(sub.code, 0);
    EXPECT_TRUE(sub.out.contains("calc-period --from"));

    // Each kind of report the build has: `report KIND --help` shows how it is typed.
    const CliRun reports = run({"report", "--help"});
    static const QRegularExpression kindHead(QStringLiteral("^  ([a-z][a-z0-9_-]*)"),
                                             QRegularExpression::MultilineOption);
    const QString kindList = reports.out.mid(reports.out.indexOf(QStringLiteral("Отчеты:")));
    for (auto it = kindHead.globalMatch(kindList); it.hasNext();) {
        const QString kind = it.next().captured(1);
        const CliRun r = run({"report", kind, "--help"});
        EXPECT_EQ(r.code, 0) << kind.toStdString();
        EXPECT_TRUE(r.out.contains("  report " + kind)) << r.out.toStdString();
    }

    // Without --help the same environment fails on the missing INI file.
    const CliRun real = run({"calc-period", "--from", "2025-01-01", "--to", "2025-01-01"});
    EXPECT_EQ(real.code, 1) << real.err.toStdString();
    EXPECT_TRUE(real.err.contains("absent.ini")) << real.err.toStdString();
}

TEST_F(CliHelp, CommandsOfSubcommandsNameThemOrRefuse)
{
    struct Case {
        QStringList args;
        int code;
        bool toOut;         // usage on the output (help asked) or the error stream
        const char *expect; // a line of the command's own usage
    };
    const Case cases[] = {
        {{"schedule"}, 2, false, "tabulon-cli schedule build --target"},
        {{"schedule", "rebuild"}, 2, false, "tabulon-cli schedule show --employee"},
        {{"schedule", "--help"}, 0, true, "tabulon-cli schedule show --employee"},
        {{"absence", "remove"}, 2, false, "tabulon-cli absence list --from"},
        {{"absence", "--help"}, 0, true, "tabn;type;start;end;comment"},
        {{"calendar"}, 2, false, "tabulon-cli calendar export --year"},
        {{"calendar", "export", "--help"}, 0, true, "Формат файла"},
    };
    const QStringList names = commands(); // a build may leave a subsystem's commands out
    for (const Case &c : cases) {
        if (!names.contains(c.args.front()))
            continue;
        const CliRun r = run(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_TRUE((c.toOut ? r.out : r.err).contains(QString::fromUtf8(c.expect)))
            << what << "\nout: " << r.out.toStdString() << "\nerr: " << r.err.toStdString();
    }
}

TEST_F(CliHelp, ManualPageHasEveryCommandAndOnlyItsOwnRequests)
{
    const CliRun man = run({"--help-man"});
    ASSERT_EQ(man.code, 0) << man.err.toStdString();
    const QStringList lines = man.out.split('\n');
    EXPECT_TRUE(lines.value(1).startsWith(".TH TABULON\\-CLI 1")) << lines.value(1).toStdString();
    for (const QString &name : commands()) {
        QString entry = ".B " + name;
        entry.replace('-', "\\-");
        EXPECT_TRUE(lines.contains(entry)) << "no entry " << entry.toStdString();
    }
    // A text line must never start a request: usage and help lines beginning with a dot
    // or a quote are escaped, and hyphens of options stay minus signs.
    static const QRegularExpression request(QStringLiteral("^(\\.\\\\\"|\\.(TH|SH|TP|IP|B|BI|I|BR|nf|fi|br)( |$))"));
    for (const QString &line : lines) {
        if (line.startsWith('.') || line.startsWith('\''))
            EXPECT_TRUE(request.match(line).hasMatch()) << line.toStdString();
    }
    EXPECT_TRUE(man.out.contains("calc\\-period \\-\\-from"));
    EXPECT_FALSE(man.out.contains("calc-period --from"));
}

} // namespace
