#pragma once

#include "features/voice/domain/managed_recognition_controller.h"

#include <QString>

class QWidget;

namespace features::voice {

// The text of a phase in the current language.
[[nodiscard]] QString managedRecognitionPhaseLabel(const QWidget* context, ManagedRecognitionPhase phase);

}  // namespace features::voice
