/*
 * Shows the timekeepers that ServiceTables reports as working and lets an administrator run its
 * clean-up. The list is read in the constructor and again by Обновить список, and Выполнить hands
 * ui_ to ServiceTables::clean. Both run under guarded with a busy cursor, so a failure goes to ui_
 * with its context rather than out of the dialog.
 */
#include "core/ui/tfservicetables.h"

#include "base/errors.h"
#include "core/servicetables.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/widgetinteraction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFServiceTables::TFServiceTables(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui)
{
    setObjectName(QStringLiteral("TFServiceTables"));
    setWindowTitle(QStringLiteral("Очистка служебных таблиц"));
    // The window has no help topic of its own.
    tfproto::setHelpContext(this, 0);

    auto *caption = new QLabel(QStringLiteral("Сейчас в системе зарегистрированы табельщики:"), this);
    list_ = new QListWidget(this);
    // The list is only for reading, so nothing in it can be selected.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    caption->setBuddy(list_);
    auto *warning = new QLabel(QStringLiteral("ВНИМАНИЕ! Очистку служебных таблиц можно выполнять только тогда, когда в "
                                              "системе не работает ни один пользователь кроме Администратора!"),
                               this);
    warning->setWordWrap(true);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    QPalette red = warning->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    warning->setPalette(red);

    auto *refresh = new QPushButton(QStringLiteral("Обновить список"), this);
    run_ = new QPushButton(QStringLiteral("Выполнить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    // None of the buttons is auto-default, so Enter does not press whichever button has focus.
    for (QPushButton *b : {refresh, run_, exit})
        b->setAutoDefault(false);
    connect(refresh, &QPushButton::clicked, this, &TFServiceTables::refreshList);
    connect(run_, &QPushButton::clicked, this, &TFServiceTables::runCleanup);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Hidden and also disabled, so runCleanup cannot be reached through the button.
    if (!s_.keeper.isAdministrator()) {
        run_->hide();
        run_->setEnabled(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    buttons->addWidget(run_);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(list_, 1);
    layout->addWidget(warning);
    layout->addLayout(buttons);
    resize(520, 380);

    refreshList();
    rememberPlacement(this, *s_.ini);
}

TFServiceTables::~TFServiceTables() = default;

void TFServiceTables::refreshList()
{
    // Cleared first, so a failed read leaves only the rows added before the error.
    list_->clear();
    guarded(ui_, QStringLiteral("чтении протокола"), [this] {
        BusyCursor busy;
        for (const core::WorkingTimekeeper &k : core::ServiceTables(s_).workingTimekeepers())
            list_->addItem(k.line());
    });
}

void TFServiceTables::runCleanup()
{
    guarded(ui_, QStringLiteral("очистке служебных таблиц"), [this] {
        BusyCursor busy;
        core::ServiceTables(s_).clean(ui_);
    });
}

} // namespace tabu::ui
