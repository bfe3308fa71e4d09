/*
 * Builds the sort-order dialog with kLevels numbered rows. Each row has a combo of the protocol
 * sort columns behind a blank first row, plus an Очистить button; combo index k + 1 stands for
 * protocolSortColumns()[k]. updateLevels keeps the rows chained, so a level is enabled only while
 * every level above it has a column. order() reads the levels from the top down to the first blank
 * one.
 */
#include "core/ui/tfprotosort.h"

#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFProtoSort::TFProtoSort(core::Session &session, const core::ProtocolOrder &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFProtoSort"));
    setWindowTitle(QStringLiteral("Порядок сортировки"));
    tfproto::setHelpContext(this, 158);

    auto *grid = new QGridLayout;
    for (int i = 0; i < core::ProtocolOrder::kLevels; ++i) {
        auto *label = new QLabel(QString::number(i + 1), this);
        auto *box = new QComboBox(this);
        box->addItem(QString());
        for (const core::ProtoSortInfo &info : core::protocolSortColumns())
            box->addItem(info.caption);
        box->setMinimumContentsLength(26);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        label->setBuddy(box);
        auto *clear = new QPushButton(QStringLiteral("Очистить"), this);
        // Not auto-default, so Enter keeps going to OK instead of a focused Очистить.
        clear->setAutoDefault(false);
        boxes_[size_t(i)] = box;
        clears_[size_t(i)] = clear;
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        grid->addWidget(clear, i, 2);
        connect(box, &QComboBox::currentIndexChanged, this, &TFProtoSort::updateLevels);
        connect(clear, &QPushButton::clicked, this, [this, i] { clearLevel(i); });
    }
    grid->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // The current order preselects the levels in turn.
    const auto &cols = core::protocolSortColumns();
    int level = 0;
    // Rows of the current order are filled from the top, each choose firing updateLevels through
    // currentIndexChanged. A column missing from protocolSortColumns leaves its row blank, and
    // updateLevels then blanks the rows under it.
    for (core::ProtoSortColumn c : current.levels()) {
        for (size_t k = 0; k < cols.size(); ++k)
            if (cols[k].column == c)
                choose(level, int(k));
        ++level;
    }
    // Runs once more because with an empty order no index changed, yet the enabled states still
    // have to be set.
    updateLevels();
    setMinimumWidth(440);
    rememberPlacement(this, *session.ini);
}

void TFProtoSort::choose(int level, int column)
{
    // Offset by one for the blank row: column -1 gives index 0, column 2 gives index 3.
    boxes_[size_t(level)]->setCurrentIndex(column + 1);
}

void TFProtoSort::clearLevel(int level)
{
    for (int i = level; i < core::ProtocolOrder::kLevels; ++i)
        boxes_[size_t(i)]->setCurrentIndex(0);
    updateLevels();
}

void TFProtoSort::updateLevels()
{
    // open stays true while every level so far has a column. Later levels are disabled and blanked
    // under a QSignalBlocker, so the reset does not re-enter this method. E.g. [A, blank, C]: the
    // second level stays enabled but blank, and the third is blanked and disabled.
    bool open = true;
    for (int i = 0; i < core::ProtocolOrder::kLevels; ++i) {
        QComboBox *box = boxes_[size_t(i)];
        if (!open && box->currentIndex() != 0) {
            const QSignalBlocker block(box);
            box->setCurrentIndex(0);
        }
        box->setEnabled(open);
        clears_[size_t(i)]->setEnabled(open && box->currentIndex() > 0);
        open = open && box->currentIndex() > 0;
    }
}

bool TFProtoSort::hasChoice() const
{
    return boxes_[0]->currentIndex() > 0;
}

core::ProtocolOrder TFProtoSort::order() const
{
    std::vector<core::ProtoSortColumn> levels;
    const auto &cols = core::protocolSortColumns();
    for (QComboBox *box : boxes_) {
        // A negative index from an empty combo also ends the list.
        if (box->currentIndex() <= 0)
            break;
        levels.push_back(cols[size_t(box->currentIndex() - 1)].column);
    }
    return core::ProtocolOrder(levels);
}

} // namespace tabu::ui
