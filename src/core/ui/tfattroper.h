#pragma once

#include "core/departmenttree.h"
#include "core/timekeepers.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace tabu::ui {

// "Свойства табельщика": names, nick and password on the page "Атрибуты" with the list
// of departments the timekeeper answers for; one check box per right on "Возможности".
class TFAttrOper : public QDialog {
    Q_OBJECT
public:
    TFAttrOper(core::Session &session, Interaction &ui, const core::TimekeeperForm &form,
               const std::vector<core::DepartmentNode> &tree, QWidget *parent = nullptr);

    core::TimekeeperForm form() const;
    std::optional<int> savedCode() const { return saved_; }

    QLineEdit *fName() const { return f_; }
    QLineEdit *nick() const { return nick_; }
    QLineEdit *password() const { return pass_; }
    QLineEdit *confirmation() const { return confirm_; }
    QCheckBox *rightBox(QChar letter) const { return boxes_.value(letter); }
    QCheckBox *allDepartmentsBox() const { return all_; }
    QListWidget *departmentList() const { return deps_; }

    // Adds a department as "Добавить" does after the picker (refused with a message when
    // a listed department already contains it).
    void addDepartment(int code, const QString &name);

public slots:
    void save();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void pickDepartment();
    void removeDepartment();

    core::Session &s_;
    Interaction &ui_;
    core::TimekeeperDirectory dir_;
    core::TimekeeperForm original_;
    std::vector<core::DepartmentNode> tree_;
    QTabWidget *tabs_;
    QLineEdit *f_, *s_name_, *m_, *nick_, *pass_, *confirm_;
    QGroupBox *depGroup_;
    QListWidget *deps_;
    QCheckBox *all_;
    QMap<QChar, QCheckBox *> boxes_;
    std::optional<int> saved_;
};

} // namespace tabu::ui
