#pragma once

// Which text role a widget was given (setTextRole), for code that treats a title unlike body text.

#include "core/theme/app_style.h"

#include <optional>

class QWidget;

namespace core::theme {

[[nodiscard]] std::optional<TextRole> textRoleOf(const QWidget* widget);

}  // namespace core::theme
