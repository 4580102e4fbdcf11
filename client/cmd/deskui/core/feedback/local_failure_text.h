#pragma once

// A local file failure in the user's language: what went wrong and with which file or folder.

#include "core/file/local_failure.h"
#include "core/i18n/i18n_service.h"

#include <exception>
#include <optional>

namespace core::feedback {

[[nodiscard]] QString localFailureText(const std::optional<core::i18n::I18nService>& table,
                                       core::file::LocalFailureCause cause, const QString& path);
[[nodiscard]] QString localFailureText(const std::optional<core::i18n::I18nService>& table,
                                       const core::file::LocalFileError& error);
// True when the message holds one of these texts (in the table's language or the fallback's),
// also inside a longer message. The checked writers leave existing files as they were.
[[nodiscard]] bool containsLocalFailure(const std::optional<core::i18n::I18nService>& table, const QString& message);
// None when the exception is not a local file failure.
[[nodiscard]] std::optional<QString> localFailureText(const std::optional<core::i18n::I18nService>& table,
                                                      const std::exception_ptr& error);

}  // namespace core::feedback
