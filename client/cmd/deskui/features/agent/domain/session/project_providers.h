#pragma once

// The project list of the chat and the current project with the thread it shows. Stale loads are
// kept out by the list revision (a local change since the load began), the refresh sequence (a
// newer refresh) and the caller's authority check, not by locks.

#include "core/log/log.h"
#include "core/state/state.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::agent {

class CurrentProjectNotifier final : public core::state::AsyncNotifier<std::optional<ChatProject>> {
 public:
  QCoro::Task<std::optional<ChatProject>> build() override;
  void setProject(std::optional<ChatProject> project);
  void clear() { setProject(std::nullopt); }
};

extern const core::state::AsyncNotifierProvider<CurrentProjectNotifier> currentProjectProvider;

// The current project when it is loaded, else none.
[[nodiscard]] std::optional<ChatProject> currentProjectValue(const core::state::AsyncValue<std::optional<ChatProject>>& value);

enum class ProjectRetitle { stored, keptOther, notListed };

class ProjectListNotifier final : public core::state::AsyncNotifier<QList<ChatProject>> {
 public:
  using AuthorityCheck = std::function<bool()>;

  QCoro::Task<QList<ChatProject>> build() override;
  QCoro::Task<> refresh();
  // Publishes only while isAuthorityCurrent holds, no newer refresh began and the list saw no
  // local change; a load failure reaches the caller and keeps the list.
  QCoro::Task<> refreshForAuthority(AuthorityCheck isAuthorityCurrent);
  QCoro::Task<> createProject(QString providerId, QString title, QString workspacePath);
  QCoro::Task<ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                ProjectWorkspaceDisposition disposition);
  // The title, through the store of the project's fields (on the project as listed). A refusal of
  // the node agent is raised and the old title stays. Stored, or kept other (the node agent
  // stored another title than the one asked): the one it answered shows. Not listed: nothing was
  // sent, the list not being loaded.
  QCoro::Task<ProjectRetitle> retitleProject(QString projectId, QString title);
  void upsertProject(ChatProject project);
  void updateMessageCount(const QString& projectId, int messageCount);
  QCoro::Task<ChatProject> resolveVoiceInteractionProject(QString expectedSpaceId, QString providerId);

  [[nodiscard]] int listRevision() const { return listRevision_; }

 private:
  QCoro::Task<QList<ChatProject>> loadProjects();
  QCoro::Task<> reconcileCurrentProject(QList<ChatProject> loaded, int expectedRevision,
                                        std::optional<int> expectedRefreshSequence, AuthorityCheck isAuthorityCurrent);
  [[nodiscard]] std::optional<QList<ChatProject>> listValue() const;
  void publish(QList<ChatProject> list);
  [[nodiscard]] ChatSessionGateways gateways();

  int listRevision_ = 0;
  int refreshSequence_ = 0;
  core::log::TaggedLogger log_{QStringLiteral("LLM-Project")};
};

extern const core::state::AsyncNotifierProvider<ProjectListNotifier> projectListProvider;

// What the node agent now holds for some fields of a project (an answer of its store), put on the
// listed copy, which also refreshes the current project, or on the current project alone when the
// list does not hold it.
void showStoredProjectFields(core::state::ProviderContainer& container, const QString& projectId,
                             const ChatProject::Changes& stored);

// The project carried with the thread a load chose for it: its thread id and that thread's
// counters. Without threads the project keeps its own counters and no thread.
[[nodiscard]] ChatProject withChosenThread(ChatProject project, const QList<ChatThread>& threads,
                                           const QString& preferredThreadId);

// A fresh copy of a project that names no thread keeps the thread (and its counters) of the copy
// it replaces: re-reading a project after a rename or a provider switch must not lose the
// conversation on screen.
[[nodiscard]] ChatProject keepShownThread(ChatProject fresh, const ChatProject& replaced);

// Whether the coding switch of the chat settings may be used.
[[nodiscard]] bool codingSettingAvailable(const ChatProject& project, bool connected);

// (provider id, expected space id) → the project voice turns use.
using VoiceInteractionProjectResolver = std::function<QCoro::Task<ChatProject>(QString, QString)>;
extern const core::state::Provider<VoiceInteractionProjectResolver> voiceInteractionProjectResolverProvider;

}  // namespace features::agent
