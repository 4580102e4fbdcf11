/*
 * Maps the node agent's wire numbers onto the catalogue enums by position and checks model ids.
 * Each conversion passes its enum's last value as the table's end, so a value appended to an enum
 * must be named here too.
 */
#include "features/agent/domain/capabilities/provider_catalog.h"

#include "core/utils/text_rules.h"
#include "features/agent/domain/capabilities/wire_enum.h"

namespace features::agent {

ProviderModelCatalogStatus providerModelCatalogStatusFromWire(int wire) {
  return enumByPosition(wire, ProviderModelCatalogStatus::stale);
}

ProviderModelCatalogIssueCode providerModelCatalogIssueCodeFromWire(int wire) {
  return enumByPosition(wire, ProviderModelCatalogIssueCode::superseded);
}

ProviderModelCatalogSource providerModelCatalogSourceFromWire(int wire) {
  return enumByPosition(wire, ProviderModelCatalogSource::builtinExact);
}

ProviderModelCatalogAvailability providerModelCatalogAvailabilityFromWire(int wire) {
  return enumByPosition(wire, ProviderModelCatalogAvailability::unavailable);
}

ProviderCatalogOutcome providerCatalogOutcomeFromWire(int wire) {
  return enumByPosition(wire, ProviderCatalogOutcome::discarded);
}

ProviderModelSupport providerModelSupportFromWire(int wire) {
  return enumByPosition(wire, ProviderModelSupport::unsupported);
}

bool isValidProviderModelId(const QString& text) {
  const QString id = core::utils::trimmed(text);
  // The limit counts UTF-8 bytes, not characters: 400 three-byte characters make 1200 bytes and
  // fail. The trimmed id is not handed back, so a caller that needs it trims again.
  if (id.isEmpty() || id.toUtf8().size() > 1024) {
    return false;
  }
  for (const char32_t codePoint : id.toUcs4()) {
    if (codePoint < 32 || (codePoint >= 127 && codePoint <= 159)) {
      return false;
    }
  }
  return true;
}

}  // namespace features::agent
