#include "features/agent/settings/presentation/providers/provider_model_catalog.h"

#include "core/async/event_loop.h"
#include "core/services/profile_identity_scope.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/account/identity/domain/profile_space_controller.h"

namespace features::agent {

std::optional<ModelCatalogAuthority> modelCatalogAuthorityOf(const QString& profileId, qint64 generation, bool hasScope,
                                                             const QString& spaceId, qint64 spaceRevision) {
  if (!hasScope || spaceId.isEmpty() || spaceRevision < 1) return std::nullopt;
  return ModelCatalogAuthority{generation, profileId, spaceId, spaceRevision};
}

const core::state::Provider<std::optional<ModelCatalogAuthority>> modelCatalogAuthorityProvider(
    [](core::state::Ref& ref) {
      const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
      const QString spaceId = ref.watch(features::identity::activeSpaceIdProvider);
      const qint64 revision = ref.watch(features::identity::activeSpaceRevisionProvider);
      return modelCatalogAuthorityOf(scope ? scope->profileId : QString(), scope ? scope->generation : 0,
                                     scope.has_value(), spaceId, revision);
    },
    {.name = "modelCatalogAuthorityProvider"});

ProviderModelCatalogIssueCode modelCatalogIssueFor(const std::exception_ptr& error) {
  using Issue = ProviderModelCatalogIssueCode;
  try {
    std::rethrow_exception(error);
  } catch (const core::services::StateError&) {
    return Issue::responseInvalid;
  } catch (const core::services::GrpcPublicFailure& failure) {
    using K = core::services::GrpcPublicFailureKind;
    switch (failure.kind()) {
      case K::authentication: return Issue::credentialRejected;
      case K::authorization: return Issue::permissionDenied;
      case K::connection: return Issue::networkUnreachable;
      case K::timeout: return Issue::timeout;
      case K::conflict: return Issue::superseded;
      case K::cancelled: return Issue::cancelled;
      case K::unsupported: return Issue::unsupported;
      case K::resourceExhausted: return Issue::rateLimited;
      default: return Issue::internal;
    }
  } catch (const core::services::CommonPublicFailure& failure) {
    using K = core::services::CommonPublicFailureKind;
    switch (failure.kind()) {
      case K::authentication: return Issue::credentialRejected;
      case K::authorization: return Issue::permissionDenied;
      case K::connection: return Issue::networkUnreachable;
      case K::timeout: return Issue::timeout;
      case K::conflict: return Issue::superseded;
      case K::resourceExhausted: return Issue::quotaExhausted;
      default: return Issue::internal;
    }
  } catch (...) {
  }
  return Issue::internal;
}

QString modelCatalogIssueName(ProviderModelCatalogIssueCode issue) {
  static const char* const names[] = {
      "unspecified",      "none",           "providerNotFound", "providerInactive", "providerNotValidated",
      "unsupported",      "networkUnreachable", "credentialRejected", "permissionDenied", "rateLimited",
      "quotaExhausted",   "timeout",        "responseInvalid",  "cancelled",        "internal",
      "superseded",
  };
  const auto index = static_cast<std::size_t>(issue);
  return QString::fromLatin1(index < std::size(names) ? names[index] : names[0]);
}

ModelCatalogState ModelCatalogController::build() {
  if (inFlightCancel_) {
    auto cancel = std::move(*inFlightCancel_);
    inFlightCancel_.reset();
    try {
      cancel();
    } catch (...) {
      // A cancel that fails leaves nothing to undo: a new build follows.
    }
  }
  const auto authority = ref().watch(modelCatalogAuthorityProvider);
  gateway_ = ref().watch(providerGatewayProvider);
  const int generation = ++generation_;
  mounted_ = true;
  ref().onDispose([this] {
    ++generation_;
    mounted_ = false;
    if (inFlightCancel_) {
      auto cancel = std::move(*inFlightCancel_);
      inFlightCancel_.reset();
      try {
        cancel();
      } catch (...) {
        // A cancel that fails leaves nothing to undo: the controller is gone.
      }
    }
  });
  if (!authority) return ModelCatalogState{ModelCatalogPhase::unavailable, std::nullopt, ProviderModelCatalogIssueCode::none};
  auto alive = token();
  core::async::post([this, alive, generation, authority] {
    if (!alive.isAlive() || !current(generation, authority)) return;
    (void)load(false);
  });
  return ModelCatalogState{ModelCatalogPhase::loading, std::nullopt, ProviderModelCatalogIssueCode::none};
}

bool ModelCatalogController::current(int generation, const std::optional<ModelCatalogAuthority>& authority) {
  if (!mounted_ || generation != generation_) return false;
  return ref().read(modelCatalogAuthorityProvider) == authority;
}

void ModelCatalogController::forgetRequest() { inFlightCancel_.reset(); }

QCoro::Task<void> ModelCatalogController::load(bool refresh) {
  if (!mounted_ || inFlightCancel_) co_return;
  const auto authority = ref().read(modelCatalogAuthorityProvider);
  if (!authority) co_return;
  auto alive = token();
  const int generation = ++generation_;
  const auto previous = state().snapshot;
  setState(ModelCatalogState{refresh ? ModelCatalogPhase::refreshing : ModelCatalogPhase::loading, previous,
                             ProviderModelCatalogIssueCode::none});
  std::optional<ModelCatalogState> next;
  std::exception_ptr error;
  try {
    auto request = gateway_->requestModelCatalog(providerId_, refresh);
    inFlightCancel_ = std::move(request.cancel);
    auto snapshot = co_await std::move(request.result);
    if (!alive.isAlive() || !current(generation, authority)) co_return;
    const bool notFound = snapshot.issueCode == ProviderModelCatalogIssueCode::providerNotFound;
    if (snapshot.providerId != providerId_ ||
        (!notFound && (snapshot.spaceId != authority->spaceId || snapshot.scopeGeneration.isEmpty()))) {
      // visible-text-ok: the state error's own text, shown only as a response-invalid issue
      throw core::services::StateError(QString::fromUtf8("目录作用域不匹配"));
    }
    const bool discarded = snapshot.outcome == ProviderCatalogOutcome::discarded ||
                           snapshot.issueCode == ProviderModelCatalogIssueCode::superseded;
    const bool failed = discarded || snapshot.outcome == ProviderCatalogOutcome::failed ||
                        (snapshot.issueCode != ProviderModelCatalogIssueCode::none &&
                         snapshot.issueCode != ProviderModelCatalogIssueCode::unspecified);
    const auto issue = snapshot.issueCode;
    next = ModelCatalogState{failed ? ModelCatalogPhase::failed : ModelCatalogPhase::ready,
                             (discarded || notFound) ? std::nullopt : std::optional(std::move(snapshot)), issue};
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive.isAlive() || !current(generation, authority)) co_return;
  if (error) {
    const auto issue = modelCatalogIssueFor(error);
    bool stateError = false;
    try {
      std::rethrow_exception(error);
    } catch (const core::services::StateError&) {
      stateError = true;
    } catch (...) {
    }
    const bool dropSnapshot = stateError || issue == ProviderModelCatalogIssueCode::superseded;
    next = ModelCatalogState{ModelCatalogPhase::failed, dropSnapshot ? std::nullopt : previous, issue};
  }
  setState(std::move(*next));
  forgetRequest();
}

QCoro::Task<void> ModelCatalogController::cancel() {
  if (!mounted_ || !inFlightCancel_) co_return;
  ++generation_;
  auto cancelCall = std::move(*inFlightCancel_);
  inFlightCancel_.reset();
  setState(ModelCatalogState{ModelCatalogPhase::cancelled, state().snapshot, ProviderModelCatalogIssueCode::cancelled});
  try {
    cancelCall();
  } catch (...) {
    // A cancel that fails leaves nothing to undo: the state says cancelled.
  }
  co_return;
}

}  // namespace features::agent

namespace features::agent {

const core::state::Family<core::state::NotifierProvider<ModelCatalogController>, QString> modelCatalogProvider(
    {.name = "modelCatalogProvider", .autoDispose = true});

}  // namespace features::agent
