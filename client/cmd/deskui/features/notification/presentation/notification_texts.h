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

// The keys that say why a change of the list was not kept: the call failed (with the failure's
// words), the node agent answered that it did not do it, or that it changed nothing.
struct ListActionTexts {
  QString failed;
  QString refused;
  QString changedNothing;
};

// Says why a change of the list was not kept.
void tellListActionFailure(const QWidget* context, const ListActionTexts& texts, const std::exception_ptr& error);
// The same in the scope the press came from: said also once its row is gone.
void tellListActionFailure(core::state::ProviderContainer& container, const ListActionTexts& texts,
                           const std::exception_ptr& error);

}  // namespace features::notification
