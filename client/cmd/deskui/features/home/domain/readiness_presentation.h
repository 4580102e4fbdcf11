#pragma once

// What the readiness card says and shows for a snapshot: the summary line, each item's
// title, detail, accent and icon. Texts come from the table given (the fallbacks without one).

#include "core/i18n/i18n_service.h"
#include "features/home/domain/home_features.h"
#include "features/onboarding/domain/core_readiness.h"

#include <QString>

#include <optional>

namespace features::home {

using Texts = std::optional<core::i18n::I18nService>;

// "0 B" below 1; else steps of 1024 up to TB, one decimal below 10 once divided.
[[nodiscard]] QString formatReadinessBytes(qint64 bytes);

[[nodiscard]] QString readinessSummaryText(const Texts& texts, const onboarding::CoreReadinessSnapshot& snapshot);
[[nodiscard]] QString readinessItemTitle(const Texts& texts, onboarding::CoreReadinessKind kind);
[[nodiscard]] QString readinessItemDetail(const Texts& texts, const onboarding::CoreReadinessItem& item);

struct ReadinessVisual final {
  HomeAccent accent;
  const char* icon;
};
[[nodiscard]] ReadinessVisual readinessVisual(onboarding::CoreReadinessLevel level);

// The help line and button label under the items while an AI provider is needed.
[[nodiscard]] QString readinessProviderHelp(const Texts& texts, bool requiresAuthentication);
[[nodiscard]] QString readinessProviderAction(const Texts& texts, bool requiresAuthentication);

}  // namespace features::home
