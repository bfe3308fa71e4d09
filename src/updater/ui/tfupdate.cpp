/*
 * A dialog with an editable update address, a progress bar, "Выполнить" and "Выход". Clicking
 * "Выполнить" calls execute, which hands the work to the shared UpdateRun and points its progress
 * callback at the bar for the length of the run. The field shows the stored address with any
 * password masked, and execute maps unchanged text back to the stored address.
 */
#include "updater/ui/tfupdate.h"

#include "core/ui/widgetinteraction.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFUpdate::TFUpdate(const updater::UpdateSource &source, updater::UpdateRun &run, Interaction &ui, QWidget *parent)
    : QDialog(parent),
      mode_(source.mode),
      address_(source.address),
      displayed_(updater::displayAddress(source.address)),
      updateRun_(run),
      ui_(ui)
{
    setObjectName(QStringLiteral("TFUpdate"));
    setWindowTitle(QStringLiteral("Обновление программы \"Мобильный терминал\""));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Путь к папке обновлений:"), this));
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("EPath"));
    path_->setText(displayed_);
    path_->setMinimumWidth(420);
    layout->addWidget(path_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("PBDownload"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    layout->addWidget(progress_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    run_ = new QPushButton(QStringLiteral("Выполнить"), this);
    run_->setObjectName(QStringLiteral("BBRun"));
    exit_ = new QPushButton(QStringLiteral("Выход"), this);
    exit_->setObjectName(QStringLiteral("BBExit"));
    buttons->addWidget(run_);
    buttons->addWidget(exit_);
    layout->addLayout(buttons);
    // The bool that execute returns is not used on a click.
    connect(run_, &QPushButton::clicked, this, [this] { execute(); });
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFUpdate::execute()
{
    // Kept disabled for the length of the run; processEvents below also drops user input.
    run_->setEnabled(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    // The owner's callback is saved and restored after the run, so this window's handler applies
    // only during the run.
    const updater::Progress previous = updateRun_.progress;
    // The download runs on this thread: the bar is repainted between blocks, while the
    // buttons take no clicks.
    updateRun_.progress = [this](qint64 done, qint64 total) {
        if (total > 0) {
            progress_->setRange(0, 100);
            // For example, 5 of 20 MiB gives 5·100/20 = 25. The multiplication is done in qint64
            // before the division.
            progress_->setValue(int(done * 100 / total));
        } else {
            // A range of 0 to 0 makes the bar show a busy indicator when the size is unknown.
            progress_->setRange(0, 0);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Stays false unless the lambda below runs through to its end.
    bool ok = false;
    guarded(ui_, QStringLiteral("обновлении программы"), [&] {
        BusyCursor busy;
        // The field shows a password of the address hidden; unchanged, it stands for the stored address.
        const QString address = path_->text() == displayed_ ? address_ : path_->text();
        ok = updateRun_.run(mode_, address, ui_);
    });
    updateRun_.progress = previous;
    progress_->setRange(0, 100);
    // The bar ends either full or empty, whatever the last callback showed.
    progress_->setValue(ok ? 100 : 0);
    run_->setEnabled(true);
    return ok;
}

} // namespace tabu::ui
