/*
 * Builds and runs the two calendar operation dialogs on stored schedules: TFPerenos swaps the
 * planned days of two dates, and TFSokr shortens the working days of one date. Each constructor
 * lays out its fields above a "Выполнить"/"Выход" row, connects "Выполнить" to run() and restores
 * the window placement from the session's ini. run() checks the fields, asks for confirmation with
 * a question built from the inputs, calls CalendarOperations under a busy cursor and reports how
 * many schedules changed. TFSokr also keeps its start and end times in the ini, so the next
 * opening shows the last ones used.
 */
#include "schedules/ui/calendaropswindows.h"

#include "base/errors.h"
#include "base/inifile.h"
#include "base/interaction.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/calendar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// A field without a date becomes nullopt, so callers test one optional instead of the widget.
std::optional<Moment> fieldDate(const DateField *f)
{
    const auto d = f->date();
    return d ? Moment::fromQDate(*d) : std::nullopt;
}

// Formats whole minutes as zero-padded hours and minutes, dropping seconds. For example, 5,400,000
// ms gives 90 minutes, which formats as "01:30". Hours are not wrapped at 24.
QString hhmm(Duration d)
{
    const int64_t min = d.msecs() / 60'000;
    return QStringLiteral("%1:%2").arg(min / 60, 2, 10, QChar(u'0')).arg(min % 60, 2, 10, QChar(u'0'));
}

// Puts the given run button and a new "Выход" button at the right of the row. "Выход" rejects the
// dialog. autoDefault is switched off on both buttons, so neither becomes the default button that
// Enter in a field would press.
QHBoxLayout *actionRow(QDialog *d, QPushButton *run)
{
    auto *exit = new QPushButton(QStringLiteral("Выход"), d);
    run->setAutoDefault(false);
    exit->setAutoDefault(false);
    QObject::connect(exit, &QPushButton::clicked, d, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(run);
    row->addWidget(exit);
    return row;
}

// This section holds the Start and End keys. The TFSokr constructor reads them and run() writes
// them.
const QString kIniSection = QStringLiteral("PreHolidayShortening");

} // namespace

// ---- Перенос выходных ----

TFPerenos::TFPerenos(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), ui_(ui), ops_(session)
{
    setObjectName(QStringLiteral("TFPerenos"));
    setWindowTitle(QStringLiteral("Перенос выходных"));
    tfproto::setHelpContext(this, 125);
    first_ = new DateField(this, true);
    second_ = new DateField(this, true);
    only_ = new QCheckBox(QStringLiteral("менять только прерывные графики"), this);
    auto *run = new QPushButton(QStringLiteral("Выполнить"), this);

    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Поменять местами графики за"), this));
    dates->addWidget(first_);
    dates->addWidget(new QLabel(QStringLiteral("и"), this));
    dates->addWidget(second_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(only_);
    layout->addLayout(actionRow(this, run));
    connect(run, &QPushButton::clicked, this, &TFPerenos::run);
    rememberPlacement(this, *session.ini);
}

void TFPerenos::run()
{
    // Both dates are required. If either is missing, kNoDates is shown and nothing is asked or
    // changed.
    const auto a = fieldDate(first_), b = fieldDate(second_);
    if (!a || !b) {
        ui_.error(schedules::kNoDates);
        return;
    }
    if (!ui_.confirm(QStringLiteral("Выполнить перенос графиков?")))
        return;
    // r is filled inside the guarded lambda. The count is reported only when guarded returns true,
    // so a failed swap never reports the default value. The BusyCursor ends with the lambda,
    // before any message box.
    schedules::SwapOutcome r;
    const bool done = guarded(ui_, QStringLiteral("переносе выходных"), [&] {
        BusyCursor busy;
        r = ops_.swapDays(a, b, only_->isChecked());
    });
    if (done)
        ui_.inform(QStringLiteral("Изменены ") + QString::number(r.swapped) + QStringLiteral(" графиков."));
}

// ---- Сокращение графика в предпраздничные дни ----

TFSokr::TFSokr(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), ops_(session)
{
    setObjectName(QStringLiteral("TFSokr"));
    setWindowTitle(QStringLiteral("Сокращение графика в предпраздничные дни"));
    tfproto::setHelpContext(this, 126);
    date_ = new DateField(this, true);
    // The date starts at the session clock's today and the reduction at one hour.
    date_->setDate(session.clock->today().toQDate());
    reduction_ = new TimeField(this);
    reduction_->setValue(Duration::hours(1));
    start_ = new TimeField(this);
    end_ = new TimeField(this);
    // The window's two times are remembered between runs.
    const auto remembered = [&](const QString &key, Duration def) {
        const auto v = Duration::parse(session.ini->readString(kIniSection, key));
        return v && !v->isNegative() && *v < Duration::days(1) ? *v : def;
    };
    start_->setValue(remembered(QStringLiteral("Start"), Duration::hm(9, 0)));
    end_->setValue(remembered(QStringLiteral("End"), Duration::hm(18, 0)));
    all_ = new QRadioButton(QStringLiteral("все рабочие графики"), this);
    window_ = new QRadioButton(QStringLiteral("графики, начинающиеся с               и заканчивающиеся в"), this);
    interrupted_ = new QRadioButton(QStringLiteral("все прерывные графики"), this);
    all_->setChecked(true);
    auto *run = new QPushButton(QStringLiteral("Выполнить"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("За                               число сократить на"), this));
    top->addWidget(date_);
    top->addWidget(reduction_);
    auto *choices = new QGridLayout;
    choices->addWidget(all_, 0, 0, 1, 3);
    choices->addWidget(window_, 1, 0);
    choices->addWidget(start_, 1, 1);
    choices->addWidget(end_, 1, 2);
    choices->addWidget(interrupted_, 2, 0, 1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(choices);
    layout->addLayout(actionRow(this, run));
    // Typing in either time field ticks the window choice, because the times only matter there.
    // textEdited fires only on user edits, so the constructor's setValue calls do not tick it.
    for (TimeField *f : {start_, end_})
        connect(f, &QLineEdit::textEdited, this, [this] { window_->setChecked(true); });
    connect(run, &QPushButton::clicked, this, &TFSokr::run);
    rememberPlacement(this, *session.ini);
}

void TFSokr::run()
{
    const auto day = fieldDate(date_);
    if (!day) {
        ui_.error(schedules::kNoDate);
        return;
    }
    // The three radio buttons share a parent and are mutually exclusive, with all_ checked at the
    // start. So when neither of the first two is checked, interrupted_ is the checked one.
    const auto choice = all_->isChecked()    ? schedules::ShorteningChoice::AllWorking
                        : window_->isChecked() ? schedules::ShorteningChoice::StartAndEnd
                                               : schedules::ShorteningChoice::Interrupted;
    std::optional<Duration> start, end;
    // Start and end are read only for the window choice; otherwise they reach shorten() as
    // nullopt. Valid times are written to the ini before the reduction is checked or the user
    // confirms, so a cancelled run still remembers them.
    if (choice == schedules::ShorteningChoice::StartAndEnd) {
        start = start_->value();
        end = end_->value();
        if (!start || !end) {
            ui_.error(schedules::kBadTime);
            return;
        }
        s_.ini->writeString(kIniSection, QStringLiteral("Start"), hhmm(*start));
        s_.ini->writeString(kIniSection, QStringLiteral("End"), hhmm(*end));
    }
    const auto reduction = reduction_->value();
    if (!reduction) {
        ui_.error(schedules::kBadTime);
        return;
    }
    // The reduction must parse and then pass schedules::checkReduction. guarded shows a rejection,
    // and run stops before asking.
    if (!guarded(ui_, QStringLiteral("сокращении графиков"), [&] { schedules::checkReduction(*reduction); }))
        return;
    // For example, a 1-hour reduction with the window 09:00–18:00 asks "Выполнить сокращение
    // графиков, начинающихся в 09:00 и заканчивающихся в 18:00, за <date> на 01:00 ?".
    const QString on = QStringLiteral(" на ") + hhmm(*reduction) + QStringLiteral(" ?");
    const QString date = day->toShortDate();
    QString question;
    switch (choice) {
    case schedules::ShorteningChoice::AllWorking:
        question = QStringLiteral("Выполнить сокращение всех графиков за ") + date + on;
        break;
    case schedules::ShorteningChoice::StartAndEnd:
        question = QStringLiteral("Выполнить сокращение графиков, начинающихся в ") + hhmm(*start)
                   + QStringLiteral(" и заканчивающихся в ") + hhmm(*end) + QStringLiteral(", за ") + date + on;
        break;
    case schedules::ShorteningChoice::Interrupted:
        question = QStringLiteral("Выполнить сокращение прерывных графиков за ") + date + on;
        break;
    }
    if (!ui_.confirm(question))
        return;
    // Failures are caught here by type instead of through guarded. A UserError shows its own text;
    // a DbError or any other std::exception gets the "Ошибка при сокращении графиков" prefix.
    try {
        int changed = 0;
        {
            BusyCursor busy;
            changed = ops_.shorten(day, *reduction, choice, start, end);
        }
        ui_.inform(QStringLiteral("Сокращение выполнено. Изменены ") + QString::number(changed) + QStringLiteral(" графиков."));
    } catch (const UserError &e) {
        ui_.error(e.text());
    } catch (const DbError &e) {
        ui_.error(QStringLiteral("Ошибка при сокращении графиков:\n") + e.text());
    } catch (const std::exception &e) {
        ui_.error(QStringLiteral("Ошибка при сокращении графиков:\n") + QString::fromStdString(e.what()));
    }
}

} // namespace tabu::ui
