#pragma once

// Tells the node agent which shown result the user opened. Best effort: it never fails, blocks or
// shows anything; the outcome is only logged.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace features::search {

class SearchClickReporter {
 public:
  virtual ~SearchClickReporter() = default;
  // True only when the node agent confirmed the click.
  virtual QCoro::Task<bool> record(core::services::ProfileIdentityScope scope, QString impressionId) = 0;
};

class SearchClickReporterImpl final : public SearchClickReporter {
 public:
  explicit SearchClickReporterImpl(core::state::Ref ref) : ref_(std::move(ref)) {}
  QCoro::Task<bool> record(core::services::ProfileIdentityScope scope, QString impressionId) override;

 private:
  core::state::Ref ref_;
};

extern const core::state::Provider<std::shared_ptr<SearchClickReporter>> searchClickReporterProvider;

}  // namespace features::search
