#pragma once

// The title and buttons of the settings pages' own dialogs, and the app-wide notices they post.

#include "core/feedback/app_feedback.h"
#include "core/state/container.h"

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace features::settings {

[[nodiscard]] QLabel* dialogTitle(const QString& text);
// variant: "filled", "text", "outlined", "danger", "tonal".
[[nodiscard]] QPushButton* dialogButton(const QString& text, const char* variant, const QString& key = {});
[[nodiscard]] core::feedback::AppFeedbackNotifier& feedbackOf(core::state::ProviderContainer& container);

}  // namespace features::settings
