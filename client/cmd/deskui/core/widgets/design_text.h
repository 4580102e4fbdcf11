#pragma once

// Texts of the shared widgets: the key and the fallback stay at the call site; the text comes
// from the nearest translation table, or the fallback when there is none.

#include <QString>

#include "core/i18n/i18n_providers.h"

class QWidget;

namespace core::widgets {

[[nodiscard]] inline QString designText(const QWidget* context, const char* key, const QString& fallback) {
  return core::i18n::tr(context, QString::fromUtf8(key), fallback);
}

}  // namespace core::widgets
