// tabulon-cli pass: leave passes entered in bulk or handed over by another personnel
// system (a file of the documented format, all lines or none), and the list of passes in
// the same format, through the same service and rules as the windows.
#include "apps/cli/registercli.h"
#include "deviations/leavepass.h"

namespace tabu::cli {
namespace {

const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli pass add ФАЙЛ|-\n"
    "  tabulon-cli pass list [--from ДАТА] [--to ДАТА] [--tabn НОМЕР] [--out ФАЙЛ|-] [--force]\n"
    "add записывает увольнительные записки из файла (- для стандартного ввода): UTF-8, поля\n"
    "через \";\", первая строка TABN;NDoc;TypePass;DatBeg;DatEnd;Reason. Каждая строка\n"
    "проверяется как при вводе в окне; при ошибке в любой строке не записывается ничего,\n"
    "а сообщение называет строку. list выводит записки того же формата, пересекающие период\n"
    "(по умолчанию интервал просмотра из файла настроек), в стандартный вывод или в файл;\n"
    "существующий файл заменяется только с ключом --force. Даты: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД.\n";

const FileRegister kRegister{
    QString::fromUtf8(kUsageText),
    QStringLiteral("Записано увольнительных записок: "),
    QStringLiteral("записи увольнительных записок"),
    QStringLiteral("выборке увольнительных записок"),
    overlappingPeriod,
    [](core::Session &s, const QByteArray &data) { return deviations::LeavePassService(s).importCsv(data); },
    [](core::Session &s, Moment from, Moment to, std::optional<int> userId) {
        return deviations::LeavePassService(s).exportCsv(from, to, userId);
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

int runPass(CommandContext &ctx)
{
    return runSubcommand(ctx, {{"add", runAdd}, {"list", runList}}, kRegister.usage);
}

const Registrar
    reg(QStringLiteral("pass"),
        QStringLiteral("pass add ФАЙЛ|- | pass list [--from ДАТА] [--to ДАТА] [--tabn НОМЕР] [--out ФАЙЛ|-]\n"
                       "    увольнительные записки (подробнее: pass --help)"),
        runPass);

} // namespace
} // namespace tabu::cli
