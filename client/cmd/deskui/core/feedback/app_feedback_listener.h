#pragma once

// Shows the latest feedback event once per frame and hides it on navigation. What a snackbar
// looks like is the presenter's business (the root view hands in one over its snackbar host).

#include "core/feedback/app_feedback.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QWidget;

namespace core::state {
class ProviderContainer;
}

namespace core::feedback {

struct FeedbackSnack final {
  AppFeedbackSeverity severity = AppFeedbackSeverity::info;
  std::optional<QString> title;
  QString message;
  std::optional<QString> diagnosticId;  // error only
  QStringList guidanceLines;            // error only
  std::optional<QString> actionLabel;   // only with a callback
  std::shared_ptr<const std::function<void()>> onAction;
  // How long it stays; none: until dismissed (a snackbar with an action).
  std::optional<std::chrono::milliseconds> duration;
};

// The snackbar for an event; guidance lines looked up in `texts`.
[[nodiscard]] FeedbackSnack snackForEvent(const AppFeedbackEvent& event, const std::optional<i18n::I18nService>& texts);

class FeedbackPresenter {
 public:
  virtual ~FeedbackPresenter() = default;
  virtual void hideCurrent() = 0;
  virtual void show(const FeedbackSnack& snack) = 0;
};

class AppFeedbackListener final : public QObject {
 public:
  // The presenter may be null (no snackbar host): events are then dropped, not kept.
  AppFeedbackListener(core::state::ProviderContainer& container, FeedbackPresenter* presenter,
                      QObject* parent = nullptr);

  void setPresenter(FeedbackPresenter* presenter) { presenter_ = presenter; }
  // The router's current location (full URI text); call it on every notification of the router.
  // The first call only records it; a different one drops a pending event and hides the snackbar.
  void setLocation(const QString& location);

 private:
  void onEvent(const AppFeedbackEvent& event);
  void onWithdrawn();

  core::state::ProviderContainer* container_;
  FeedbackPresenter* presenter_;
  core::state::ProviderSubscription subscription_;
  std::optional<std::int64_t> lastSequence_;
  std::optional<std::int64_t> pending_;
  std::optional<QString> location_;
};

}  // namespace core::feedback

namespace core::feedback {

// For pages written against plain snackbar calls: each publishes through the notifier of the
// nearest provider scope (nothing happens outside any scope).
void showSuccess(const QWidget* context, const QString& message, std::optional<FeedbackAction> action = {});
void showInfo(const QWidget* context, const QString& message, std::optional<FeedbackAction> action = {});
void showWarning(const QWidget* context, const QString& message);
void showError(const QWidget* context, const QString& message, std::optional<FeedbackAction> action = {});
// The same with what the message names itself (a public failure text names its id and guidance).
void showError(const QWidget* context, AppFeedbackMessageForm form, const QString& message,
               std::optional<FeedbackAction> action = {});
// A failure on this machine (AppFeedbackNotifier::localError).
void showLocalError(const QWidget* context, const QString& message, std::optional<FeedbackAction> action = {},
                    LocalNextStep nextStep = LocalNextStep::retry);

}  // namespace core::feedback
