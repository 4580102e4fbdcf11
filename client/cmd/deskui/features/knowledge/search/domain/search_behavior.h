#pragma once

// Whether the node agent records the profile's knowledge-search behaviour, lets it personalise
// results, and how long it keeps it; and the wiping of that record.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace features::search {

struct SearchBehaviorDraft {
  bool collectionEnabled = false;
  bool personalizationEnabled = false;
  int retentionDays = 30;

  friend bool operator==(const SearchBehaviorDraft&, const SearchBehaviorDraft&) = default;

  // 1 to 365 days, and personalisation only together with collection.
  [[nodiscard]] bool isValid() const {
    return retentionDays >= 1 && retentionDays <= 365 && (!personalizationEnabled || collectionEnabled);
  }
};

struct SearchBehaviorSnapshot {
  core::services::ProfileIdentityScope authority;
  SearchBehaviorDraft settings;
  qint64 revision = 0;

  friend bool operator==(const SearchBehaviorSnapshot&, const SearchBehaviorSnapshot&) = default;
};

class SearchBehaviorGateway {
 public:
  virtual ~SearchBehaviorGateway() = default;
  virtual QCoro::Task<SearchBehaviorSnapshot> get(core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<SearchBehaviorSnapshot> update(SearchBehaviorDraft draft, qint64 expectedRevision,
                                                     QString requestId, core::services::ProfileIdentityScope scope) = 0;
  // The number of recorded events removed.
  virtual QCoro::Task<qint64> clear(QString requestId, core::services::ProfileIdentityScope scope) = 0;
  // Tells the node agent that a shown result was opened. Gateways that cannot report fail.
  virtual QCoro::Task<void> recordClick(QString impressionId, QString requestId,
                                        core::services::ProfileIdentityScope scope);
};

// Fails every call until App wires in the agent's service.
[[nodiscard]] std::shared_ptr<SearchBehaviorGateway> unavailableSearchBehaviorGateway();

extern const core::state::Provider<std::shared_ptr<SearchBehaviorGateway>> searchBehaviorGatewayProvider;

enum class SearchBehaviorPhase { loading, ready, saving, clearing, failed, conflict };

struct SearchBehaviorState {
  SearchBehaviorPhase phase = SearchBehaviorPhase::loading;
  std::optional<SearchBehaviorSnapshot> snapshot;
  std::exception_ptr error;

  friend bool operator==(const SearchBehaviorState&, const SearchBehaviorState&) = default;
};

class SearchBehaviorController final : public core::state::Notifier<SearchBehaviorState> {
 public:
  explicit SearchBehaviorController(core::services::ProfileIdentityScope scope) : scope_(std::move(scope)) {}

  SearchBehaviorState build() override;
  QCoro::Task<void> reload();
  // True when stored; every failed save ends in conflict with the old snapshot.
  QCoro::Task<bool> save(SearchBehaviorDraft draft);
  // True when the record was wiped; the settings stay as they are.
  QCoro::Task<bool> clear();

 private:
  [[nodiscard]] bool isCurrent();

  core::services::ProfileIdentityScope scope_;
  quint64 loadSequence_ = 0;
};

extern const core::state::Family<core::state::NotifierProvider<SearchBehaviorController>,
                                 core::services::ProfileIdentityScope>
    searchBehaviorProvider;

}  // namespace features::search
