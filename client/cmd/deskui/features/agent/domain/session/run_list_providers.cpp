/*
 * Finds out which runs belong to the thread on screen and loads them. The profile, the active
 * space and a revision form the key under which a catalog of projects and their threads is read;
 * the current project and thread must be found in that catalog before a run list authority exists,
 * and only with one are runs requested. Both loads copy their key before waiting and compare it
 * with the current one afterwards, so an answer for a profile, space or thread left in the
 * meantime is not shown.
 */
#include "features/agent/domain/session/run_list_providers.h"

#include "core/connection/connection_providers.h"
#include "core/paging/pager.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/project_providers.h"


#include <stdexcept>

namespace features::agent {

// Reads all project pages first, then the threads of one project after another. Any failure or
// inconsistency throws, so a caller gets the whole catalog or none.
QCoro::Task<QList<RunProjectCatalogEntry>> listRunProjectCatalog(ChatProjectGateway& projects,
                                                                 ChatThreadGateway& threads) {
  QHash<QString, QByteArray> projectBytes;
  // Keeps the order in which projects were first seen, which the hash does not.
  QStringList projectIds;
  co_await core::paging::walkPages(
      QStringLiteral("Run Project catalog"), [&projects](QString token) { return projects.listProjects(token); },
      [](const ProjectPage& page) {
        if (!page.success) throw std::runtime_error("Run Project catalog request failed");
        // An empty token passes this check, but a padded one such as " t1 " throws, and so does
        // one made of spaces, since it trims to nothing.
        if (page.nextPageToken != page.nextPageToken.trimmed()) {
          throw std::runtime_error("Run Project catalog page token did not advance");
        }
        return page.nextPageToken;
      },
      [&projectBytes, &projectIds](const ProjectPage& page) {
        for (const ProjectSnapshot& snapshot : page.projects) {
          const QString id = snapshot.project.id;
          // A padded id would otherwise become a second key for the same project.
          if (id.isEmpty() || id != id.trimmed()) {
            throw std::runtime_error("Run Project catalog returned an invalid project");
          }
          // A project may show up on two pages. With equal bytes the repeat is skipped; with
          // different bytes the pages describe different states of it, and the read is given up.
          if (const auto it = projectBytes.constFind(id); it != projectBytes.constEnd()) {
            if (*it != snapshot.encoded) throw std::runtime_error("Run Project catalog content drift");
            continue;
          }
          projectBytes.insert(id, snapshot.encoded);
          projectIds.append(id);
        }
      });
  QList<RunProjectCatalogEntry> catalog;
  for (const QString& projectId : projectIds) {
    const QList<ChatThread> listed = co_await threads.listUserThreads(projectId);
    QHash<QString, QByteArray> threadBytes;
    // A project without threads still gets an entry, with an empty thread list.
    RunProjectCatalogEntry entry{.projectId = projectId};
    for (const ChatThread& thread : listed) {
      // The thread must name the project it was listed for, because the later match relies on the
      // pair of project and thread.
      if (thread.projectId != projectId || thread.threadId.isEmpty() || thread.threadId != thread.threadId.trimmed()) {
        throw std::runtime_error("Run Project catalog returned an invalid thread");
      }
      if (const auto it = threadBytes.constFind(thread.threadId); it != threadBytes.constEnd()) {
        if (*it != thread.encoded) throw std::runtime_error("Run Thread catalog content drift");
        continue;
      }
      threadBytes.insert(thread.threadId, thread.encoded);
      entry.threadIds.append(thread.threadId);
    }
    catalog.append(entry);
  }
  co_return catalog;
}

std::optional<RunProjectCatalogAuthority> watchCurrentRunProjectCatalogAuthority(core::state::Ref& ref) {
  // The scope and the space are both watched before the early return, so a change of either one
  // rebuilds the authority even while there is none.
  const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
  const QString spaceId = ref.watch(chatActiveSpaceProvider).spaceId.trimmed();
  if (!scope || spaceId.isEmpty()) return std::nullopt;
  return RunProjectCatalogAuthority{.profileId = scope->profileId,
                                    .profileGeneration = scope->generation,
                                    .spaceId = spaceId,
                                    .revision = ref.watch(runProjectCatalogRevisionProvider)};
}

QCoro::Task<QList<RunProjectCatalogEntry>> loadRunProjectCatalog(core::state::Ref& ref,
                                                                 const RunProjectCatalogAuthority& authority) {
  const auto gateways = ref.watch(chatSessionGatewaysProvider);
  // The authority and the ref come in by reference and may be gone once the coroutine has
  // suspended, so both are copied before the first wait.
  const RunProjectCatalogAuthority key = authority;
  auto self = ref;
  if (!co_await core::connection::untilTheAccountIsTold(self)) co_return QList<RunProjectCatalogEntry>{};
  QList<RunProjectCatalogEntry> catalog = co_await listRunProjectCatalog(*gateways.projects, *gateways.threads);
  // If the revision went from 3 to 4 during the read, for example, the catalog belongs to an old
  // key. Throwing keeps it from being taken as the result for that key.
  if (self.read(currentRunProjectCatalogAuthorityProvider) != std::optional(key)) {
    throw std::runtime_error("Run Project catalog authority changed during read");
  }
  co_return catalog;
}

core::state::AsyncValue<QList<RunProjectCatalogEntry>> watchCurrentRunProjectCatalog(core::state::Ref& ref) {
  const auto authority = ref.watch(currentRunProjectCatalogAuthorityProvider);
  // Without an authority the catalog is loaded and empty, not loading, so watchers are not left
  // waiting.
  if (!authority) return core::state::AsyncValue<QList<RunProjectCatalogEntry>>::data({});
  return ref.watch(runProjectCatalogProvider(*authority));
}

// Gives an authority only when the catalog confirms the project and thread on screen; otherwise
// there is none, and no runs are requested.
std::optional<RunListAuthority> selectRunListAuthority(
    const core::state::AsyncValue<QList<RunProjectCatalogEntry>>& catalog,
    const std::optional<core::services::ProfileIdentityScope>& scope, const std::optional<ChatProject>& project,
    const QString& spaceId) {
  if (!scope || spaceId.isEmpty() || !project || project->id.isEmpty() || project->threadId.isEmpty()) {
    return std::nullopt;
  }
  // Loading is tested on its own, so a value kept from before does not count while a reload is
  // under way.
  if (catalog.isLoading() || catalog.hasError() || !catalog.hasValue()) return std::nullopt;
  int matches = 0;
  for (const RunProjectCatalogEntry& entry : catalog.requireValue()) {
    if (entry.projectId == project->id && entry.threadIds.contains(project->threadId)) ++matches;
  }
  // With a catalog of project a holding a1 and a2, showing a1 matches once. A thread a3 that the
  // catalog does not list matches zero times and gives no authority until a later catalog holds
  // it.
  if (matches != 1) return std::nullopt;
  return RunListAuthority{.profileId = scope->profileId,
                          .profileGeneration = scope->generation,
                          .spaceId = spaceId,
                          .projectId = project->id,
                          .threadId = project->threadId};
}

std::optional<RunListAuthority> watchCurrentRunListAuthority(core::state::Ref& ref) {
  const auto catalog = ref.watch(currentRunProjectCatalogProvider);
  const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
  const auto project = currentProjectValue(ref.watch(currentProjectProvider));
  const QString spaceId = ref.watch(chatActiveSpaceProvider).spaceId.trimmed();
  return selectRunListAuthority(catalog, scope, project, spaceId);
}

// Only the thread id goes into the request; the other parts of the key serve the comparison after
// it.
QCoro::Task<QList<RunInfo>> loadRunListByAuthority(core::state::Ref& ref, const RunListAuthority& authority) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  const RunListAuthority key = authority;
  auto self = ref;
  if (!co_await core::connection::untilTheAccountIsTold(self)) co_return QList<RunInfo>{};
  QList<RunInfo> listed = co_await runs->listRuns(20, key.threadId);
  // If the user moved from thread a1 to a2 during the request, a1's runs are dropped. Unlike the
  // catalog load this answers with an empty list instead of an error.
  if (self.read(currentRunListAuthorityProvider) != std::optional(key)) co_return QList<RunInfo>{};
  co_return listed;
}

QCoro::Task<QList<RunInfo>> loadCurrentProjectRunList(core::state::Ref& ref) {
  // Watched, so a new authority starts a new load. The local also lives in this coroutine's frame,
  // which keeps the reference passed on below valid until the inner load ends.
  const auto authority = ref.watch(currentRunListAuthorityProvider);
  if (!authority) co_return QList<RunInfo>{};
  // Each build asks the node agent: an invalidation (a refresh, a terminal or resync signal of the
  // run watch) must read the runs again, not answer the ones kept from the last read.
  co_return co_await loadRunListByAuthority(ref, *authority);
}

}  // namespace features::agent

namespace features::agent {

// The count is part of the catalog authority, so changing it makes a new key and with it a new
// read, even when profile and space stay the same.
const core::state::StateProvider<int> runProjectCatalogRevisionProvider([](core::state::Ref&) { return 0; },
                                                                        {.name = "runProjectCatalogRevisionProvider"});

const core::state::Provider<std::optional<RunProjectCatalogAuthority>> currentRunProjectCatalogAuthorityProvider(
    watchCurrentRunProjectCatalogAuthority, {.name = "currentRunProjectCatalogAuthorityProvider"});

// One catalog per authority; autoDispose lets go of those for earlier keys once nobody watches
// them.
const core::state::Family<core::state::FutureProvider<QList<RunProjectCatalogEntry>>, RunProjectCatalogAuthority>
    runProjectCatalogProvider(loadRunProjectCatalog,
                              {.name = "runProjectCatalogProvider", .autoDispose = true, .sessionScoped = true});

const core::state::Provider<core::state::AsyncValue<QList<RunProjectCatalogEntry>>> currentRunProjectCatalogProvider(
    watchCurrentRunProjectCatalog, {.name = "currentRunProjectCatalogProvider"});

const core::state::Provider<std::optional<RunListAuthority>> currentRunListAuthorityProvider(
    watchCurrentRunListAuthority, {.name = "currentRunListAuthorityProvider"});

const core::state::FutureProvider<QList<RunInfo>> currentProjectRunListProvider(
    loadCurrentProjectRunList, {.name = "currentProjectRunListProvider", .sessionScoped = true});

}  // namespace features::agent
