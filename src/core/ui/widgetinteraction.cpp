/*
 * Shows the services' messages and questions as modal Qt boxes. Each box first pauses any wait
 * cursor through CursorPause, takes frontWindow() as its parent, and copies that window's
 * always-on-top flag through placeOver(). BusyCursor and CursorPause work on the same application
 * override-cursor stack, so a pause inside busy work removes every stacked wait cursor and pushes
 * the same number back afterwards.
 */
#include "core/ui/widgetinteraction.h"

#include "base/errors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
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
    // Reached only for a level outside the enum; the box then has an empty title.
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
    // Tool-tip windows are passed over, so a box never gets one as its parent.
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
    // The single OK button is added with its own text rather than as a standard button.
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
    // Enter (the default button) and Esc both give "Нет", so a stray key press never confirms.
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
    // The index is looked up by the chosen text, so with two equal options the first one's index
    // is returned.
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
    // Each restore pops one level of the override-cursor stack, and depth_ counts the levels. For
    // example, two nested BusyCursors give depth_ 2, and the destructor pushes two back.
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++depth_;
    }
}

CursorPause::~CursorPause()
{
    // The cursors come back as wait cursors, whatever shape they had before.
    for (int i = 0; i < depth_; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

namespace {

// Whether the desktop names a program for files of this type; true when it cannot be
// asked (the opening itself then tells).
bool desktopHasProgramFor(const QString &path)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without the xdg-mime tool on the PATH the check is skipped.
    if (query.isEmpty())
        return true;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    // The query gets 5 seconds. A hung query is killed and treated as unknown, which means a
    // program is assumed.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    // A crashed or failing query also counts as unknown. Only a normal exit with empty output
    // means the desktop names no program.
    return p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0
           || !QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().isEmpty();
}

} // namespace

bool openWithDesktop(Interaction &ui, const QString &path)
{
    // The check runs first, so openUrl is not tried when the desktop names no program.
    if (!desktopHasProgramFor(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        ui.error(QStringLiteral("Не удалось открыть файл ") + QDir::toNativeSeparators(path)
                 + QStringLiteral(": на компьютере нет программы для файлов этого типа."));
        return false;
    }
    return true;
}

} // namespace tabu::ui
