#pragma once

#include "core/protocollog.h"
#include "core/session.h"

#include <QDialog>

#include <array>

class QComboBox;
class QPushButton;

namespace tabu::ui {

// "Порядок сортировки": up to four columns of the protocol list, one per numbered
// level; a level is open only while the level above it has a choice.
class TFProtoSort : public QDialog {
    Q_OBJECT
public:
    TFProtoSort(core::Session &session, const core::ProtocolOrder &current, QWidget *parent = nullptr);

    // Whether level 1 has a choice (otherwise the order stays as it was).
    bool hasChoice() const;
    // The chosen order.
    core::ProtocolOrder order() const;

    // Level `level` (0 ... 3) gets column `column` (index into protocolSortColumns(), -1
    // for none); used by the window's own controls and by tests.
    void choose(int level, int column);
    // The level's "Очистить": clears it and every level below.
    void clearLevel(int level);
    QComboBox *levelBox(int level) const { return boxes_[size_t(level)]; }

private:
    void updateLevels();

    std::array<QComboBox *, core::ProtocolOrder::kLevels> boxes_{};
    std::array<QPushButton *, core::ProtocolOrder::kLevels> clears_{};
};

} // namespace tabu::ui
