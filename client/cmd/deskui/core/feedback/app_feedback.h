#pragma once

// App-wide feedback: pages publish an AppFeedbackEvent through appFeedbackProvider; one
// listener at the root shows the latest as a snackbar.

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace core::feedback {

enum class AppFeedbackSeverity { success, info, warning, error };
enum class AppFeedbackDataState { unchanged, existingResultsPreserved, completionUnknown };
enum class AppFeedbackRetryState { notAutomatic, automatic, userRetryAvailable };
// Where a failure happened. A local one (a file on this machine that cannot be read or written, a
// refusal before any work was asked for) involved no service, so it names no diagnostic id.
enum class AppFeedbackFailureOrigin { service, local };

// What an error message already names, as its caller built it. The notifier never reads this from
// the message's words: a node agent's refusal or a file name spliced into a message decides
// nothing about its id or its guidance.
enum class AppFeedbackMessageForm {
  // What failed, in the caller's words: the event carries the diagnostic id and the guidance.
  bare,
  // It names the failure's diagnostic id ("（诊断编号：VT-1402）"): the event carries the guidance only.
  namesDiagnosticId,
  // A service failure's public text (publicErrorMessage, safeFallbackMessage), alone or inside a
  // fixed text: it names its id and states its data and retry lines, so the event carries neither.
  explainsItself,
};

// What a person does next after a failure on this machine. Refreshing or contacting support
// does nothing for a full disk or a folder that cannot be written: the step follows the cause.
enum class LocalNextStep {
  // Deal with what the message names and try again (no more is known of the cause).
  retry,
  freeSpace,
  chooseWritableFolder,
  chooseReadableFolder,
  shortenName,
  chooseAnotherFile,
  correctInput,
  waitForCurrent,
  completeSetup,
  checkSystemOpener,
  // A picture over the size the tools read: a smaller one, or this one made smaller first.
  smallerPicture,
  // A pasted picture that could not be kept: the paste has no folder to choose, only room to make.
  pasteAgain,
  // Load the list again (a listing that was stopped); the service step's text.
  refresh,
};

struct AppFeedbackErrorGuidance final {
  AppFeedbackDataState dataState = AppFeedbackDataState::completionUnknown;
  AppFeedbackRetryState retryState = AppFeedbackRetryState::notAutomatic;
  // Set for a local failure: its next-step line in place of the service's.
  std::optional<LocalNextStep> localNextStep;
  bool operator==(const AppFeedbackErrorGuidance&) const = default;
};

struct AppFeedbackEvent final {
  std::int64_t sequence = 0;
  AppFeedbackSeverity severity = AppFeedbackSeverity::info;
  std::optional<QString> title;
  QString message;
  std::optional<QString> diagnosticId;
  std::optional<QString> actionLabel;
  std::shared_ptr<const std::function<void()>> onAction;
  std::optional<AppFeedbackErrorGuidance> errorGuidance;

  [[nodiscard]] bool hasAction() const { return actionLabel.has_value() && onAction && *onAction; }
  bool operator==(const AppFeedbackEvent& o) const {
    return sequence == o.sequence && severity == o.severity && title == o.title && message == o.message &&
           diagnosticId == o.diagnosticId && actionLabel == o.actionLabel && onAction == o.onAction &&
           errorGuidance == o.errorGuidance;
  }
};

inline constexpr auto kDefaultDiagnosticId = "VT-2000";

// The id trimmed and upper-cased when the whole of it is "VT-" and four digits; else "VT-2000".
[[nodiscard]] QString normalizeDiagnosticId(const std::optional<QString>& id);
// The data line, the retry line and the next-step line, looked up in the table (fallbacks without one).
[[nodiscard]] QStringList errorGuidanceLines(const AppFeedbackErrorGuidance& guidance,
                                             const std::optional<i18n::I18nService>& texts);
// The next-step line of a local failure alone ("下一步：…"), for a text that says its failure itself
// (a result banner) instead of a snack bar; empty for a step of its own kind (refresh).
[[nodiscard]] QString localNextStepLine(LocalNextStep step, const std::optional<i18n::I18nService>& texts);

struct FeedbackAction final {
  QString label;
  std::function<void()> onPressed;
};

class AppFeedbackNotifier final : public core::state::Notifier<std::optional<AppFeedbackEvent>> {
 public:
  std::optional<AppFeedbackEvent> build() override { return std::nullopt; }
  // Every publication notifies, also one equal to the previous event.
  bool updateShouldNotify(const std::optional<AppFeedbackEvent>&, const std::optional<AppFeedbackEvent>&) const override {
    return true;
  }

  void success(const QString& message, std::optional<QString> title = {}, std::optional<FeedbackAction> action = {});
  void info(const QString& message, std::optional<FeedbackAction> action = {});
  void warning(const QString& message, std::optional<FeedbackAction> action = {});
  // A message of the bare form: the event carries the id (the given one normalised, else
  // "VT-2000") and the guidance for the given states.
  void error(const QString& message, std::optional<QString> title = {}, std::optional<QString> diagnosticId = {},
             std::optional<FeedbackAction> action = {},
             AppFeedbackDataState dataState = AppFeedbackDataState::completionUnknown,
             AppFeedbackRetryState retryState = AppFeedbackRetryState::notAutomatic);
  // A message of the given form: the event carries what the message does not name itself.
  void error(AppFeedbackMessageForm form, const QString& message, std::optional<QString> title = {},
             std::optional<FeedbackAction> action = {},
             AppFeedbackDataState dataState = AppFeedbackDataState::completionUnknown,
             AppFeedbackRetryState retryState = AppFeedbackRetryState::notAutomatic);
  // A failure on this machine: no diagnostic id; `dataState` is what the work left behind and
  // `nextStep` what the person can do about its cause.
  void localError(const QString& message, std::optional<QString> title = {}, std::optional<FeedbackAction> action = {},
                  AppFeedbackDataState dataState = AppFeedbackDataState::unchanged,
                  LocalNextStep nextStep = LocalNextStep::retry);
  // `localError`, or `error` of the given form with its defaults, as the caller knows the
  // failure's origin; `serviceForm` is what the message names when the failure is a service's.
  void error(AppFeedbackFailureOrigin origin, const QString& message, std::optional<QString> title = {},
             std::optional<FeedbackAction> action = {},
             AppFeedbackMessageForm serviceForm = AppFeedbackMessageForm::bare);

  // Publishes an event as given, with the next sequence number (label and callback may come apart).
  void publish(AppFeedbackEvent event);
  // The sequence number of the event published last (0 before the first).
  [[nodiscard]] std::int64_t lastSequence() const { return counter_; }
  // The event of that sequence number no longer holds (a watch it said had ended is back): while
  // it is the latest, it leaves the screen. A later event stays.
  void withdraw(std::int64_t sequence);

 private:
  std::int64_t counter_ = 0;
};

extern const core::state::NotifierProvider<AppFeedbackNotifier> appFeedbackProvider;

}  // namespace core::feedback
