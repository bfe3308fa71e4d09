/*
 * Shows the glance at one department as a panel of labelled figures and a bar chart, and keeps it
 * current. GlancePanel lays out one bold label per entry of the kToday and kLastDay tables, a
 * GlanceChart, and a timer that calls refresh every kRefreshMs. refresh hands a load to
 * GlanceContext's reader on a worker thread, and the worker posts a Result back to readDone on the
 * panel's thread. running_ and queued_ allow one read in flight and at most one waiting, and
 * selection_ lets readDone drop results of an older selection. Figures are found by object name,
 * so the table names, the names passed to set() in showGlance and the names given to figureText
 * must match.
 */
#include "timesheet/ui/glancepanel.h"

#include "base/errors.h"

#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tabu::ui {

// The reader and its connections, on the panel's thread.
class GlanceContext : public QObject {
public:
    // The source is moved into the reader, so the context holds the only copy the worker uses.
    explicit GlanceContext(timesheet::GlanceSource source) : reader(std::move(source)) {}
    timesheet::GlanceReader reader;
};

// One read's outcome, carried back to the panel's thread: the selection counter and department the
// read was started for, and either the glance or the failure text.
struct GlancePanel::Result {
    quint64 selection = 0;
    int department = 0;
    std::optional<timesheet::DepartmentGlance> glance;
    QString error;
};

using timesheet::DepartmentGlance;
using timesheet::GlanceDay;

namespace {

// Colours of the planned and worked bars; the legend uses the same pair.
const QColor kPlanColour(190, 190, 200);
const QColor kFactColour(52, 120, 200);

// name becomes the value label's object name and is how findChild finds it later; caption is the
// UTF-8 text of the form row.
struct Figure {
    const char *name;
    const char *caption;
};

// Today's figures, in the order their rows appear in the form.
const Figure kToday[] = {
    {"glanceStaff", "Работников:"},
    {"glancePlanned", "По графику на сегодня:"},
    {"glancePresent", "На месте:"},
    {"glanceLate", "Опоздали:"},
    {"glanceAbsentExcused", "Отсутствуют по уважительной причине:"},
    {"glanceAbsentUnexcused", "Отсутствуют без уважительной причины:"},
};

// Figures of the last calculated day; they are cleared together when no day has been calculated.
const Figure kLastDay[] = {
    {"glanceLastEmployees", "Работников в табеле:"},
    {"glanceLastPlanned", "По графику, ч:"},
    {"glanceLastWorked", "Отработано, ч:"},
    {"glanceLastAbsentExcused", "Отсутствовали по уважительной причине:"},
    {"glanceLastAbsentUnexcused", "Отсутствовали без уважительной причины:"},
};

// Only the weight of the label's own font changes; family and size stay as inherited.
QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Value labels start empty and are parented to the given widget, so the panel's findChild lookups
// reach them whatever layout holds them.
void addFigures(QFormLayout *form, const Figure *figures, size_t n, QWidget *parent)
{
    for (size_t i = 0; i < n; ++i) {
        auto *value = boldLabel(QString(), parent);
        value->setObjectName(QString::fromLatin1(figures[i].name));
        form->addRow(QString::fromUtf8(figures[i].caption), value);
    }
}

} // namespace

GlanceChart::GlanceChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("glanceChart"));
    // Expanding lets the chart take the stretch factor the panel's layout gives it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The chart keeps the moved-in days and only schedules a repaint; an empty vector makes paintEvent
// draw nothing.
void GlanceChart::setDays(std::vector<GlanceDay> days)
{
    days_ = std::move(days);
    update();
}

void GlanceChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics fm = fontMetrics();
    const int legend = fm.height() + 4;
    const int labels = fm.height() + 4;
    // One text line is reserved above for the legend and one below for the day labels, with 4 px
    // inset on each side.
    const QRect area = rect().adjusted(4, legend, -4, -labels);
    // Too little room (under 10 px either way) or no days draws nothing, not even the legend.
    if (days_.empty() || area.width() < 10 || area.height() < 10)
        return;

    // Legend.
    int x = area.left();
    for (const auto &[colour, text] : {std::pair{kPlanColour, QStringLiteral("по графику")},
                                       std::pair{kFactColour, QStringLiteral("отработано")}}) {
        p.fillRect(QRect(x, 2, 10, fm.height() - 4), colour);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(x + 14, fm.ascent(), text);
        x += 14 + fm.horizontalAdvance(text) + 12;
    }

    // The scale is the largest planned or worked value, but at least one hour, so an all-zero
    // fortnight never divides by zero. With a largest value of 8 h, an 8 h bar fills the area
    // height and a 4 h bar fills half of it.
    int64_t top = Duration::hours(1).msecs();
    for (const GlanceDay &d : days_)
        top = std::max({top, d.planned.msecs(), d.worked.msecs()});
    const int n = int(days_.size());
    // Each day gets an equal slot. Both bars are 35% of the slot wide and start 15% in, which
    // leaves 15% free at each side. For a width of 400 and 14 days, slot is about 28.6, bar is 10
    // and day 0 starts 4 px in.
    const double slot = double(area.width()) / n;
    const int bar = std::max(1, int(slot * 0.35));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    for (int i = 0; i < n; ++i) {
        const GlanceDay &d = days_[size_t(i)];
        const int x0 = area.left() + int(slot * i + slot * 0.15);
        // The conversion truncates, so a value far below the scale can get a zero-height bar.
        auto height = [&](Duration v) { return int(double(v.msecs()) / double(top) * area.height()); };
        const int hp = height(d.planned), hf = height(d.worked);
        // Bars grow upward; the +1 makes a bar of hp pixels end exactly on area.bottom(), which
        // QRect counts as inside the area.
        p.fillRect(QRect(x0, area.bottom() - hp + 1, bar, hp), kPlanColour);
        p.fillRect(QRect(x0 + bar, area.bottom() - hf + 1, bar, hf), kFactColour);
        // Each day is labelled with its two-digit day of the month, centred under its slot.
        const QString day = d.day.toString(u"dd");
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(area.left() + int(slot * i), area.bottom() + 2, int(slot), labels), Qt::AlignHCenter | Qt::AlignTop,
                   day);
    }
}

GlancePanel::GlancePanel(core::Session &session, Interaction &ui, QWidget *parent) : QWidget(parent), s_(session)
{
    // Failures are shown in the panel itself: a refresh that fails every minute must not
    // pile message boxes on the timekeeper's work.
    Q_UNUSED(ui);
    setObjectName(QStringLiteral("GlancePanel"));
    // Without both databases no thread or context is made; refresh then sees a null context_ and
    // only clears the panel.
    if (s_.vorta && s_.timesheet) {
        thread_ = new QThread(this);
        thread_->setObjectName(QStringLiteral("glance"));
        // The context is created without a parent because Qt will not move an object that has a
        // parent to another thread.
        context_ = new GlanceContext(timesheet::glanceSource(s_));
        context_->moveToThread(thread_);
        // Deleted on its own thread as the thread ends: the connections close where they were opened.
        connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
        // The thread starts only after the finished connection exists, so the context is always
        // deleted when the thread ends.
        thread_->start();
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 0, 16, 12);
    status_ = boldLabel(QString(), this);
    status_->setObjectName(QStringLiteral("glanceStatus"));
    status_->setWordWrap(true);
    l->addWidget(status_);
    auto *today = new QFormLayout;
    addFigures(today, kToday, std::size(kToday), this);
    l->addLayout(today);
    lastCaption_ = boldLabel(QString(), this);
    lastCaption_->setObjectName(QStringLiteral("glanceLastDay"));
    l->addSpacing(8);
    l->addWidget(lastCaption_);
    auto *last = new QFormLayout;
    addFigures(last, kLastDay, std::size(kLastDay), this);
    l->addLayout(last);
    l->addSpacing(8);
    l->addWidget(boldLabel(QStringLiteral("Табель за две недели"), this));
    chart_ = new GlanceChart(this);
    l->addWidget(chart_, 1);

    // The timer keeps firing whether or not a department is selected; with none, refresh just
    // clears.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &GlancePanel::refresh);
    timer_->start(kRefreshMs);
    // Runs last, because clearing needs lastCaption_ and chart_ to exist already.
    clearFigures();
}

GlancePanel::~GlancePanel()
{
    if (thread_) {
        // A running read ends first; its result, posted to this panel, is dropped with it.
        thread_->quit();
        // quit takes effect once the call in progress on the worker returns, so wait also covers a
        // load that is still running.
        thread_->wait();
    }
}

// Raising selection_ marks any read in flight as stale. readDone will drop its result and start a
// read of the new department.
void GlancePanel::setDepartment(int department)
{
    department_ = department;
    ++selection_;
    refresh();
}

// Returns an empty string when no child label carries that name.
QString GlancePanel::figureText(const QString &name) const
{
    const auto *l = findChild<QLabel *>(name);
    return l ? l->text() : QString();
}

QString GlancePanel::statusText() const
{
    return status_->text();
}

// Relies on addFigures having made a label for every name in both tables.
void GlancePanel::clearFigures()
{
    for (const Figure &f : kToday)
        findChild<QLabel *>(QString::fromLatin1(f.name))->clear();
    for (const Figure &f : kLastDay)
        findChild<QLabel *>(QString::fromLatin1(f.name))->clear();
    lastCaption_->clear();
    chart_->setDays({});
}

// With no department, no worker or no right to view it, the panel is emptied and glance() reports
// nothing.
void GlancePanel::refresh()
{
    if (department_ <= 0 || !context_ || !context_->reader.canView(department_)) {
        glance_.reset();
        clearFigures();
        status_->clear();
        return;
    }
    if (running_) {
        queued_ = true; // one more read after this one, however often we are asked
        return;
    }
    startRead();
}

// The selection and department are copied by value, so the worker reads no panel member; this is
// captured only to post the result back.
void GlancePanel::startRead()
{
    running_ = true;
    queued_ = false;
    GlanceContext *context = context_;
    const quint64 selection = selection_;
    const int dep = department_;
    // The functor runs on context's thread through a queued call, because the context lives on
    // thread_.
    QMetaObject::invokeMethod(context, [this, context, selection, dep] {
        Result r{selection, dep, std::nullopt, QString()};
        try {
            // load may throw. The exception becomes the failure text, and the result is still
            // posted, so running_ is always cleared.
            r.glance = context->reader.load(dep);
        } catch (const std::exception &e) {
            r.error = failureText(e, QStringLiteral("чтении сведений о подразделении"));
        }
        // Back on the panel's thread; the panel waits for this thread before it goes.
        QMetaObject::invokeMethod(this, [this, r] { readDone(r); });
    });
}

// running_ is cleared first so that the refresh at the end can start a new read. Example:
// department 5 is selected and its read runs; department 7 is selected before it ends, which
// queues a read. The result for 5 is then dropped and refresh reads 7.
void GlancePanel::readDone(const Result &r)
{
    running_ = false;
    // A read of an earlier selection is not shown: the newer one follows.
    if (r.selection == selection_ && r.department == department_) {
        if (r.glance) {
            glance_ = r.glance;
            showGlance(*glance_);
        } else {
            glance_.reset();
            clearFigures();
            status_->setText(r.error);
        }
        // shown is also emitted when the read failed and the error is what the panel displays.
        emit shown(r.department);
    } else if (department_ > 0) {
        queued_ = true;
    }
    if (queued_)
        refresh();
}

void GlancePanel::showGlance(const DepartmentGlance &g)
{
    auto set = [this](const char *name, const QString &text) {
        findChild<QLabel *>(QString::fromLatin1(name))->setText(text);
    };
    status_->setText(QStringLiteral("Сегодня на ") + g.at.toString(u"dd.MM.yyyy HH:mm"));
    set("glanceStaff", QString::number(g.staff));
    set("glancePlanned", QString::number(g.planned));
    set("glancePresent", QString::number(g.present));
    set("glanceLate", QString::number(g.late));
    set("glanceAbsentExcused", QString::number(g.absentExcused));
    set("glanceAbsentUnexcused", QString::number(g.absentUnexcused));
    // With no calculated day, today's figures and the chart are still shown; only the last-day
    // block is replaced by its caption.
    if (g.lastCalculated) {
        const GlanceDay &d = *g.lastCalculated;
        lastCaption_->setText(QStringLiteral("Последний рассчитанный день: ") + d.day.toString(u"dd.MM.yyyy"));
        set("glanceLastEmployees", QString::number(d.employees));
        set("glanceLastPlanned", d.planned.toHMM());
        set("glanceLastWorked", d.worked.toHMM());
        set("glanceLastAbsentExcused", QString::number(d.absentExcused));
        set("glanceLastAbsentUnexcused", QString::number(d.absentUnexcused));
    } else {
        lastCaption_->setText(QStringLiteral("Рассчитанных дней нет"));
        for (const Figure &f : kLastDay)
            findChild<QLabel *>(QString::fromLatin1(f.name))->clear();
    }
    chart_->setDays(g.history);
}

} // namespace tabu::ui
