/*
 * Listens to analysisOperationProvider for as long as it is attached to a scope and turns each
 * state into app-wide messages. The widget draws nothing itself. After each message it clears the
 * state through the notifier; a call for the cleared state finds neither text and does nothing,
 * which ends the cycle.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_operation_feedback.h"

#include <QPointer>

#include "core/feedback/app_feedback_listener.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"

namespace features::plugin_manager::analysis {

DictionaryOperationFeedback::DictionaryOperationFeedback(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("analysis_dictionary_operation_feedback"));
  // It exists for its listener, so it takes up no space in the page.
  setFixedSize(0, 0);
}

void DictionaryOperationFeedback::attachedToScope() {
  // The guarded pointer lets the listener notice that the widget is gone.
  QPointer<DictionaryOperationFeedback> self(this);
  listen(analysisOperationProvider, [self](const DictionaryOperationState& shown) {
    if (self == nullptr || self->scope() == nullptr) {
      return;
    }
    // A copy: the first clear replaces the state the listener was handed, and its error with it.
    const DictionaryOperationState state = shown;
    auto& notifier = self->scope()->read(analysisOperationProvider.notifier());
    if (state.message) {
      core::feedback::showSuccess(self, *state.message);
      notifier.clearMessage();
    }
    if (state.error) {
      // The origin picks the message form: local failures carry a next step, others an error form.
      if (state.errorOrigin == core::feedback::AppFeedbackFailureOrigin::local) {
        core::feedback::showLocalError(self, *state.error, std::nullopt, state.errorNextStep);
      } else {
        core::feedback::showError(self, state.errorForm, *state.error);
      }
      notifier.clearMessage();
    }
  });
}

}  // namespace features::plugin_manager::analysis
