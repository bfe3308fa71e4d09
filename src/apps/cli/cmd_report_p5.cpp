// tabulon-cli report p5: the timesheet form P-5 of a department and month.

#include "apps/cli/report_forms.h"
#include "reports/p5.h"

namespace tabu::cli {
namespace {

// Produces the P-5 timesheet form of a department and month through forms::runForm. Its lambda
// loads the sheet with loadForP5, names the file and builds the form. A Collect instance stands in
// for user interaction, so a failed load reports its collected texts instead of asking anything.
const char kUsageText[] =
    "Использование: tabulon-cli report p5 --department КОД --month ГГГГ-ММ [--brigade КОД] [--subtree]\n"
    "       [--employee КОД] [--out ФАЙЛ|ПАПКА] [--force]\n"
    "Нужен макет итоговой части \"ТАБЕЛЬ П5\"; существующий файл заменяется только с ключом --force.\n";

// Warnings of the layout check become the command's failure text.
class Collect : public Interaction {
public:
    void message(Level, const QString &text) override { texts << text; }
    // Every confirmation is refused and every choice left unmade, so the load never waits on a
    // person.
    bool confirm(const QString &) override { return false; }
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }
    QStringList texts;
};

int runP5(CommandContext &ctx)
{
    return forms::runForm(ctx, ctx.args, kUsageText, QStringLiteral("создании табеля П5"),
                          [](core::Session &s, reports::MonthSheetRequest &r, QString &base) {
                              Collect ui;
                              reports::P5Options o;
                              reports::MonthSheet m;
                              // On failure, the collected messages, one per line, become the text
                              // of the thrown UserError.
                              if (!reports::loadForP5(s, r, o, ui, std::nullopt, m))
                                  throw UserError(ui.texts.join(u'\n'));
                              // The form's date comes from the session clock and is set after
                              // loadForP5 has filled the other options.
                              o.today = s.clock->today();
                              base = reports::p5BaseName(
                                  m, r.employee && !m.employees.empty() ? m.employees.front().fullName() : QString());
                              return reports::buildP5(m, o);
                          });
}

const ReportRegistrar reg(QStringLiteral("p5"),
                          QStringLiteral("p5 --department N --month YYYY-MM [--brigade B] [--subtree] [--employee U] "
                                         "--out FILE|DIR [--force]"),
                          runP5);

} // namespace
} // namespace tabu::cli
