#pragma once

// Text lookup of the notification screens: every key carries its Chinese fallback from one table,
// so a key never shows raw, also for keys chosen at run time (levels, sources, accesses).

#include "core/i18n/i18n_providers.h"
#include "core/state/container.h"

#include <QString>

#include <exception>
#include <optional>

namespace features::notification {

[[nodiscard]] QString notificationFallback(const QString& key);
[[nodiscard]] QString ntr(const QWidget* context, const QString& key, const core::i18n::I18nArgs& args = {});
[[nodiscard]] QString ntr(const std::optional<core::i18n::I18nService>& table, const QString& key,
                          const core::i18n::I18nArgs& args = {});

// Says why a change of the list was not kept: refusedKey when the node agent answered that it did
// not do it, failedKey with the failure's words otherwise.
void tellListActionFailure(const QWidget* context, const QString& failedKey, const QString& refusedKey,
                           const std::exception_ptr& error);
// The same in the scope the press came from: said also once its row is gone.
void tellListActionFailure(core::state::ProviderContainer& container, const QString& failedKey,
                           const QString& refusedKey, const std::exception_ptr& error);

}  // namespace features::notification
