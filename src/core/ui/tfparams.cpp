/*
 * Edits program settings on four tabs: general, work time, reports and update. The data comes from
 * service_, which loads them into loaded_ at construction; setForm() copies that form into the
 * widgets. form() starts from loaded_ and overwrites it with widget values, so fields the dialog
 * does not show keep their loaded values. save() checks the time fields, passes form() to
 * service_.save() inside guarded(), and accepts the dialog only on success. Rights decide two
 * things: without the edit right, every input is disabled and Save is hidden; without the update
 * right, the update tab is built but not shown.
 */
#include "core/ui/tfparams.h"

#include "base/errors.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// Help topics of the tabs, in tab order.
constexpr int kTabHelp[] = {6, 52, 53, 54};

// A window's length covers at most the whole day.
constexpr Duration kLongestWindow = Duration::hours(24);

// An empty or unparsed field counts as a default Duration, both in form() and in the end labels.
Duration durationOf(const TimeField *t)
{
    return t->value().value_or(Duration());
}

void setDuration(TimeField *t, Duration d)
{
    t->setValue(d);
}

// An exclusive group won't let its checked button be unchecked, so exclusivity is lifted while
// every button is cleared. Afterwards checkedId() returns -1.
void checkNone(QButtonGroup *g)
{
    g->setExclusive(false);
    for (QAbstractButton *b : g->buttons())
        b->setChecked(false);
    g->setExclusive(true);
}

// An id with no button leaves the group with nothing checked rather than keeping an old choice.
void checkId(QButtonGroup *g, int id)
{
    if (QAbstractButton *b = g->button(id))
        b->setChecked(true);
    else
        checkNone(g);
}

// A combo's index equals the item's position in the list, and that index is what viewFrom and
// viewTo store.
QComboBox *positions(QWidget *parent, std::initializer_list<const char16_t *> items)
{
    auto *c = new QComboBox(parent);
    for (const char16_t *i : items)
        c->addItem(QString::fromUtf16(i));
    return c;
}

} // namespace

TFParams::TFParams(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent),
      s_(session),
      service_(session),
      readOnly_(!service_.canEdit()),
      canUpdate_(service_.canEditUpdate()),
      ui_(ui)
{
    setObjectName(QStringLiteral("TFParams"));
    setWindowTitle(QStringLiteral("Параметры"));

    // Must come before buildGeneralTab(), which fills the user-type combo from this list.
    userTypes_ = service_.userTypes();

    tabs_ = new QTabWidget(this);
    tabs_->addTab(buildGeneralTab(), QStringLiteral("Общие"));
    tabs_->addTab(buildWorkTimeTab(), QStringLiteral("Рабочее время"));
    tabs_->addTab(buildReportsTab(), QStringLiteral("Отчеты"));
    // The update tab is built even without the right, because setForm(), form() and
    // updateUpdatePaths() use its widgets. When it isn't added, it is parented to the dialog so it
    // is still owned and deleted with it.
    updateTab_ = buildUpdateTab();
    if (canUpdate_)
        tabs_->addTab(updateTab_, QStringLiteral("Обновление"));
    else {
        updateTab_->setParent(this);
        updateTab_->hide();
    }
    // kTabHelp is indexed by tab position; 54 applies only when the update tab is present as the
    // fourth tab.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i >= 0 && i < int(std::size(kTabHelp)))
            tfproto::setHelpContext(this, kTabHelp[i]);
    });
    tfproto::setHelpContext(this, kTabHelp[0]);

    save_ = new QPushButton(QStringLiteral("Сохранить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    // Enter triggers Save; Exit is kept from becoming the default when it gets focus.
    save_->setDefault(true);
    exit->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);

    // If loading fails, guarded() reports it and loaded_ keeps its previous value, which setForm()
    // then shows.
    guarded(ui_, QStringLiteral("чтении параметров"), [this] {
        BusyCursor busy;
        loaded_ = service_.load();
    });
    setForm(loaded_);

    if (readOnly_) {
        // Without the right to change settings the window only shows them.
        save_->hide();
        save_->setEnabled(false);
        // Disables line edits, all buttons (check boxes, radio buttons and the "..." pickers),
        // combos and spin boxes on the added tabs.
        for (int i = 0; i < tabs_->count(); ++i)
            for (QWidget *w : tabs_->widget(i)->findChildren<QWidget *>())
                if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                    || qobject_cast<QAbstractSpinBox *>(w))
                    w->setEnabled(false);
        exit->setDefault(true);
    }
    tabs_->setCurrentIndex(0);
    rememberPlacement(this, *s_.ini);
}

TFParams::~TFParams() = default;

QWidget *TFParams::buildGeneralTab()
{
    auto *page = new QWidget;
    auto *dismissed = new QGroupBox(QStringLiteral("При увольнении присваивать сотруднику в \"ВОРТА\""), page);
    userType_ = new QComboBox(dismissed);
    userType_->setMinimumContentsLength(30);
    userType_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const core::UserType &t : userTypes_)
        userType_->addItem(t.name, t.kind);
    auto *dl = new QFormLayout(dismissed);
    dl->addRow(QStringLiteral("тип пользователя"), userType_);

    newLevel_ = new QSpinBox(page);
    // Same 1..32 range that setForm() clamps the stored level into.
    newLevel_->setRange(1, 32);
    auto *levelRow = new QHBoxLayout;
    auto *levelLabel = new QLabel(QStringLiteral("Уровень доступа для новых сотрудников по умолчанию"), page);
    levelLabel->setBuddy(newLevel_);
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(newLevel_);
    levelRow->addStretch(1);

    auto *interval = new QGroupBox(QStringLiteral("Интервал просмотра по умолчанию"), page);
    viewFrom_ = positions(interval, {u"текущий месяц", u"предыдущий месяц", u"два предыдущих месяца",
                                     u"три предыдущих месяца", u"четыре предыдущих месяца", u"пять предыдущих месяцев"});
    viewTo_ = positions(interval, {u"текущий месяц", u"следующий месяц", u"два следующих месяца",
                                   u"три следующих месяца", u"четыре следующих месяца", u"пять следующих месяцев"});
    auto *il = new QFormLayout(interval);
    il->addRow(QStringLiteral("с"), viewFrom_);
    il->addRow(QStringLiteral("по"), viewTo_);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(dismissed);
    layout->addLayout(levelRow);
    layout->addWidget(interval);
    layout->addStretch(1);
    return page;
}

QWidget *TFParams::buildWorkTimeTab()
{
    auto *page = new QWidget;

    // Builds one time window and assigns the new widgets through the reference parameters to the
    // given members. The end label shows a placeholder until updateEnds() fills it. Begin and
    // length changes, and the length field's left signal, all recompute both end labels.
    auto windowGroup = [&](const QString &title, QCheckBox *&on, TimeField *&begin, TimeField *&length, QLabel *&end) {
        auto *g = new QGroupBox(title, page);
        on = new QCheckBox(QStringLiteral("Учитывать"), g);
        begin = new TimeField(g);
        length = new TimeField(g);
        // Caps the length at 24 hours, per kLongestWindow.
        length->setMaximum(kLongestWindow);
        end = new QLabel(QStringLiteral("__:__"), g);
        end->setMinimumWidth(end->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 8);
        auto *gl = new QGridLayout(g);
        gl->addWidget(on, 0, 0, 1, 6);
        gl->addWidget(new QLabel(QStringLiteral("начиная с"), g), 1, 0);
        gl->addWidget(begin, 1, 1);
        gl->addWidget(new QLabel(QStringLiteral("всего"), g), 1, 2);
        gl->addWidget(length, 1, 3);
        gl->addWidget(new QLabel(QStringLiteral("по"), g), 1, 4);
        gl->addWidget(end, 1, 5);
        gl->setColumnStretch(6, 1);
        connect(begin, &TimeField::valueChanged, this, &TFParams::updateEnds);
        connect(length, &TimeField::valueChanged, this, &TFParams::updateEnds);
        connect(length, &TimeField::left, this, &TFParams::updateEnds);
        return std::make_pair(g, gl);
    };
    // Only the evening layout is used afterwards, for the extra name row.
    auto [night, nl] = windowGroup(QStringLiteral("Ночные часы"), nightOn_, nightBegin_, nightLength_, nightEnd_);
    auto [evening, el] = windowGroup(QStringLiteral("Дополнительные льготные часы"), eveningOn_, eveningBegin_,
                                     eveningLength_, eveningEnd_);
    eveningName_ = new QLineEdit(evening);
    eveningName_->setMaxLength(40);
    el->addWidget(new QLabel(QStringLiteral("наименование"), evening), 2, 0);
    el->addWidget(eveningName_, 2, 1, 1, 6);
    (void)night;
    (void)nl;

    auto *errors = new QGroupBox(QStringLiteral("При расчете табеля сообщать об ошибках"), page);
    auto minutes = [&](QWidget *parent) {
        auto *s = new QSpinBox(parent);
        // 0..1440 minutes, that is, up to one whole day (24 × 60).
        s->setRange(0, 1440);
        return s;
    };
    earlyArrival_ = new QCheckBox(QStringLiteral("Приход более чем на"), errors);
    earlyMinutes_ = minutes(errors);
    lateDeparture_ = new QCheckBox(QStringLiteral("Уход более чем на"), errors);
    lateMinutes_ = minutes(errors);
    multiIO_ = new QCheckBox(QStringLiteral("Несколько входов или выходов подряд"), errors);
    errState_ = new QCheckBox(QStringLiteral("Нет настроек для позиции в штатном расписании"), errors);
    auto *gl = new QGridLayout(errors);
    gl->addWidget(earlyArrival_, 0, 0);
    gl->addWidget(earlyMinutes_, 0, 1);
    gl->addWidget(new QLabel(QStringLiteral("минут раньше начала рабочего дня"), errors), 0, 2);
    gl->addWidget(lateDeparture_, 1, 0);
    gl->addWidget(lateMinutes_, 1, 1);
    gl->addWidget(new QLabel(QStringLiteral("минут позже окончания рабочего дня"), errors), 1, 2);
    gl->addWidget(multiIO_, 2, 0, 1, 3);
    gl->addWidget(errState_, 3, 0, 1, 3);
    gl->setColumnStretch(3, 1);

    calcNoExit_ = new QCheckBox(QStringLiteral("При отсутствии последнего выхода считать время отработанным"), page);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(night);
    layout->addWidget(evening);
    layout->addWidget(errors);
    layout->addWidget(calcNoExit_);
    layout->addStretch(1);
    return page;
}

QWidget *TFParams::buildReportsTab()
{
    auto *page = new QWidget;

    auto *folderLabel = new QLabel(QStringLiteral("Путь к выходным документам"), page);
    reportFolder_ = new QLineEdit(page);
    folderLabel->setBuddy(reportFolder_);
    auto *pick = new QPushButton(QStringLiteral("..."), page);
    pick->setAutoDefault(false);
    pick->setToolTip(QStringLiteral("Выбрать папку"));
    connect(pick, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Путь к выходным документам"),
                                                              reportFolder_->text());
        if (!dir.isEmpty())
            reportFolder_->setText(dir);
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(reportFolder_, 1);
    folderRow->addWidget(pick);

    auto *shown = new QGroupBox(QStringLiteral("Отображать в табеле реквизиты"), page);
    showBrigade_ = new QCheckBox(QStringLiteral("Код бригады"), shown);
    showGrade_ = new QCheckBox(QStringLiteral("Разряд"), shown);
    showPayment_ = new QCheckBox(QStringLiteral("Признак оплаты"), shown);
    auto *sl = new QHBoxLayout(shown);
    sl->addWidget(showBrigade_);
    sl->addWidget(showGrade_);
    sl->addWidget(showPayment_);
    sl->addStretch(1);

    auto *langBox = new QWidget(page);
    auto *ll = new QHBoxLayout(langBox);
    ll->setContentsMargins(0, 0, 0, 0);
    language_ = new QButtonGroup(this);
    auto *ru = new QRadioButton(QStringLiteral("Русский"), langBox);
    auto *uk = new QRadioButton(QStringLiteral("Украинский"), langBox);
    // The ids mirror the stored reportLanguage strings: "1" for Russian and "0" for Ukrainian, as
    // setForm() and form() read them.
    language_->addButton(ru, 1);
    language_->addButton(uk, 0);
    ll->addWidget(new QLabel(QStringLiteral("Язык отчетов:"), langBox));
    ll->addWidget(ru);
    ll->addWidget(uk);
    ll->addStretch(1);

    auto *sortBox = new QWidget(page);
    auto *sol = new QHBoxLayout(sortBox);
    sol->setContentsMargins(0, 0, 0, 0);
    sort_ = new QButtonGroup(this);
    auto *byName = new QRadioButton(QStringLiteral("сортировать по ФИО"), sortBox);
    auto *byNumber = new QRadioButton(QStringLiteral("сортировать по табельному номеру"), sortBox);
    // form() stores sortByName as checkedId() == 0, so id 0 must stay with the by-name button.
    sort_->addButton(byName, 0);
    sort_->addButton(byNumber, 1);
    sol->addWidget(byName);
    sol->addWidget(byNumber);
    sol->addStretch(1);

    auto *codes = new QGroupBox(QStringLiteral("Краткие обозначения для табеля"), page);
    auto *cl = new QFormLayout(codes);
    // The order of these seven rows must match the codes arrays in setForm() and form() (day,
    // evening, night, overtime, weekend, by order, unexplained), since codes_ is paired with them
    // by index.
    for (const char16_t *label : {u"Явки:", u"Часы работы в вечернее время:", u"Часы работы в ночное время:",
                                  u"Сверхурочные часы работы:", u"Выходные еженедельные, праздничные и нерабочие дни:",
                                  u"Часы работы по приказу:", u"Неявки по невыясн.причинам:"}) {
        auto *e = new QLineEdit(codes);
        e->setMaxLength(10);
        // Wide enough for about 14 average characters plus a margin.
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 14 + 12);
        cl->addRow(QString::fromUtf16(label), e);
        codes_.push_back(e);
    }

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addWidget(shown);
    layout->addWidget(langBox);
    layout->addWidget(sortBox);
    layout->addWidget(codes);
    layout->addStretch(1);
    return page;
}

QWidget *TFParams::buildUpdateTab()
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(QStringLiteral("В случае выхода новой версии программы"), page);
    update_ = new QButtonGroup(this);
    auto *none = new QRadioButton(QStringLiteral("не обновлять автоматически"), group);
    auto *http = new QRadioButton(QStringLiteral("обновлять с HTTP-сервера"), group);
    auto *folder = new QRadioButton(QStringLiteral("обновлять из сетевой папки"), group);
    // The ids are the UpdateMode values, so checkId(update_, int(f.update)) and
    // UpdateMode(checkedId()) convert back and forth.
    update_->addButton(none, int(core::UpdateMode::None));
    update_->addButton(http, int(core::UpdateMode::Http));
    update_->addButton(folder, int(core::UpdateMode::Folder));
    auto *gl = new QVBoxLayout(group);
    gl->addWidget(none);
    gl->addWidget(http);
    gl->addWidget(folder);
    // idToggled fires for both the button being unchecked and the one being checked;
    // updateUpdatePaths() reads the group's current choice, so both calls give the same result.
    connect(update_, &QButtonGroup::idToggled, this, &TFParams::updateUpdatePaths);

    httpPath_ = new QLineEdit(page);
    httpPath_->setMaxLength(255);
    auto *httpRow = new QHBoxLayout;
    httpRow->addWidget(new QLabel(QStringLiteral("http://"), page));
    httpRow->addWidget(httpPath_, 1);

    folderPath_ = new QLineEdit(page);
    folderPath_->setMaxLength(255);
    folderPick_ = new QPushButton(QStringLiteral("..."), page);
    folderPick_->setAutoDefault(false);
    folderPick_->setToolTip(QStringLiteral("Выбрать файл"));
    connect(folderPick_, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Сетевой путь к файлу обновлений"),
                                                       folderPath_->text());
        if (!f.isEmpty())
            folderPath_->setText(f);
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folderPath_, 1);
    folderRow->addWidget(folderPick_);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(new QLabel(QStringLiteral("Путь к файлу обновлений на HTTP-сервере:"), page));
    layout->addLayout(httpRow);
    layout->addWidget(new QLabel(QStringLiteral("Сетевой путь к файлу обновлений:"), page));
    layout->addLayout(folderRow);
    layout->addStretch(1);
    return page;
}

// An empty kind clears the selection, which form() reads back as nullopt.
void TFParams::setUserType(const std::optional<int> &kind)
{
    if (!kind) {
        userType_->setCurrentIndex(-1);
        return;
    }
    // For example, kind 7 missing from the list gets an item "7" appended and selected, so form()
    // returns 7 unchanged.
    int i = userType_->findData(*kind);
    if (i < 0) {
        // A type the list does not hold (or no list at all): shown by its number, kept.
        userType_->addItem(QString::number(*kind), *kind);
        i = userType_->count() - 1;
    }
    userType_->setCurrentIndex(i);
}

void TFParams::setForm(const core::ParametersForm &f)
{
    const core::ParameterRow &r = f.row;
    setUserType(r.dismissedUserType);
    // Keeps the value inside the spin box range; a stored 0 is shown as 1 and is saved as 1.
    newLevel_->setValue(std::clamp(r.newLevel, 1, 32));
    viewFrom_->setCurrentIndex(f.local.viewFrom);
    viewTo_->setCurrentIndex(f.local.viewTo);

    nightOn_->setChecked(r.nightOn);
    setDuration(nightBegin_, r.nightBegin);
    setDuration(nightLength_, r.nightLength);
    eveningOn_->setChecked(r.eveningOn);
    setDuration(eveningBegin_, r.eveningBegin);
    setDuration(eveningLength_, r.eveningLength);
    eveningName_->setText(r.eveningName);
    earlyArrival_->setChecked(r.earlyArrival);
    earlyMinutes_->setValue(r.earlyMinutes);
    lateDeparture_->setChecked(r.lateDeparture);
    lateMinutes_->setValue(r.lateMinutes);
    multiIO_->setChecked(r.multiIO);
    errState_->setChecked(r.noPositionSettings);
    calcNoExit_->setChecked(r.calcNoExit);

    reportFolder_->setText(f.local.reportFolder);
    showBrigade_->setChecked(f.local.showBrigade);
    showGrade_->setChecked(f.local.showGrade);
    showPayment_->setChecked(f.local.showPayment);
    // Only "1" and "0" map to a button. Any other value checks none, and form() then keeps the
    // loaded string. For example, "2" is saved back as "2".
    if (r.reportLanguage == u"1")
        checkId(language_, 1);
    else if (r.reportLanguage == u"0")
        checkId(language_, 0);
    else
        checkNone(language_);
    checkId(sort_, f.local.sortByName ? 0 : 1);
    const QString codes[] = {r.codeDay, r.codeEvening, r.codeNight, r.codeOvertime,
                             r.codeWeekend, r.codeByOrder, r.codeUnexplained};
    // codes_ holds seven edits, which matches the seven entries above.
    for (size_t i = 0; i < codes_.size(); ++i)
        codes_[i]->setText(codes[i]);

    // An unknown mode checks nothing, and form() then saves it as UpdateMode::None.
    checkId(update_, int(f.update));
    httpPath_->setText(f.httpPath);
    folderPath_->setText(f.folderPath);
    // Called explicitly so the end labels and the enabled state of the path fields match the
    // loaded values, whichever change signals the setters above emitted.
    updateEnds();
    updateUpdatePaths();
}

core::ParametersForm TFParams::form() const
{
    // Copying loaded_ first keeps every field the widgets don't cover.
    core::ParametersForm f = loaded_;
    core::ParameterRow &r = f.row;
    // Index -1 (nothing selected) is saved as no type.
    r.dismissedUserType = userType_->currentIndex() >= 0 ? std::optional<int>(userType_->currentData().toInt())
                                                         : std::nullopt;
    r.newLevel = newLevel_->value();
    f.local.viewFrom = viewFrom_->currentIndex();
    f.local.viewTo = viewTo_->currentIndex();

    r.nightOn = nightOn_->isChecked();
    r.nightBegin = durationOf(nightBegin_);
    r.nightLength = durationOf(nightLength_);
    r.eveningOn = eveningOn_->isChecked();
    r.eveningBegin = durationOf(eveningBegin_);
    r.eveningLength = durationOf(eveningLength_);
    r.eveningName = eveningName_->text();
    r.earlyArrival = earlyArrival_->isChecked();
    r.earlyMinutes = earlyMinutes_->value();
    r.lateDeparture = lateDeparture_->isChecked();
    r.lateMinutes = lateMinutes_->value();
    r.multiIO = multiIO_->isChecked();
    r.noPositionSettings = errState_->isChecked();
    r.calcNoExit = calcNoExit_->isChecked();

    f.local.reportFolder = reportFolder_->text();
    f.local.showBrigade = showBrigade_->isChecked();
    f.local.showGrade = showGrade_->isChecked();
    f.local.showPayment = showPayment_->isChecked();
    const int lang = language_->checkedId();
    // With no language button checked, the loaded string is kept.
    r.reportLanguage = lang < 0 ? r.reportLanguage : QString::number(lang);
    // No choice counts as the second: by personnel number.
    f.local.sortByName = sort_->checkedId() == 0;
    QString *codes[] = {&r.codeDay, &r.codeEvening, &r.codeNight, &r.codeOvertime,
                        &r.codeWeekend, &r.codeByOrder, &r.codeUnexplained};
    for (size_t i = 0; i < codes_.size(); ++i)
        *codes[i] = codes_[i]->text().trimmed();

    const int mode = update_->checkedId();
    f.update = mode < 0 ? core::UpdateMode::None : core::UpdateMode(mode);
    f.httpPath = httpPath_->text();
    f.folderPath = folderPath_->text();
    return f;
}

bool TFParams::save()
{
    // The Save button is hidden in read-only mode, but a direct call still refuses here.
    if (readOnly_)
        return false;
    // A time typed only in part is refused, never saved as something else.
    for (TimeField *t : {nightBegin_, nightLength_, eveningBegin_, eveningLength_})
        if (!t->isAcceptable()) {
            // Switches to the work-time tab, where all four fields live, before reporting the
            // field's shown text and focusing it.
            tabs_->setCurrentIndex(1);
            ui_.error(QStringLiteral("Некорректно указано время ") + t->shownText() + QStringLiteral("!"));
            t->setFocus(Qt::OtherFocusReason);
            return false;
        }
    // guarded() returns whether the save went through. On failure the dialog stays open with the
    // user's edits.
    const bool saved = guarded(ui_, QStringLiteral("сохранении параметров"), [this] {
        BusyCursor busy;
        service_.save(form());
    });
    if (saved)
        accept();
    return saved;
}

// Both labels are derived from begin and length through windowEndText, with unparsed fields
// counting as a default Duration.
void TFParams::updateEnds()
{
    nightEnd_->setText(core::windowEndText(durationOf(nightBegin_), durationOf(nightLength_)));
    eveningEnd_->setText(core::windowEndText(durationOf(eveningBegin_), durationOf(eveningLength_)));
}

// Each path is enabled only when its own mode is checked and the dialog can edit. For example,
// with Http checked, only httpPath_ is enabled; with nothing checked (-1), all three are disabled.
void TFParams::updateUpdatePaths()
{
    const int mode = update_->checkedId();
    const bool editable = !readOnly_;
    httpPath_->setEnabled(editable && mode == int(core::UpdateMode::Http));
    folderPath_->setEnabled(editable && mode == int(core::UpdateMode::Folder));
    folderPick_->setEnabled(editable && mode == int(core::UpdateMode::Folder));
}

} // namespace tabu::ui
