#include "core/ui/widgetinteraction.h"

#include "base/errors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tabu::ui {

namespace {

QString titleOf(Interaction::Level level)
{
    switch (level) {
    case Interaction::Level::Information: return QStringLiteral("Информация");
    case Interaction::Level::Warning: return QStringLiteral("Предупреждение");
    case Interaction::Level::Error: return QStringLiteral("Ошибка");
    }
    return {};
}

// A box over the window in front; on top of everything when that window is.
void placeOver(QWidget *box, QWidget *front)
{
    if (front && front->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

QWidget *frontWindow(QWidget *fallback)
{
    if (QWidget *m = QApplication::activeModalWidget())
        return m;
    if (QWidget *a = QApplication::activeWindow())
        return a;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w->windowType() != Qt::ToolTip)
            return w;
    return fallback ? fallback->window() : nullptr;
}

QWidget *WidgetInteraction::front() const
{
    return frontWindow(fallback_);
}

void WidgetInteraction::message(Level level, const QString &text)
{
    CursorPause pause;
    QWidget *over = front();
    QMessageBox box(level == Level::Information ? QMessageBox::Information
                    : level == Level::Warning   ? QMessageBox::Warning
                                                : QMessageBox::Critical,
                    titleOf(level), text, QMessageBox::NoButton, over);
    placeOver(&box, over);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool WidgetInteraction::confirm(const QString &question)
{
    CursorPause pause;
    QWidget *over = front();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), question, QMessageBox::NoButton, over);
    placeOver(&box, over);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<int> WidgetInteraction::choose(const QString &question, const QStringList &options)
{
    CursorPause pause;
    QWidget *over = front();
    QInputDialog d(over);
    placeOver(&d, over);
    d.setWindowTitle(QStringLiteral("Выбор"));
    d.setLabelText(question);
    d.setComboBoxItems(options);
    d.setComboBoxEditable(false);
    d.setOkButtonText(QStringLiteral("OK"));
    d.setCancelButtonText(QStringLiteral("Отмена"));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return int(options.indexOf(d.textValue()));
}

bool guarded(Interaction &ui, const QString &operation, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        ui.error(failureText(e, operation));
    }
    return false;
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

CursorPause::CursorPause()
{
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++depth_;
    }
}

CursorPause::~CursorPause()
{
    for (int i = 0; i < depth_; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void openWithDesktop(Interaction &ui, const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ui.error(QStringLiteral("Не удалось открыть файл ") + QDir::toNativeSeparators(path)
                 + QStringLiteral(": на компьютере нет программы для файлов этого типа."));
}

} // namespace tabu::ui
