#pragma once

// The runs of the current thread, read only under a checked identity: the signed-in profile
// scope, the active space, and a project and thread that the node agent confirmed in a strictly
// validated catalogue. An answer that arrives after its authority changed is dropped.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

struct RunProjectCatalogAuthority final {
  QString profileId;
  qint64 profileGeneration = 0;
  QString spaceId;
  // Of runProjectCatalogRevisionProvider: a project or thread made since the last read.
  int revision = 0;

  bool operator==(const RunProjectCatalogAuthority&) const = default;
};

inline size_t qHash(const RunProjectCatalogAuthority& a, size_t seed = 0) {
  return qHashMulti(seed, a.profileId, a.profileGeneration, a.spaceId, a.revision);
}

// Counts the projects and threads this session made: each makes the catalogue be read again, so
// that a new thread gets its run list.
extern const core::state::StateProvider<int> runProjectCatalogRevisionProvider;
template <class Reader>
void noteRunProjectCatalogChanged(Reader& reader) {
  reader.read(runProjectCatalogRevisionProvider.notifier()).update([](int revision) { return revision + 1; });
}

struct RunProjectCatalogEntry final {
  QString projectId;
  QStringList threadIds;

  bool operator==(const RunProjectCatalogEntry&) const = default;
};

struct RunListAuthority final {
  QString profileId;
  qint64 profileGeneration = 0;
  QString spaceId;
  QString projectId;
  QString threadId;

  bool operator==(const RunListAuthority&) const = default;
};

inline size_t qHash(const RunListAuthority& a, size_t seed = 0) {
  return qHashMulti(seed, a.profileId, a.profileGeneration, a.spaceId, a.projectId, a.threadId);
}

// Strict paging over the projects and their user threads; each failed check is a state error.
QCoro::Task<QList<RunProjectCatalogEntry>> listRunProjectCatalog(ChatProjectGateway& projects,
                                                                 ChatThreadGateway& threads);

[[nodiscard]] std::optional<RunProjectCatalogAuthority> watchCurrentRunProjectCatalogAuthority(core::state::Ref& ref);
extern const core::state::Provider<std::optional<RunProjectCatalogAuthority>> currentRunProjectCatalogAuthorityProvider;

QCoro::Task<QList<RunProjectCatalogEntry>> loadRunProjectCatalog(core::state::Ref& ref,
                                                                 const RunProjectCatalogAuthority& authority);
extern const core::state::Family<core::state::FutureProvider<QList<RunProjectCatalogEntry>>, RunProjectCatalogAuthority>
    runProjectCatalogProvider;

// Loaded empty data without an authority.
[[nodiscard]] core::state::AsyncValue<QList<RunProjectCatalogEntry>> watchCurrentRunProjectCatalog(
    core::state::Ref& ref);
extern const core::state::Provider<core::state::AsyncValue<QList<RunProjectCatalogEntry>>>
    currentRunProjectCatalogProvider;

[[nodiscard]] std::optional<RunListAuthority> selectRunListAuthority(
    const core::state::AsyncValue<QList<RunProjectCatalogEntry>>& catalog,
    const std::optional<core::services::ProfileIdentityScope>& scope, const std::optional<ChatProject>& project,
    const QString& spaceId);

[[nodiscard]] std::optional<RunListAuthority> watchCurrentRunListAuthority(core::state::Ref& ref);
extern const core::state::Provider<std::optional<RunListAuthority>> currentRunListAuthorityProvider;

// The runs of the authority's thread; empty when the current authority changed during the read.
QCoro::Task<QList<RunInfo>> loadRunListByAuthority(core::state::Ref& ref, const RunListAuthority& authority);

QCoro::Task<QList<RunInfo>> loadCurrentProjectRunList(core::state::Ref& ref);
extern const core::state::FutureProvider<QList<RunInfo>> currentProjectRunListProvider;

}  // namespace features::agent
