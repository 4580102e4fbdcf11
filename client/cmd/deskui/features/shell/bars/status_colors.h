#pragma once

#include "features/shell/domain/connection_presentation.h"

#include <QColor>

class QWidget;

namespace features::shell {

// The colour of a status role in the theme in effect at context.
[[nodiscard]] QColor statusColor(const QWidget* context, StatusColorRole role);

}  // namespace features::shell
