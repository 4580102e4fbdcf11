#include "core/i18n/i18n_providers.h"

#include "core/state/consumer.h"

namespace core::i18n {

std::optional<I18nService> chooseEffectiveTable(Language current, const std::optional<I18nService>& loaded,
                                                const std::optional<I18nService>& bootstrap) {
  if (loaded && loaded->language() == current) {
    return loaded;
  }
  if (bootstrap && bootstrap->language() == current) {
    return bootstrap;
  }
  return loaded ? loaded : bootstrap;
}

QString tr(const std::optional<I18nService>& table, const QString& key, const std::optional<QString>& fallback,
           const I18nArgs& args) {
  return table ? table->tr(key, fallback, args) : trWithoutTable(key, fallback, args);
}

QString tr(core::state::ProviderContainer* container, const QString& key, const std::optional<QString>& fallback,
           const I18nArgs& args) {
  try {
    if (container != nullptr) {
      return tr(container->read(effectiveI18nProvider), key, fallback, args);
    }
  } catch (...) {
    // Falls back below: a lookup never raises.
  }
  return trWithoutTable(key, fallback, args);
}

QString tr(const QWidget* context, const QString& key, const std::optional<QString>& fallback, const I18nArgs& args) {
  core::state::ProviderContainer* container = nullptr;
  try {
    container = context != nullptr ? core::state::findScope(context) : nullptr;
  } catch (...) {
    container = nullptr;
  }
  return tr(container, key, fallback, args);
}

}  // namespace core::i18n
