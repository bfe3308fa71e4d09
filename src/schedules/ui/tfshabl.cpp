/*
 * Edits schedule templates in three linked lists: the templates, the shifts of the selected
 * template, and the day rows of the selected shift's cycle. Selection drives a chain:
 * loadTemplates leads to showTemplate, then loadShifts and showShift, then loadDays and showDay.
 * showDay fills the six time fields and records their row in shownDay_. Lists are refilled with
 * their signals blocked. Each selection change, and each button except the day buttons, first
 * calls commitDay to store edited day fields into that row. done commits the pending day and calls
 * the service's finish once.
 */
#include "schedules/ui/tfshabl.h"

#include "core/ui/placement.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QCheckBox>
#include <QColor>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

using schedules::ShiftDayTimes;

namespace {

// Builds a read-only list with whole-row single selection and columns sized to their contents.
QTableWidget *makeList(const QStringList &titles, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    // Long titles wrap onto two lines so that the columns stay narrow.
    QStringList wrapped;
    for (const QString &title : titles) {
        // Titles over 12 characters break at the first space found from size/2-3 on. For example,
        // a 20-character title with its space at index 12 is searched from index 7, so it becomes
        // the first 12 characters, a line break, and the rest. A title with no such space keeps
        // one line.
        const qsizetype gap = title.size() > 12 ? title.indexOf(u' ', title.size() / 2 - 3) : -1;
        wrapped << (gap > 0 ? title.left(gap) + u'\n' + title.mid(gap + 1) : title);
    }
    t->setHorizontalHeaderLabels(wrapped);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

QString flagText(bool on)
{
    return on ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// A time of a day row as the list shows it: the time of day.
QString timeText(Moment m)
{
    // Only the time of day is shown, so whatever date the Moment carries never reaches the list.
    return m.timeOfDay().toHHMM();
}

QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Turning off auto-default keeps Enter in an editor from clicking one of these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// readOnly_ can be set from service_.canEdit() here only because service_ is declared, and so
// constructed, before readOnly_.
TFShabl::TFShabl(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), service_(session), readOnly_(!service_.canEdit())
{
    setObjectName(QStringLiteral("TFShabl"));
    setWindowTitle(QStringLiteral("Шаблоны рабочих графиков"));
    setProperty("helpContext", 114);
    resize(1100, 700);
    auto *top = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    top->addWidget(split, 1);

    // ---- templates
    auto *tg = new QGroupBox(QStringLiteral("Шаблоны"), split);
    auto *tl = new QVBoxLayout(tg);
    templates_ = makeList({QStringLiteral("Наименование шаблона"), QStringLiteral("Непрерыв- ный график")}, tg);
    tl->addWidget(templates_, 1);
    auto *tf = new QFormLayout;
    templateName_ = new QLineEdit(tg);
    templateName_->setMaxLength(schedules::kTemplateNameLen);
    continual_ = new QCheckBox(QStringLiteral("Непрерыв- ный график"), tg);
    tf->addRow(QStringLiteral("Наименование шаблона"), templateName_);
    tf->addRow(continual_);
    tl->addLayout(tf);
    auto *tb = new QHBoxLayout;
    auto *tNew = makeButton(QStringLiteral("Добавить"), QStringLiteral("BBNewShabl"), tg);
    auto *tSave = makeButton(QStringLiteral("Сохранить"), QStringLiteral("BBSaveShabl"), tg);
    auto *tDel = makeButton(QStringLiteral("Удалить"), QStringLiteral("BBDelShabl"), tg);
    tb->addWidget(tNew);
    tb->addWidget(tSave);
    tb->addWidget(tDel);
    tl->addLayout(tb);
    split->addWidget(tg);

    auto *right = new QSplitter(Qt::Vertical, split);
    split->addWidget(right);
    // With this factor, extra width on resize goes to the right-hand splitter holding the shifts
    // and days.
    split->setStretchFactor(1, 2);

    // ---- shifts
    shiftGroup_ = new QGroupBox(QStringLiteral("Смены"), right);
    auto *sl = new QVBoxLayout(shiftGroup_);
    shifts_ = makeList({QStringLiteral("Наименование смены"), QStringLiteral("Кол-во дней"),
                        QStringLiteral("Учитывать ночные"), QStringLiteral("Учитывать вечерние")},
                       shiftGroup_);
    sl->addWidget(shifts_, 1);
    auto *sf = new QHBoxLayout;
    shiftName_ = new QLineEdit(shiftGroup_);
    shiftName_->setMaxLength(schedules::kShiftNameLen);
    period_ = new QSpinBox(shiftGroup_);
    // A shift's cycle length is limited to 1 to 366 days; a shift with no stored period is shown
    // as 1.
    period_->setRange(1, 366);
    night_ = new QCheckBox(QStringLiteral("Учитывать ночные"), shiftGroup_);
    evening_ = new QCheckBox(QStringLiteral("Учитывать вечерние"), shiftGroup_);
    sf->addWidget(new QLabel(QStringLiteral("Наименование смены"), shiftGroup_));
    sf->addWidget(shiftName_, 1);
    sf->addWidget(new QLabel(QStringLiteral("Кол-во дней"), shiftGroup_));
    sf->addWidget(period_);
    sf->addWidget(night_);
    sf->addWidget(evening_);
    sl->addLayout(sf);
    auto *sb = new QHBoxLayout;
    auto *sNew = makeButton(QStringLiteral("Добавить"), QStringLiteral("BBNewSmena"), shiftGroup_);
    auto *sSave = makeButton(QStringLiteral("Сохранить"), QStringLiteral("BBSaveSmena"), shiftGroup_);
    auto *sDel = makeButton(QStringLiteral("Удалить"), QStringLiteral("BBDelSmena"), shiftGroup_);
    sb->addWidget(sNew);
    sb->addWidget(sSave);
    sb->addWidget(sDel);
    sb->addStretch();
    sl->addLayout(sb);
    right->addWidget(shiftGroup_);

    // ---- days of the cycle
    dayGroup_ = new QGroupBox(QStringLiteral("Дни смены"), right);
    auto *dl = new QVBoxLayout(dayGroup_);
    days_ = makeList({QStringLiteral("№"), QStringLiteral("Начало рабочего дня"), QStringLiteral("Конец рабочего дня"),
                      QStringLiteral("Начало обеден. перерыва"), QStringLiteral("Конец обеден. перерыва"),
                      QStringLiteral("Начало 2-го обеден. перерыва"), QStringLiteral("Конец 2-го обеден. перерыва"),
                      QStringLiteral("Длит-ть")},
                     dayGroup_);
    dl->addWidget(days_, 1);
    auto *dg = new QGridLayout;
    const QStringList captions = {
        QStringLiteral("Начало рабочего дня"),          QStringLiteral("Конец рабочего дня"),
        QStringLiteral("Начало обеден. перерыва"),      QStringLiteral("Конец обеден. перерыва"),
        QStringLiteral("Начало 2-го обеден. перерыва"), QStringLiteral("Конец 2-го обеден. перерыва")};
    // The six fields are, in order, start, end, first break start and end, and second break start
    // and end. renderDay, showDay, commitDay and dayFromFields all index them in this same order.
    for (int i = 0; i < 6; ++i) {
        times_[size_t(i)] = new TimeField(dayGroup_);
        dg->addWidget(new QLabel(captions[i], dayGroup_), 0, i);
        dg->addWidget(times_[size_t(i)], 1, i);
    }
    gross_ = new QLabel(dayGroup_);
    dg->addWidget(new QLabel(QStringLiteral("Всего"), dayGroup_), 0, 6);
    dg->addWidget(gross_, 1, 6);
    dl->addLayout(dg);
    auto *db = new QHBoxLayout;
    auto *dSave = makeButton(QStringLiteral("Сохранить"), QStringLiteral("BBSaveDay"), dayGroup_);
    auto *dCopy = makeButton(QStringLiteral("Размножить строчку шаблона"), QStringLiteral("NCopyRow"), dayGroup_);
    copyDays_ = new QSpinBox(dayGroup_);
    // A copy count of 0 is accepted by the spin box and passed unchanged to copyForward.
    copyDays_->setRange(0, schedules::kMaxCopyDays);
    db->addWidget(dSave);
    db->addStretch();
    db->addWidget(new QLabel(QStringLiteral("Скопировать выделенную строку на"), dayGroup_));
    db->addWidget(copyDays_);
    db->addWidget(new QLabel(QStringLiteral("дней"), dayGroup_));
    db->addWidget(dCopy);
    dl->addLayout(db);
    right->addWidget(dayGroup_);

    // ---- status line and exit
    auto *bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    bottom->addWidget(status_, 1);
    auto *exit = makeButton(QStringLiteral("Выход"), QStringLiteral("BBExit"), this);
    bottom->addWidget(exit);
    top->addLayout(bottom);

    // Moving to another row saves what the day fields hold for the row they show.
    connect(templates_, &QTableWidget::itemSelectionChanged, this, [this] {
        // commitDay must run before the show step, because showDay overwrites both the fields and
        // shownDay_. Reversed, the old field values would be lost or saved into the newly selected
        // row.
        commitDay();
        showTemplate();
    });
    connect(shifts_, &QTableWidget::itemSelectionChanged, this, [this] {
        commitDay();
        showShift();
    });
    connect(days_, &QTableWidget::itemSelectionChanged, this, [this] {
        commitDay();
        showDay();
    });
    connect(tNew, &QPushButton::clicked, this, &TFShabl::newTemplate);
    connect(tSave, &QPushButton::clicked, this, &TFShabl::saveTemplate);
    connect(tDel, &QPushButton::clicked, this, &TFShabl::deleteTemplate);
    connect(sNew, &QPushButton::clicked, this, &TFShabl::newShift);
    connect(sSave, &QPushButton::clicked, this, &TFShabl::saveShift);
    connect(sDel, &QPushButton::clicked, this, &TFShabl::deleteShift);
    connect(dSave, &QPushButton::clicked, this, &TFShabl::saveDay);
    connect(dCopy, &QPushButton::clicked, this, &TFShabl::copyDayForward);
    // Leaving the end field recomputes the end and the total at once through endEdited, before
    // anything is saved.
    connect(times_[1], &MaskedField::left, this, [this] { endEdited(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // In read-only mode the lists stay selectable for browsing; only Exit remains usable among the
    // buttons. The time fields are made read-only rather than disabled.
    if (readOnly_) {
        for (QPushButton *b : {tNew, tSave, tDel, sNew, sSave, sDel, dSave, dCopy})
            b->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{templateName_, continual_, shiftName_, period_, night_,
                                                           evening_, copyDays_})
            w->setEnabled(false);
        for (TimeField *f : times_)
            f->setReadOnly(true);
    }

    // Window placement is remembered only when the session has an ini object.
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    // Passing 0 selects the first template, which cascades down to its first shift and first day.
    guarded(ui_, QStringLiteral("открытии шаблонов"), [this] { loadTemplates(0); });
}

TFShabl::~TFShabl() = default;

QPushButton *TFShabl::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

int TFShabl::currentTemplate() const
{
    const int r = templates_->currentRow();
    // The selectedItems check is needed because clearSelection does not reset the current row.
    // Without it, a stale row would still report a template code after the list is refilled.
    return r >= 0 && size_t(r) < templateRows_.size() && !templates_->selectedItems().isEmpty()
               ? templateRows_[size_t(r)].code
               : 0;
}

int TFShabl::currentShift() const
{
    const int r = shifts_->currentRow();
    return r >= 0 && size_t(r) < shiftRows_.size() && !shifts_->selectedItems().isEmpty() ? shiftRows_[size_t(r)].code
                                                                                          : 0;
}

int TFShabl::currentDay() const
{
    const int r = days_->currentRow();
    // Unlike the other two current* methods, this one returns a row index into dayRows_, not a
    // code, and returns -1 when nothing is selected.
    return r >= 0 && size_t(r) < dayRows_.size() && !days_->selectedItems().isEmpty() ? r : -1;
}

void TFShabl::selectTemplate(int code)
{
    // A code that is in no row selects nothing, leaving the list with no selection.
    for (size_t i = 0; i < templateRows_.size(); ++i)
        if (templateRows_[i].code == code)
            templates_->selectRow(int(i));
}

void TFShabl::selectShift(int code)
{
    for (size_t i = 0; i < shiftRows_.size(); ++i)
        if (shiftRows_[i].code == code)
            shifts_->selectRow(int(i));
}

void TFShabl::selectDay(int index)
{
    // Indices outside the loaded day rows are ignored.
    if (index >= 0 && size_t(index) < dayRows_.size())
        days_->selectRow(index);
}

void TFShabl::loadTemplates(int select)
{
    // The rows are replaced first, so the code lookups in selectTemplate and currentTemplate see
    // the new list. The table is rebuilt with signals blocked so the commitDay/show chain does not
    // run on half-built rows.
    templateRows_ = service_.templates();
    {
        const QSignalBlocker block(templates_);
        templates_->clearSelection();
        templates_->setRowCount(int(templateRows_.size()));
        for (size_t i = 0; i < templateRows_.size(); ++i) {
            templates_->setItem(int(i), 0, cell(templateRows_[i].name));
            templates_->setItem(int(i), 1, cell(flagText(templateRows_[i].continual)));
        }
    }
    // For example, loadTemplates(0) over codes {7, 3} selects code 7. A nonzero code that is no
    // longer present leaves no template selected.
    if (select == 0 && !templateRows_.empty())
        select = templateRows_.front().code;
    selectTemplate(select);
    showTemplate();
}

void TFShabl::showTemplate()
{
    const int code = currentTemplate();
    // Without a current template the shift group is hidden and the editors are cleared. loadShifts
    // then yields an empty shift list, which in turn empties the day list.
    shiftGroup_->setVisible(code != 0);
    for (const auto &t : templateRows_) {
        if (t.code == code) {
            templateName_->setText(t.name);
            continual_->setChecked(t.continual);
        }
    }
    if (code == 0) {
        templateName_->clear();
        continual_->setChecked(false);
    }
    guarded(ui_, QStringLiteral("чтении смен"), [this] { loadShifts(0); });
}

void TFShabl::loadShifts(int select)
{
    const int tc = currentTemplate();
    // With no template the shift list is emptied without asking the service.
    shiftRows_ = tc ? service_.shifts(tc) : std::vector<schedules::Shift>{};
    {
        const QSignalBlocker block(shifts_);
        shifts_->clearSelection();
        shifts_->setRowCount(int(shiftRows_.size()));
        for (size_t i = 0; i < shiftRows_.size(); ++i) {
            const auto &s = shiftRows_[i];
            shifts_->setItem(int(i), 0, cell(s.name));
            shifts_->setItem(int(i), 1, cell(QString::number(s.period.value_or(1))));
            shifts_->setItem(int(i), 2, cell(flagText(s.countNight)));
            shifts_->setItem(int(i), 3, cell(flagText(s.countEvening)));
        }
    }
    if (select == 0 && !shiftRows_.empty())
        select = shiftRows_.front().code;
    selectShift(select);
    showShift();
}

void TFShabl::showShift()
{
    // The editors are first reset to the defaults newShift would use: empty name, period 1, and
    // both flags on. A matching row then overwrites them.
    const int code = currentShift();
    dayGroup_->setVisible(code != 0);
    shiftName_->clear();
    period_->setValue(1);
    night_->setChecked(true);
    evening_->setChecked(true);
    for (const auto &s : shiftRows_) {
        if (s.code == code) {
            shiftName_->setText(s.name);
            period_->setValue(s.period.value_or(1));
            night_->setChecked(s.countNight);
            evening_->setChecked(s.countEvening);
        }
    }
    updateStatus();
    guarded(ui_, QStringLiteral("чтении дней смены"), [this] { loadDays(0); });
}

// Requires i to be a valid index into dayRows_. Column 0 holds the day number, columns 1 to 6 the
// six times, and column 7 the net length from netLength.
void TFShabl::renderDay(int i)
{
    const auto &d = dayRows_[size_t(i)];
    const ShiftDayTimes &t = d.times;
    // A day off without a break shows empty time cells.
    const bool blank = t.start.isZero() && t.end.isZero() && t.din1.isZero();
    const Moment shown[6] = {t.start, t.end, t.din1, t.din2, t.din3, t.din4};
    days_->setItem(i, 0, cell(schedules::dayNumberText(d.npp)));
    for (int c = 0; c < 6; ++c)
        days_->setItem(i, c + 1, cell(blank ? QString() : timeText(shown[c])));
    days_->setItem(i, 7, cell(blank ? QString() : schedules::netLength(t).toHHMM()));
    // Rows labelled as weekend get maroon text in every column and the tooltip background colour
    // in columns 1 to 7. The items exist, because they were set just above.
    if (schedules::isWeekendLabel(d.npp)) {
        const QColor maroon(128, 0, 0);
        const QColor info = palette().color(QPalette::ToolTipBase);
        for (int c = 0; c < 8; ++c) {
            days_->item(i, c)->setForeground(maroon);
            if (c > 0)
                days_->item(i, c)->setBackground(info);
        }
    }
}

void TFShabl::commitDay()
{
    // shownDay_ is cleared before anything else. A second commitDay in the same step, such as a
    // button's call followed by the selection change its reload causes, then finds no row and
    // saves nothing twice.
    const int i = shownDay_;
    shownDay_ = -1;
    if (readOnly_ || i < 0 || size_t(i) >= dayRows_.size())
        return;
    ShiftDayTimes typed;
    Moment *dest[6] = {&typed.start, &typed.end, &typed.din1, &typed.din2, &typed.din3, &typed.din4};
    for (int c = 0; c < 6; ++c) {
        const auto v = times_[size_t(c)]->value();
        // Any incomplete field drops the whole edit without a message. dayFromFields, by contrast,
        // warns.
        if (!v)
            return; // an incomplete time is not saved
        *dest[c] = Moment::onZeroDate(*v);
    }
    // The typed values are compared after normalisedDay with the stored times. When they are
    // equal, no service call is made.
    if (schedules::normalisedDay(typed) == dayRows_[size_t(i)].times)
        return;
    guarded(ui_, QStringLiteral("сохранении дня смены"), [&] {
        // The stored row takes the times that saveDay returns, not the typed ones. The row is
        // redrawn with signals blocked so the redraw does not restart the selection chain.
        dayRows_[size_t(i)].times = service_.saveDay(dayRows_[size_t(i)].code, typed);
        const QSignalBlocker block(days_);
        renderDay(i);
    });
}

void TFShabl::loadDays(int selectIndex)
{
    // shownDay_ is reset before the rows are replaced, so a later commitDay cannot write the old
    // fields into a row of the new list.
    shownDay_ = -1;
    const int sc = currentShift();
    dayRows_ = sc ? service_.days(sc) : std::vector<schedules::ShiftDay>{};
    {
        const QSignalBlocker block(days_);
        days_->clearSelection();
        days_->setRowCount(int(dayRows_.size()));
        for (size_t i = 0; i < dayRows_.size(); ++i)
            renderDay(int(i));
    }
    // The requested index is clamped to the last row. For example, with 5 rows, loadDays(7)
    // selects index 4; an empty list selects nothing.
    selectDay(dayRows_.empty() ? -1 : std::min(selectIndex, int(dayRows_.size()) - 1));
    showDay();
}

void TFShabl::showDay()
{
    const int i = currentDay();
    // With no selected day, the fields take the values of a default-constructed ShiftDayTimes.
    const ShiftDayTimes t = i >= 0 ? dayRows_[size_t(i)].times : ShiftDayTimes{};
    const Moment values[6] = {t.start, t.end, t.din1, t.din2, t.din3, t.din4};
    for (int c = 0; c < 6; ++c)
        times_[size_t(c)]->setValue(values[c].timeOfDay());
    // The total label shows the stored all value, while the list's last column shows netLength of
    // the times.
    gross_->setText(t.all.timeOfDay().toHHMM());
    // shownDay_ is set only after the fields hold the row's values, so commitDay always pairs the
    // fields with the row they came from.
    shownDay_ = i;
}

void TFShabl::endEdited()
{
    const auto start = times_[0]->value();
    const auto end = times_[1]->value();
    // The adjustment runs only when both start and end are complete and the dialog is editable. It
    // changes the fields and the total label but stores nothing.
    if (!start || !end || readOnly_)
        return;
    const schedules::EndEdit e = schedules::editedEnd(Moment::onZeroDate(*start), Moment::onZeroDate(*end));
    times_[1]->setValue(e.end.timeOfDay());
    gross_->setText(e.all.timeOfDay().toHHMM());
}

// Builds the status text from the current template's name, then appends the current shift's name.
// Either part is left out when nothing is selected.
void TFShabl::updateStatus()
{
    QString text;
    for (const auto &t : templateRows_)
        if (t.code == currentTemplate())
            text = QStringLiteral(" Шаблон: ") + t.name;
    for (const auto &s : shiftRows_)
        if (s.code == currentShift())
            text += QStringLiteral("  Смена: ") + s.name;
    status_->setText(text);
}

std::optional<ShiftDayTimes> TFShabl::dayFromFields()
{
    Moment v[6];
    for (int c = 0; c < 6; ++c) {
        const auto d = times_[size_t(c)]->value();
        // The first incomplete field stops the read: the user is warned and focus moves to that
        // field, so the caller saves nothing.
        if (!d) {
            ui_.warn(QStringLiteral("Неверно указано время!"));
            times_[size_t(c)]->setFocus();
            return std::nullopt;
        }
        v[c] = Moment::onZeroDate(*d);
    }
    // The third member of ShiftDayTimes, which no field covers, is passed as Moment::zero(). The
    // four break times follow it.
    return ShiftDayTimes{v[0], v[1], Moment::zero(), v[2], v[3], v[4], v[5]};
}

void TFShabl::newTemplate()
{
    // The pending day edit is stored before the lists are reloaded, since the reload would discard
    // the fields.
    commitDay();
    guarded(ui_, QStringLiteral("вводе шаблона"), [this] {
        QString name = templateName_->text().trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Новый шаблон");
        BusyCursor busy;
        // Code 0 is passed here, where saveTemplate passes the current code. The code that comes
        // back is selected by the reload.
        const int code = service_.saveTemplate({0, name, continual_->isChecked()});
        loadTemplates(code);
    });
}

void TFShabl::saveTemplate()
{
    commitDay();
    const int code = currentTemplate();
    if (!code)
        return;
    guarded(ui_, QStringLiteral("сохранении шаблона"), [&] {
        BusyCursor busy;
        // Unlike newTemplate, an empty trimmed name is passed on as it is.
        service_.saveTemplate({code, templateName_->text().trimmed(), continual_->isChecked()});
        loadTemplates(code);
    });
}

void TFShabl::deleteTemplate()
{
    commitDay();
    const int code = currentTemplate();
    if (!code)
        return;
    guarded(ui_, QStringLiteral("удалении шаблона"), [&] {
        // The list is reloaded, and the first template selected, only when deleteTemplate returns
        // true.
        if (service_.deleteTemplate(code, ui_))
            loadTemplates(0);
    });
}

void TFShabl::newShift()
{
    commitDay();
    const int tc = currentTemplate();
    if (!tc)
        return;
    guarded(ui_, QStringLiteral("вводе смены"), [&] {
        schedules::Shift s;
        s.templateCode = tc;
        s.name = shiftName_->text().trimmed();
        if (s.name.isEmpty())
            s.name = schedules::kFirstShiftName;
        s.period = period_->value();
        s.countNight = night_->isChecked();
        s.countEvening = evening_->isChecked();
        BusyCursor busy;
        // The code returned by saveShift is selected in the reloaded list. An empty name is
        // replaced by kFirstShiftName beforehand.
        loadShifts(service_.saveShift(s));
    });
}

void TFShabl::saveShift()
{
    commitDay();
    const int sc = currentShift();
    if (!sc)
        return;
    guarded(ui_, QStringLiteral("сохранении смены"), [&] {
        schedules::Shift s;
        s.code = sc;
        // Unlike newShift, an empty trimmed name is sent as it is.
        s.templateCode = currentTemplate();
        s.name = shiftName_->text().trimmed();
        s.period = period_->value();
        s.countNight = night_->isChecked();
        s.countEvening = evening_->isChecked();
        BusyCursor busy;
        loadShifts(service_.saveShift(s));
    });
}

void TFShabl::deleteShift()
{
    commitDay();
    const int sc = currentShift();
    if (!sc)
        return;
    guarded(ui_, QStringLiteral("удалении смены"), [&] {
        // After the delete, the first remaining shift becomes current.
        service_.deleteShift(sc);
        loadShifts(0);
    });
}

void TFShabl::saveDay()
{
    // saveDay reads the fields directly rather than going through commitDay, so an incomplete time
    // is reported instead of being silently dropped.
    const int i = currentDay();
    if (i < 0)
        return;
    const auto t = dayFromFields();
    if (!t)
        return;
    guarded(ui_, QStringLiteral("сохранении дня смены"), [&] {
        service_.saveDay(dayRows_[size_t(i)].code, *t);
        // Reloading keeps the same row index selected. loadDays clears shownDay_, so the selection
        // change it causes commits nothing.
        loadDays(i);
    });
}

void TFShabl::copyDayForward()
{
    const int i = currentDay();
    if (i < 0)
        return;
    // What the fields hold is the row being copied: a pending edit is saved first.
    const auto t = dayFromFields();
    if (!t)
        return;
    guarded(ui_, QStringLiteral("копировании строки шаблона"), [&] {
        BusyCursor busy;
        // The day is saved only when its normalised times differ from the stored ones. copyForward
        // then copies the row with this npp into the following copyDays_ days of the current
        // shift.
        if (schedules::normalisedDay(*t) != dayRows_[size_t(i)].times)
            service_.saveDay(dayRows_[size_t(i)].code, *t);
        service_.copyForward(currentShift(), dayRows_[size_t(i)].npp, copyDays_->value());
        loadDays(i);
    });
}

void TFShabl::done(int r)
{
    // finished_ makes the commit and the finish call happen once even if done is called again;
    // QDialog::done still runs every time.
    if (!finished_) {
        finished_ = true;
        commitDay();
        QString name;
        // The current template's name, or an empty string when none is selected, is what finish
        // receives.
        for (const auto &t : templateRows_)
            if (t.code == currentTemplate())
                name = t.name;
        guarded(ui_, QStringLiteral("записи в протокол"), [&] { service_.finish(name); });
    }
    QDialog::done(r);
}

} // namespace tabu::ui
