#pragma once

// A local file failure in the user's language: what went wrong and with which file or folder.

#include "core/feedback/app_feedback.h"
#include "core/file/local_failure.h"
#include "core/i18n/i18n_service.h"

#include <exception>
#include <optional>

namespace core::feedback {

[[nodiscard]] QString localFailureText(const std::optional<core::i18n::I18nService>& table,
                                       core::file::LocalFailureCause cause, const QString& path);
[[nodiscard]] QString localFailureText(const std::optional<core::i18n::I18nService>& table,
                                       const core::file::LocalFileError& error);
// None when the exception is not a local file failure.
[[nodiscard]] std::optional<QString> localFailureText(const std::optional<core::i18n::I18nService>& table,
                                                      const std::exception_ptr& error);
// What the person can do about the cause: free space for a full disk, another folder for one that
// cannot be written, another file for one that cannot be read.
[[nodiscard]] LocalNextStep localNextStepFor(core::file::LocalFailureCause cause);
// Local for a local file failure and for the output writer's refusals (an empty path, no free
// name); a service for anything else.
[[nodiscard]] AppFeedbackFailureOrigin failureOrigin(const std::exception_ptr& error);

}  // namespace core::feedback
