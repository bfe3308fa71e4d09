/*
 * The kiosk's main window: a tool bar, an optional table of the employees registered at the
 * terminal's door, a status line and a status bar with operator, terminal, version and clock. A
 * poll timer takes the codes the reader leaves in buffer_. handleCard runs each code through a
 * fresh RegistrationService and opens TFRegEvent for a Ready card. A watchdog timer calls
 * checkConnDB, which through Watchdog::check stops polling and the reader while a database is
 * lost, restarts them once it answers, or closes the window after giving up. start must follow
 * construction to open the reader and start the watchdog.
 */
#include "kiosk/ui/tfkioskmain.h"

#include "core/ui/helpviewer.h"
#include "core/ui/widgetinteraction.h"
#include "kiosk/cardcode.h"
#include "kiosk/operators.h"
#include "kiosk/ui/kioskwidgets.h"
#include "kiosk/ui/tfkiosksearch.h"
#include "kiosk/ui/tfkiosksettings.h"
#include "kiosk/ui/tfoperlogin.h"
#include "kiosk/ui/tfregevent.h"
#include "kiosk/violationmail.h"
#include "kiosk/watchdog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace tabu::ui {

void RegisteredModel::setRows(QList<kiosk::RegisteredRow> rows)
{
    // The reset brackets the swap so attached views drop their old rows before the new ones are
    // counted.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QVariant RegisteredModel::data(const QModelIndex &index, int role) const
{
    // Only display text is given, and a row index past rows_ gives nothing.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size())
        return {};
    const kiosk::RegisteredRow &r = rows_[index.row()];
    switch (index.column()) {
    case 0:
        return r.registered.toString(u"dd.MM.yy hh:mm");
    case 1:
        return r.fullName;
    case 2:
        return r.tabNumber;
    case 3:
        return r.department;
    }
    return {};
}

QVariant RegisteredModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t *const titles[] = {u"Время регистрации", u"ФИО", u"Таб.№", u"Подразделение"};
    // Sections outside 0 to 3 get an empty QVariant.
    return section >= 0 && section < 4 ? QString::fromUtf16(titles[section]) : QVariant();
}

TFKioskMain::TFKioskMain(kiosk::KioskSession &s, Interaction &ui, kiosk::ServerLink *link, QWidget *parent)
    : QMainWindow(parent), s_(s), ui_(ui), link_(link), reader_(buffer_)
{
    setObjectName(QStringLiteral("TFKioskMain"));
    setWindowTitle(QStringLiteral("Табулон. Мобильный терминал"));
    makeTouchFriendly(this);
    // The default pause between reconnection attempts is one second; being a member, it can be
    // replaced.
    wait_ = [](int) { QThread::msleep(1000); };

    // The tool bar: six buttons sharing the width of the screen.
    auto *central = new QWidget(this);
    auto *bar = new QHBoxLayout;
    // Each tool-bar button is 96 pixels high (1.5 × 64) and shares the width. It is not
    // auto-default, so it never becomes the button that Enter presses.
    auto add = [&](const QString &text, auto slot) {
        auto *b = kioskButton(text, central);
        b->setMinimumHeight(kKioskButtonHeight * 3 / 2);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setAutoDefault(false);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    add(QStringLiteral("Регистрация  оператора"), &TFKioskMain::operatorLogin);
    add(QStringLiteral("   Настройки   "), &TFKioskMain::settings);
    add(QStringLiteral("      Поиск      "), &TFKioskMain::search);
    add(QStringLiteral("    Справка    "), [this] { showHelp(s_.programFolder, 0, ui_); });
    listButton_ = add(QStringLiteral("    Список    "), &TFKioskMain::toggleList);
    listButton_->setCheckable(true);
    // The toggle is driven by toggleList, never by the click alone.
    disconnect(listButton_, &QPushButton::clicked, this, nullptr);
    connect(listButton_, &QPushButton::clicked, this, [this] { toggleList(); });
    // close goes through closeEvent, which logs out and saves the list state.
    add(QStringLiteral("      Выход      "), &QWidget::close);

    model_ = new RegisteredModel(this);
    list_ = new QTableView(central);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Rows are 42 pixels high (64 × 2 / 3).
    list_->verticalHeader()->setDefaultSectionSize(kKioskButtonHeight * 2 / 3);
    list_->hide();
    status_ = new QLabel(QStringLiteral("   Программа готова к работе"), central);
    status_->setObjectName(QStringLiteral("statusLine"));
    status_->setMinimumHeight(kKioskButtonHeight);
    QFont big = status_->font();
    big.setPointSize(kKioskFontPt + 6);
    big.setBold(true);
    status_->setFont(big);
    auto *v = new QVBoxLayout(central);
    v->addLayout(bar);
    v->addWidget(list_, 1);
    v->addStretch();
    v->addWidget(status_);
    setCentralWidget(central);

    operator_ = new QLabel(this);
    terminal_ = new QLabel(this);
    version_ = new QLabel(QStringLiteral("Версия ") + s_.versionText(), this);
    clockLabel_ = new QLabel(this);
    statusBar()->addWidget(operator_, 1);
    statusBar()->addWidget(terminal_, 2);
    statusBar()->addPermanentWidget(version_);
    statusBar()->addPermanentWidget(clockLabel_);
    statusBar()->setSizeGripEnabled(false);

    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, &TFKioskMain::pollCard);
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(kiosk::Watchdog::kPeriodMs);
    connect(watchdog_, &QTimer::timeout, this, [this] { checkConnDB(); });
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    // The time comes from the session's clock. The label is filled once at once, so it is not
    // blank for the first second.
    auto tickClock = [this] { clockLabel_->setText(s_.clock->now().toString(u"hh:mm:ss")); };
    connect(clock_, &QTimer::timeout, this, tickClock);
    tickClock();
    clock_->start();
    showOperator();
    showTerminal();
}

TFKioskMain::~TFKioskMain()
{
    // The reader is stopped even if closeEvent never ran.
    reader_.stop();
}

void TFKioskMain::start()
{
    // lastCard_ is started here, so pollCard's hold test has a valid timer from the first tick.
    lastCard_.start();
    startReading();
    // When the reader did not open, this text replaces startReading's, and the list is not opened.
    if (!reading_)
        setStatus(QStringLiteral("   Программа не готова к работе!  Выполните настройки"), true);
    else if (s_.local.listShown)
        openList();
    // The watchdog runs even when the reader did not open.
    watchdog_->start();
}

bool TFKioskMain::isPolling() const
{
    return poll_->isActive();
}

void TFKioskMain::setStatus(const QString &text, bool alarm)
{
    ui::setStatus(status_, text, alarm);
}

void TFKioskMain::showOperator()
{
    operator_->setText(QStringLiteral("  Оператор: ") + s_.op.nick);
}

void TFKioskMain::showTerminal()
{
    if (s_.local.listShown)
        terminal_->setText(s_.terminal.name + QStringLiteral("   Кол-во сотрудников: ")
                           + QString::number(model_->rowCount()));
    else
        terminal_->setText(s_.terminal.name);
}

void TFKioskMain::startReading()
{
    // The settings are read again from the INI file each time, so changes made in the settings
    // dialog take effect. Only the reader settings and showPhoto are copied into the session.
    const kiosk::LocalSettings l = kiosk::readLocalSettings(s_.ini);
    s_.local.reader = l.reader;
    s_.local.showPhoto = l.showPhoto;
    reading_ = false;
    if (l.reader.port.isEmpty()) {
        setStatus(QStringLiteral("   Порт считывателя не определен!  Выполните настройки"), true);
        return;
    }
    if (!reader_.start(l.reader.port)) {
        setStatus(QStringLiteral("   Программа не готова к работе!  Выполните настройки"), true);
        status_->setToolTip(reader_.errorText());
        return;
    }
    status_->setToolTip(QString());
    reading_ = true;
    setStatus(kiosk::kReading, false);
    // The poll period is the reader timeout, at least 50 ms; a timeout of 20 gives 50.
    poll_->start(std::max(50, l.reader.timeoutMs));
}

void TFKioskMain::stopReading()
{
    poll_->stop();
    reader_.stop();
}

void TFKioskMain::pollCard()
{
    // take empties the buffer, so each code read is handled once.
    const QString raw = buffer_.take();
    // A card's result stays on the status line for the hold interval.
    if (lastCard_.isValid() && lastCard_.elapsed() > kiosk::holdIntervalMs(s_.local.reader.delayMs)
        && status_->text() != kiosk::kReading)
        setStatus(kiosk::kReading, false);
    if (!raw.isEmpty())
        handleCard(raw);
}

std::unique_ptr<kiosk::RegistrationService> TFKioskMain::service()
{
    // A new service is built for each card, so the operator's card code and the link are those of
    // the moment.
    auto svc = std::make_unique<kiosk::RegistrationService>(*s_.vorta, *s_.timesheet, *s_.clock, s_.terminal);
    svc->setServerLink(link_);
    // An operator without a card gives an empty code.
    svc->setOperatorCardCode(s_.op.card ? s_.op.cardCode : QString());
    svc->setViolationSender([this](const kiosk::ViolationNotice &n) { sendViolation(n); });
    return svc;
}

void TFKioskMain::sendViolation(const kiosk::ViolationNotice &n)
{
    // The frameless wait dialog is shown and events are processed so that it paints before the
    // blocking mail work. It closes when the function returns. Without mail settings, nothing is
    // sent.
    QDialog wait(this, Qt::Dialog | Qt::FramelessWindowHint);
    auto *l = new QLabel(QStringLiteral("ЖДИТЕ !"), &wait);
    QFont f = l->font();
    f.setPointSize(kKioskFontPt + 10);
    l->setFont(f);
    (new QVBoxLayout(&wait))->addWidget(l);
    wait.show();
    QApplication::processEvents();
    BusyCursor busy;
    const auto settings = kiosk::readMailSettings(*s_.timesheet);
    if (!settings)
        return;
    kiosk::mailViolation(*s_.timesheet, s_.terminal.code, *settings, *s_.clock,
                         [this](const QString &line) { s_.appendLog(line); }, n);
}

void TFKioskMain::handleCard(const QString &raw)
{
    // Polling stops for the whole handling. resume clears the buffer, dropping codes read in the
    // meantime, and restarts polling with its last interval only while reading.
    poll_->stop();
    const QString code = kiosk::normaliseCode(raw, s_.local.reader.hid);
    lastCard_.restart();
    setStatus(kiosk::kReading, false);
    auto resume = [this] {
        buffer_.clear();
        if (reading_)
            poll_->start();
    };
    // When checkConnDB gave up, the window is closing and polling is not resumed.
    if (!checkConnDB())
        return;
    std::unique_ptr<kiosk::RegistrationService> svc;
    kiosk::CardCheck check;
    kiosk::RegistrationForm form;
    try {
        BusyCursor busy;
        svc = service();
        check = svc->checkCard(code);
        if (check.outcome == kiosk::CardOutcome::Ready)
            form = svc->prepare(check, s_.local.showPhoto);
    } catch (const std::exception &e) {
        // The card is not registered, and the screen says why.
        const UserError *u = dynamic_cast<const UserError *>(&e);
        // A UserError shows its own text; any other exception shows the lost-connection text.
        setStatus(QStringLiteral("   ") + (u ? u->text() : kiosk::kConnectionLost), true);
        resume();
        return;
    }
    if (check.outcome != kiosk::CardOutcome::Ready) {
        setStatus(check.statusText, true);
        resume();
        return;
    }
    // The watchdog is stopped while the modal dialog runs its own event loop, and restarted after
    // the dialog's scope has destroyed it.
    watchdog_->stop();
    {
        TFRegEvent w(s_, *svc, buffer_, form, ui_, this);
        w.exec();
        if (w.connectionLost())
            setStatus(QStringLiteral("   ") + kiosk::kConnectionLost, true);
        else if (w.result() == QDialog::Accepted)
            setStatus(QStringLiteral("   Зарегистрировано: ") + form.shortName, false);
    }
    watchdog_->start();
    // The list is reloaded and its last row selected, which is the latest registration time, since
    // rows are ordered by DATA_REG.
    if (reading_ && s_.local.listShown) {
        openList();
        if (model_->rowCount() > 0)
            list_->selectRow(model_->rowCount() - 1);
    }
    resume();
}

bool TFKioskMain::checkConnDB()
{
    bool wasReading = reading_;
    bool stopped = false;
    // Only the first failed attempt stops polling and the reader and records whether reading was
    // on. Every attempt shows its number, repaints and processes events, leaving out user input,
    // before waiting.
    const auto r = kiosk::Watchdog::check(s_, [&](int attempt) {
        if (!stopped) {
            stopped = true;
            wasReading = reading_;
            poll_->stop();
            if (reading_)
                reader_.stop();
        }
        setStatus(kiosk::Watchdog::lostText() + QString::number(attempt), true);
        status_->repaint();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        wait_(attempt);
    });
    switch (r) {
    case kiosk::Watchdog::Result::Answered:
        return true;
    case kiosk::Watchdog::Result::Restored:
        // Restored: the list is reloaded, and the reader is restarted only if it was running
        // before the loss.
        if (s_.local.listShown)
            openList();
        if (wasReading)
            startReading();
        else
            setStatus(kiosk::kReading, false);
        return true;
    case kiosk::Watchdog::Result::GaveUp:
        break;
    }
    // GaveUp: gaveUp_ makes closeEvent skip the logout; the signal is sent before the window
    // closes.
    reading_ = false;
    gaveUp_ = true;
    watchdog_->stop();
    poll_->stop();
    emit connectionGivenUp();
    close();
    return false;
}

void TFKioskMain::openList()
{
    // A failure to read the list goes to guarded with ui_; the table is shown either way.
    guarded(ui_, QStringLiteral("чтении списка зарегистрированных"),
            [&] { model_->setRows(kiosk::registeredEmployees(*s_.timesheet, *s_.vorta, s_.terminal.door)); });
    list_->show();
    listButton_->setChecked(true);
    showTerminal();
}

void TFKioskMain::closeList()
{
    list_->hide();
    model_->setRows({});
    // The button keeps following listShown, so a list closed only for the settings dialog keeps
    // its button checked.
    listButton_->setChecked(s_.local.listShown);
    showTerminal();
}

void TFKioskMain::toggleList()
{
    if (s_.local.listShown) {
        s_.local.listShown = false;
        closeList();
        return;
    }
    // Opening the list needs the databases; closing it does not.
    if (!checkConnDB())
        return;
    s_.local.listShown = true;
    openList();
}

// Selects and scrolls to the employee's row when present; false when the loaded list lacks them.
bool TFKioskMain::locate(int userId)
{
    const auto &rows = model_->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].userId == userId) {
            list_->selectRow(int(i));
            list_->scrollTo(model_->index(int(i), 0));
            return true;
        }
    return false;
}

void TFKioskMain::operatorLogin()
{
    if (!checkConnDB())
        return;
    const bool loggedIn = TFOperLogin::run(s_, ui_, this);
    // The operator label is refreshed whether or not the login succeeded.
    showOperator();
    if (!loggedIn)
        return;
    guarded(ui_, QStringLiteral("проверке карты оператора"), [&] {
        const QString warning = kiosk::checkOperatorCard(s_);
        if (!warning.isEmpty())
            ui_.warn(warning);
    });
}

void TFKioskMain::settings()
{
    if (!checkConnDB())
        return;
    // Timers, reader and list are all stopped before the dialog, so the settings can change the
    // port. Afterwards startReading reads them again, and the list reopens only with the reader
    // running.
    poll_->stop();
    watchdog_->stop();
    if (reading_)
        stopReading();
    closeList();
    {
        TFKioskSettings w(s_, ui_, this);
        w.exec();
    }
    startReading();
    if (reading_ && s_.local.listShown)
        openList();
    listButton_->setChecked(s_.local.listShown);
    watchdog_->start();
}

void TFKioskMain::search()
{
    if (!checkConnDB())
        return;
    watchdog_->stop();
    {
        TFKioskSearch::Locate locate;
        // The search gets a locate callback only while the list is shown; otherwise it stays
        // empty.
        if (s_.local.listShown)
            locate = [this](int userId) { return this->locate(userId); };
        TFKioskSearch w(s_, ui_, locate, this);
        w.exec();
    }
    watchdog_->start();
}

void TFKioskMain::closeEvent(QCloseEvent *e)
{
    poll_->stop();
    watchdog_->stop();
    // The logout is skipped after giving up or when a database does not answer. The list state is
    // saved to the INI file in every case.
    if (!gaveUp_ && kiosk::databasesAnswer(s_))
        kiosk::logOut(s_);
    stopReading();
    reading_ = false;
    s_.ini.writeBool(kiosk::ini::kParams, kiosk::ini::kList, s_.local.listShown);
    e->accept();
}

} // namespace tabu::ui
