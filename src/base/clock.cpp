#include "base/clock.h"

#include <QDateTime>

namespace tabu {

Moment SystemClock::now() const
{
    // Local wall time: the date and time fields as the user's clock shows them.
    return Moment::fromQDateTime(QDateTime::currentDateTime()).value_or(Moment());
}

const SystemClock &SystemClock::instance()
{
    static const SystemClock clock;
    return clock;
}

} // namespace tabu
