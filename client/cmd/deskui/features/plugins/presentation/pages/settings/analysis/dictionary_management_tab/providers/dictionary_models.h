#pragma once

// The plain client models of the analysis language resources, and how the screens name an asset
// type.

#include <QString>
#include <optional>

#include "core/i18n/i18n_service.h"
#include "features/plugins/domain/analysis/analysis_dictionary_models.h"

namespace features::plugin_manager::analysis {

// The label of an asset type when its manifest has no display name; the enum name for others.
[[nodiscard]] QString analysisTextAssetTypeLabel(int assetType, const std::optional<core::i18n::I18nService>& table = {});

}  // namespace features::plugin_manager::analysis
