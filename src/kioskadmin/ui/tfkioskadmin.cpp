/*
 * Provides the Qt windows for kiosk administration: a computer picker, the terminal directory with
 * an editing form under its grid, the operator list with a dialog per operator, and the
 * violation-mailing window. Every window reads and writes through the kioskadmin services on the
 * shared session, and reports through Interaction. Loads and saves run inside guarded or try
 * blocks, so a failure is shown as a message and not thrown out of a slot. TFTerminals and
 * TFMailing set loading_ while they fill widgets themselves, so signal handlers neither mark the
 * form dirty nor react. Their pending edits are checked before the row changes and in done, when
 * the window closes. Without canEdit, the editing controls are disabled.
 */
#include "kioskadmin/ui/tfkioskadmin.h"

#include "base/errors.h"
#include "core/ui/tferrlist.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/widgetinteraction.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// With autoDefault off, Enter in a line edit does not silently press the first button of the
// window.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

// The grid is read-only and selects one whole row, so a grid row index is also the index into the
// matching rows_ list.
QTableWidget *readOnlyGrid(const QStringList &titles, QWidget *parent)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The grid takes ownership of each new item.
void setCell(QTableWidget *g, int row, int col, const QString &text)
{
    g->setItem(row, col, new QTableWidgetItem(text));
}

// Gives an empty cell for nullopt, and the number otherwise, so 5 shows as "5".
QString optionalText(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QString();
}

// The label wraps its text so it can sit beside the buttons of the mailing window without widening
// it.
QLabel *noteLabel(QWidget *parent)
{
    auto *l = new QLabel(kKioskNote, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

// ---- Computer picker ----

TFNetBrowser::TFNetBrowser(const QString &ownHost, Interaction &ui, QWidget *parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("TFNetBrowser"));
    setWindowTitle(QStringLiteral("Список компьютеров, найденных в сети"));
    list_ = new QListWidget(this);
    // No network browsing service is used here: the list holds this computer's own name,
    // and the administrator adds the names he knows.
    if (!ownHost.isEmpty())
        list_->addItem(ownHost);
    typed_ = new QLineEdit(this);
    typed_->setMaxLength(50);
    typed_->setPlaceholderText(QStringLiteral("Имя компьютера"));
    auto *add = button(QStringLiteral("Добавить"), this);
    auto *pick = button(QStringLiteral("Выбрать"), this);
    auto *exit = button(QStringLiteral("Выход"), this);
    // MatchFixedString compares without regard to letter case. A typed name already listed in
    // another case therefore selects the existing entry and adds no duplicate, and a new name is
    // appended and selected as the last item.
    connect(add, &QPushButton::clicked, this, [this] {
        const QString name = typed_->text().trimmed();
        if (name.isEmpty())
            return;
        const auto found = list_->findItems(name, Qt::MatchFixedString);
        if (found.isEmpty())
            list_->addItem(name);
        list_->setCurrentItem(found.isEmpty() ? list_->item(list_->count() - 1) : found.first());
        typed_->clear();
    });
    connect(pick, &QPushButton::clicked, this, &TFNetBrowser::choose);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TFNetBrowser::choose);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *typedRow = new QHBoxLayout;
    typedRow->addWidget(typed_, 1);
    typedRow->addWidget(add);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pick);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(typedRow);
    layout->addLayout(buttons);
}

// With nothing selected, this shows an error and leaves the picker open. Otherwise it keeps the
// first selected name for chosen() and accepts.
void TFNetBrowser::choose()
{
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) {
        ui_.error(QStringLiteral("Ни один компьютер не выбран!"));
        return;
    }
    chosen_ = selected.first()->text();
    accept();
}

// ---- Terminals ----

TFTerminals::TFTerminals(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), svc_(session)
{
    setObjectName(QStringLiteral("TFTerminals"));
    setWindowTitle(QStringLiteral("Справочник мобильных терминалов"));
    tfproto::setHelpContext(this, 0);
    resize(900, 500);

    // reload fills these eight columns in this order, and "Код\nконтура" shows the raw contour
    // code next to its name.
    grid_ = readOnlyGrid({QStringLiteral("Наименование"), QStringLiteral("Компьютер"), QStringLiteral("Дверь"),
                          QStringLiteral("Внешний контур"), QStringLiteral("Код"), QStringLiteral("Код\nконтура"),
                          QStringLiteral("Уровень"), QStringLiteral("Примечание")},
                         this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(50);
    comp_ = new QLineEdit(this);
    comp_->setMaxLength(50);
    door_ = new QComboBox(this);
    contour_ = new QComboBox(this);
    level_ = new QSpinBox(this);
    // -1 displays as the blank special text and stands for no level. saveRow stores any negative
    // value as nullopt and 0 to 255 as a level.
    level_->setRange(-1, 255);
    level_->setSpecialValueText(QStringLiteral(" "));
    note_ = new QLineEdit(this);
    note_->setMaxLength(255);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование:"), name_);
    form->addRow(QStringLiteral("Компьютер:"), comp_);
    form->addRow(QStringLiteral("Дверь:"), door_);
    form->addRow(QStringLiteral("Внешний контур:"), contour_);
    form->addRow(QStringLiteral("Уровень:"), level_);
    form->addRow(QStringLiteral("Примечание:"), note_);

    auto *insert = button(QStringLiteral("Добавить"), this);
    auto *post = button(QStringLiteral("Сохранить"), this);
    auto *cancel = button(QStringLiteral("Отменить"), this);
    auto *remove = button(QStringLiteral("Удалить"), this);
    auto *find = button(QStringLiteral("Поиск компьютера в сети"), this);
    auto *exit = button(QStringLiteral("Выход"), this);
    // Without rights, every editing control is disabled, while the grid and Exit stay usable for
    // viewing.
    const bool editable = svc_.canEdit();
    for (QWidget *w : std::initializer_list<QWidget *>{insert, post, cancel, remove, find, name_, comp_, door_,
                                                       contour_, level_, note_})
        w->setEnabled(editable);
    connect(insert, &QPushButton::clicked, this, &TFTerminals::insertRow);
    connect(post, &QPushButton::clicked, this, &TFTerminals::saveRow);
    connect(cancel, &QPushButton::clicked, this, &TFTerminals::cancelRow);
    connect(remove, &QPushButton::clicked, this, &TFTerminals::deleteRow);
    connect(find, &QPushButton::clicked, this, &TFTerminals::findComputer);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // The grid's context menu offers a single action, which clears the contour of the row being
    // edited.
    auto *clear = new QAction(QStringLiteral("Очистить поле \"Внешний контур\""), grid_);
    clear->setEnabled(editable);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->addAction(clear);
    connect(clear, &QAction::triggered, this, &TFTerminals::clearContour);

    // textEdited fires only on typing, not on setText. The combos and the spin box also signal on
    // programmatic changes, which is why markDirty checks loading_.
    for (QLineEdit *e : {name_, comp_, note_})
        connect(e, &QLineEdit::textEdited, this, &TFTerminals::markDirty);
    for (QComboBox *c : {door_, contour_})
        connect(c, &QComboBox::currentIndexChanged, this, &TFTerminals::markDirty);
    connect(level_, &QSpinBox::valueChanged, this, &TFTerminals::markDirty);
    // When the current row changes with unsaved edits, a save is tried first. If it fails, the
    // selection goes back to the previous row under loading_, so this handler ignores that move
    // and the typed values stay on screen.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
        if (loading_ || row == prev)
            return;
        if (dirty_ && !saveRow()) {
            loading_ = true;
            grid_->setCurrentCell(prev, 0);
            loading_ = false;
            return;
        }
        showCurrent();
    });

    auto *tools = new QHBoxLayout;
    tools->addWidget(find);
    tools->addStretch(1);
    tools->addWidget(exit);
    auto *nav = new QHBoxLayout;
    for (QPushButton *b : {insert, post, cancel, remove})
        nav->addWidget(b);
    nav->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(grid_, 1);
    layout->addLayout(form);
    layout->addLayout(nav);
    layout->addWidget(noteLabel(this));

    // The blank first item, with data 0, stands for no door or no contour. loading_ keeps the
    // filling from marking the form dirty, and reload(0) selects the first terminal.
    guarded(ui_, QStringLiteral("открытии справочника мобильных терминалов"), [this] {
        BusyCursor busy;
        loading_ = true;
        door_->addItem(QString(), 0);
        for (const kioskadmin::Choice &d : svc_.doors())
            door_->addItem(d.name, d.code);
        contour_->addItem(QString(), 0);
        for (const kioskadmin::Choice &k : svc_.contours())
            contour_->addItem(k.name, k.code);
        loading_ = false;
        reload(0);
    });
}

// Rebuilds the grid from the service. It selects the row whose code is selectCode, else the first
// row, else no row (-1) when the list is empty. A door or contour code missing from its combo
// gives findData -1, and itemText(-1) is empty, so the cell is blank.
void TFTerminals::reload(int selectCode)
{
    loading_ = true;
    rows_ = svc_.list();
    grid_->setRowCount(int(rows_.size()));
    int select = rows_.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows_.size(); ++i) {
        const kioskadmin::Terminal &t = rows_[i];
        setCell(grid_, i, 0, t.name);
        setCell(grid_, i, 1, t.computer);
        setCell(grid_, i, 2, t.door ? door_->itemText(door_->findData(*t.door)) : QString());
        setCell(grid_, i, 3, t.contour ? contour_->itemText(contour_->findData(*t.contour)) : QString());
        setCell(grid_, i, 4, QString::number(t.code));
        setCell(grid_, i, 5, optionalText(t.contour));
        setCell(grid_, i, 6, optionalText(t.level));
        setCell(grid_, i, 7, t.note);
        if (t.code == selectCode)
            select = i;
    }
    grid_->setCurrentCell(select, 0);
    loading_ = false;
    showCurrent();
}

// With no current row, current_ becomes a default Terminal whose code is 0, which save treats as a
// new row. A findData result of -1 is clamped to the blank item. Filling the fields clears dirty_.
void TFTerminals::showCurrent()
{
    const int row = grid_->currentRow();
    current_ = row >= 0 && row < rows_.size() ? rows_[row] : kioskadmin::Terminal{};
    loading_ = true;
    name_->setText(current_.name);
    comp_->setText(current_.computer);
    door_->setCurrentIndex(std::max(0, door_->findData(current_.door.value_or(0))));
    contour_->setCurrentIndex(std::max(0, contour_->findData(current_.contour.value_or(0))));
    level_->setValue(current_.level.value_or(-1));
    note_->setText(current_.note);
    loading_ = false;
    dirty_ = false;
}

void TFTerminals::markDirty()
{
    if (!loading_)
        dirty_ = true;
}

// Pending edits are saved first, and a failed save cancels the insert. Clearing the current cell
// makes showCurrent give an empty form. dirty_ is set after that call, because showCurrent clears
// it, so even an untouched new row is submitted on the next row change or close.
void TFTerminals::insertRow()
{
    if (dirty_ && !saveRow())
        return;
    loading_ = true;
    grid_->clearSelection();
    grid_->setCurrentCell(-1, -1);
    loading_ = false;
    showCurrent();
    dirty_ = true;
    name_->setFocus();
}

// A clean form counts as saved. The row starts from current_ so that it keeps its code, and a
// combo at index 0 becomes nullopt. A UserError shows as a warning and any other failure as an
// error. Both return false and keep dirty_, so the typed values survive. On success, reload
// selects the saved code.
bool TFTerminals::saveRow()
{
    if (!dirty_)
        return true;
    kioskadmin::Terminal t = current_;
    t.name = name_->text();
    t.computer = comp_->text();
    const int door = door_->currentData().toInt();
    t.door = door_->currentIndex() > 0 ? std::optional<int>(door) : std::nullopt;
    t.contour = contour_->currentIndex() > 0 ? std::optional<int>(contour_->currentData().toInt()) : std::nullopt;
    t.level = level_->value() >= 0 ? std::optional<int>(level_->value()) : std::nullopt;
    t.note = note_->text();
    int code = 0;
    try {
        BusyCursor busy;
        code = svc_.save(t);
    } catch (const UserError &e) {
        ui_.warn(e.text());
        return false;
    } catch (const std::exception &e) {
        ui_.error(failureText(e, QStringLiteral("сохранении терминала")));
        return false;
    }
    dirty_ = false;
    guarded(ui_, QStringLiteral("открытии справочника мобильных терминалов"), [this, code] { reload(code); });
    return true;
}

// Shows current_ again from the last loaded list, which drops whatever was typed.
void TFTerminals::cancelRow()
{
    showCurrent();
}

// Code 0 is a new row that was never saved, so it is only discarded. A stored row is deleted only
// if remove's question is answered Yes, after which the list reloads.
void TFTerminals::deleteRow()
{
    if (current_.code == 0) {
        showCurrent();
        return;
    }
    guarded(ui_, QStringLiteral("удалении терминала"), [this] {
        if (svc_.remove(current_.code, ui_)) {
            dirty_ = false;
            reload(0);
        }
    });
}

// With no stored row and nothing typed, there is nothing to clear. Otherwise the contour goes to
// the blank item and the row counts as changed.
void TFTerminals::clearContour()
{
    if (current_.code == 0 && !dirty_)
        return;
    contour_->setCurrentIndex(0);
    dirty_ = true;
}

// A clean form starts a new row, so the picked name becomes a new terminal. A dirty form receives
// the name in the row being edited.
void TFTerminals::takeComputer(const QString &name)
{
    if (!dirty_)
        insertRow();
    comp_->setText(name);
    dirty_ = true;
}

// browser_ is a child of this window, so Qt deletes it along with the window. Names added in the
// picker stay listed for later picks.
void TFTerminals::findComputer()
{
    // The picker is made once and kept with the window, its list filled when it is made.
    if (!browser_)
        browser_ = new TFNetBrowser(s_.hostName, ui_, this);
    if (browser_->exec() == QDialog::Accepted && !browser_->chosen().isEmpty())
        takeComputer(browser_->chosen());
}

// accept, reject and Esc all end here. Answering Yes and failing to save keeps the window open.
// Answering No drops the edits before closing.
void TFTerminals::done(int r)
{
    if (dirty_) {
        if (ui_.confirm(QStringLiteral("Сохранить изменения?"))) {
            if (!saveRow())
                return;
        } else {
            showCurrent();
        }
    }
    QDialog::done(r);
}

// ---- Operator dialog ----

TFMobileOper::TFMobileOper(core::Session &session, Interaction &ui, int code, QWidget *parent)
    : QDialog(parent), ui_(ui), svc_(session)
{
    setObjectName(QStringLiteral("TFMobileOper"));
    setWindowTitle(QStringLiteral("Данные оператора мобильного терминала"));
    tfproto::setHelpContext(this, 0);
    person_ = new QComboBox(this);
    person_->setMaxVisibleItems(14);
    nick_ = new QLineEdit(this);
    // The field limits match kMaxNick and kMaxPassword, which the service also uses.
    nick_->setMaxLength(kioskadmin::kMaxNick);
    pass_ = new QLineEdit(this);
    confirm_ = new QLineEdit(this);
    for (QLineEdit *e : {pass_, confirm_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(kioskadmin::kMaxPassword);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ФИО"), person_);
    form->addRow(QStringLiteral("Имя в системе:"), nick_);
    form->addRow(QStringLiteral("Пароль:"), pass_);
    form->addRow(QStringLiteral("Подтверждение:"), confirm_);
    auto *save = button(QStringLiteral("Сохранить"), this);
    auto *exit = button(QStringLiteral("Выход"), this);
    save->setEnabled(svc_.canEdit());
    connect(save, &QPushButton::clicked, this, &TFMobileOper::save);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on the user's choice, not on setCurrentIndex below, so loading an
    // existing operator does not replace his stored login name.
    connect(person_, &QComboBox::activated, this, &TFMobileOper::personChosen);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (code != 0) {
        auto *hint = new QLabel(QStringLiteral("Оставьте пароль пустым, чтобы не менять его."), this);
        layout->addWidget(hint);
    }
    layout->addLayout(buttons);

    // For a new operator, form_ keeps userId 0, which selects the blank item. For an existing one,
    // findData -1 for a person missing from the list is clamped to the blank item too.
    guarded(ui_, QStringLiteral("открытии данных оператора"), [this, code] {
        BusyCursor busy;
        persons_ = svc_.persons();
        person_->addItem(QString(), 0);
        for (const kioskadmin::Person &p : persons_)
            person_->addItem(p.fullName, p.userId);
        if (code != 0) {
            form_ = svc_.load(code);
            nick_->setText(form_.nick);
        }
        person_->setCurrentIndex(std::max(0, person_->findData(form_.userId)));
    });
}

// suggestedNick decides whether the chosen person's surname replaces the name in the field.
void TFMobileOper::personChosen()
{
    const int id = person_->currentData().toInt();
    for (const kioskadmin::Person &p : persons_)
        if (p.userId == id)
            nick_->setText(kioskadmin::OperatorService::suggestedNick(nick_->text(), p));
}

// The form starts from form_, so its code stays 0 for a new operator. On success the returned code
// is kept in form_, which is where the list window reads it to select the saved row. On failure
// the dialog stays open with the typed values.
void TFMobileOper::save()
{
    kioskadmin::OperatorForm f = form_;
    f.userId = person_->currentData().toInt();
    f.nick = nick_->text();
    f.password = pass_->text();
    f.confirmation = confirm_->text();
    try {
        BusyCursor busy;
        form_.code = svc_.save(f);
    } catch (const UserError &e) {
        ui_.warn(e.text());
        return;
    } catch (const std::exception &e) {
        ui_.error(failureText(e, QStringLiteral("сохранении оператора")));
        return;
    }
    accept();
}

// ---- Operators ----

TFMobileOpers::TFMobileOpers(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), svc_(session)
{
    setObjectName(QStringLiteral("TFMobileOpers"));
    setWindowTitle(QStringLiteral("Справочник операторов мобильных терминалов"));
    tfproto::setHelpContext(this, 0);
    resize(600, 400);
    grid_ = readOnlyGrid({QStringLiteral("ФИО"), QStringLiteral("Имя в системе")}, this);
    auto *add = button(QStringLiteral("Добавить оператора"), this);
    auto *del = button(QStringLiteral("Удалить оператора"), this);
    auto *edit = button(QStringLiteral("Редактировать свойства оператора"), this);
    auto *exit = button(QStringLiteral("Выход"), this);
    // Without rights, the list can only be viewed. Double-click also checks editable, because the
    // grid itself stays enabled.
    const bool editable = svc_.canEdit();
    for (QPushButton *b : {add, del, edit})
        b->setEnabled(editable);
    connect(add, &QPushButton::clicked, this, [this] { openOperator(0); });
    connect(edit, &QPushButton::clicked, this, [this] {
        if (currentCode() != 0)
            openOperator(currentCode());
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this, editable] {
        if (editable && currentCode() != 0)
            openOperator(currentCode());
    });
    // Code 0 means no row is selected. The deletion, with its confirmation, runs under guarded,
    // and the list reloads only after a Yes.
    connect(del, &QPushButton::clicked, this, [this] {
        if (currentCode() == 0)
            return;
        guarded(ui_, QStringLiteral("удалении оператора"), [this] {
            if (svc_.remove(currentCode(), ui_))
                reload(0);
        });
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *tools = new QHBoxLayout;
    for (QPushButton *b : {add, del, edit})
        tools->addWidget(b);
    tools->addStretch(1);
    tools->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(grid_, 1);
    layout->addWidget(noteLabel(this));
    guarded(ui_, QStringLiteral("открытии справочника операторов"), [this] { reload(0); });
}

// Returns 0 when no row is current. Since 0 also means a new operator to openOperator, every
// caller that edits or deletes checks for it.
int TFMobileOpers::currentCode() const
{
    const int row = grid_->currentRow();
    return row >= 0 && row < rows_.size() ? rows_[row].code : 0;
}

// Selects the row with selectCode, else the first row, else none when the list is empty.
void TFMobileOpers::reload(int selectCode)
{
    BusyCursor busy;
    rows_ = svc_.list();
    grid_->setRowCount(int(rows_.size()));
    int select = rows_.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows_.size(); ++i) {
        setCell(grid_, i, 0, rows_[i].fullName);
        setCell(grid_, i, 1, rows_[i].nick);
        if (rows_[i].code == selectCode)
            select = i;
    }
    grid_->setCurrentCell(select, 0);
}

// The modal dialog lives on the stack. After it is accepted, the list reloads and selects
// w.code(), which for a new operator is the code just drawn.
void TFMobileOpers::openOperator(int code)
{
    TFMobileOper w(s_, ui_, code, this);
    if (w.exec() == QDialog::Accepted)
        guarded(ui_, QStringLiteral("открытии справочника операторов"), [this, &w] { reload(w.code()); });
}

// ---- Mailing ----

TFMailing::TFMailing(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), svc_(session)
{
    setObjectName(QStringLiteral("TFMailing"));
    setWindowTitle(QStringLiteral("Настройки рассылки сообщений о нарушениях на мобильных терминалах"));
    tfproto::setHelpContext(this, 0);
    resize(800, 500);
    const bool editable = svc_.canEdit();

    auto *smtp = new QGroupBox(QStringLiteral("Настройки SMTP-сервера для рассылки сообщений"), this);
    host_ = new QLineEdit(smtp);
    host_->setMaxLength(150);
    user_ = new QLineEdit(smtp);
    user_->setMaxLength(150);
    pass_ = new QLineEdit(smtp);
    pass_->setMaxLength(50);
    pass_->setEchoMode(QLineEdit::Password);
    // An empty password field means the stored password is kept, both when saving and when
    // testing.
    pass_->setPlaceholderText(QStringLiteral("не изменять"));
    from_ = new QLineEdit(smtp);
    from_->setMaxLength(150);
    charset_ = new QComboBox(smtp);
    // The combo is editable, so any name can be typed. The listed sets are only suggestions, and
    // testMessage falls back to UTF-8 for a name iconv cannot use.
    charset_->setEditable(true);
    charset_->addItems(kioskadmin::kCharsets);
    auto *smtpForm = new QFormLayout;
    smtpForm->addRow(QStringLiteral("Host:"), host_);
    smtpForm->addRow(QStringLiteral("UserName:"), user_);
    smtpForm->addRow(QStringLiteral("Password:"), pass_);
    smtpForm->addRow(QStringLiteral("От кого:"), from_);
    smtpForm->addRow(QStringLiteral("Кодировка:"), charset_);
    auto *smtpSave = button(QStringLiteral("Сохранить"), smtp);
    auto *smtpCancel = button(QStringLiteral("Отменить"), smtp);
    auto *smtpButtons = new QHBoxLayout;
    smtpButtons->addStretch(1);
    smtpButtons->addWidget(smtpSave);
    smtpButtons->addWidget(smtpCancel);
    auto *smtpLayout = new QVBoxLayout(smtp);
    smtpLayout->addLayout(smtpForm);
    smtpLayout->addLayout(smtpButtons);
    for (QWidget *w : std::initializer_list<QWidget *>{host_, user_, pass_, from_, charset_, smtpSave, smtpCancel})
        w->setEnabled(editable);
    // textEdited only reports typing. The charset combo's currentTextChanged also fires on
    // setCurrentText in loadSettings, so both handlers check loading_.
    for (QLineEdit *e : {host_, user_, pass_, from_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!loading_)
                smtpDirty_ = true;
        });
    connect(charset_, &QComboBox::currentTextChanged, this, [this] {
        if (!loading_)
            smtpDirty_ = true;
    });
    connect(smtpSave, &QPushButton::clicked, this, &TFMailing::saveSettings);
    // Cancel reloads the stored settings, which also resets smtpDirty_.
    connect(smtpCancel, &QPushButton::clicked, this,
            [this] { guarded(ui_, QStringLiteral("открытии настроек рассылки"), [this] { loadSettings(); }); });

    auto *left = new QGroupBox(QStringLiteral("  Адреса электронной почты"), this);
    addresses_ = new QListWidget(left);
    address_ = new QLineEdit(left);
    address_->setMaxLength(255);
    auto *addAddr = button(QStringLiteral("Добавить"), left);
    auto *editAddr = button(QStringLiteral("Изменить"), left);
    auto *delAddr = button(QStringLiteral("Удалить"), left);
    auto *leftButtons = new QHBoxLayout;
    for (QPushButton *b : {addAddr, editAddr, delAddr})
        leftButtons->addWidget(b);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(addresses_, 1);
    leftLayout->addWidget(address_);
    leftLayout->addLayout(leftButtons);
    for (QWidget *w : std::initializer_list<QWidget *>{address_, addAddr, editAddr, delAddr})
        w->setEnabled(editable);
    connect(addAddr, &QPushButton::clicked, this, &TFMailing::addAddress);
    connect(editAddr, &QPushButton::clicked, this, &TFMailing::editAddress);
    connect(delAddr, &QPushButton::clicked, this, &TFMailing::deleteAddress);
    // While reloadAddresses refills the list, this handler is skipped. Otherwise the chosen
    // address is copied into the edit field and its terminals are loaded.
    connect(addresses_, &QListWidget::currentRowChanged, this, [this] {
        if (loading_)
            return;
        const int row = addresses_->currentRow();
        address_->setText(row >= 0 && row < addressRows_.size() ? addressRows_[row].address : QString());
        guarded(ui_, QStringLiteral("открытии списка рассылки"), [this] { reloadLinks(); });
    });

    auto *right = new QGroupBox(QStringLiteral("На выбранный адрес"), this);
    auto *rightCaption = new QLabel(QStringLiteral("отсылать сообщения с:"), right);
    links_ = new QListWidget(right);
    terminal_ = new QComboBox(right);
    auto *addLink = button(QStringLiteral("Добавить"), right);
    auto *delLink = button(QStringLiteral("Удалить"), right);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addWidget(terminal_, 1);
    rightButtons->addWidget(addLink);
    rightButtons->addWidget(delLink);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(rightCaption);
    rightLayout->addWidget(links_, 1);
    rightLayout->addLayout(rightButtons);
    for (QWidget *w : std::initializer_list<QWidget *>{terminal_, addLink, delLink})
        w->setEnabled(editable);
    connect(addLink, &QPushButton::clicked, this, &TFMailing::addLink);
    connect(delLink, &QPushButton::clicked, this, &TFMailing::deleteLink);

    auto *testConn = button(QStringLiteral("Тест соединения"), this);
    auto *testMail = button(QStringLiteral("Тест рассылки"), this);
    auto *exit = button(QStringLiteral("Выход"), this);
    connect(testConn, &QPushButton::clicked, this, &TFMailing::testConnection);
    connect(testMail, &QPushButton::clicked, this, &TFMailing::testMailing);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *lists = new QHBoxLayout;
    lists->addWidget(left, 1);
    lists->addWidget(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(noteLabel(this), 1);
    bottom->addWidget(testConn);
    bottom->addWidget(testMail);
    bottom->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(smtp);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    guarded(ui_, QStringLiteral("открытии настроек рассылки"), [this] {
        BusyCursor busy;
        // The terminals are read once, when the window opens. They fill the combo and name the
        // links, and later changes to the directory show up only after the window is reopened.
        terminals_ = kioskadmin::TerminalService(s_).list();
        for (const kioskadmin::Terminal &t : terminals_)
            terminal_->addItem(t.name, t.code);
        loadSettings();
        reloadAddresses(0);
    });
}

// The password field is always cleared, so the stored password is never shown or sent back
// unchanged.
void TFMailing::loadSettings()
{
    const kioskadmin::SmtpSettings st = svc_.settings();
    loading_ = true;
    host_->setText(st.host);
    user_->setText(st.user);
    pass_->clear();
    from_->setText(st.from);
    charset_->setCurrentText(st.charset);
    loading_ = false;
    // A settings row not stored yet counts as a change until it is saved or cancelled.
    smtpDirty_ = !st.exists && svc_.canEdit();
}

// exists stays false because saveSettings does not take it from here. An empty newPassword keeps
// the stored password.
kioskadmin::SmtpSettings TFMailing::typedSettings() const
{
    kioskadmin::SmtpSettings st;
    st.host = host_->text();
    st.user = user_->text();
    st.newPassword = pass_->text();
    st.from = from_->text();
    st.charset = charset_->currentText();
    return st;
}

// The dirty flag and the typed password are cleared only when guarded reports that the save
// succeeded. A failed save keeps both, so the user can retry.
void TFMailing::saveSettings()
{
    if (guarded(ui_, QStringLiteral("сохранении настроек SMTP-сервера"), [this] {
            BusyCursor busy;
            svc_.saveSettings(typedSettings());
        })) {
        smtpDirty_ = false;
        pass_->clear();
    }
}

// Returns false only when the user chose to save and the save failed, because smtpDirty_ is still
// set. Declining reloads the stored values and allows the window to close.
bool TFMailing::askSaveSettings()
{
    if (!smtpDirty_)
        return true;
    if (ui_.confirm(kioskadmin::kSmtpChangedQuestion)) {
        saveSettings();
        return !smtpDirty_;
    }
    guarded(ui_, QStringLiteral("открытии настроек рассылки"), [this] { loadSettings(); });
    smtpDirty_ = false;
    return true;
}

// loading_ blocks the currentRowChanged handler while the list is refilled, so reloadLinks is
// called once explicitly at the end. A missing selectId falls back to the first address.
void TFMailing::reloadAddresses(int selectId)
{
    addressRows_ = svc_.addresses();
    loading_ = true;
    addresses_->clear();
    int select = addressRows_.isEmpty() ? -1 : 0;
    for (int i = 0; i < addressRows_.size(); ++i) {
        addresses_->addItem(addressRows_[i].address);
        if (addressRows_[i].id == selectId)
            select = i;
    }
    addresses_->setCurrentRow(select);
    address_->setText(select >= 0 ? addressRows_[select].address : QString());
    loading_ = false;
    reloadLinks();
}

int TFMailing::currentAddress() const
{
    const int row = addresses_->currentRow();
    return row >= 0 && row < addressRows_.size() ? addressRows_[row].id : 0;
}

// linkRows_ and the list items share their indexes, which deleteLink relies on. A link whose
// terminal is not in terminals_ shows an empty name.
void TFMailing::reloadLinks()
{
    links_->clear();
    linkRows_.clear();
    const int id = currentAddress();
    if (id == 0)
        return;
    linkRows_ = svc_.links(id);
    for (const kioskadmin::Link &l : linkRows_) {
        QString name;
        for (const kioskadmin::Terminal &t : terminals_)
            if (t.code == l.terminal)
                name = t.name;
        links_->addItem(name);
    }
}

// Id 0 makes the service store a new address, and the reload selects the id it returns.
void TFMailing::addAddress()
{
    guarded(ui_, QStringLiteral("сохранении адреса"), [this] {
        reloadAddresses(svc_.saveAddress({0, address_->text()}));
    });
}

void TFMailing::editAddress()
{
    const int id = currentAddress();
    if (id == 0)
        return;
    guarded(ui_, QStringLiteral("сохранении адреса"), [this, id] {
        reloadAddresses(svc_.saveAddress({id, address_->text()}));
    });
}

void TFMailing::deleteAddress()
{
    const int id = currentAddress();
    if (id == 0)
        return;
    guarded(ui_, QStringLiteral("удалении адреса"), [this, id] {
        if (svc_.removeAddress(id, ui_))
            reloadAddresses(0);
    });
}

// Nothing happens without a selected address or without any terminal in the combo, where
// currentIndex is -1.
void TFMailing::addLink()
{
    const int id = currentAddress();
    if (id == 0 || terminal_->currentIndex() < 0)
        return;
    guarded(ui_, QStringLiteral("сохранении списка рассылки"), [this, id] {
        svc_.saveLink(id, {0, terminal_->currentData().toInt()});
        reloadLinks();
    });
}

// The list row is used as the index into linkRows_, which reloadLinks fills in the same order.
void TFMailing::deleteLink()
{
    const int row = links_->currentRow();
    if (row < 0 || row >= linkRows_.size())
        return;
    guarded(ui_, QStringLiteral("удалении из списка рассылки"), [this, row] {
        svc_.removeLink(linkRows_[row].code);
        reloadLinks();
    });
}

// The test uses the values in the window, even unsaved ones, with port_. The busy cursor is scoped
// to the network call so it is gone before the message appears. The detailed error text is not
// shown; only kNoConnection is.
void TFMailing::testConnection()
{
    guarded(ui_, QStringLiteral("тесте соединения"), [this] {
        std::optional<QString> error;
        {
            BusyCursor busy;
            error = kioskadmin::testConnection(svc_.server(typedSettings(), port_));
        }
        if (error)
            ui_.error(kioskadmin::kNoConnection);
        else
            ui_.inform(kioskadmin::kConnectOk);
    });
}

// The test uses the addresses as last loaded into addressRows_. A UserError, such as an
// unreachable server, is shown inside the lambda and leaves lines empty, so no report opens. ok is
// false when guarded caught any other failure.
void TFMailing::testMailing()
{
    QStringList lines;
    const bool ok = guarded(ui_, QStringLiteral("тесте рассылки"), [this, &lines] {
        QStringList addresses;
        for (const kioskadmin::Address &a : addressRows_)
            addresses << a.address;
        if (addresses.isEmpty()) {
            ui_.inform(kioskadmin::kNoAddresses);
            return;
        }
        BusyCursor busy;
        try {
            lines = kioskadmin::testMailing(svc_.server(typedSettings(), port_), addresses);
        } catch (const UserError &e) {
            ui_.error(e.text());
        }
    });
    if (!ok || lines.isEmpty())
        return;
    TFErrList list(ui_, s_, this);
    list.setWindowTitle(QStringLiteral("Результаты теста"));
    list.setLines(lines);
    list.exec();
}

// Each way of closing goes through askSaveSettings, so unsaved SMTP settings are offered for
// saving, and a failed save keeps the window open.
void TFMailing::done(int r)
{
    if (!askSaveSettings())
        return;
    QDialog::done(r);
}

} // namespace tabu::ui
