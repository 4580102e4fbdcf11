#pragma once

// Texts of the shared widgets: the key and the fallback stay at the call site so that the
// lookup can move to the text service without touching callers.

#include <QString>

class QWidget;

namespace core::widgets {

[[nodiscard]] inline QString designText(const QWidget* /*context*/, const char* /*key*/, const QString& fallback) {
  return fallback;
}

}  // namespace core::widgets
