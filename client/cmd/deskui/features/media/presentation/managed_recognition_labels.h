#pragma once

#include "features/media/domain/managed_recognition_controller.h"

#include <QString>

class QWidget;

namespace features::media {

// The text of a phase in the current language.
[[nodiscard]] QString managedRecognitionPhaseLabel(const QWidget* context, ManagedRecognitionPhase phase);

}  // namespace features::media
