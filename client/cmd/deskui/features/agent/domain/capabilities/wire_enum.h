#pragma once

namespace features::agent {

// Client enums whose positions equal the wire values 0..last: any other number reads as the
// first value.
template <class Enum>
[[nodiscard]] constexpr Enum enumByPosition(int wire, Enum last) {
  if (wire < 0 || wire > static_cast<int>(last)) {
    return static_cast<Enum>(0);
  }
  return static_cast<Enum>(wire);
}

}  // namespace features::agent
