#pragma once
// Locks whose waits have a time limit, made of a mutex and a condition variable, so that
// they behave the same everywhere (and thread checkers understand them). The recursive
// kind may be taken again by its owner, as a callback that calls back into the library
// does with its object's lock.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plexor {

template <bool Recursive> class BasicTimedMutex {
public:
    template <class Rep, class Period> bool try_lock_for(const std::chrono::duration<Rep, Period> &limit)
    {
        std::unique_lock<std::mutex> guard(m_);
        const auto self = std::this_thread::get_id();
        if (Recursive && depth_ > 0 && owner_ == self) {
            ++depth_;
            return true;
        }
        if (!free_.wait_for(guard, limit, [this] { return depth_ == 0; }))
            return false;
        owner_ = self;
        depth_ = 1;
        return true;
    }
    template <class Clock, class Duration> bool try_lock_until(const std::chrono::time_point<Clock, Duration> &at)
    {
        return try_lock_for(at - Clock::now());
    }
    bool try_lock() { return try_lock_for(std::chrono::seconds(0)); }
    // No lock() without a limit: every wait of the library has one, and each caller
    // checks whether the lock came (std::unique_lock with a duration, then owns_lock).
    void unlock()
    {
        std::lock_guard<std::mutex> guard(m_);
        if (depth_ > 0 && --depth_ == 0) {
            owner_ = std::thread::id();
            free_.notify_one();
        }
    }

private:
    std::mutex m_;
    std::condition_variable free_;
    std::thread::id owner_;
    unsigned depth_ = 0;
};

using TimedMutex = BasicTimedMutex<false>;
using RecursiveTimedMutex = BasicTimedMutex<true>;

} // namespace plexor
