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

struct AppFeedbackErrorGuidance final {
  AppFeedbackDataState dataState = AppFeedbackDataState::completionUnknown;
  AppFeedbackRetryState retryState = AppFeedbackRetryState::notAutomatic;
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

// True when "VT-" and four digits, word-bounded, occur anywhere in the text.
[[nodiscard]] bool containsDiagnosticId(const QString& text);
// The id trimmed and upper-cased when the whole of it is "VT-" and four digits; else "VT-2000".
[[nodiscard]] QString normalizeDiagnosticId(const std::optional<QString>& id);
// True when the text holds a data-status marker and an automatic-retry marker (any language).
[[nodiscard]] bool explainsItself(const QString& message);
// The data line, the retry line and the next-step line, looked up in the table (fallbacks without one).
[[nodiscard]] QStringList errorGuidanceLines(const AppFeedbackErrorGuidance& guidance,
                                             const std::optional<i18n::I18nService>& texts);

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
  void error(const QString& message, std::optional<QString> title = {}, std::optional<QString> diagnosticId = {},
             std::optional<FeedbackAction> action = {},
             AppFeedbackDataState dataState = AppFeedbackDataState::completionUnknown,
             AppFeedbackRetryState retryState = AppFeedbackRetryState::notAutomatic);
  // A failure on this machine: no diagnostic id; `dataState` is what the work left behind.
  void localError(const QString& message, std::optional<QString> title = {}, std::optional<FeedbackAction> action = {},
                  AppFeedbackDataState dataState = AppFeedbackDataState::unchanged);
  // `localError` or `error` with its defaults, as the caller knows the failure's origin.
  void error(AppFeedbackFailureOrigin origin, const QString& message, std::optional<QString> title = {},
             std::optional<FeedbackAction> action = {});

  // Publishes an event as given, with the next sequence number (label and callback may come apart).
  void publish(AppFeedbackEvent event);

 private:
  std::int64_t counter_ = 0;
};

extern const core::state::NotifierProvider<AppFeedbackNotifier> appFeedbackProvider;

}  // namespace core::feedback
