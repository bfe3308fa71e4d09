// tabulon-cli overtime: overtime registrations entered in bulk or handed over by another
// personnel system (a file of the documented format, all lines or none), and their list
// in the same format, through the same service and rules as the windows.
#include "apps/cli/registercli.h"
#include "deviations/overtime.h"

namespace tabu::cli {
namespace {

const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli overtime add ФАЙЛ|-\n"
    "  tabulon-cli overtime list [--from ДАТА] [--to ДАТА] [--tabn НОМЕР] [--out ФАЙЛ|-] [--force]\n"
    "add записывает сверхурочные из файла (- для стандартного ввода): UTF-8, поля через \";\",\n"
    "первая строка TABN;DAT;TypeOver;DatBeg;DatEnd;WOrder;Reason. Каждая строка проверяется\n"
    "как при оформлении в окне; при ошибке в любой строке не записывается ничего, а сообщение\n"
    "называет строку. list выводит сверхурочные того же формата с датой учета в периоде\n"
    "(по умолчанию интервал просмотра из файла настроек), в стандартный вывод или в файл;\n"
    "существующий файл заменяется только с ключом --force. Даты: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД.\n";

const FileRegister kRegister{
    QString::fromUtf8(kUsageText),
    QStringLiteral("Записано сверхурочных: "),
    QStringLiteral("записи сверхурочных"),
    QStringLiteral("выборке сверхурочных"),
    accountingDates,
    [](core::Session &s, const QByteArray &data) { return deviations::OvertimeService(s).importCsv(data); },
    [](core::Session &s, Moment from, Moment to, std::optional<int> userId) {
        return deviations::OvertimeService(s).exportCsv(from, to, userId);
    },
};

int runAdd(CommandContext &ctx, QStringList args)
{
    return runRegisterAdd(ctx, std::move(args), kRegister);
}

int runList(CommandContext &ctx, QStringList args)
{
    return runRegisterList(ctx, std::move(args), kRegister);
}

int runOvertime(CommandContext &ctx)
{
    return runSubcommand(ctx, {{"add", runAdd}, {"list", runList}}, kRegister.usage);
}

const Registrar
    reg(QStringLiteral("overtime"),
        QStringLiteral("overtime add ФАЙЛ|- | overtime list [--from ДАТА] [--to ДАТА] [--tabn НОМЕР] [--out ФАЙЛ|-]\n"
                       "    сверхурочные (подробнее: overtime --help)"),
        runOvertime);

} // namespace
} // namespace tabu::cli
