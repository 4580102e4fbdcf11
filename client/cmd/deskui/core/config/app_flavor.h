#pragma once

#include <QString>

namespace core::config {

// The edition of the program that is built. There is one; the conversion capability
// policy and the version page are given it.
enum class AppFlavor { full };

inline constexpr AppFlavor kAppFlavor = AppFlavor::full;

[[nodiscard]] inline QString appFlavorName(AppFlavor flavor) {
  switch (flavor) {
    case AppFlavor::full:
      return QStringLiteral("full");
  }
  return QStringLiteral("full");
}

}  // namespace core::config
