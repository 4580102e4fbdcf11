/*
 * Stands in for the capability gateways with in-memory answers that a test sets through public
 * members. An operation that goes through enter() is first noted in calls, then throws TestFailure
 * if its name is in failing, and otherwise answers from the members. QCoro tasks start running
 * when called, so the recording is done before the caller awaits, while the throw reaches the
 * caller at its await. The MCP fake can also park calls on completers, which lets a test choose
 * the order in which overlapping requests finish. Reads there take their answer before waiting,
 * and writes change the stored state after it.
 */
#pragma once

// Gateways for tests of the capability state holders and pages: each answers what it was given,
// records what it was asked and fails on request.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/agent/domain/capabilities/capability_gateways.h"
#include "features/agent/domain/capabilities/connector_gateway.h"
#include "features/agent/domain/capabilities/lifecycle_hook_gateway.h"
#include "features/agent/domain/capabilities/remote_control.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace features::agent::testing {

// A type of its own, so a test can tell a requested failure from a real error, while code catching
// std::exception still handles it.
class TestFailure final : public std::runtime_error {
 public:
  TestFailure() : std::runtime_error("test failure") {}
};

// Fails the named operations.
struct FailSwitch {
  // Names must equal the method name exactly, such as "listSkills". A test may change the list
  // between calls to make an operation fail once and then succeed.
  QStringList failing;
  QStringList calls;
  // Records before it throws, so a failed attempt still counts in calls. What a method records
  // after enter() therefore covers just the calls that got past it.
  void enter(const char* name) {
    calls.append(QString::fromLatin1(name));
    if (failing.contains(QString::fromLatin1(name))) throw TestFailure();
  }
};

class FakeSkillGateway final : public SkillGateway, public FailSwitch {
 public:
  QList<SkillInfo> skills;
  QHash<QString, SkillDependencyInspection> inspections;
  SkillDependencyInstallResult installResult;
  QList<RepoSyncState> syncAnswers;  // one per call of syncSkillRepo, the last repeated
  QList<RepoSyncState> streamEvents;
  bool streamEndsAfterEvents = true;
  // The ids of the latest inspection only, as each call overwrites them. The answer is the whole
  // of inspections, whichever ids were asked.
  QStringList inspectedIds;

  QCoro::Task<QList<SkillInfo>> listSkills() override {
    enter("listSkills");
    auto copy = skills;
    co_return copy;
  }
  QCoro::Task<QHash<QString, SkillDependencyInspection>> inspectSkillDependencies(QStringList ids) override {
    enter("inspectSkillDependencies");
    inspectedIds = ids;
    auto copy = inspections;
    co_return copy;
  }
  // Echoes both ids beside a fixed 32-byte array, so the plan shows which request it came from.
  QCoro::Task<SkillDependencyInstallPlan> prepareDependencyInstall(QString skillId, QString dependencyId) override {
    enter("prepareDependencyInstall");
    co_return SkillDependencyInstallPlan{skillId, dependencyId, QByteArray(32, 'd'), {}};
  }
  QCoro::Task<SkillDependencyInstallResult> installDependency(SkillDependencyInstallPlan,
                                                              QList<MCPInstallSecretInput>) override {
    enter("installDependency");
    auto copy = installResult;
    co_return copy;
  }
  QCoro::Task<RepoSyncState> syncSkillRepo(bool) override {
    enter("syncSkillRepo");
    // With two answers, three calls read indexes 0, 1 and 1. With none, the index is -1 and
    // value() gives a default RepoSyncState instead of asserting as at() would. A call that failed
    // in enter() does not use up an answer.
    const int index = std::min<int>(syncCalls_++, static_cast<int>(syncAnswers.size()) - 1);
    co_return syncAnswers.value(index);
  }
  // Writes to calls directly, so listing this name in failing has no effect. This is not a
  // coroutine: a throw here would hit the caller at the call and not through the stream.
  core::async::Stream<RepoSyncState> watchSyncStatus() override {
    calls.append(QStringLiteral("watchSyncStatus"));
    auto events = streamEvents;
    const bool ends = streamEndsAfterEvents;
    // The events are captured by value, so changing streamEvents later does not alter a stream
    // already handed out. They are delivered before the Subscription is returned, so a listener
    // must cope with data arriving while it is still subscribing.
    return core::async::Stream<RepoSyncState>([events, ends](core::async::StreamHandlers<RepoSyncState> handlers) {
      for (const auto& event : events) {
        if (handlers.onData) handlers.onData(event);
      }
      // With streamEndsAfterEvents false, onDone is not called and the stream stays open after its
      // last event.
      if (ends && handlers.onDone) handlers.onDone();
      return core::async::Subscription();
    });
  }
  QCoro::Task<MCPServerRemovalImpactPlan> analyzeMCPServerRemoval(QString) override {
    enter("analyzeMCPServerRemoval");
    co_return MCPServerRemovalImpactPlan{};
  }

 private:
  // Counts the calls that got past enter(). It is not reset when syncAnswers is replaced, so new
  // answers are read from the current count on.
  int syncCalls_ = 0;
};

class FakeToolGateway final : public ToolGateway, public FailSwitch {
 public:
  QList<ToolInfo> tools;
  QCoro::Task<QList<ToolInfo>> listAvailableTools() override {
    enter("listAvailableTools");
    auto copy = tools;
    co_return copy;
  }
};

class FakeMcpGateway final : public MCPFeatureGateway, public FailSwitch {
 public:
  QList<MCPServer> servers;
  QList<MCPTool> tools;
  MCPMarketEntriesResult market;
  MCPInstallAuditsResult audits;
  WebSearchConfig webSearch;
  QList<WebSearchConfig> webSearchWrites;
  // Each list of holds works as a queue: a call that gets past enter() takes the first completer
  // and waits on it, and with the list empty it goes straight through. With two holds and three
  // calls, the first two wait and the third finishes at once.
  QList<std::shared_ptr<core::async::Completer<>>> webSearchHolds;
  // Held reads answer what the node agent held when they were asked, once released; a read of the
  // configuration fails at its release when it is "failing" then.
  QList<std::shared_ptr<core::async::Completer<>>> webSearchReadHolds;
  QList<std::shared_ptr<core::async::Completer<>>> serverListHolds;
  // The server changes sent, in order; a held one is kept once released (or fails then when "failing").
  QList<MCPServerUpdate> serverUpdates;
  QList<std::shared_ptr<core::async::Completer<>>> serverUpdateHolds;
  // Held reads of the tools answer the list as it was when they were asked.
  QList<std::shared_ptr<core::async::Completer<>>> toolListHolds;
  // The switches sent, in order; a held one is stored once released.
  QList<std::pair<QString, bool>> toolSwitches;
  QList<std::shared_ptr<core::async::Completer<>>> toolSwitchHolds;
  // The searches of the market, in order; a held one answers once released, with the entries of
  // marketFor its keyword when set.
  QStringList marketKeywords;
  QList<std::shared_ptr<core::async::Completer<>>> marketHolds;
  // Takes the place of market when set, for held and unheld searches alike.
  std::function<MCPMarketEntriesResult(const QString&)> marketFor;
  bool cancellationRequested = true;
  // Shared by prepareMCPServerInstall and prepareMCPServerUpgrade in call order; nullopt is kept
  // when no target was named.
  QList<std::optional<QString>> targets;

  // The copy is taken before the wait, which lets a test produce a stale read: hold this call
  // while a server is off, let updateMCPServer switch it on, then release, and the answer still
  // says off.
  QCoro::Task<QList<MCPServer>> listMCPServers() override {
    enter("listMCPServers");
    auto copy = servers;
    if (!serverListHolds.isEmpty()) {
      auto hold = serverListHolds.takeFirst();
      co_await hold->wait();
    }
    co_return copy;
  }
  QCoro::Task<MCPServer> addMCPServer(MCPServerAddition) override {
    enter("addMCPServer");
    co_return MCPServer{};
  }
  // The returned MCPServer is blank; the effect of an update shows in servers and so in the next
  // listMCPServers.
  QCoro::Task<MCPServer> updateMCPServer(MCPServerUpdate update) override {
    enter("updateMCPServer");
    serverUpdates.append(update);
    if (!serverUpdateHolds.isEmpty()) {
      auto hold = serverUpdateHolds.takeFirst();
      co_await hold->wait();
      // Looks at failing again because the test may have added the name during the wait. It does
      // not go through enter(), which would record the call twice. An update that fails here stays
      // in serverUpdates but leaves servers untouched.
      if (failing.contains(QStringLiteral("updateMCPServer"))) throw TestFailure();
    }
    // The node agent keeps the switch it was asked.
    for (auto& server : servers) {
      // Tests that isEnabled is present, not that it is true, so switching off is applied too and
      // an update without it changes nothing.
      if (server.serverId == update.serverId && update.isEnabled) server.isEnabled = *update.isEnabled;
    }
    co_return MCPServer{};
  }
  QCoro::Task<void> removeMCPServer(QString, QByteArray, bool) override {
    enter("removeMCPServer");
    co_return;
  }
  // Answers a fixed 7 whatever tools holds, and leaves tools as it was.
  QCoro::Task<qint32> refreshMCPTools(QString) override {
    enter("refreshMCPTools");
    co_return 7;
  }
  QCoro::Task<QList<MCPTool>> listMCPTools() override {
    enter("listMCPTools");
    auto copy = tools;
    if (!toolListHolds.isEmpty()) {
      auto hold = toolListHolds.takeFirst();
      co_await hold->wait();
    }
    co_return copy;
  }
  QCoro::Task<void> setMCPToolEnabled(QString toolId, bool enabled) override {
    enter("setMCPToolEnabled");
    toolSwitches.append({toolId, enabled});
    if (!toolSwitchHolds.isEmpty()) {
      auto hold = toolSwitchHolds.takeFirst();
      co_await hold->wait();
      if (failing.contains(QStringLiteral("setMCPToolEnabled"))) throw TestFailure();
    }
    // Runs after the wait, so it works on the tools as they are at release. An unknown id matches
    // nothing and the call still succeeds.
    for (auto& tool : tools) {
      if (tool.toolId == toolId) tool = tool.copyWith(enabled);
    }
    co_return;
  }
  QCoro::Task<MCPMarketEntriesResult> listMCPMarketEntries(QString keyword, qint32, qint32) override {
    enter("listMCPMarketEntries");
    marketKeywords.append(keyword);
    // Chosen when the search is asked, not when it is released. If "a" and then "ab" are held and
    // "ab" is released first, each still gets the entries of its own keyword. The paging arguments
    // are ignored.
    auto copy = marketFor ? marketFor(keyword) : market;
    if (!marketHolds.isEmpty()) {
      auto hold = marketHolds.takeFirst();
      co_await hold->wait();
    }
    co_return copy;
  }
  QCoro::Task<MCPServerInstallPlan> prepareMCPServerInstall(QString, std::optional<QString> targetOs) override {
    enter("prepareMCPServerInstall");
    targets.append(targetOs);
    co_return MCPServerInstallPlan{};
  }
  // Answers 3 where upgradeMCPServer answers 4, so the result tells which of the two ran.
  QCoro::Task<MCPInstallResult> installMCPServer(MCPServerInstallPlan, QList<MCPInstallSecretInput>) override {
    enter("installMCPServer");
    co_return MCPInstallResult{3};
  }
  QCoro::Task<MCPServerUpgradePlan> prepareMCPServerUpgrade(QString, QString, std::optional<QString> targetOs) override {
    enter("prepareMCPServerUpgrade");
    targets.append(targetOs);
    co_return MCPServerUpgradePlan{};
  }
  QCoro::Task<MCPInstallResult> upgradeMCPServer(MCPServerUpgradePlan, QList<MCPInstallSecretInput>) override {
    enter("upgradeMCPServer");
    co_return MCPInstallResult{4};
  }
  QCoro::Task<bool> cancelMCPServerUpgrade(QString) override {
    enter("cancelMCPServerUpgrade");
    auto copy = cancellationRequested;
    co_return copy;
  }
  QCoro::Task<MCPInstallAuditsResult> listMCPInstallAudits(qint32, qint32) override {
    enter("listMCPInstallAudits");
    auto copy = audits;
    co_return copy;
  }
  QCoro::Task<WebSearchConfig> getWebSearchConfig() override {
    enter("getWebSearchConfig");
    auto copy = webSearch;
    if (!webSearchReadHolds.isEmpty()) {
      auto hold = webSearchReadHolds.takeFirst();
      co_await hold->wait();
      if (failing.contains(QStringLiteral("getWebSearchConfig"))) throw TestFailure();
    }
    co_return copy;
  }
  QCoro::Task<WebSearchConfig> setWebSearchConfig(WebSearchConfig config) override {
    enter("setWebSearchConfig");
    // Must come before the key is cleared below: webSearchWrites keeps the key as it was sent,
    // while the stored and returned configurations carry none.
    webSearchWrites.append(config);
    // Held answers come back in the order the test releases them.
    if (!webSearchHolds.isEmpty()) {
      auto hold = webSearchHolds.takeFirst();
      co_await hold->wait();
      if (failing.contains(QStringLiteral("setWebSearchConfig"))) throw TestFailure();
    }
    config.apiKey.clear();
    config.hasApiKey = true;
    // The write released last wins, not the one asked last: hold A and then B, release B and then
    // A, and webSearch ends as A.
    webSearch = config;
    co_return config;
  }
};

// Answers are independent of what was sent: preview() gives previewAnswer for any draft, and a
// save does not show up in configs.
class FakeHookGateway final : public LifecycleHookGateway, public FailSwitch {
 public:
  QList<LifecycleHookHandler> handlers;
  QList<LifecycleHookConfig> configs;
  LifecycleHookAuditPage audits;
  LifecycleHookConfigPreview previewAnswer;
  QStringList saveRequestIds;
  QList<LifecycleHookConfigDraft> drafts;

  QCoro::Task<QList<LifecycleHookHandler>> listHandlers() override {
    enter("listHandlers");
    auto copy = handlers;
    co_return copy;
  }
  QCoro::Task<QList<LifecycleHookConfig>> listConfigs() override {
    enter("listConfigs");
    auto copy = configs;
    co_return copy;
  }
  QCoro::Task<LifecycleHookAuditPage> listAudits() override {
    enter("listAudits");
    auto copy = audits;
    co_return copy;
  }
  QCoro::Task<LifecycleHookConfigPreview> preview(LifecycleHookConfigDraft draft) override {
    enter("preview");
    drafts.append(draft);
    auto copy = previewAnswer;
    co_return copy;
  }
  // Hands the sealed configuration back unchanged. To show it in a later listConfigs, the test has
  // to put it in configs itself.
  QCoro::Task<LifecycleHookConfig> save(QString requestId, LifecycleHookConfig sealed) override {
    enter("save");
    saveRequestIds.append(requestId);
    co_return sealed;
  }
};

// One object serves both interfaces, so calls holds the capability and profile reads in the order
// they were made, and failing covers both.
class FakeConnectorPages final : public ConnectorGateway, public ConfiguredPermissionProfileGateway, public FailSwitch {
 public:
  QList<ConfiguredPermissionProfile> profiles;
  ConnectorCapabilities capabilities;
  QList<PermissionProfileRef> asked;

  QCoro::Task<ConnectorCapabilities> listCapabilities(PermissionProfileRef profile) override {
    enter("listCapabilities");
    asked.append(profile);
    auto copy = capabilities;
    co_return copy;
  }
  // The three action methods skip enter(): they leave no entry in calls and cannot be made to fail
  // through failing.
  QCoro::Task<ConnectorActionsPage> listActions(QString) override { co_return ConnectorActionsPage{}; }
  QCoro::Task<ConnectorActionRef> startAction(ConnectorActionRef action, QString) override { co_return action; }
  QCoro::Task<ConnectorActionRef> cancelAction(ConnectorActionRef action) override { co_return action; }
  QCoro::Task<QList<ConfiguredPermissionProfile>> listConfiguredPermissionProfiles() override {
    enter("listConfiguredPermissionProfiles");
    auto copy = profiles;
    co_return copy;
  }
};

class FakeRemoteGateway final : public RemoteControlGateway, public FailSwitch {
 public:
  QList<RemoteDevice> devices;
  QList<RemotePairingDraft> sentDrafts;
  QStringList revoked;
  int drafts = 0;

  QCoro::Task<QList<RemoteDevice>> listDevices() override {
    enter("listDevices");
    auto copy = devices;
    co_return copy;
  }
  // Numbers the drafts from 1, so the first has "req-1" and "CODE1" and the second "req-2" and
  // "CODE2". A test can thus tell a reused draft from a new one. It is counted in drafts and not
  // in calls.
  RemotePairingDraft createDraft(QString projectId, QString threadId, QString runId) override {
    ++drafts;
    return RemotePairingDraft{QStringLiteral("req-%1").arg(drafts), projectId, threadId, runId,
                              QStringLiteral("CODE%1").arg(drafts)};
  }
  QCoro::Task<RemotePairingChallenge> createPairing(RemotePairingDraft draft) override {
    // Recorded before enter(), unlike in the other methods, so the draft of a failed attempt is
    // kept and can be compared with that of the retry.
    sentDrafts.append(draft);
    enter("createPairing");
    // Echoes the draft's code and uses a fixed time, so the answer does not depend on the clock.
    co_return RemotePairingChallenge{QStringLiteral("pairing-1"), draft.pairingCode,
                                     QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC)};
  }
  // Records the id only when the call succeeds, and leaves devices as it was, so a later
  // listDevices still includes the device unless the test removes it.
  QCoro::Task<RemoteDevice> revokeDevice(QString deviceId) override {
    enter("revokeDevice");
    revoked.append(deviceId);
    co_return RemoteDevice{};
  }
};

}  // namespace features::agent::testing
