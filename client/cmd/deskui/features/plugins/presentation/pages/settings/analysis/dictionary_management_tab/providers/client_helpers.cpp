/*
 * Hands dictionary code its facade client and the active analysis space id, through either a Ref
 * or a ProviderContainer. Both overloads of a helper read the same provider, so they differ only
 * in the caller's handle. Space ids all pass through normalizedAnalysisSpaceId, so callers never
 * get a blank one.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"

#include "core/log/log.h"
#include "core/state/state.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"

namespace features::plugin_manager::analysis {

namespace {

void logDictionaryClientAvailable() {
  static const core::log::TaggedLogger logger(QStringLiteral("AnalysisDictionary"));
  logger.d(QStringLiteral("[AnalysisDictionary] client available=true"));
}

}  // namespace

QString normalizedAnalysisSpaceId(const QString& spaceId) {
  const QString trimmed = spaceId.trimmed();
  // " team " becomes "team", while an empty or all-blank id becomes "public".
  return trimmed.isEmpty() ? QStringLiteral("public") : trimmed;
}

std::shared_ptr<const AnalysisDictionaryFacadeServiceClient> requireDictionaryClient(core::state::Ref& ref) {
  auto client = ref.read(analysisDictionaryClientProvider);
  // Logged after the read, so a read that throws leaves no line claiming the client is available.
  logDictionaryClientAvailable();
  return client;
}

std::shared_ptr<const AnalysisDictionaryFacadeServiceClient> requireDictionaryClient(
    core::state::ProviderContainer& container) {
  auto client = container.read(analysisDictionaryClientProvider);
  logDictionaryClientAvailable();
  return client;
}

QString readActiveAnalysisSpaceId(core::state::Ref& ref) {
  return normalizedAnalysisSpaceId(ref.read(features::identity::activeSpaceIdProvider));
}

QString readActiveAnalysisSpaceId(core::state::ProviderContainer& container) {
  return normalizedAnalysisSpaceId(container.read(features::identity::activeSpaceIdProvider));
}

QString watchActiveAnalysisSpaceId(core::state::Ref& ref) {
  // watch, unlike read, ties the calling provider to the active space, so a switch of space
  // reaches it.
  return normalizedAnalysisSpaceId(ref.watch(features::identity::activeSpaceIdProvider));
}

}  // namespace features::plugin_manager::analysis
