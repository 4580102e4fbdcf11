#pragma once

// How pages reach the translation table: the bootstrap table loaded at start-up, the table
// of the current language, and the table that lookups use now (the previous language's while
// a new one loads).

#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/state/state.h"

#include <functional>
#include <optional>

class QWidget;

namespace core::state {
class ProviderContainer;
}  // namespace core::state

namespace core::i18n {

// None until start-up sets the table it loaded in the root scope.
extern const core::state::StateProvider<std::optional<I18nService>> bootstrapI18nProvider;

// The table of the current language: the bootstrap table when it was loaded for it, else a fresh load.
extern const core::state::FutureProvider<I18nService> i18nProvider;

// Of the loaded table T and the bootstrap table B for the current language L: T when it is
// for L, else B when it is for L, else T, else B.
[[nodiscard]] std::optional<I18nService> chooseEffectiveTable(Language current, const std::optional<I18nService>& loaded,
                                                              const std::optional<I18nService>& bootstrap);

extern const core::state::Provider<std::optional<I18nService>> effectiveI18nProvider;

// Lookup in a consumer widget's updateView, which then follows the table:
//   label_->setText(core::i18n::tr(watch(core::i18n::effectiveI18nProvider), "home.title", "首页"));
// Without a table: the fallback (or the key) with placeholders filled.
[[nodiscard]] QString tr(const std::optional<I18nService>& table, const QString& key,
                         const std::optional<QString>& fallback = std::nullopt, const I18nArgs& args = {});
// Lookup from any widget: reads the table of the nearest scope once. Without a scope or a
// table, or on any failure, the fallback (or the key) with placeholders filled. Never raises.
[[nodiscard]] QString tr(const QWidget* context, const QString& key, const std::optional<QString>& fallback = std::nullopt,
                         const I18nArgs& args = {});
// The same from a container.
[[nodiscard]] QString tr(core::state::ProviderContainer* container, const QString& key,
                         const std::optional<QString>& fallback = std::nullopt, const I18nArgs& args = {});

// For widgets that are not consumers: runs apply with the table that lookups use now, at once
// (none while the widget is outside every scope), again once the widget is inside a scope, and
// after every change of the table, so texts and accessible names follow a language change. The
// subscription ends with the widget.
void followTexts(QWidget* widget, std::function<void(const std::optional<I18nService>&)> apply);

}  // namespace core::i18n
