#pragma once

#include "base/inifile.h"
#include "base/interaction.h"

#include <QDialog>

class QSpinBox;

namespace tabu::ui {

// The dialog "Настройка выборки сотрудников": the nesting level (0..10) down to which the
// department-employee browsers list only a department's own employees. Read from and,
// by "Установить", written to the INI file; "Отмена" leaves it.
class TFDepth : public QDialog {
    Q_OBJECT
public:
    explicit TFDepth(IniFile &ini, QWidget *parent = nullptr);

    int level() const;
    void setLevel(int level);
    QSpinBox *levelBox() const { return level_; }
    // Where a failed write is reported; a message box when none is set.
    void setInteraction(Interaction *interaction) { interaction_ = interaction; }

    // Shows the dialog modally; true when a level was stored.
    static bool edit(IniFile &ini, QWidget *parent);

public slots:
    // "Установить": stores the level and closes; a file that cannot be written is
    // reported and the dialog stays open.
    void store();

private:
    IniFile &ini_;
    QSpinBox *level_;
    Interaction *interaction_ = nullptr;
};

} // namespace tabu::ui
