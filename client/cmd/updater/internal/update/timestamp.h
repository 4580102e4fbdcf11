#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// An instant with the zone offset it was read or written with. The zero value is the
// first instant of year one in UTC, which files and output use for "never".
struct Timestamp final {
    static constexpr int64_t kZeroUnix = -62135596800;

    int64_t unixSeconds = kZeroUnix;
    int32_t nanos = 0;
    int32_t offsetSeconds = 0;

    [[nodiscard]] bool isZero() const { return unixSeconds == kZeroUnix && nanos == 0; }
    [[nodiscard]] bool sameInstant(const Timestamp& o) const
    {
        return unixSeconds == o.unixSeconds && nanos == o.nanos;
    }

    [[nodiscard]] static Timestamp nowLocal();
    [[nodiscard]] static Timestamp nowUtc();
    [[nodiscard]] static Timestamp fromSystem(std::chrono::system_clock::time_point tp, bool local);

    // RFC 3339 with up to nine fractional digits (trailing zeros dropped), "Z" for offset zero.
    [[nodiscard]] std::string rfc3339() const;
    // Strict RFC 3339: date, "T", time, optional fraction, "Z" or a numeric offset.
    [[nodiscard]] static std::optional<Timestamp> parse(std::string_view text);
};

}  // namespace update
