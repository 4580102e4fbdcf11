/*
 * Turns a duration into a fixed point on the steady clock, so wall-clock changes cannot move it;
 * the largest time point stands for "no limit".
 */
#pragma once

#include <chrono>

#include "update/error.h"

namespace update {

using Clock = std::chrono::steady_clock;

// The run's deadline: it bounds every network request, the wait for processes and the
// health check.
struct Deadline final {
    Clock::time_point at = Clock::time_point::max();

    [[nodiscard]] static Deadline after(std::chrono::nanoseconds d)
    {
        const auto now = Clock::now();
        // Adding a huge duration would overflow the clock, so it becomes the unlimited default. A
        // negative duration skips this test and gives a point already past.
        if (d > std::chrono::nanoseconds(0) && now > Clock::time_point::max() - d) {
            return Deadline{};
        }
        return Deadline{now + std::chrono::duration_cast<Clock::duration>(d)};
    }
    [[nodiscard]] bool expired() const { return Clock::now() >= at; }
    [[nodiscard]] std::chrono::milliseconds remaining() const
    {
        if (at == Clock::time_point::max()) {
            return std::chrono::milliseconds::max();
        }
        // The cast drops fractions: 0.4 ms left reads as 0, which perform() treats as expired.
        const auto left = at - Clock::now();
        return left <= Clock::duration(0) ? std::chrono::milliseconds(0)
                                          : std::chrono::duration_cast<std::chrono::milliseconds>(left);
    }
};

[[nodiscard]] inline Error deadlineExceeded()
{
    return Error("context deadline exceeded", Error::Kind::deadline);
}

}  // namespace update
