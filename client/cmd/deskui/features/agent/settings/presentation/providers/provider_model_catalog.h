#pragma once

// The model catalogue of one stored provider, as the node agent last discovered it, bound to the
// profile scope and the active space: an answer that arrives after either changed is dropped.
// Every failure ends in the state with an issue code; nothing is thrown to the caller.

#include "core/state/state.h"
#include "features/agent/domain/capabilities/provider_gateway.h"

#include <QString>

#include <exception>
#include <optional>

namespace features::agent {

struct ModelCatalogAuthority final {
  qint64 generation = 0;
  QString profileId;
  QString spaceId;
  qint64 spaceRevision = 0;
  bool operator==(const ModelCatalogAuthority&) const = default;
};

// None without an identity scope, without an active space or before the space's first revision.
[[nodiscard]] std::optional<ModelCatalogAuthority> modelCatalogAuthorityOf(const QString& profileId, qint64 generation,
                                                                           bool hasScope, const QString& spaceId,
                                                                           qint64 spaceRevision);
extern const core::state::Provider<std::optional<ModelCatalogAuthority>> modelCatalogAuthorityProvider;

enum class ModelCatalogPhase { loading, ready, refreshing, failed, cancelled, unavailable };

struct ModelCatalogState final {
  ModelCatalogPhase phase = ModelCatalogPhase::loading;
  std::optional<ProviderModelCatalogSnapshot> snapshot;
  ProviderModelCatalogIssueCode issue = ProviderModelCatalogIssueCode::none;
  bool operator==(const ModelCatalogState&) const = default;
};

// What a failed catalogue call means for the user.
[[nodiscard]] ProviderModelCatalogIssueCode modelCatalogIssueFor(const std::exception_ptr& error);
// The client name of an issue ("providerNotFound").
[[nodiscard]] QString modelCatalogIssueName(ProviderModelCatalogIssueCode issue);

class ModelCatalogController final : public core::state::Notifier<ModelCatalogState> {
 public:
  explicit ModelCatalogController(QString providerId) : providerId_(std::move(providerId)) {}

  ModelCatalogState build() override;
  // At most one request at a time; a second load while one runs does nothing.
  QCoro::Task<void> load(bool refresh = false);
  // Drops the pending answer at once, keeps the previous snapshot.
  QCoro::Task<void> cancel();

 private:
  [[nodiscard]] bool current(int generation, const std::optional<ModelCatalogAuthority>& authority);
  void forgetRequest();

  QString providerId_;
  int generation_ = 0;
  bool mounted_ = false;
  std::optional<std::function<void()>> inFlightCancel_;
  ProviderGateway* gateway_ = nullptr;
};

extern const core::state::Family<core::state::NotifierProvider<ModelCatalogController>, QString> modelCatalogProvider;

}  // namespace features::agent
