#pragma once

// How the provider settings pages present providers, reports and models: the tables of icons,
// tones and text keys, and the grouping of the unified model list. Pure: no widgets.

#include "features/agent/domain/capabilities/provider_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace features::agent {

// The colours the views take from the theme: the scheme's own and the status colours.
enum class ProviderTone { primary, secondary, tertiary, success, info, warning, error, neutral };

struct ProviderTextKey final {
  QString key;
  QString fallback;
};

struct CapabilityPresentation final {
  QString icon;
  ProviderTone tone;
  ProviderTextKey fullName;
  QString shortLabel;
};

// The page's section order.
[[nodiscard]] const QList<ProviderCapability>& providerCapabilitySectionOrder();
[[nodiscard]] CapabilityPresentation providerCapabilityPresentation(ProviderCapability capability);

struct BackendTile final {
  QString icon;
  ProviderTone tone;
};
[[nodiscard]] BackendTile providerBackendTile(int backendType);

struct StatusPill final {
  ProviderTone tone;
  ProviderTextKey text;
  QString icon;
};
[[nodiscard]] StatusPill providerStatusPill(const ProviderDetail& provider);
// Room above which the pill writes its text beside the icon.
inline constexpr int kStatusPillTextRoom = 160;

struct ReportStatusPresentation final {
  QString icon;
  ProviderTone tone;
  ProviderTextKey text;
};
[[nodiscard]] ReportStatusPresentation providerReportStatusPresentation(ProviderValidationStatus status);
[[nodiscard]] ProviderTextKey providerCheckKindLabel(ProviderValidationCheckKind kind);
[[nodiscard]] ReportStatusPresentation providerCheckStatusPresentation(ProviderValidationCheckStatus status);
// The issue text, or the check status text when the issue code is none.
[[nodiscard]] ProviderTextKey providerCheckDetail(const ProviderValidationCheck& check);
[[nodiscard]] ProviderTextKey providerCapabilitySourceLabel(ModelToolCapabilitySource source);
// "2025-03-05 07:04:09" in local time.
[[nodiscard]] QString providerCheckedAtText(const QDateTime& checkedAt);

// The fallback of a message key the provider pages post as feedback (the failure keys and
// "settings.provider.validation.must_pass_first"); the key itself when it has none.
[[nodiscard]] QString providerMessageFallback(const QString& key);

// ---- Unified models ----

struct WorkerGroupPresentation final {
  QString icon;
  ProviderTextKey title;  // "{name}" holds the worker type's wire name for the other group
};
[[nodiscard]] WorkerGroupPresentation unifiedWorkerPresentation(WorkerType workerType);
[[nodiscard]] QString workerTypeWireName(WorkerType workerType);

struct SourcePresentation final {
  QString icon;
  ProviderTone tone;
  ProviderTextKey label;
};
[[nodiscard]] SourcePresentation unifiedSourcePresentation(ModelSource source);

struct UnifiedSourceGroup final {
  ModelSource source;
  QList<UnifiedModelEntry> entries;
};
struct UnifiedWorkerGroup final {
  WorkerType workerType;
  // Every entry of the worker type, also those of unspecified source that are not listed.
  int total = 0;
  // Local, LAN, cloud; each only when present.
  std::vector<UnifiedSourceGroup> sources;
};
// The five fixed worker types first (LLM, VLM, text and image embedding, rerank), then the rest
// in order of first appearance; entries keep the node agent's order.
[[nodiscard]] std::vector<UnifiedWorkerGroup> groupUnifiedModels(const QList<UnifiedModelEntry>& entries);

}  // namespace features::agent
