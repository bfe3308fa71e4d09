#include "core/ui/tfproto_common.h"

#include "base/errors.h"
#include "db/database.h"

#include <QCalendarWidget>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace tabu::ui::tfproto {

void BoxInteraction::message(Level level, const QString &text)
{
    QMessageBox box(parent_);
    box.setWindowTitle(level == Level::Error ? QStringLiteral("Ошибка")
                       : level == Level::Warning ? QStringLiteral("Предупреждение")
                                                 : QStringLiteral("Информация"));
    box.setIcon(level == Level::Error ? QMessageBox::Critical
                : level == Level::Warning ? QMessageBox::Warning
                                          : QMessageBox::Information);
    box.setText(text);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool BoxInteraction::confirm(const QString &question)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Подтверждение"));
    box.setIcon(QMessageBox::Question);
    box.setText(question);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<int> BoxInteraction::choose(const QString &question, const QStringList &options)
{
    bool ok = false;
    const QString item = QInputDialog::getItem(parent_, QStringLiteral("Выбор"), question, options, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    return int(options.indexOf(item));
}

QString failureText(const std::exception &e, const QString &operation)
{
    if (auto *u = dynamic_cast<const UserError *>(&e))
        return u->text();
    return db::operationError(operation, e);
}

// ---- OptionalDateEdit ----

OptionalDateEdit::OptionalDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The smallest date stands for "no date" and shows as a blank.
    setMinimumDate(QDate(1900, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    setDate(minimumDate());
    setToolTip(QStringLiteral("Delete очищает дату"));
}

void OptionalDateEdit::clear()
{
    setDate(minimumDate());
}

QString OptionalDateEdit::dateText() const
{
    return isEmpty() ? QString() : date().toString(QStringLiteral("dd.MM.yyyy"));
}

void OptionalDateEdit::setDateText(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    setDate(d.isValid() && d > minimumDate() ? d : minimumDate());
}

void OptionalDateEdit::mousePressEvent(QMouseEvent *e)
{
    const bool empty = isEmpty();
    QDateEdit::mousePressEvent(e);
    if (empty && calendarWidget()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}

void OptionalDateEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete || (e->key() == Qt::Key_Backspace && e->modifiers() == Qt::ControlModifier)) {
        clear();
        emit editingFinished();
        return;
    }
    // Typing into an empty field starts from today rather than from the blank date.
    if (isEmpty() && !e->text().isEmpty() && e->text().front().isDigit()) {
        setDate(QDate::currentDate());
        setSelectedSection(QDateTimeEdit::DaySection);
    }
    QDateEdit::keyPressEvent(e);
}

void setHelpContext(QWidget *window, int context)
{
    window->setProperty("helpContext", context);
}

} // namespace tabu::ui::tfproto
