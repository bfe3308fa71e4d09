// tabulon-cli init: creates or upgrades both databases and the senior timekeeper.
#include "apps/cli/common.h"
#include "core/setup.h"

namespace tabu::cli {
namespace {

int runInit(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool missing = false;
    const auto password = takeOption(args, QStringLiteral("--admin-password"), &missing);
    const bool reset = takeFlag(args, QStringLiteral("--reset-admin-password"));
    if (missing) {
        ctx.err << "Ключ --admin-password требует значение\n";
        return kUsage;
    }
    if (password && (password->size() < 4 || password->size() > 20)) {
        ctx.err << "Пароль администратора должен содержать от 4 до 20 символов\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        const core::SetupResult r = core::setUpDatabases(*dbs->vorta, *dbs->timesheet, password.value_or(QString()),
                                                            SystemClock::instance());
        ctx.out << "БД \"Ворта\" (" << dbs->vorta->description() << "): применено шагов схемы: " << r.accessSteps << '\n';
        ctx.out << "БД \"Табулон\" (" << dbs->timesheet->description() << "): применено шагов схемы: " << r.timesheetSteps
                << '\n';
        if (r.parametersCreated)
            ctx.out << "Созданы параметры системы по умолчанию\n";
        if (r.adminCreated) {
            ctx.out << "Создан старший табельщик (код 1), имя в системе: " << r.adminNick << '\n';
            if (!r.generatedPassword.isEmpty())
                ctx.out << "Пароль: " << r.generatedPassword << "  (сохраните его, он больше не будет показан)\n";
        } else if (reset) {
            const QString generated = core::resetAdminPassword(*dbs->timesheet, password.value_or(QString()));
            ctx.out << "Пароль старшего табельщика заменён\n";
            if (!generated.isEmpty())
                ctx.out << "Пароль: " << generated << "  (сохраните его, он больше не будет показан)\n";
        } else {
            ctx.out << "Старший табельщик уже есть\n";
        }
    } catch (const std::exception &e) {
        ctx.err << db::operationError(QStringLiteral("подготовке базы данных"), e) << '\n';
        return kFailure;
    }
    return kOk;
}

const Registrar reg(QStringLiteral("init"),
                    QStringLiteral("init [--admin-password ПАРОЛЬ] [--reset-admin-password]   создать или обновить обе БД и старшего табельщика"),
                    runInit);

} // namespace
} // namespace tabu::cli
