#pragma once

#include "base/moment.h"

namespace tabu {

// Source of "now". Services take a Clock so that tests can fix the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Moment now() const = 0;
    Moment today() const { return now().startOfDay(); }
};

// The computer's local wall clock.
class SystemClock final : public Clock {
public:
    Moment now() const override;
    static const SystemClock &instance();
};

// A clock that says what it is told.
class FixedClock final : public Clock {
public:
    explicit FixedClock(Moment m) : now_(m) {}
    Moment now() const override { return now_; }
    void set(Moment m) { now_ = m; }
    void advance(Duration d) { now_ += d; }

private:
    Moment now_;
};

} // namespace tabu
