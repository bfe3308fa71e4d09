#pragma once

#include "core/parameters.h"
#include "core/session.h"

#include <QDialog>

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

class TimeField;

// "Параметры": the enterprise-wide parameters (TABU_PARAMS) and this computer's report
// and viewing settings, on four tabs. Without right "N" it opens read-only; the tab
// "Обновление" is there only for administrators. The help context follows the tab.
class TFParams : public QDialog {
    Q_OBJECT
public:
    TFParams(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~TFParams() override;

    // What the controls hold now, and filling them.
    core::ParametersForm form() const;
    void setForm(const core::ParametersForm &f);

    // "Сохранить": saves and closes with OK; a refused save (also a time that is not
    // complete) shows its message and the window stays. Returns whether it saved.
    bool save();

    bool isReadOnly() const { return readOnly_; }
    QTabWidget *tabs() const { return tabs_; }
    QPushButton *saveButton() const { return save_; }
    QWidget *updateTab() const { return updateTab_; }
    QComboBox *userTypeBox() const { return userType_; }
    QLabel *nightEndLabel() const { return nightEnd_; }
    TimeField *nightBeginEdit() const { return nightBegin_; }
    TimeField *nightLengthEdit() const { return nightLength_; }
    TimeField *eveningBeginEdit() const { return eveningBegin_; }
    TimeField *eveningLengthEdit() const { return eveningLength_; }

private:
    QWidget *buildGeneralTab();
    QWidget *buildWorkTimeTab();
    QWidget *buildReportsTab();
    QWidget *buildUpdateTab();
    void updateEnds();
    void updateUpdatePaths();
    void setUserType(const std::optional<int> &kind);

    core::Session &s_;
    core::ParametersService service_;
    core::ParametersForm loaded_;
    std::vector<core::UserType> userTypes_;
    bool readOnly_;
    bool canUpdate_;

    QTabWidget *tabs_;
    QPushButton *save_;
    // "Общие"
    QComboBox *userType_;
    QSpinBox *newLevel_;
    QComboBox *viewFrom_;
    QComboBox *viewTo_;
    // "Рабочее время"
    QCheckBox *nightOn_;
    TimeField *nightBegin_;
    TimeField *nightLength_;
    QLabel *nightEnd_;
    QCheckBox *eveningOn_;
    TimeField *eveningBegin_;
    TimeField *eveningLength_;
    QLabel *eveningEnd_;
    QLineEdit *eveningName_;
    QCheckBox *earlyArrival_;
    QSpinBox *earlyMinutes_;
    QCheckBox *lateDeparture_;
    QSpinBox *lateMinutes_;
    QCheckBox *multiIO_;
    QCheckBox *errState_;
    QCheckBox *calcNoExit_;
    // "Отчеты"
    QLineEdit *reportFolder_;
    QCheckBox *showBrigade_;
    QCheckBox *showGrade_;
    QCheckBox *showPayment_;
    QButtonGroup *language_;
    QButtonGroup *sort_;
    std::vector<QLineEdit *> codes_;
    // "Обновление"
    QWidget *updateTab_;
    QButtonGroup *update_;
    QLineEdit *httpPath_;
    QLineEdit *folderPath_;
    QPushButton *folderPick_;

    Interaction &ui_;
};

} // namespace tabu::ui
