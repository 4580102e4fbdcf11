#pragma once

// A listing that could not be read to its end, in the user's language.

#include "core/i18n/i18n_service.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace core::feedback {
class AppFeedbackNotifier;
}  // namespace core::feedback

namespace core::paging {

[[nodiscard]] QString pagingFailureText(const std::optional<core::i18n::I18nService>& table,
                                        const PagingFailure& failure);
// With the table of the widget's scope.
[[nodiscard]] QString pagingFailureText(const QWidget* context, const PagingFailure& failure);
// None when the exception is not a paging failure.
[[nodiscard]] std::optional<QString> pagingFailureText(const std::optional<core::i18n::I18nService>& table,
                                                       const std::exception_ptr& error);
[[nodiscard]] QString reopenFailureText(const std::optional<core::i18n::I18nService>& table,
                                        const ReopenFailure& failure);
[[nodiscard]] QString reopenFailureText(const QWidget* context, const ReopenFailure& failure);
// What a page shows for a list or a stream that failed: the paging or reopen failure in the
// table's language, else the public message of the failure.
[[nodiscard]] QString listFailureText(const std::optional<core::i18n::I18nService>& table,
                                      const std::exception_ptr& error);
[[nodiscard]] QString listFailureText(const QWidget* context, const std::exception_ptr& error);

// A page whose list reports through the app's feedback: an error naming no diagnostic id (no
// service failed), what was loaded kept.
void publishPagingFailure(core::feedback::AppFeedbackNotifier& feedback, const QString& message);

// The end of a watch's row of reopens, told through the app's feedback: its text, what was shown
// kept, and the retry that starts a new row. Once the watch is back the notice leaves, unless
// another came after it.
class WatchEndNotice final {
 public:
  void tell(core::feedback::AppFeedbackNotifier& feedback, const std::optional<core::i18n::I18nService>& table,
            const std::exception_ptr& failure, std::function<void()> retry);
  void withdraw(core::feedback::AppFeedbackNotifier& feedback);
  [[nodiscard]] bool shown() const { return sequence_ != 0; }

 private:
  std::int64_t sequence_ = 0;
};

}  // namespace core::paging
