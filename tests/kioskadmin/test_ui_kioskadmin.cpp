// The kiosk administration windows offscreen: a terminal saved from the form and a taken
// computer refused, the computer picker's choice starting a new row, the unsaved-change
// questions on closing, the operator dialog's refusals, the mailing window on an empty
// settings table and its connection test against a closed loopback port.
#include "../core/corefixture.h"

#include "kioskadmin/ui/tfkioskadmin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// The same helper as in the mailing test: a loopback port the system reported free, then released.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Each test gets a fresh SQLite program logged in as administrator, with one door in the Vorta
// database and employee 1 in the timesheet database. ui records every message and question the
// windows show.
class KioskAdminWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(db::Engine::SQLite);
        p_->logInAsAdmin();
        // The terminal form's door box is filled from this table, so findText("Проходная") finds
        // this row.
        db::Query(p_->vorta.db(), "insert into DOORSTAB (N, SNSN, OPIS) values (3, 1, 'Проходная')").exec();
        db::Query(p_->tab.db(), "insert into TABU_PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME) values "
                                "(1, 'Яковлев', 'Иван', 'Петрович')")
            .exec();
    }
    // The texts of all messages shown so far, in the order they were shown.
    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : ui.messages)
            out << m.text;
        return out;
    }
    std::unique_ptr<CoreProgram> p_;
    ScriptedInteraction ui;
};

TEST_F(KioskAdminWindows, TerminalsAreEditedInTheWindowAndAPickedComputerStartsANewRow)
{
    TFTerminals w(p_->session, ui);
    EXPECT_EQ(w.grid()->rowCount(), 0);
    w.insertRow();
    w.nameEdit()->setText("Проходная 1");
    w.computerEdit()->setText("kiosk-01");
    EXPECT_FALSE(w.saveRow()); // no door chosen
    // The refusal shows exactly one message.
    EXPECT_EQ(texts(), QStringList{"Не все данные указаны!"});
    w.doorBox()->setCurrentIndex(w.doorBox()->findText("Проходная"));
    ASSERT_TRUE(w.saveRow());
    ASSERT_EQ(w.grid()->rowCount(), 1);
    // Column 2 of the grid shows the door's description, not its number.
    EXPECT_EQ(w.grid()->item(0, 2)->text(), "Проходная");

    // Nothing is being edited: the picked computer goes into a new row.
    w.takeComputer("KIOSK-01");
    EXPECT_TRUE(w.nameEdit()->text().isEmpty());
    // The picked name is kept as given, in upper case.
    EXPECT_EQ(w.computerEdit()->text(), "KIOSK-01");
    w.nameEdit()->setText("Второй");
    w.doorBox()->setCurrentIndex(w.doorBox()->findText("Проходная"));
    // The stored computer is "kiosk-01" and the new one "KIOSK-01", yet the save is refused, so
    // the check ignores case.
    EXPECT_FALSE(w.saveRow());
    EXPECT_EQ(texts().last(), "Этот компьютер уже закреплен за терминалом Проходная 1 !");

    // Closing with the row still pending asks; No drops it.
    w.reject();
    // confirmAnswers is empty, so the question is answered No and the pending row is dropped; the
    // service still lists only the first terminal.
    EXPECT_EQ(ui.questions, QStringList{"Сохранить изменения?"});
    EXPECT_EQ(kioskadmin::TerminalService(p_->session).list().size(), 1);
}

TEST_F(KioskAdminWindows, OperatorDialogRefusesAMismatchAndSavesAHash)
{
    // Code 0 opens the dialog for a new operator.
    TFMobileOper w(p_->session, ui, 0);
    w.personBox()->setCurrentIndex(w.personBox()->findData(1));
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it to run the handler that fills the nickname with the surname.
    emit w.personBox()->activated(w.personBox()->currentIndex());
    EXPECT_EQ(w.nickEdit()->text(), "Яковлев");
    w.passwordEdit()->setText("abc");
    w.confirmationEdit()->setText("abd");
    w.save();
    EXPECT_EQ(texts(), QStringList{"Пароль не подтверждён! Сохранение невозможно."});
    // The mismatch leaves the dialog open, so its result is still Rejected.
    EXPECT_EQ(w.result(), QDialog::Rejected);
    w.confirmationEdit()->setText("abc");
    w.save();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The saved operator gets a positive code, used below to reopen it for editing.
    EXPECT_GT(w.code(), 0);

    // Editing never shows the stored password.
    TFMobileOper edit(p_->session, ui, w.code());
    EXPECT_TRUE(edit.passwordEdit()->text().isEmpty());
    EXPECT_EQ(edit.nickEdit()->text(), "Яковлев");
}

TEST_F(KioskAdminWindows, MailingWindowOnAnEmptyTableAsksToSaveAndReportsNoConnection)
{
    {
        // The inner block destroys this window before the settings are read back.
        TFMailing w(p_->session, ui);
        EXPECT_EQ(w.charsetBox()->currentText(), "windows-1251");
        // With no settings row, the charset box starts at windows-1251 and the settings count as
        // unsaved.
        EXPECT_TRUE(w.settingsPending());
        w.setPort(closedPort());
        w.hostEdit()->setText("127.0.0.1");
        w.testConnection();
        EXPECT_EQ(texts(), QStringList{"Нет соединения с SMTP-сервером! Измените настройки."});
        w.testMailing();
        // The port is closed and the list is empty, yet the message is about addresses, so the
        // empty list is checked before any connection is tried.
        EXPECT_EQ(texts().last(), "В списке нет ни одного адреса.");
        // One Yes: the closing question saves the settings.
        ui.confirmAnswers = {true};
        w.reject();
        EXPECT_EQ(ui.questions, QStringList{"Настройки SMTP-сервера изменены. Сохранить?"});
    }
    EXPECT_TRUE(kioskadmin::MailingService(p_->session).settings().exists);

    ui.questions.clear();
    TFMailing again(p_->session, ui);
    // Reopened from the saved row: nothing is pending, the host is restored, the password field
    // stays empty and closing asks nothing.
    EXPECT_FALSE(again.settingsPending());
    EXPECT_EQ(again.hostEdit()->text(), "127.0.0.1");
    EXPECT_TRUE(again.passwordEdit()->text().isEmpty());
    again.reject();
    EXPECT_TRUE(ui.questions.isEmpty());
}

} // namespace
