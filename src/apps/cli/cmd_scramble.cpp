// tabulon-cli scramble / unscramble: the INI password form, for writing INI files by hand.
// The form only hides a value from a casual look (a reversible XOR with the key built
// into every program); anyone with the program can read it back.
#include "apps/cli/common.h"
#include "base/cp1251.h"
#include "base/scramble.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace tabu::cli {
namespace {

int runScramble(CommandContext &ctx)
{
    if (ctx.args.size() > 1) {
        ctx.err << "Использование: tabulon-cli scramble [ТЕКСТ | -]\n";
        return kUsage;
    }
    // A password is better read from standard input: a command line shows in process lists.
    QString text;
    if (ctx.args.isEmpty() || ctx.args.front() == u"-") {
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        QByteArray line = in.readLine(4096);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        text = QString::fromUtf8(line);
    } else {
        text = ctx.args.front();
    }
    if (!fitsCp1251(text)) {
        ctx.err << "Текст содержит символы вне кодовой страницы Windows-1251\n";
        return kUsage;
    }
    ctx.out << XorEncode(text) << '\n';
    return kOk;
}

int runUnscramble(CommandContext &ctx)
{
    if (ctx.args.size() != 1) {
        ctx.err << "Использование: tabulon-cli unscramble ШЕСТНАДЦАТЕРИЧНЫЙ_ТЕКСТ\n";
        return kUsage;
    }
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    const QString text = ctx.args.front();
    if (!hex.match(text).hasMatch()) {
        ctx.err << "Ожидается чётное число шестнадцатеричных цифр\n";
        return kUsage;
    }
    ctx.out << XorDecode(text) << '\n';
    return kOk;
}

const Registrar regS(QStringLiteral("scramble"),
                     QStringLiteral("scramble [ТЕКСТ | -]   скрыть пароль для INI-файла (обратимое скрытие встроенным "
                                    "ключом, не шифрование); без текста или с - читает стандартный ввод"),
                     runScramble);
const Registrar regU(QStringLiteral("unscramble"),
                     QStringLiteral("unscramble HEX         раскрыть значение, скрытое командой scramble"), runUnscramble);

} // namespace
} // namespace tabu::cli
