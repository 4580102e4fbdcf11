#pragma once

// The model catalogue of one provider: its models with the capabilities each declares, as the
// node agent last fetched them. Client records, apart from the wire messages of the same names.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::agent {

// Each reads a number outside its table as its first value.
enum class ProviderModelCatalogStatus { unspecified, notRefreshed, ready, stale };
enum class ProviderModelCatalogIssueCode {
  unspecified,
  none,
  providerNotFound,
  providerInactive,
  providerNotValidated,
  unsupported,
  networkUnreachable,
  credentialRejected,
  permissionDenied,
  rateLimited,
  quotaExhausted,
  timeout,
  responseInvalid,
  cancelled,
  internal,
  superseded,
};
enum class ProviderModelCatalogSource { unspecified, verifiedProvider, localRuntime, pluginRuntime, builtinExact };
enum class ProviderModelCatalogAvailability { unspecified, available, unavailable };
enum class ProviderCatalogOutcome { unspecified, cached, fetched, failed, discarded };
enum class ProviderModelSupport { unknown, supported, unsupported };

[[nodiscard]] ProviderModelCatalogStatus providerModelCatalogStatusFromWire(int wire);
[[nodiscard]] ProviderModelCatalogIssueCode providerModelCatalogIssueCodeFromWire(int wire);
[[nodiscard]] ProviderModelCatalogSource providerModelCatalogSourceFromWire(int wire);
[[nodiscard]] ProviderModelCatalogAvailability providerModelCatalogAvailabilityFromWire(int wire);
[[nodiscard]] ProviderCatalogOutcome providerCatalogOutcomeFromWire(int wire);
[[nodiscard]] ProviderModelSupport providerModelSupportFromWire(int wire);

enum class ProviderModelCapability {
  textInput,
  imageInput,
  audioInput,
  videoInput,
  textOutput,
  imageOutput,
  audioOutput,
  videoOutput,
  tools,
  parallelTools,
};

struct ProviderModelCapabilityClaim final {
  ProviderModelCapability capability = ProviderModelCapability::textInput;
  // Unknown whenever nobody is named as the source.
  ProviderModelSupport support = ProviderModelSupport::unknown;
  ProviderModelCatalogSource source = ProviderModelCatalogSource::unspecified;

  bool operator==(const ProviderModelCapabilityClaim&) const = default;
};

struct ProviderModelCatalogEntry final {
  QString modelId;
  QString displayName;
  ProviderModelCatalogSource source = ProviderModelCatalogSource::unspecified;
  ProviderModelCatalogAvailability availability = ProviderModelCatalogAvailability::unspecified;
  // No capability occurs twice.
  QList<ProviderModelCapabilityClaim> declaredCapabilities;

  bool operator==(const ProviderModelCatalogEntry&) const = default;
};

struct ProviderModelCatalogSnapshot final {
  QString providerId;
  QString spaceId;
  QString scopeGeneration;
  bool configMatches = false;
  // A refresh answer's outcome; unspecified for a plain listing.
  ProviderCatalogOutcome outcome = ProviderCatalogOutcome::unspecified;
  ProviderModelCatalogStatus status = ProviderModelCatalogStatus::unspecified;
  ProviderModelCatalogIssueCode issueCode = ProviderModelCatalogIssueCode::unspecified;
  std::optional<QDateTime> lastSuccessAt;
  QList<ProviderModelCatalogEntry> models;

  bool operator==(const ProviderModelCatalogSnapshot&) const = default;
};

// One catalogue call in flight. cancel() ends the call (its result then fails as a cancelled
// call) and does nothing once the result is in.
struct ProviderCatalogRequest final {
  QCoro::Task<ProviderModelCatalogSnapshot> result;
  std::function<void()> cancel;
};

// A provider model id: not blank after trimming, at most 1024 UTF-8 bytes trimmed, and no code
// point below 32 or from 127 to 159.
[[nodiscard]] bool isValidProviderModelId(const QString& text);

}  // namespace features::agent
