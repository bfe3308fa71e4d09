/*
 * Provides the two dialogs and the two commands for schedule blanks. TFGraphParams lets the user
 * choose all accountable departments, one department or a hand-made list, plus a month and an
 * output folder, and turns them into a BlankWriteRequest; TFGraphLoad asks only for the folder to
 * load from. Both prefill from the blanks section of the session's ini file and write back to it
 * on acceptance, when an ini file exists. The commands check the service rights, run the dialog,
 * call the service under a busy cursor and report the files created or the load log.
 */
#include "schedules/ui/blankswindows.h"

#include "base/errors.h"
#include "core/timekeepers.h"
#include "core/ui/deptree.h"
#include "core/ui/placement.h"
#include "core/ui/tferrlist.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/calendar.h"
#include "xlsx/rulang.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tabu::ui {

using schedules::kBlanksDepartmentsKey;
using schedules::kBlanksFolderKey;
using schedules::kBlanksIniSection;
using schedules::kBlanksLoadFolderKey;

namespace {

constexpr int kHelpContext = 159;

// The "..." button opens a folder chooser starting at the edit's text; cancelling leaves the text
// as it was, a chosen folder is written with the platform's separators.
QHBoxLayout *folderRow(QWidget *owner, QLineEdit *edit)
{
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    auto *browse = new QPushButton(QStringLiteral("..."), owner);
    browse->setMaximumWidth(32);
    QObject::connect(browse, &QPushButton::clicked, owner, [owner, edit] {
        const QString d = QFileDialog::getExistingDirectory(owner, QString(), edit->text());
        if (!d.isEmpty())
            edit->setText(QDir::toNativeSeparators(d));
    });
    row->addWidget(browse);
    return row;
}

// Without an ini file reads give an empty string and writes are dropped, so the dialogs simply
// start blank.
QString readIni(core::Session &s, const QString &key)
{
    return s.ini ? s.ini->readString(kBlanksIniSection, key) : QString();
}

void writeIni(core::Session &s, const QString &key, const QString &value)
{
    if (s.ini)
        s.ini->writeString(kBlanksIniSection, key, value);
}

} // namespace

// ---------------------------------------------------------------- "Параметры графика"

TFGraphParams::TFGraphParams(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                             QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui)
{
    setObjectName(QStringLiteral("TFGraphParams"));
    setWindowTitle(QStringLiteral("Параметры графика"));
    setProperty("helpContext", kHelpContext);
    if (s.ini)
        rememberPlacement(this, *s.ini);
    // The service here only supplies the departments in scope for the combo.
    schedules::ScheduleBlanksService svc(s);

    auto *top = new QVBoxLayout(this);
    all_ = new QRadioButton(QStringLiteral("Для всех подотчетных подразделений"), this);
    one_ = new QRadioButton(QStringLiteral("Для подразделения"), this);
    listed_ = new QRadioButton(QStringLiteral("Для выбранных подразделений"), this);
    all_->setChecked(true);
    top->addWidget(all_);
    auto *oneRow = new QHBoxLayout;
    oneRow->addWidget(one_);
    department_ = new QComboBox(this);
    // Index 0 is an empty entry with code 0 meaning no department; pickDepartment, accept and the
    // restore loop below all treat an index or code of 0 or less as nothing picked.
    department_->addItem(QString(), 0);
    for (const schedules::NamedItem &d : svc.scopeDepartments())
        department_->addItem(d.name, d.code);
    department_->setCurrentIndex(0);
    oneRow->addWidget(department_, 1);
    top->addLayout(oneRow);
    top->addWidget(listed_);

    auto *pick = new QHBoxLayout;
    list_ = new QListWidget(this);
    auto *arrows = new QVBoxLayout;
    auto *add = new QPushButton(QStringLiteral("←"), this);
    auto *remove = new QPushButton(QStringLiteral("→"), this);
    add->setToolTip(QStringLiteral("Добавить подразделение в список"));
    remove->setToolTip(QStringLiteral("Убрать подразделение из списка"));
    arrows->addStretch();
    arrows->addWidget(add);
    arrows->addWidget(remove);
    arrows->addStretch();
    // The tree shows the departments passed in by the caller, independent of the combo's list;
    // adding from it checks only for a duplicate code.
    tree_ = new DepTreeWidget(this);
    tree_->setDepartments(tree);
    tree_->expandTop();
    pick->addWidget(list_, 1);
    pick->addLayout(arrows);
    pick->addWidget(tree_, 1);
    top->addLayout(pick, 1);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("На период:"), this), 0, 0);
    month_ = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        month_->addItem(xlsx::monthName(xlsx::Lang::Russian, m), m);
    year_ = new QSpinBox(this);
    year_->setRange(1990, 3000);
    auto *period = new QHBoxLayout;
    period->addWidget(month_);
    period->addWidget(year_);
    period->addStretch();
    grid->addLayout(period, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Путь к выходным файлам:"), this), 1, 0);
    folder_ = new QLineEdit(this);
    grid->addLayout(folderRow(this, folder_), 1, 1);
    top->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    auto *create = new QPushButton(QStringLiteral("Создать"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    create->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(create);
    buttons->addWidget(close);
    top->addLayout(buttons);

    const Moment today = s.clock->today();
    // The period starts at the session clock's current month.
    setMonth(today.month(), today.year());
    folder_->setText(readIni(s, kBlanksFolderKey));
    // The list as last chosen: pieces that are numbers and departments of the timekeeper.
    for (const QString &piece : readIni(s, kBlanksDepartmentsKey).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = piece.trimmed().toInt(&ok);
        // A piece that is not a number, a code the combo lacks (findData gives -1) or the empty
        // entry is skipped, and a name already listed is not added again; e.g. "12, x,12" adds
        // department 12 once, if the combo has it.
        const int at = ok ? department_->findData(code) : -1;
        if (at > 0 && list_->findItems(department_->itemText(at), Qt::MatchExactly).isEmpty()) {
            auto *item = new QListWidgetItem(department_->itemText(at), list_);
            item->setData(Qt::UserRole, code);
        }
    }

    // activated fires only on a user's choice, not on setCurrentIndex, so the restore above and
    // pickDepartment do not trigger it; choosing the empty entry leaves the scope unchanged.
    connect(department_, &QComboBox::activated, this, [this] {
        if (department_->currentData().toInt() > 0)
            one_->setChecked(true);
    });
    connect(add, &QPushButton::clicked, this, &TFGraphParams::addSelectedFromTree);
    connect(remove, &QPushButton::clicked, this, &TFGraphParams::removeSelectedFromList);
    connect(create, &QPushButton::clicked, this, &TFGraphParams::accept);
    connect(close, &QPushButton::clicked, this, &TFGraphParams::reject);
    resize(760, 560);
}

TFGraphParams::Scope TFGraphParams::scope() const
{
    // One wins over Listed, and All is the fallback when neither is checked.
    return one_->isChecked() ? Scope::One : listed_->isChecked() ? Scope::Listed : Scope::All;
}

void TFGraphParams::setScope(Scope scope)
{
    (scope == Scope::One ? one_ : scope == Scope::Listed ? listed_ : all_)->setChecked(true);
}

bool TFGraphParams::pickDepartment(int code)
{
    // Returns false for an unknown code and for 0, which would select the empty entry.
    const int at = department_->findData(code);
    if (at <= 0)
        return false;
    department_->setCurrentIndex(at);
    one_->setChecked(true);
    return true;
}

void TFGraphParams::addSelectedFromTree()
{
    const QTreeWidgetItem *node = tree_->selectedNode();
    if (!node)
        return;
    const int code = DepTreeWidget::codeOf(node);
    // Duplicates are found by code here, whereas the ini restore compares by displayed name.
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toInt() == code)
            return;
    auto *item = new QListWidgetItem(node->text(0), list_);
    item->setData(Qt::UserRole, code);
    // Adding a department switches the scope to the list.
    listed_->setChecked(true);
}

void TFGraphParams::removeSelectedFromList()
{
    // With no current item this deletes a null pointer, which does nothing; deleting the item
    // takes it out of the list.
    delete list_->currentItem();
}

std::vector<int> TFGraphParams::listedDepartments() const
{
    std::vector<int> out;
    for (int i = 0; i < list_->count(); ++i)
        out.push_back(list_->item(i)->data(Qt::UserRole).toInt());
    return out;
}

void TFGraphParams::setMonth(int month, int year)
{
    // Months 1..12 were added in order, so month m sits at index m - 1.
    month_->setCurrentIndex(month - 1);
    year_->setValue(year);
}

void TFGraphParams::setFolder(const QString &folder)
{
    folder_->setText(folder);
}

schedules::BlankWriteRequest TFGraphParams::request() const
{
    schedules::BlankWriteRequest r;
    // Month index 0..11 becomes month 1..12, on the first day of that month.
    r.month = Moment::date(year_->value(), month_->currentIndex() + 1, 1);
    r.folder = folder_->text().trimmed();
    // For the All scope the departments stay empty.
    if (scope() == Scope::One)
        r.departments = {department_->currentData().toInt()};
    else if (scope() == Scope::Listed)
        r.departments = listedDepartments();
    return r;
}

void TFGraphParams::accept()
{
    bool ok = true;
    // Every failed check shows its own message, so several mistakes give several messages in a
    // row, and the dialog stays open.
    auto fail = [&](const QString &text) {
        ui_.inform(text);
        ok = false;
    };
    if (month_->currentIndex() < 0)
        fail(QStringLiteral("Выберите месяц!"));
    if (scope() == Scope::Listed && list_->count() == 0)
        fail(QStringLiteral("Укажите подразделения!"));
    if (scope() == Scope::One && department_->currentData().toInt() <= 0)
        fail(QStringLiteral("Выберите подразделение!"));
    if (folder_->text().trimmed().isEmpty())
        fail(QStringLiteral("Укажите путь к выходным файлам!"));
    if (!ok)
        return;
    // The folder is always saved, the department list only when non-empty, so emptying the list
    // keeps the previously saved one.
    writeIni(s_, kBlanksFolderKey, folder_->text().trimmed());
    if (list_->count() > 0) {
        QStringList codes;
        for (int c : listedDepartments())
            codes << QString::number(c);
        writeIni(s_, kBlanksDepartmentsKey, codes.join(u','));
    }
    // The dialog closes as accepted only after validation and saving.
    QDialog::accept();
}

// ---------------------------------------------------------------- "Загрузка графиков"

TFGraphLoad::TFGraphLoad(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setObjectName(QStringLiteral("TFGraphLoad"));
    setWindowTitle(QStringLiteral("Загрузка графиков"));
    setProperty("helpContext", kHelpContext);
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Путь к загружаемым файлам:"), this));
    folder_ = new QLineEdit(this);
    top->addLayout(folderRow(this, folder_));
    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(QStringLiteral("Обработать"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    run->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    top->addLayout(buttons);
    folder_->setText(readIni(s, kBlanksLoadFolderKey));
    connect(run, &QPushButton::clicked, this, &TFGraphLoad::accept);
    connect(close, &QPushButton::clicked, this, &TFGraphLoad::reject);
    resize(520, 120);
}

QString TFGraphLoad::folder() const
{
    return folder_->text().trimmed();
}

void TFGraphLoad::setFolder(const QString &folder)
{
    folder_->setText(folder);
}

void TFGraphLoad::accept()
{
    if (folder().isEmpty()) {
        ui_.inform(QStringLiteral("Укажите путь к файлам с графиками!"));
        return;
    }
    // The folder is remembered before the dialog closes, so the next load starts from it.
    writeIni(s_, kBlanksLoadFolderKey, folder());
    QDialog::accept();
}

// ---------------------------------------------------------------- the commands

namespace {

bool runDialog(const BlankCommandHooks &hooks, QDialog &d)
{
    // With a hook supplied, its return value decides acceptance and the dialog's own exec is not
    // called.
    return hooks.runDialog ? hooks.runDialog(d) : d.exec() == QDialog::Accepted;
}

std::vector<core::DepartmentNode> scopeTree(core::Session &s)
{
    // "ALL" in the timekeeper's work departments builds the whole tree; otherwise only the codes
    // listed there.
    const bool all = s.keeper.workDepartments == u"ALL";
    return core::buildDepartmentTree(*s.vorta, all, all ? QList<int>{} : core::scopeCodes(s.keeper.workDepartments),
                                     s.fullDepartmentNames);
}

} // namespace

std::optional<schedules::BlankWriteResult> createScheduleBlanks(core::Session &s, Interaction &ui, QWidget *parent,
                                                                const BlankCommandHooks &hooks)
{
    // Stays empty when the right is missing, the user cancels or the write throws, so callers get
    // a value only after a write returned.
    std::optional<schedules::BlankWriteResult> result;
    guarded(ui, QStringLiteral("создании заготовок графиков"), [&] {
        schedules::ScheduleBlanksService svc(s);
        if (!svc.canUse())
            throw UserError(schedules::kNoBlanksRight);
        TFGraphParams dialog(s, scopeTree(s), ui, parent);
        if (!runDialog(hooks, dialog))
            return;
        const schedules::BlankWriteRequest request = dialog.request();
        {
            // The busy cursor lives only for the write, so it is restored before any message
            // appears.
            BusyCursor busy;
            result = svc.write(request, ui);
        }
        // With three files the message starts "Создано заготовок графиков: 3" and adds "Папка: "
        // with the folder of the first file only, in native form; departments without employees
        // follow on a line of their own.
        QString text = QStringLiteral("Создано заготовок графиков: ") + QString::number(result->files.size());
        if (!result->files.isEmpty())
            text += QStringLiteral("\nПапка: ") + QDir::toNativeSeparators(QFileInfo(result->files.first()).absolutePath());
        if (!result->noEmployees.isEmpty())
            text += QStringLiteral("\nНет сотрудников за месяц: ") + result->noEmployees.join(QStringLiteral(", "));
        ui.inform(text);
    });
    return result;
}

std::optional<schedules::BlankLoadResult> loadScheduleBlanks(core::Session &s, Interaction &ui, QWidget *parent,
                                                             const BlankCommandHooks &hooks)
{
    std::optional<schedules::BlankLoadResult> result;
    guarded(ui, QStringLiteral("загрузке графиков"), [&] {
        schedules::ScheduleBlanksService svc(s);
        if (!svc.canLoad())
            throw UserError(svc.canUse() ? schedules::kNoScheduleEditRight : schedules::kNoBlanksRight);
        TFGraphLoad dialog(s, ui, parent);
        if (!runDialog(hooks, dialog))
            return;
        {
            BusyCursor busy;
            result = svc.load(dialog.folder(), std::nullopt, ui);
        }
        // An empty log ends the command silently, with the result still returned.
        if (result->log.isEmpty())
            return;
        // A showLog hook replaces the built-in log window.
        if (hooks.showLog) {
            hooks.showLog(result->log, parent);
            return;
        }
        // Otherwise the log lines are shown in a modal error-list window titled for the load.
        TFErrList log(ui, s, parent);
        log.setWindowTitle(QStringLiteral("Протокол загрузки графиков"));
        log.setLines(result->log);
        log.exec();
    });
    return result;
}

} // namespace tabu::ui
