#include "core/ui/widgetinteraction.h"

#include "base/errors.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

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

} // namespace

void WidgetInteraction::message(Level level, const QString &text)
{
    QMessageBox box(level == Level::Information ? QMessageBox::Information
                    : level == Level::Warning   ? QMessageBox::Warning
                                                : QMessageBox::Critical,
                    titleOf(level), text, QMessageBox::Ok, parent_);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

bool WidgetInteraction::confirm(const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), question, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<int> WidgetInteraction::choose(const QString &question, const QStringList &options)
{
    bool ok = false;
    const QString item = QInputDialog::getItem(parent_, QStringLiteral("Выбор"), question, options, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    return int(options.indexOf(item));
}

bool guarded(Interaction &ui, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const UserError &e) {
        ui.error(e.text());
    } catch (const DbError &e) {
        ui.error(QStringLiteral("Ошибка базы данных:\n") + e.text());
    } catch (const std::exception &e) {
        ui.error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace tabu::ui
