// tabulon-cli protocol export | clean: the work protocol for administrators' scripts,
// with the rules, texts and records of the protocol windows.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/helpers.h"
#include "base/scramble.h"
#include "core/protocolexport.h"
#include "core/protocollog.h"
#include "core/session.h"
#include "xlsx/reportpath.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::cli {
namespace {

// "YYYY-MM-DD" or "dd.MM.yyyy", optionally with " HH:MM"; *hasTime tells which.
std::optional<Moment> parseDate(const QString &text, bool *hasTime)
{
    const QString t = text.trimmed();
    *hasTime = t.contains(u' ') || t.contains(u'T');
    auto m = Moment::parse(t);
    if (!m)
        m = Moment::parseShortDate(t);
    return m;
}

// The timekeeper the command acts as: the one with this nick, or the senior timekeeper.
std::optional<core::Timekeeper> findTimekeeper(db::Database &tab, const std::optional<QString> &nick, QTextStream &err)
{
    db::Query q(tab, nick ? QStringLiteral("select CODE, F_NAME, S_NAME, M_NAME, NickName, PRIV, DEP from TABU_TKEEPERS\n"
                                           "where NickName=:pNick")
                          : QStringLiteral("select CODE, F_NAME, S_NAME, M_NAME, NickName, PRIV, DEP from TABU_TKEEPERS\n"
                                           "where CODE=1"));
    if (nick)
        q.bind(QStringLiteral(":pNick"), *nick);
    q.exec();
    if (!q.next()) {
        if (nick)
            err << "Табельщик \"" << *nick << "\" не найден\n";
        else
            err << "Старший табельщик (код 1) не найден; выполните tabulon-cli init\n";
        return std::nullopt;
    }
    core::Timekeeper k;
    k.code = int(q.integer(0));
    k.fullName = Clip(q.text(1) + u' ' + q.text(2) + u' ' + q.text(3), core::protocol_len::kOperator);
    k.nick = q.text(4);
    k.rights = XorDecode(q.text(5));
    k.departments = XorDecode(q.text(6));
    return k;
}

core::Session makeSession(Databases &d, const Clock &clock, const core::Timekeeper &keeper)
{
    core::Session s;
    s.vorta = d.vorta.get();
    s.timesheet = d.timesheet.get();
    s.ini = &d.ini;
    s.clock = &clock;
    s.programFolder = QDir::currentPath() + u'/';
    // The command acts with the timekeeper's rights; its records name who ran it.
    const core::Actor who = commandLineActor();
    s.keeper = keeper;
    s.keeper.fullName = who.fullName;
    s.keeper.nick = who.nick;
    s.hostName = who.host;
    s.reportFolder = ini::reportFolder(d.ini);
    return s;
}

QString errorText(const std::exception &e, const QString &operation)
{
    if (auto *u = dynamic_cast<const UserError *>(&e))
        return u->text();
    return db::operationError(operation, e);
}

int runExport(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    if (missing) {
        ctx.err << "Ключи --out, --from, --to и --nick требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    if (!out || out->trimmed().isEmpty()) {
        ctx.err << "Укажите файл отчета: --out ФАЙЛ\n";
        return kUsage;
    }
    if (to && !from) {
        ctx.err << "Ключ --to задаётся вместе с --from: без даты начала период не ограничивается\n";
        return kUsage;
    }
    const Clock &clock = SystemClock::instance();
    core::ProtocolSelection sel = core::ProtocolSelection::everything(clock);
    if (from) {
        bool fromTime = false, toTime = false;
        const auto d1 = parseDate(*from, &fromTime);
        if (!d1) {
            ctx.err << "Некорректно указана дата " << *from << "!\n";
            return kUsage;
        }
        std::optional<Moment> d2 = sel.to;
        if (to) {
            d2 = parseDate(*to, &toTime);
            if (!d2) {
                ctx.err << "Некорректно указана дата " << *to << "!\n";
                return kUsage;
            }
            // A date without a time takes in the whole of that day.
            if (!toTime)
                d2 = d2->addDays(1) - Duration::ms(1);
        }
        if (*d1 > *d2) {
            ctx.err << core::kInvalidPeriod << '\n';
            return kUsage;
        }
        sel.filtered = sel.period = true;
        sel.from = *d1;
        sel.to = *d2;
    }

    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        const auto keeper = findTimekeeper(*dbs->timesheet, std::nullopt, ctx.err);
        if (!keeper)
            return kFailure;
        core::Session session = makeSession(*dbs, clock, *keeper);
        core::ProtocolLog log(session);
        if (nick) {
            sel.filtered = true;
            sel.nick = *nick;
            sel.operatorShown = *nick;
            // A nick that always wrote under one name is chosen as the window's list does.
            std::vector<core::ProtocolOperator> same;
            for (const auto &op : log.operators())
                if (op.nick == *nick)
                    same.push_back(op);
            if (same.size() == 1) {
                sel.operatorName = same.front().fullName;
                sel.operatorShown = same.front().shown();
            }
        }
        const auto rows = log.load(sel, core::ProtocolOrder());
        const Moment now = clock.now();
        QString path = QFileInfo(*out).absoluteFilePath();
        if (QFileInfo(path).isDir())
            path = xlsx::reportPath(path, core::protocolReportBaseName(now), QStringLiteral("xlsx"), &DelForbidSimbol);
        core::writeProtocolWorkbook(rows, sel, now, path);
        ctx.out << "Записей: " << rows.size() << '\n' << "Файл: " << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << errorText(e, QStringLiteral("построении отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runClean(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto before = takeOption(args, QStringLiteral("--before"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    if (missing) {
        ctx.err << "Ключи --before и --nick требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    if (!before) {
        ctx.err << "Укажите дату: --before ДАТА (записи до этого дня удаляются)\n";
        return kUsage;
    }
    bool hasTime = false;
    const auto day = parseDate(*before, &hasTime);
    if (!day || hasTime) {
        ctx.err << "Некорректно указана дата " << *before << "!\n";
        return kUsage;
    }
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        const auto keeper = findTimekeeper(*dbs->timesheet, nick, ctx.err);
        if (!keeper)
            return kFailure;
        core::Session session = makeSession(*dbs, SystemClock::instance(), *keeper);
        const int removed = core::ProtocolLog(session).clean(*day);
        ctx.out << core::kCleanupDone << " Удалено записей: " << removed << '\n';
    } catch (const std::exception &e) {
        ctx.err << errorText(e, QStringLiteral("очистке протокола")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runProtocol(CommandContext &ctx)
{
    QStringList args = ctx.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == u"export")
        return runExport(ctx, args);
    if (sub == u"clean")
        return runClean(ctx, args);
    ctx.err << "Использование:\n"
            << "  tabulon-cli protocol export --out ФАЙЛ [--from ДАТА] [--to ДАТА] [--nick ИМЯ]\n"
            << "  tabulon-cli protocol clean --before ДАТА [--nick ИМЯ]\n";
    return kUsage;
}

const Registrar reg(QStringLiteral("protocol"),
                    QStringLiteral("protocol export --out ФАЙЛ [--from ДАТА] [--to ДАТА] [--nick ИМЯ]   протокол работы в .xlsx\n"
                                   "  protocol clean --before ДАТА [--nick ИМЯ]   удалить записи протокола до дня (старше 60 дней)"),
                    runProtocol);

} // namespace
} // namespace tabu::cli
