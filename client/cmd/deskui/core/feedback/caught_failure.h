#pragma once

// A caught failure as the user reads it, with what its text already names, told from the
// failure's type and never from its words. A service's public failure text (publicErrorMessage)
// ends with its data line, its retry line and its diagnostic id; a local failure's text names
// its cause and its file; a listing the pager stopped names neither id nor guidance. Posting the
// failure adds what its text lacks, so no snackbar shows an id or a guidance line twice or lacks
// one.

#include "core/feedback/app_feedback.h"
#include "core/file/local_failure.h"
#include "core/i18n/i18n_service.h"

#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace core::feedback {

struct CaughtFailure final {
  QString text;
  AppFeedbackFailureOrigin origin = AppFeedbackFailureOrigin::service;
  // For a service's failure: what the text names itself.
  AppFeedbackMessageForm form = AppFeedbackMessageForm::explainsItself;
  // For a local failure: what the work left behind, and what the person can do about its cause.
  AppFeedbackDataState localDataState = AppFeedbackDataState::unchanged;
  LocalNextStep localNextStep = LocalNextStep::retry;

  // The same failure told inside a caller's fixed text ("保存失败：{error}" filled with `text`):
  // the fixed text names what the spliced one names.
  [[nodiscard]] CaughtFailure told(QString message) const;

  bool operator==(const CaughtFailure&) const = default;
};

// A local file failure: its cause and path, local, nothing changed. A listing the pager stopped:
// its text, local, what was loaded kept. Anything else (the public failure types, a state error,
// an unknown one): the public failure text, which explains itself.
[[nodiscard]] CaughtFailure caughtFailure(const std::optional<core::i18n::I18nService>& table,
                                          const std::exception_ptr& error);
// With the table of the widget's nearest scope.
[[nodiscard]] CaughtFailure caughtFailure(const QWidget* context, const std::exception_ptr& error);
// A local file failure held as a value (a problem found before the work was asked for).
[[nodiscard]] CaughtFailure localFailure(const std::optional<core::i18n::I18nService>& table,
                                         const core::file::LocalFileError& error);
[[nodiscard]] CaughtFailure localFailure(const QWidget* context, const core::file::LocalFileError& error);
// A refusal on this machine before anything was asked of a service (an entry to correct, an
// operation already running, a setting still missing): local, nothing changed.
[[nodiscard]] CaughtFailure localRefusal(QString text, LocalNextStep nextStep);

// A text a caller built from publicErrorMessage(error) or a listing's failure text (alone or inside
// a fixed text): a listing the pager stopped is local and kept what was loaded, every other
// failure's public text explains itself.
[[nodiscard]] CaughtFailure publicFailureTold(const std::exception_ptr& error, QString text);

// Posts the failure as an error: a local one without an id, a service's with what its text lacks.
void postFailure(AppFeedbackNotifier& feedback, const CaughtFailure& failure, std::optional<QString> title = {},
                 std::optional<FeedbackAction> action = {});
// Through the notifier of the widget's nearest scope (nothing outside every scope).
void showFailure(const QWidget* context, const CaughtFailure& failure, std::optional<FeedbackAction> action = {});

}  // namespace core::feedback
