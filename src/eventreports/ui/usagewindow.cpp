/*
 * Builds the dialog for the working-time use and staff movement form. It defaults the period to
 * the previous month and restores the last department and contour from the settings file. Creating
 * the form gathers a UsageRequest, runs UsageService, saves the workbook into the session output
 * folder and opens it with the desktop. Both the settings and contour loading and the report run
 * go through guarded. registerUsageWindow ties the dialog to its command, and each run gets a
 * fresh modal dialog.
 */
#include "eventreports/ui/usagewindow.h"

#include "base/settings.h"
#include "core/ui/widgetinteraction.h"
#include "core/ui/windowregistry.h"
#include "eventreports/ui/reportwindows.h"
#include "eventreports/usage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tabu::ui {

namespace {

// Settings keys under ini::kReports: the last department code, and the code of the chosen contour.
const QString kLastDepartment = QStringLiteral("Последний отдел");
const QString kContour = QStringLiteral("Совместители контур");

} // namespace

TFObl::TFObl(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Учет использования рабочего времени и движение кадров"));
    setProperty("helpContext", kHelpContext);
    month_ = new QComboBox(this);
    // Each item stores its month number 1..12 as data, and create reads that data rather than the
    // index.
    for (int m = 1; m <= 12; ++m)
        month_->addItem(xlsx::monthName(xlsx::Lang::Russian, m), m);
    year_ = new QSpinBox(this);
    // The clamp below keeps the default inside this same 2000..3000 range.
    year_->setRange(2000, 3000);
    // The month before this one: the last month whose timesheet is complete.
    const Moment prev = s.clock->today().startOfMonth().addMonths(-1);
    // Items were added in month order, so month m sits at index m-1; December goes to index 11.
    month_->setCurrentIndex(prev.month() - 1);
    year_->setValue(std::clamp(prev.year(), 2000, 3000));
    dep_ = new DepartmentChooser(s, ui, this);
    // Takes the first push button found inside the chooser; if it has none, no tooltip is set.
    if (auto *find = dep_->findChild<QPushButton *>())
        find->setToolTip(QStringLiteral("Поиск подразделения"));
    contour_ = new QComboBox(this);
    // A blank first item with data 0 stands for "no contour", and create then sends contour 0.
    contour_->addItem(QString(), 0);
    guarded(ui_, QStringLiteral("открытии окна отчета"), [&] {
        for (const auto &[code, name] : eventreports::usageContours(s_))
            contour_->addItem(name, code);
        if (s_.ini) {
            // The default 0 and any value of 0 or less leave the chooser empty.
            const int dep = s_.ini->readInteger(ini::kReports, kLastDepartment, 0);
            if (dep > 0)
                dep_->setDepartment(dep, eventreports::departmentName(s_, dep));
            // findData gives -1 when the stored code is not among the loaded contours; max turns
            // that into index 0, the blank item.
            contour_->setCurrentIndex(std::max(0, contour_->findData(s_.ini->readInteger(ini::kReports, kContour, 0))));
        }
    });

    auto *root = new QVBoxLayout(this);
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("За период:"), this));
    period->addWidget(month_);
    period->addWidget(year_);
    period->addStretch();
    root->addLayout(period);
    root->addWidget(new QLabel(QStringLiteral("По подразделению:"), this));
    root->addWidget(dep_);
    root->addWidget(new QLabel(QStringLiteral("Укажите входной контур для расчета работы по совместительству"), this));
    root->addWidget(contour_);
    auto *row = new QHBoxLayout;
    auto *create = new QPushButton(QStringLiteral("Создать"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    row->addStretch();
    row->addWidget(create);
    row->addWidget(close);
    root->addLayout(row);
    // A lambda is used because create returns a value. The dialog stays open after a run, and only
    // Exit closes it.
    connect(create, &QPushButton::clicked, this, [this] { this->create(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFObl::create()
{
    QString path;
    guarded(ui_, QStringLiteral("формировании отчета"), [&] {
        eventreports::UsageRequest r;
        // 0 when no department was chosen.
        r.department = dep_->department();
        // The first day of the chosen month and year.
        r.month = Moment::date(year_->value(), month_->currentData().toInt(), 1);
        r.contour = contour_->currentData().toInt();
        // The department is remembered before the build, so it is kept even if building or saving
        // then fails.
        if (s_.ini && r.department > 0)
            s_.ini->writeString(ini::kReports, kLastDepartment, QString::number(r.department));
        // Busy for the rest of the lambda, which covers both the build and the save.
        BusyCursor busy;
        eventreports::UsageService svc(s_);
        const eventreports::UsageReport rep = svc.build(r);
        path = eventreports::saveReport(s_, eventreports::UsageService::workbook(rep), s_.outputFolder(),
                                        eventreports::UsageService::baseName(rep), ui_);
    });
    // Empty when the guarded body failed or when saveReport wrote nothing; in that case nothing is
    // opened.
    if (!path.isEmpty())
        openWithDesktop(ui_, path);
    return path;
}

void registerUsageWindow()
{
    // Each command run builds a fresh modal dialog on the stack, and the dialog is destroyed when
    // exec returns.
    registerWindow(core::Cmd::ReportWorkingTimeUse, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFObl w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
