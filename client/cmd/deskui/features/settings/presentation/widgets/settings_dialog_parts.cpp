/*
 * Makes the dialogs' push buttons with their look and optional debug key, and fetches the notifier
 * that posts notices.
 */
#include "features/settings/presentation/widgets/settings_dialog_parts.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/widgets/plain_text.h"

#include <QPushButton>

namespace features::settings {

QPushButton* dialogButton(const QString& text, const char* variant, const QString& key) {
  // Qt reads an ampersand in button text as a shortcut mark, so it is escaped to show literally.
  auto* button = new QPushButton(core::widgets::escapeMnemonics(text));
  core::theme::setVariant(button, "variant", variant);
  // Otherwise Enter in a QDialog could press this button.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  if (!key.isEmpty()) {
    core::debug::applyDebugKey(button, key);
  }
  return button;
}

core::feedback::AppFeedbackNotifier& feedbackOf(core::state::ProviderContainer& container) {
  return container.read(core::feedback::appFeedbackProvider.notifier());
}

}  // namespace features::settings
