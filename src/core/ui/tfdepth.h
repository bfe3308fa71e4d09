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
    TFDepth(IniFile &ini, Interaction &ui, QWidget *parent = nullptr);

    int level() const;
    void setLevel(int level);
    QSpinBox *levelBox() const { return level_; }

    // Shows the dialog modally; true when a level was stored.
    static bool edit(IniFile &ini, Interaction &ui, QWidget *parent);

public slots:
    // "Установить": stores the level and closes; a file that cannot be written is
    // reported and the dialog stays open.
    void store();

private:
    IniFile &ini_;
    QSpinBox *level_;
    Interaction &ui_;
};

} // namespace tabu::ui
