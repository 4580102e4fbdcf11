/*
 * Turns the latest value of appFeedbackProvider into snackbar calls on the presenter, and gives
 * widget code short functions that publish into that provider. A publication reaches onEvent
 * through the subscription made in the constructor; onEvent notes its sequence and leaves the
 * presenting to a step run after the frame. That step reads the provider again and shows the event
 * only if it is still the latest. Withdrawal and navigation clear pending_, so a step queued
 * earlier finds nothing to show.
 */
#include "core/feedback/app_feedback_listener.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"

namespace core::feedback {

FeedbackSnack snackForEvent(const AppFeedbackEvent& event, const std::optional<i18n::I18nService>& texts) {
  FeedbackSnack snack;
  snack.severity = event.severity;
  snack.title = event.title;
  snack.message = event.message;
  if (event.severity == AppFeedbackSeverity::error) {
    snack.diagnosticId = event.diagnosticId;
    if (event.errorGuidance) {
      snack.guidanceLines = errorGuidanceLines(*event.errorGuidance, texts);
    }
  }
  if (event.hasAction()) {
    snack.actionLabel = event.actionLabel;
    snack.onAction = event.onAction;
  } else {
    // Without a usable action the stay follows the severity: 3000 ms for a success or an info,
    // 5000 ms for a warning or an error. With an action, duration stays unset.
    const bool brief = event.severity == AppFeedbackSeverity::success || event.severity == AppFeedbackSeverity::info;
    snack.duration = brief ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(5000);
  }
  return snack;
}

AppFeedbackListener::AppFeedbackListener(core::state::ProviderContainer& container, FeedbackPresenter* presenter,
                                         QObject* parent)
    : QObject(parent), container_(&container), presenter_(presenter) {
  subscription_ = container.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& next) {
    if (next) {
      onEvent(*next);
    } else {
      onWithdrawn();
    }
  });
}

void AppFeedbackListener::onEvent(const AppFeedbackEvent& event) {
  // Compares sequences, not contents: hearing of the same event twice queues nothing more, while
  // two equal messages published separately both pass.
  if (lastSequence_ == event.sequence) {
    return;
  }
  lastSequence_ = event.sequence;
  pending_ = event.sequence;
  const std::int64_t sequence = event.sequence;
  // Of several events in one frame only the last is shown.
  core::async::afterFrame(this, [this, sequence] {
    // With sequences 1 and 2 published in one frame, both steps run, but the first finds pending_
    // at 2 and returns. The presenter is looked up here too, so one set in the meantime gets the
    // event.
    if (pending_ != sequence || presenter_ == nullptr) {
      return;
    }
    const auto current = container_->read(appFeedbackProvider);
    if (!current || current->sequence != sequence) {
      return;
    }
    std::optional<i18n::I18nService> texts;
    try {
      texts = container_->read(i18n::effectiveI18nProvider);
    } catch (...) {
      // Without a table the guidance lines keep their fallback texts.
    }
    // The hide precedes each show, even when nothing is visible.
    presenter_->hideCurrent();
    presenter_->show(snackForEvent(*current, texts));
  });
}

void AppFeedbackListener::onWithdrawn() {
  // Only the latest event is withdrawn, and it is the one shown or about to be.
  pending_.reset();
  core::async::afterFrame(this, [this] {
    // The provider is read again because a newer event may have arrived since the withdrawal; its
    // own step then does the hiding.
    if (presenter_ != nullptr && !container_->read(appFeedbackProvider)) {
      presenter_->hideCurrent();
    }
  });
}

void AppFeedbackListener::setLocation(const QString& location) {
  if (!location_) {
    location_ = location;
    return;
  }
  if (*location_ == location) {
    return;
  }
  location_ = location;
  // Cleared at once, not in the deferred step, so an event published after this call can set it
  // anew and still be shown.
  pending_.reset();
  core::async::afterFrame(this, [this] {
    if (presenter_ != nullptr) {
      presenter_->hideCurrent();
    }
  });
}

}  // namespace core::feedback


namespace core::feedback {
namespace {

AppFeedbackNotifier* notifierFor(const QWidget* context) {
  auto* scope = context != nullptr ? core::state::findScope(context) : nullptr;
  // Null stands for both a null context and a widget outside any scope; the functions below then
  // do nothing.
  return scope != nullptr ? &scope->read(appFeedbackProvider.notifier()) : nullptr;
}

}  // namespace

void showSuccess(const QWidget* context, const QString& message, std::optional<FeedbackAction> action) {
  if (auto* n = notifierFor(context)) {
    n->success(message, std::nullopt, std::move(action));
  }
}
void showInfo(const QWidget* context, const QString& message, std::optional<FeedbackAction> action) {
  if (auto* n = notifierFor(context)) {
    n->info(message, std::move(action));
  }
}
void showWarning(const QWidget* context, const QString& message) {
  if (auto* n = notifierFor(context)) {
    n->warning(message);
  }
}
void showError(const QWidget* context, const QString& message, std::optional<FeedbackAction> action) {
  if (auto* n = notifierFor(context)) {
    n->error(message, std::nullopt, std::nullopt, std::move(action));
  }
}
void showError(const QWidget* context, AppFeedbackMessageForm form, const QString& message,
               std::optional<FeedbackAction> action) {
  if (auto* n = notifierFor(context)) {
    n->error(form, message, std::nullopt, std::move(action));
  }
}
void showLocalError(const QWidget* context, const QString& message, std::optional<FeedbackAction> action,
                    LocalNextStep nextStep) {
  if (auto* n = notifierFor(context)) {
    // The data state is fixed at unchanged, so work that left partial results behind has to call
    // localError itself.
    n->localError(message, std::nullopt, std::move(action), AppFeedbackDataState::unchanged, nextStep);
  }
}

}  // namespace core::feedback
