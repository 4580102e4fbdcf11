/*
 * Keeps the list of projects and the one currently shown in step while loads, refreshes and edits
 * overlap. A load walks the pages, offers each project's fields to its store and picks a thread
 * for it; a reconcile step then carries the result over to the current project. Edits raise a list
 * revision and refreshes also take a sequence number, and work that waited compares these before
 * it publishes, so an older read gives way. Renames go through the field store and come back into
 * the list as the answered project.
 */
#include "features/agent/domain/session/project_providers.h"

#include "core/async/clock.h"
#include "core/connection/connection_providers.h"
#include "core/paging/pager.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/project_fields_store.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/thread_query_providers.h"

#include <QUuid>

#include <stdexcept>

namespace features::agent {
namespace {

QString freshRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

// The shown project and thread belong to the session (its provider's declaration): a sign-out
// takes them off the page at once.
QCoro::Task<std::optional<ChatProject>> CurrentProjectNotifier::build() { co_return std::nullopt; }

void CurrentProjectNotifier::setProject(std::optional<ChatProject> project) {
  setState(core::state::AsyncValue<std::optional<ChatProject>>::data(std::move(project)));
}

std::optional<ChatProject> currentProjectValue(const core::state::AsyncValue<std::optional<ChatProject>>& value) {
  // Stricter than listValue: a value that is present beside an error or during loading counts as
  // none here.
  if (!value.hasValue() || value.hasError() || value.isLoading()) return std::nullopt;
  return value.requireValue();
}

// Takes the preferred thread if it is in the list, otherwise the first. With threads t1 and t2,
// preferring t2 gives t2, while preferring t9 or nothing gives t1. Without threads only the thread
// id is cleared, and the counts stay as the project had them.
ChatProject withChosenThread(ChatProject project, const QList<ChatThread>& threads, const QString& preferredThreadId) {
  if (threads.isEmpty()) return project.copyWith({.threadId = QString()});
  const ChatThread* chosen = &threads.first();
  if (!preferredThreadId.isEmpty()) {
    for (const ChatThread& thread : threads) {
      if (thread.threadId == preferredThreadId) {
        chosen = &thread;
        break;
      }
    }
  }
  ChatProject::Changes changes{.messageCount = chosen->messageCount,
                               .threadId = chosen->threadId,
                               .totalTokens = chosen->totalTokens};
  // A thread without a last message time leaves the project's own time in place.
  if (chosen->lastMessageAt) changes.lastMessageAt = *chosen->lastMessageAt;
  return project.copyWith(changes);
}

// Fills in the thread of a project that arrives without one, as long as both are the same project.
// Count, tokens and time move together with the thread id, since they describe that thread. A
// fresh project that names a thread is returned untouched.
ChatProject keepShownThread(ChatProject fresh, const ChatProject& replaced) {
  if (!fresh.threadId.isEmpty() || replaced.threadId.isEmpty() || fresh.id != replaced.id) return fresh;
  fresh.threadId = replaced.threadId;
  fresh.messageCount = replaced.messageCount;
  fresh.totalTokens = replaced.totalTokens;
  fresh.lastMessageAt = replaced.lastMessageAt;
  return fresh;
}

// Uncommitted changes do not rule the setting out: dirty passes as well as ready. A path of white
// space counts as no path.
bool codingSettingAvailable(const ChatProject& project, bool connected) {
  return connected && project.agentMode == AgentMode::agent && !project.workspace.path.trimmed().isEmpty() &&
         project.workspace.gitEnabled &&
         (project.workspace.gitState == WorkspaceGitState::ready ||
          project.workspace.gitState == WorkspaceGitState::dirty);
}

ChatSessionGateways ProjectListNotifier::gateways() { return ref().read(chatSessionGatewaysProvider); }

std::optional<QList<ChatProject>> ProjectListNotifier::listValue() const {
  const auto& value = state();
  if (!value.hasValue()) return std::nullopt;
  return value.requireValue();
}

void ProjectListNotifier::publish(QList<ChatProject> list) {
  setState(core::state::AsyncValue<QList<ChatProject>>::data(std::move(list)));
}

QCoro::Task<QList<ChatProject>> ProjectListNotifier::loadProjects() {
  const auto gw = gateways();
  // The projects' field stores build their writes on what this read brings.
  const core::state::RecordTicket ticket = core::state::nextRecordTicket();
  try {
    QList<ProjectSnapshot> collected;
    co_await core::paging::walkPages(
        QStringLiteral("listProjects"), [&gw](QString token) { return gw.projects->listProjects(token); },
        [](const ProjectPage& page) {
          if (!page.success) {
            // The page's own failure is preferred, so the caller sees the original exception; the
            // general one is for a page that gives none.
            if (page.failure) std::rethrow_exception(page.failure);
            throw std::runtime_error("listProjects returned an unsuccessful response");
          }
          return core::paging::trimmedToken(QStringLiteral("listProjects"), page.nextPageToken);
        },
        [&collected](const ProjectPage& page) { collected.append(page.projects); });
    const auto current = currentProjectValue(ref().read(currentProjectProvider));
    QHash<QString, QByteArray> seen;
    QList<ChatProject> result;
    for (const ProjectSnapshot& snapshot : collected) {
      const QString id = snapshot.project.id;
      if (const auto it = seen.constFind(id); it != seen.constEnd()) {
        // The same project may turn up on two pages. Equal bytes are skipped, so p1 is listed
        // once; differing bytes fail the whole load, as nothing tells which of the two is right.
        if (*it != snapshot.encoded) throw std::runtime_error("listProjects returned conflicting snapshots for one project");
        continue;
      }
      seen.insert(id, snapshot.encoded);
      // The ticket was taken before the first page was asked for, so the store can tell this read
      // from a write answered in the meantime.
      ref().read(chatProjectFieldsStoreProvider(id).notifier()).offer(ticket, fieldsOf(snapshot.project));
      const QList<ChatThread> threads = co_await gw.threads->listUserThreads(id);
      // Keeps the shown project on its thread across a reload; other projects fall back to their
      // first thread.
      const QString preferred = current && current->id == id ? current->threadId : QString();
      result.append(withChosenThread(snapshot.project, threads, preferred));
    }
    co_return result;
  } catch (...) {
    log_.e(QStringLiteral("加载 Project 列表失败: ") + gw.failures->publicMessage(std::current_exception()));
    // Rethrown after logging, so a failed load is an error and not an empty list.
    throw;
  }
}

QCoro::Task<QList<ChatProject>> ProjectListNotifier::build() {
  // Noted before the first wait, so an edit made during the load stops the later reconcile from
  // acting on this older list.
  const int revision = listRevision_;
  auto alive = token();
  if (!co_await core::connection::untilTheAccountIsTold(ref())) co_return QList<ChatProject>{};
  QList<ChatProject> loaded = co_await loadProjects();
  // A list that a sign-out (or another rebuild) superseded picks no current project.
  if (alive.isCurrent()) {
    // After the list is the state: reconcile in a later turn.
    core::async::singleShot(std::chrono::milliseconds(0), [this, alive, loaded, revision] {
      if (!alive.isCurrent()) return;
      reconcileCurrentProject(loaded, revision, std::nullopt, nullptr);
    }).detach();
  }
  co_return loaded;
}

QCoro::Task<> ProjectListNotifier::refresh() {
  co_await refreshForAuthority([] { return true; });
}

QCoro::Task<> ProjectListNotifier::refreshForAuthority(AuthorityCheck isAuthorityCurrent) {
  if (!signedIn()) co_return;
  // When two refreshes overlap, the later one wins: the first holds 1, the counter then reads 2,
  // and the first drops its list.
  const int sequence = ++refreshSequence_;
  const int revision = listRevision_;
  auto alive = token();
  QList<ChatProject> loaded = co_await loadProjects();
  if (!alive.isAlive()) co_return;
  // The list is published only if the authority holds, no later refresh has begun and no edit has
  // raised the revision since this one started.
  if (!isAuthorityCurrent() || refreshSequence_ != sequence || listRevision_ != revision) co_return;
  publish(loaded);
  // Asked again because publishing notifies listeners, and those may have changed what the check
  // looks at.
  if (isAuthorityCurrent()) co_await reconcileCurrentProject(loaded, revision, sequence, isAuthorityCurrent);
}

// Fits the current project to a loaded list. The refresh sequence and the authority check are
// optional; the first load passes neither and relies on the revision alone.
QCoro::Task<> ProjectListNotifier::reconcileCurrentProject(QList<ChatProject> loaded, int expectedRevision,
                                                           std::optional<int> expectedRefreshSequence,
                                                           AuthorityCheck isAuthorityCurrent) {
  auto alive = token();
  auto& current = ref().read(currentProjectProvider.notifier());
  // Waits for a value first, since a loading project would read as none and be replaced by the
  // first in the list.
  if (current.state().isLoading()) {
    try {
      co_await current.future();
    } catch (...) {
      // Only waited for: the current project's failure is its own provider's to show.
    }
    if (!alive.isAlive()) co_return;
  }
  // These tests come after the wait because each of them may have changed during it.
  if (isAuthorityCurrent && !isAuthorityCurrent()) co_return;
  if (listRevision_ != expectedRevision) co_return;
  if (expectedRefreshSequence && refreshSequence_ != *expectedRefreshSequence) co_return;
  const auto shown = currentProjectValue(current.state());
  if (loaded.isEmpty()) {
    if (shown) current.clear();
    co_return;
  }
  if (shown) {
    for (const ChatProject& project : loaded) {
      if (project.id == shown->id) {
        // Sets the loaded copy even though the id is the same, so new fields and the thread chosen
        // in the load reach the page.
        current.setProject(project);
        co_return;
      }
    }
  }
  // Nothing was shown, or the shown project is no longer listed, so the first one takes its place.
  current.setProject(loaded.first());
}

QCoro::Task<> ProjectListNotifier::createProject(QString providerId, QString title, QString workspacePath) {
  if (!listValue()) co_return;
  // Raised here and again before publishing. The first drops refreshes already under way; the
  // second drops those that began while the requests below were out and might lack the new
  // project.
  ++listRevision_;
  const auto gw = gateways();
  auto alive = token();
  ChatProject created = co_await gw.projects->createProject(providerId, title, workspacePath);
  const QString threadTitle = created.title.isEmpty() ? QString::fromUtf8(kDefaultProjectTitle) : created.title;
  const ChatThread thread = co_await gw.threads->createUserThread(created.id, freshRequestId(), threadTitle);
  if (!alive.isAlive()) co_return;
  const ChatProject project = withChosenThread(created, {thread}, thread.threadId);
  // Read again after the waits, so changes made to the list meanwhile are kept.
  QList<ChatProject> list = listValue().value_or(QList<ChatProject>{});
  list.prepend(project);
  ++listRevision_;
  publish(list);
  noteRunProjectCatalogChanged(ref());
  ref().read(currentProjectProvider.notifier()).setProject(project);
}

QCoro::Task<ProjectPurgeReport> ProjectListNotifier::deleteProject(QString projectId, QString requestId,
                                                                   ProjectWorkspaceDisposition disposition) {
  if (!listValue()) throw std::runtime_error("Project list is unavailable");
  const auto gw = gateways();
  auto alive = token();
  const ProjectPurgeReport report = co_await gw.projects->deleteProject(projectId, requestId, disposition);
  // Any status but completed leaves list and current project as they are; the caller reads the
  // reason from the report.
  if (!alive.isAlive() || report.status != ProjectPurgeStatus::completed) co_return report;
  ++listRevision_;
  QList<ChatProject> list = listValue().value_or(QList<ChatProject>{});
  list.removeIf([&](const ChatProject& p) { return p.id == projectId; });
  publish(list);
  auto& current = ref().read(currentProjectProvider.notifier());
  const auto shown = currentProjectValue(current.state());
  // Only deleting the shown project moves the page: to the first one left, or to none.
  if (shown && shown->id == projectId) {
    if (list.isEmpty()) {
      current.clear();
    } else {
      current.setProject(list.first());
    }
  }
  co_return report;
}

QCoro::Task<ProjectRetitle> ProjectListNotifier::retitleProject(QString projectId, QString title) {
  const auto listed = listValue();
  if (!listed) co_return ProjectRetitle::notListed;
  ++listRevision_;
  auto alive = token();
  auto& store = ref().read(chatProjectFieldsStoreProvider(projectId).notifier());
  for (const ChatProject& project : *listed) {
    // Gives the store the listed fields to compare with. A project that is not in the list seeds
    // nothing, and the change then depends on the store's own read.
    if (project.id == projectId) store.seed(fieldsOf(project));
  }
  auto task = store.change([title](ChatProjectFields& fields) { fields.title = title; });
  const auto change = co_await std::move(task);
  // A store that went away is reported as notListed, while a failed write or read throws below.
  if (change.refusal == core::state::RecordRefusal::gone) co_return ProjectRetitle::notListed;
  if (change.refusal == core::state::RecordRefusal::failed || change.refusal == core::state::RecordRefusal::notRead) {
    if (change.error) std::rethrow_exception(change.error);
    throw std::runtime_error("the project title was not stored");
  }
  // Stored as asked, or as the node agent kept it: what it answered shows.
  if (alive.isAlive()) {
    // The store is looked up again, not used through the reference from before the wait. There is
    // no answer if no write has sent anything, and the list is then left alone.
    if (const auto answered = ref().read(chatProjectFieldsStoreProvider(projectId).notifier()).answered();
        answered && answered->id == projectId) {
      upsertProject(answered->copyWith({.isDefaultTitle = false}));
    }
  }
  // The two results differ in whether the requested title was saved; keptOther is a normal return,
  // not an error.
  co_return change.saved() ? ProjectRetitle::stored : ProjectRetitle::keptOther;
}

// Shows fields that were stored elsewhere. A listed project goes through upsertProject, which
// updates the current project too; one that is not listed is changed only where it is shown, so it
// is not added to the list.
void showStoredProjectFields(core::state::ProviderContainer& container, const QString& projectId,
                             const ChatProject::Changes& stored) {
  auto& projects = container.read(projectListProvider.notifier());
  if (const auto listed = projects.state().valueOrNone()) {
    for (const ChatProject& project : *listed) {
      if (project.id == projectId) {
        projects.upsertProject(project.copyWith(stored));
        return;
      }
    }
  }
  auto& current = container.read(currentProjectProvider.notifier());
  if (const auto shown = currentProjectValue(current.state()); shown && shown->id == projectId) {
    current.setProject(shown->copyWith(stored));
  }
}

// Replaces the project in place or puts it first if it is new. Without a loaded list it does
// nothing, not even to the current project.
void ProjectListNotifier::upsertProject(ChatProject project) {
  auto list = listValue();
  if (!list) return;
  ++listRevision_;
  bool replaced = false;
  for (ChatProject& entry : *list) {
    if (entry.id == project.id) {
      // An answer without a thread must not take the entry off the thread it has.
      entry = keepShownThread(project, entry);
      replaced = true;
    }
  }
  if (!replaced) list->prepend(project);
  publish(*list);
  auto& current = ref().read(currentProjectProvider.notifier());
  const auto shown = currentProjectValue(current.state());
  // Merged with the shown copy and not the list's, because the two may be on different threads.
  if (shown && shown->id == project.id) current.setProject(keepShownThread(project, *shown));
}

void ProjectListNotifier::updateMessageCount(const QString& projectId, int messageCount) {
  auto list = listValue();
  if (!list) return;
  ++listRevision_;
  const QDateTime now = core::async::clock().now().toLocalTime();
  for (ChatProject& entry : *list) {
    // The count and the update time change together; the position in the list stays.
    if (entry.id == projectId) entry = entry.copyWith({.messageCount = messageCount, .updatedAt = now});
  }
  publish(*list);
}

QCoro::Task<ChatProject> ProjectListNotifier::resolveVoiceInteractionProject(QString expectedSpaceId,
                                                                             QString providerId) {
  // Throws when the expected space is blank or no longer the active one. Called before the first
  // request and again after the last.
  auto spaceStillActive = [this, expectedSpaceId] {
    if (expectedSpaceId.trimmed().isEmpty() || ref().read(chatActiveSpaceProvider).spaceId != expectedSpaceId) {
      throw std::runtime_error("语音工作区解析期间 Space 已切换");
    }
  };
  spaceStillActive();
  const auto gw = gateways();
  const ChatProject resolved =
      co_await gw.projects->resolveVoiceInteractionProject(expectedSpaceId, providerId, freshRequestId());
  // The request id is built from the project id, so asking again for p7 sends
  // "voice-interaction-thread:p7" each time, where createProject uses a fresh id.
  const ChatThread thread = co_await gw.threads->createUserThread(
      resolved.id, QStringLiteral("voice-interaction-thread:") + resolved.id, resolved.title);
  // A space change during either request stops here, before the project enters the list of another
  // space.
  spaceStillActive();
  const ChatProject project = withChosenThread(resolved, {thread}, thread.threadId);
  upsertProject(project);
  noteRunProjectCatalogChanged(ref());
  invalidateThreadViews(ref(), project.id);
  co_return project;
}

}  // namespace features::agent

namespace features::agent {

const core::state::AsyncNotifierProvider<CurrentProjectNotifier> currentProjectProvider(
    {.name = "currentProjectProvider", .sessionScoped = true});

const core::state::AsyncNotifierProvider<ProjectListNotifier> projectListProvider(
    {.name = "projectListProvider", .sessionScoped = true});

const core::state::Provider<VoiceInteractionProjectResolver> voiceInteractionProjectResolverProvider(
    [](core::state::Ref& ref) -> VoiceInteractionProjectResolver {
      auto* list = &ref.read(projectListProvider.notifier());
      return [list](QString providerId, QString expectedSpaceId) {
        // The resolver takes the provider first and the method takes the space first. Both are
        // strings, so the compiler would not notice a swap.
        return list->resolveVoiceInteractionProject(std::move(expectedSpaceId), std::move(providerId));
      };
    },
    {.name = "voiceInteractionProjectResolverProvider"});

}  // namespace features::agent
