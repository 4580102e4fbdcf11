#pragma once

// The buttons of the settings pages' own dialogs, and the app-wide notices they post; their titles
// are core::widgets::pageLabel in the title role.

#include "core/feedback/app_feedback.h"
#include "core/state/container.h"

#include <QString>

class QPushButton;
class QWidget;

namespace features::settings {

// variant: "filled", "text", "outlined", "danger", "tonal".
[[nodiscard]] QPushButton* dialogButton(const QString& text, const char* variant, const QString& key = {});
[[nodiscard]] core::feedback::AppFeedbackNotifier& feedbackOf(core::state::ProviderContainer& container);

}  // namespace features::settings
