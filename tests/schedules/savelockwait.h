#pragma once

// Two programs writing the same schedule months: the other program holds the save lock in
// an open transaction while this one writes on a connection of its own.
#include "core/session.h"
#include "db/database.h"
#include "scratchdb.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace tabu::test {

// Runs `write` with a copy of `session` on a new connection to `tab` in a thread, waits
// until it stands waiting for a lock, commits `theirs` and waits for the write to end.
// Returns the write's failure text, empty when it went through.
inline std::string writeWhileTheyHoldTheLock(const ScratchDatabase &tab, const core::Session &session,
                                             std::optional<db::Transaction> &theirs,
                                             const std::function<void(core::Session &)> &write)
{
    const ConnectionParams params = tab.params();
    core::Session mine = session;
    std::string failure;
    std::thread writer([&] {
        try {
            auto conn = db::Database::open(params);
            mine.timesheet = conn.get();
            mine.ini = nullptr;
            write(mine);
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    auto watcher = tab.connectAgain();
    for (int i = 0; i < 6000; ++i) {
        if (db::Query(*watcher, "select count(*) from pg_locks where not granted").scalar().toInt() > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    theirs->commit();
    theirs.reset();
    writer.join();
    return failure;
}

} // namespace tabu::test
