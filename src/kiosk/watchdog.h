#pragma once

#include "kiosk/kiosksession.h"

#include <functional>

namespace tabu::kiosk {

// Whether both databases answer: "select TFire from TABU_PARAMS" on the timesheet
// connection and "select LastBuild from OperFactors" on the access-control one.
bool databasesAnswer(KioskSession &s);

// Closes both connections and opens them again from the INI file, with the same
// defaults as the start-up (so an INI without "Database" reaches the same databases).
// True when both are open; on failure both stay closed.
bool reconnectDatabases(KioskSession &s);

// The database watchdog.
class Watchdog {
public:
    enum class Result {
        Answered,
        Restored,
        GaveUp
    };
    static constexpr int kAttempts = 5;
    static constexpr int kPeriodMs = 30'000;

    // Checks the databases; when they do not answer, tries to reconnect up to five
    // times, calling beforeAttempt(n) (n = 1..5) before each (the window waits a second
    // and shows the number there). After the fifth failure appends the log line and
    // gives up (the kiosk then ends).
    static Result check(KioskSession &s, const std::function<void(int attempt)> &beforeAttempt);

    // The status line while it reconnects.
    static QString lostText();
};

} // namespace tabu::kiosk
