#include "apps/cli/command.h"
#include "base/errors.h"
#include "timesheet/analysejson.h"

#include <QFile>

#include <cstdio>

namespace {

int runAnalyse(tabu::cli::CommandContext &c)
{
    QString path;
    bool trace = false;
    for (const QString &a : c.args) {
        if (a == u"--trace") {
            trace = true;
        } else if (path.isEmpty() && (a == u"-" || !a.startsWith(u"--"))) {
            path = a;
        } else {
            c.err << "Неизвестный аргумент: " << a << '\n';
            return tabu::cli::kUsage;
        }
    }
    if (path.isEmpty()) {
        c.err << "Укажите файл дня (JSON) или - для стандартного ввода\n";
        return tabu::cli::kUsage;
    }

    QFile file;
    const bool opened = path == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                     : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        c.err << "Не удалось открыть файл " << path << ": " << file.errorString() << '\n';
        return tabu::cli::kFailure;
    }
    // A day of one employee is a few kilobytes; anything near the limit is not one.
    constexpr qint64 kMaxInput = 16 * 1024 * 1024;
    QByteArray input;
    while (input.size() <= kMaxInput) {
        const QByteArray chunk = file.read(kMaxInput + 1 - input.size());
        if (chunk.isEmpty())
            break;
        input += chunk;
    }
    if (input.size() > kMaxInput) {
        c.err << path << ": файл больше " << kMaxInput / (1024 * 1024) << " МБ, это не файл одного дня\n";
        return tabu::cli::kFailure;
    }
    try {
        c.out << QString::fromUtf8(tabu::timesheet::analyseJson(input, trace));
    } catch (const tabu::UserError &e) {
        c.err << path << ": " << e.text() << '\n';
        return tabu::cli::kFailure;
    }
    return tabu::cli::kOk;
}

const tabu::cli::Registrar reg(
    QStringLiteral("analyse"),
    QStringLiteral("analyse ФАЙЛ.json|- [--trace]  анализ дня сотрудника: входы-выходы против графика"),
    runAnalyse);

} // namespace
