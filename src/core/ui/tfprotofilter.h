#pragma once

#include "base/interaction.h"
#include "core/protocollog.h"
#include "core/session.h"

#include <QDialog>
#include <QMap>

#include <optional>

class QCheckBox;
class QComboBox;
class QMenu;

namespace tabu::ui {

class DateField;
class TimeField;

// "Условия фильтра": the period, the events and the operator of the protocol list. It
// lives as long as the viewer, so its choices survive between uses; the four period
// texts are also kept in the INI file.
class TFProtoFilter : public QDialog {
    Q_OBJECT
public:
    TFProtoFilter(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~TFProtoFilter() override;

    // What the fields hold now.
    core::ProtocolFilterInput input() const;
    void setInput(const core::ProtocolFilterInput &in);
    // The selection of the last "Отфильтровать".
    const std::optional<core::ProtocolSelection> &selection() const { return selection_; }

    // Reloads the operators from the protocol, keeping the chosen one.
    void reloadOperators();

    // "Отфильтровать": checks the fields (error box and the dialog stays when they are
    // wrong), keeps the period texts in the INI file and closes with OK. True when closed.
    bool applyAndClose();
    // "Очистить", "Выделить все", "Снять выделение со всех".
    void clearAll();
    void setAllEvents(bool on);

    DateField *startDateEdit() const { return startDate_; }
    DateField *endDateEdit() const { return endDate_; }
    TimeField *startTimeEdit() const { return startTime_; }
    TimeField *endTimeEdit() const { return endTime_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void startDateLeft();

    core::Session &s_;
    DateField *startDate_;
    DateField *endDate_;
    TimeField *startTime_;
    TimeField *endTime_;
    QMap<int, QCheckBox *> events_;
    QComboBox *operator_;
    std::vector<core::ProtocolOperator> operators_;
    std::optional<core::ProtocolSelection> selection_;
    Interaction &ui_;
};

} // namespace tabu::ui
