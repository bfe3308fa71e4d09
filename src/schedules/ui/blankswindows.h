#pragma once

// The two commands of the schedule blanks in "Рабочие графики сотрудников":
// "Создать заготовки для графиков в MSExcel" with its dialog "Параметры графика", and
// "Загрузить графики из файлов MSExcel" with its dialog "Загрузка графиков" and the load
// protocol "Протокол загрузки графиков". The work itself is ScheduleBlanksService's.

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "schedules/blanks.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tabu::ui {

class DepTreeWidget;

inline const QString kCreateBlanksCaption = QStringLiteral("Создать заготовки для графиков в MSExcel");
inline const QString kLoadBlanksCaption = QStringLiteral("Загрузить графики из файлов MSExcel");

class TFGraphParams : public QDialog {
    Q_OBJECT
public:
    enum class Scope { All, One, Listed };

    TFGraphParams(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                  QWidget *parent = nullptr);

    Scope scope() const;
    void setScope(Scope scope);
    // Picks a department of "Для подразделения" (which ticks that option); false when it
    // is not offered.
    bool pickDepartment(int code);
    // The arrow buttons: the tree's selected department joins the list (once), the list's
    // selected entry leaves it.
    void addSelectedFromTree();
    void removeSelectedFromList();
    std::vector<int> listedDepartments() const;
    void setMonth(int month, int year);
    void setFolder(const QString &folder);

    // What the dialog asks for (valid once it closed with OK).
    schedules::BlankWriteRequest request() const;

    // "Создать": every failed condition is shown; when none fails the choices are
    // remembered and the dialog closes with OK.
    void accept() override;

    DepTreeWidget *tree() const { return tree_; }
    QListWidget *list() const { return list_; }
    QComboBox *departmentBox() const { return department_; }

private:
    core::Session &s_;
    Interaction &ui_;
    QRadioButton *all_, *one_, *listed_;
    QComboBox *department_, *month_;
    QSpinBox *year_;
    QLineEdit *folder_;
    QListWidget *list_;
    DepTreeWidget *tree_;
};

class TFGraphLoad : public QDialog {
    Q_OBJECT
public:
    TFGraphLoad(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    QString folder() const;
    void setFolder(const QString &folder);
    // "Обработать": without a folder the dialog says so and stays open.
    void accept() override;

private:
    core::Session &s_;
    Interaction &ui_;
    QLineEdit *folder_;
};

// How the commands run their dialogs and show the load protocol; tests replace them.
struct BlankCommandHooks {
    std::function<bool(QDialog &)> runDialog;                          // default: exec() == Accepted
    std::function<void(const QStringList &, QWidget *parent)> showLog; // default: the list window
};

// "Создать заготовки для графиков в MSExcel": the written blanks, nullopt when cancelled.
std::optional<schedules::BlankWriteResult> createScheduleBlanks(core::Session &s, Interaction &ui, QWidget *parent,
                                                                const BlankCommandHooks &hooks = {});
// "Загрузить графики из файлов MSExcel": the load's outcome, nullopt when cancelled.
std::optional<schedules::BlankLoadResult> loadScheduleBlanks(core::Session &s, Interaction &ui, QWidget *parent,
                                                             const BlankCommandHooks &hooks = {});

} // namespace tabu::ui
