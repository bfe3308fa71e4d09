#pragma once

// Schedule templates (TABU_SHABL), their shifts (TABU_SMENA) and the days of each
// shift's cycle (TABU_SH_FIELD): the data of the template editor, with the rules that
// keep a shift's days consistent, the rights and the work-protocol records.

#include "base/interaction.h"
#include "core/session.h"
#include "schedules/shiftrules.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::schedules {

struct ScheduleTemplate {
    int code = 0;           // CODE; 0 for a template not saved yet
    QString name;           // NAIM_K
    bool continual = false; // Continual = "1"
};

struct Shift {
    int code = 0;              // CODE; 0 for a shift not saved yet
    int templateCode = 0;      // COD_SH
    QString name;              // NAIM_K
    std::optional<int> period; // PERIOD; empty is saved as 1
    bool countNight = true;    // TNight = 1
    bool countEvening = true;  // TEven = 1
};

struct ShiftDay {
    int code = 0;      // CODE
    int shiftCode = 0; // COD_SMEN
    int npp = 0;       // NPP, 1 .. PERIOD
    ShiftDayTimes times;
};

// A day row chosen in the day picker, with where it came from.
struct PickedDay {
    ShiftDayTimes times;
    int templateCode = 0;
    int shiftCode = 0;
    bool countNight = true;
    bool countEvening = true;
};

// Column lengths.
inline constexpr int kTemplateNameLen = 50, kShiftNameLen = 50;
// The most days a row is copied forward onto.
inline constexpr int kMaxCopyDays = 30;

inline const QString kFirstShiftName = QStringLiteral("Без смен");
inline const QString kTemplateInUse = QStringLiteral(
    "Удаление не возможно, так как найдены графики сотрудников, сделанные по этому шаблону!");
inline const QString kShiftInUse = QStringLiteral(
    "Удаление не возможно, так как найдены графики сотрудников, сделанные по этой смене!");
inline const QString kNoEditRight = QStringLiteral("Недостаточно прав для изменения шаблонов рабочих графиков!");
inline const QString kNoViewRight = QStringLiteral("Недостаточно прав для просмотра шаблонов рабочих графиков!");

// One editor's work on the templates. Every change needs right "J" (or "ALL"), reading
// needs "S" or "J". Changes of shifts and days are remembered and reported by one
// protocol record when the editor closes (finish()).
class ShiftTemplateService {
public:
    // The editor reads with right "S" or "J"; the day picker of the schedule editors
    // reads whatever the rights, as those editors check their own.
    enum class Use {
        Editor,
        Picker
    };
    explicit ShiftTemplateService(core::Session &session, Use use = Use::Editor) : s_(session), use_(use) {}

    bool canView() const { return use_ == Use::Picker || s_.keeper.hasRight(u'S') || s_.keeper.hasRight(u'J'); }
    bool canEdit() const { return s_.keeper.hasRight(u'J'); }

    // All templates ordered by name; the shifts of a template ordered by name; the days
    // of a shift ordered by number.
    std::vector<ScheduleTemplate> templates();
    std::vector<Shift> shifts(int templateCode);
    std::vector<ShiftDay> days(int shiftCode);
    std::optional<ScheduleTemplate> findTemplate(int code);

    // Saves a template. A new one gets a code from "TABU_GEN_SHABL", is recorded in the
    // protocol ("Ввод шаблона рабочего графика") and receives its first shift "Без смен"
    // of one day off. Returns the code.
    int saveTemplate(const ScheduleTemplate &t);

    // Deletes a template with its shifts and days after asking "Удалить запись?". A
    // template that stored schedules or schedule days were built from is kept, and the
    // user is told why. Returns whether it was deleted.
    bool deleteTemplate(int code, Interaction &ui);

    // Saves a shift (a new one gets a code from "TABU_GEN_SMEN"; an empty or
    // non-positive period becomes 1) and brings its days to the period: surplus days are
    // removed from the end, missing ones appended as days off. Returns the code.
    int saveShift(const Shift &shift);

    // Deletes a shift with its days, asking nothing; refused with a message when stored
    // schedule days came from it.
    void deleteShift(int code);

    // Saves the times of a day row through the day rules; returns what was stored.
    ShiftDayTimes saveDay(int dayCode, const ShiftDayTimes &times);

    // Copies the times of day `npp` of a shift onto the following `count` days (0 ..
    // 30), stopping after the shift's last day; each copy goes through the day rules.
    // Returns the number of days written.
    int copyForward(int shiftCode, int npp, int count);

    // Whether shifts or days were changed since the last change record.
    bool changed() const { return changed_; }
    // Writes the change record ("Изменение шаблона рабочего графика", object: the
    // template current at closing) when something was changed.
    void finish(const QString &currentTemplateName);

private:
    void requireEdit() const;
    void requireView() const;
    bool usedByStoredSchedules(const QString &column, int code);
    void writeDay(int dayCode, const ShiftDayTimes &t);
    void fitDays(int shiftCode, int period);

    core::Session &s_;
    Use use_;
    bool changed_ = false;
};

} // namespace tabu::schedules
