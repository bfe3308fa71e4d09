/*
 * Builds the connection-parameters dialog and maps a ConnectionParams to its widgets and back. The
 * driver combo holds each DbDriver value as item data, and updateFields shows or hides form rows
 * from it whenever the choice changes. setParams loads the values and keeps the stored password
 * out of view, and params reads them back. ask wraps both around a modal run, with an error line
 * above the form.
 */
#include "core/ui/tfcparam.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tabu::ui {

TFCParam::TFCParam(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCParam"));
    setWindowTitle(QStringLiteral("Параметры соединения с БД"));
    auto *top = new QVBoxLayout(this);
    lError_ = new QLabel(this);
    lError_->setObjectName(QStringLiteral("LError"));
    lError_->setWordWrap(true);
    // The error line is bold dark red; the detail below it is grey and selectable with the mouse,
    // so its text can be copied.
    lError_->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
    top->addWidget(lError_);
    lDetail_ = new QLabel(this);
    lDetail_->setWordWrap(true);
    lDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lDetail_->setStyleSheet(QStringLiteral("QLabel { color: #606060; }"));
    top->addWidget(lDetail_);

    form_ = new QFormLayout;
    driver_ = new QComboBox(this);
    // Item data is the DbDriver value as an int; updateFields, setParams and params all go through
    // it, so the item order can change without breaking the mapping.
    driver_->addItem(QStringLiteral("SQLite (файл на этом компьютере)"), int(DbDriver::SQLite));
    driver_->addItem(QStringLiteral("PostgreSQL"), int(DbDriver::PostgreSQL));
    driver_->addItem(QStringLiteral("MS SQL Server (ODBC)"), int(DbDriver::ODBC));
    comboYear_ = new QComboBox(this);
    comboYear_->setObjectName(QStringLiteral("ComboYear"));
    comboYear_->addItems({QStringLiteral("MSSQL 2000"), QStringLiteral("MSSQL 2005")});
    eHost_ = new QLineEdit(QStringLiteral("."), this);
    eHost_->setObjectName(QStringLiteral("EHost"));
    eBase_ = new QLineEdit(this);
    eBase_->setObjectName(QStringLiteral("EBase"));
    eUser_ = new QLineEdit(this);
    eUser_->setObjectName(QStringLiteral("EUser"));
    ePass_ = new QLineEdit(this);
    ePass_->setObjectName(QStringLiteral("EPass"));
    ePass_->setEchoMode(QLineEdit::Password);
    ePass_->setPlaceholderText(QStringLiteral("не изменять"));
    browse_ = new QPushButton(QStringLiteral("Обзор..."), this);
    auto *baseRow = new QHBoxLayout;
    baseRow->addWidget(eBase_, 1);
    baseRow->addWidget(browse_);
    form_->addRow(QStringLiteral("Тип базы данных"), driver_);
    form_->addRow(QStringLiteral("Версия сервера"), comboYear_);
    form_->addRow(QStringLiteral("Имя сервера"), eHost_);
    form_->addRow(QStringLiteral("База данных"), baseRow);
    form_->addRow(QStringLiteral("Пользователь"), eUser_);
    form_->addRow(QStringLiteral("Пароль"), ePass_);
    // std::initializer_list is named explicitly so the braced list of differently typed widget
    // pointers is taken as QWidget pointers.
    for (QWidget *w : std::initializer_list<QWidget *>{driver_, comboYear_, eHost_, eBase_, eUser_, ePass_})
        w->setMinimumWidth(260);
    top->addLayout(form_);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("Выполнить"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BBOK"));
    ok->setDefault(true);
    auto *close = buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BBClose"));
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Changing the kind re-runs updateFields; the direct call below lays out the first item,
    // SQLite, before any signal fires.
    connect(driver_, &QComboBox::currentIndexChanged, this, &TFCParam::updateFields);
    connect(browse_, &QPushButton::clicked, this, &TFCParam::browse);
    updateFields();
}

void TFCParam::updateFields()
{
    const auto d = DbDriver(driver_->currentData().toInt());
    const bool server = d != DbDriver::SQLite;
    // The server version shows only for ODBC; host, user and password show for both server kinds;
    // the browse button shows only for SQLite. For example, choosing PostgreSQL shows host,
    // database, user and password.
    form_->setRowVisible(comboYear_, d == DbDriver::ODBC);
    form_->setRowVisible(eHost_, server);
    form_->setRowVisible(eUser_, server);
    form_->setRowVisible(ePass_, server);
    browse_->setVisible(!server);
    eBase_->setPlaceholderText(server ? QString() : QStringLiteral("имя файла или полный путь"));
    // Resizes the dialog to fit the rows that are now visible.
    adjustSize();
}

void TFCParam::browse()
{
    // A save dialog lets the user type a new file name as well as pick an existing file, and
    // DontConfirmOverwrite stops it from asking to replace an existing database; cancelling
    // returns an empty string and leaves the field alone.
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Файл базы данных"), eBase_->text(),
                                                   QStringLiteral("Базы данных SQLite (*.sqlite *.db);;Все файлы (*)"),
                                                   nullptr, QFileDialog::DontConfirmOverwrite);
    if (!f.isEmpty())
        eBase_->setText(f);
}

void TFCParam::setParams(const ConnectionParams &p)
{
    // The combo entry is found by driver value, not by position.
    driver_->setCurrentIndex(driver_->findData(int(p.driver)));
    // mssql 2005 picks the second entry and any other value the first; params maps back the same
    // way, so any value other than 2005 returns as 2000.
    comboYear_->setCurrentIndex(p.mssql == 2005 ? 1 : 0);
    eHost_->setText(p.hostName);
    eBase_->setText(p.database);
    eUser_->setText(p.userName);
    // The stored password is kept aside and never put in the field, so it is not shown; an empty
    // field then means keep it.
    ePass_->clear();
    storedPassword_ = p.password;
    updateFields();
}

ConnectionParams TFCParam::params() const
{
    ConnectionParams p;
    p.driver = DbDriver(driver_->currentData().toInt());
    p.mssql = comboYear_->currentIndex() == 1 ? 2005 : 2000;
    p.hostName = eHost_->text();
    p.database = eBase_->text();
    p.userName = eUser_->text();
    // Example: opened with a stored password and left blank, the stored one comes back; typed text
    // replaces it. An empty field can never yield an empty password while one is stored.
    p.password = ePass_->text().isEmpty() ? storedPassword_ : ePass_->text();
    return p;
}

void TFCParam::setErrorLine(const QString &line, const QString &detail)
{
    lError_->setText(line);
    lDetail_->setText(detail);
    // The detail label takes no space when there is no detail.
    lDetail_->setVisible(!detail.isEmpty());
}

bool TFCParam::ask(ConnectionParams &params, const QString &errorLine, const QString &detail, QWidget *parent)
{
    TFCParam d(parent);
    d.setParams(params);
    d.setErrorLine(errorLine, detail);
    // Sized again after the error lines are set, because wrapped text changes the height, and
    // before centring, which uses the final rect.
    d.adjustSize();
    // Centred on the screen.
    if (QScreen *s = d.screen())
        d.move(s->availableGeometry().center() - d.rect().center());
    // On cancel, params is left as it was passed in.
    if (d.exec() != QDialog::Accepted)
        return false;
    params = d.params();
    return true;
}

} // namespace tabu::ui
