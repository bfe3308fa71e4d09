#pragma once

// The parameters window's data: the one row of TABU_PARAMS (enterprise-wide settings of
// the calculation, timesheet codes, update mode of the program) and the settings of this
// computer kept in the INI file.

#include "base/inifile.h"
#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::core {

// The columns of TABU_PARAMS the window edits.
struct ParameterRow {
    std::optional<int> dismissedUserType;   // TFire: CLI_KIND given to a dismissed employee's card
    int newLevel = 1;                       // NewLevel, 1 ... 32
    bool nightOn = false;                   // FNight
    Duration nightBegin, nightLength;       // NBeg, NAll
    bool eveningOn = false;                 // FEven
    Duration eveningBegin, eveningLength;   // EBeg, EAll
    QString eveningName;                    // EName
    bool earlyArrival = false;              // RIn
    int earlyMinutes = 0;                   // TIn
    bool lateDeparture = false;             // POut
    int lateMinutes = 0;                    // TOut
    bool multiIO = false;                   // MultiIO
    bool noPositionSettings = false;        // ErrState
    bool calcNoExit = false;                // CalcNoExit
    QString reportLanguage;                 // RULang: "1" Russian, "0" Ukrainian, empty: not chosen
    QString codeDay, codeEvening, codeNight, codeOvertime, codeWeekend, codeByOrder, codeUnexplained;
                                            // NmDay, NmEv, NmNight, NmOver, NmWEnd, NmOver2, NmNN
    QString updateMode;                     // NullHol as stored
    QString updatePath;                     // NewVersionPass as stored
};

// The settings of this computer the window edits (INI file).
struct LocalParameters {
    QString reportFolder;                   // "Отчеты" / "Путь к отчетам"
    int viewFrom = 1;                       // "Интервал просмотра" / "от": 0 ... 5, -1 for none
    int viewTo = 1;                         // "до"
    bool showBrigade = true;                // "Отображать код бригады" = "Да"
    bool showGrade = true;                  // "Отображать разряд"
    bool showPayment = true;                // "Отображать пр.оплаты"
    bool sortByName = false;                // "Сортировка" = "FIO" (else by personnel number)
};

// Update mode of the main program as the window offers it.
enum class UpdateMode { None = 0, Http = 1, Folder = 2 };

// Everything the window shows and saves.
struct ParametersForm {
    ParameterRow row;
    LocalParameters local;
    UpdateMode update = UpdateMode::None;
    QString httpPath;     // shown after "http://" (mode Http)
    QString folderPath;   // network path of the update file (mode Folder)
};

// A user type of the access-control system (CLITYPES).
struct UserType {
    int kind = 0;         // CLI_KIND
    QString name;         // KIND_OPIS
};

// The end of a window shown beside its start and length: start + length as "hh:mm"
// (past midnight the time of the next day), "__:__" when both are zero.
QString windowEndText(Duration begin, Duration length);

class ParametersService {
public:
    explicit ParametersService(Session &session) : s_(session) {}

    // The row (defaults when the table has none) and the INI settings. The update mode
    // "1" puts the stored path into the HTTP field, "2" into the folder field; any
    // other value opens as "no automatic update".
    ParametersForm load();

    // The user types by name; empty when the access-control database cannot give them.
    std::vector<UserType> userTypes();

    // Whether this timekeeper may save (right "N") and may see and change the update
    // mode (administrators).
    bool canEdit() const { return s_.keeper.hasRight(u'N'); }
    bool canEditUpdate() const { return s_.keeper.isAdministrator(); }

    // Saves the form:
    //  1. no user type for dismissed employees: "Укажите тип пользователя для уволенных!";
    //  2. the parameter row, with the update mode and path when the timekeeper may change
    //     them (0 with an empty path, 1 with the HTTP path, 2 with the folder path), in
    //     one transaction;
    //  3. only when that succeeded, the INI keys: the report folder (when not empty), the
    //     viewing interval (1 for no choice), the three display keys, the sort order;
    //  4. the session's copies: parameters, default access level, report folder.
    // Needs right "N".
    void save(const ParametersForm &form);

private:
    Session &s_;
};

inline const QString kNoDismissedUserType = QStringLiteral("Укажите тип пользователя для уволенных!");

} // namespace tabu::core
