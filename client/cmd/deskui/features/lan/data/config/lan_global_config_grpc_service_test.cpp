/*
 * Runs the service against a scripted node agent and checks both sides: the request bodies the
 * agent received and the configuration or exception the caller gets. Every test begins with
 * startAgent, which also creates the service. The rules of a method are consumed in order where
 * they carry a "times" limit, so the sequence of calls in a test has to match its script. One test
 * goes further and drives the configuration store on top of the service.
 */
#include "features/lan/data/config/lan_global_config_grpc_service.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/services/public_failure.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace features::lan {
namespace {

const QString kLanCfgService = QStringLiteral("/vantrel.facade.lan_share.LANGlobalConfigService/");

class LanGlobalConfigServiceTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  void startAgent(const QJsonObject& methods) {
    // A fatal assertion in the base method only leaves that method. The wrapper stops here as
    // well, before a connector that was not set up is dereferenced.
    ASSERT_NO_FATAL_FAILURE(ScriptedNodeAgentTest::startAgent(methods));
    service = std::make_unique<LanGlobalConfigGrpcService>(*connector);
  }
  // Needs the request to have been made already; i counts the requests of that one method from 0.
  [[nodiscard]] QJsonObject sent(const QString& method, int i = 0) const {
    return agent.requests(kLanCfgService + method).at(i).value("body").toObject();
  }
  std::unique_ptr<LanGlobalConfigGrpcService> service;
};

QJsonArray lanCfgAnswer(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }

TEST_F(LanGlobalConfigServiceTest, UpdateSetsOnlyTheGivenFieldsAndReloadsWithoutAnEcho) {
  // The stored port, 45000, differs from the 0 sent below, so finding 45000 in the result proves
  // that it came from the reload and not from the change.
  const QJsonObject stored{{"enabled", true},        {"displayName", "Studio"}, {"grpcPort", 45000},
                           {"hasPassword", true},    {"peerCount", 3},          {"passwordHint", "h"},
                           {"securityNotice", "⚠ open"}, {"allowApiKeySharing", true}};
  // The empty update reply echoes no configuration, which is what sends updateConfig on to
  // GetLANConfig.
  startAgent({{kLanCfgService + "UpdateLANConfig", lanCfgAnswer({})},
              {kLanCfgService + "GetLANConfig", lanCfgAnswer({{"config", stored}})}});
  LanConfigUpdate change;
  // 0 and false equal the protobuf defaults. If the service tested values instead of presence,
  // both would be missing from the recorded body and the comparison below would fail.
  change.grpcPort = 0;
  change.shareCompute = false;
  const auto config = core::async::blockingWait(service->updateConfig(change));

  EXPECT_EQ(sent("UpdateLANConfig"), (QJsonObject{{"grpcPort", 0}, {"shareCompute", false}}));
  EXPECT_EQ(agent.requests(kLanCfgService + "GetLANConfig").size(), 1);
  EXPECT_TRUE(config.enabled);
  EXPECT_EQ(config.displayName, QStringLiteral("Studio"));
  EXPECT_EQ(config.grpcPort, 45000);
  EXPECT_EQ(config.peerCount, 3);
  EXPECT_EQ(config.passwordHint, QStringLiteral("h"));
  EXPECT_EQ(config.securityNotice, QStringLiteral("⚠ open"));
  EXPECT_TRUE(config.allowApiKeySharing);
  const int deadline = agent.requests(kLanCfgService + "UpdateLANConfig").at(0).value("deadlineMs").toInt();
  // The service asks for 10000 ms. The window leaves room for time lost on the way and for
  // imprecise measuring: 9950 passes, 5000 or 30000 does not.
  EXPECT_GT(deadline, 9000);
  EXPECT_LE(deadline, 10200);
}

TEST_F(LanGlobalConfigServiceTest, AnEchoedConfigurationIsTakenAsItIs) {
  // GetLANConfig has no rule here, because an echoed configuration must not lead to a load.
  startAgent({{kLanCfgService + "UpdateLANConfig", lanCfgAnswer({{"config", QJsonObject{{"displayName", "Desk"}}}})}});
  LanConfigUpdate change;
  change.displayName = QStringLiteral("Desk");
  const auto config = core::async::blockingWait(service->updateConfig(change));
  EXPECT_EQ(config.displayName, QStringLiteral("Desk"));
  EXPECT_TRUE(agent.requests(kLanCfgService + "GetLANConfig").empty());
  EXPECT_EQ(sent("UpdateLANConfig"), (QJsonObject{{"displayName", "Desk"}}));
}

TEST_F(LanGlobalConfigServiceTest, LoadFailuresAreThePublicFailuresAndNoConfigIsTheDefault) {
  // The three loads below meet these rules in turn: an empty reply gives the default
  // configuration, an error inside the reply a CommonPublicFailure, and a failed gRPC status a
  // GrpcPublicFailure. Reordering the calls or the rules breaks the pairing.
  startAgent({{kLanCfgService + "GetLANConfig",
               QJsonArray{QJsonObject{{"response", QJsonObject{}}, {"times", 1}},
                          QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}}},
                                      {"times", 1}},
                          QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}}},
              {kLanCfgService + "SetLANPassword",
               QJsonArray{QJsonObject{{"response", QJsonObject{}}, {"times", 1}},
                          QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}}}}}},
              {kLanCfgService + "SetPeerNickname", lanCfgAnswer({})}});
  EXPECT_EQ(core::async::blockingWait(service->loadConfig()), LanGlobalConfig{});
  EXPECT_THROW(core::async::blockingWait(service->loadConfig()), core::services::CommonPublicFailure);
  EXPECT_THROW(core::async::blockingWait(service->loadConfig()), core::services::GrpcPublicFailure);

  // Without an error the call is done, whatever the success flag says.
  core::async::blockingWait(service->setPassword(QStringLiteral("correct-horse")));
  EXPECT_EQ(sent("SetLANPassword"), (QJsonObject{{"password", "correct-horse"}}));
  EXPECT_THROW(core::async::blockingWait(service->setPassword(QStringLiteral("correct-horse"))),
               core::services::CommonPublicFailure);
  // The check is that nothing is thrown; the empty nickname goes through the same call as any
  // other.
  core::async::blockingWait(service->setPeerNickname(QStringLiteral("n1"), QString()));
}

TEST_F(LanGlobalConfigServiceTest, AConfigurationThatCannotBeReadIsFailedAndNothingIsChangedOverIt) {
  struct Case {
    const char* name;
    QJsonObject rule;
  };
  const Case cases[] = {
      {"unavailable", QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}},
      {"past its deadline", QJsonObject{{"error", QJsonObject{{"code", "DEADLINE_EXCEEDED"}}}}},
      {"bad answer", QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}}}}},
  };
  // One answer per case, in the order of the cases.
  QJsonArray reads;
  for (const auto& c : cases) {
    QJsonObject rule = c.rule;
    // Uses up each rule after one read, so the second pass of the loop below meets the second
    // case. This holds only while a pass reads exactly once.
    rule.insert("times", 1);
    reads.append(rule);
  }
  // The two writing methods are scripted to succeed, so a write sent by mistake would go through
  // and show up in the recorded requests.
  startAgent({{kLanCfgService + "GetLANConfig", reads},
              {kLanCfgService + "UpdateLANConfig", lanCfgAnswer({})},
              {kLanCfgService + "SetLANPassword", lanCfgAnswer({})}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new container per case starts with no configuration read, so nothing known from an earlier
    // case can carry over. The gateway pointer owns nothing: the fixture keeps the service, which
    // outlives the container.
    core::state::ProviderContainer container(
        {lanGlobalConfigServiceProvider.overrideWithValue(
             std::shared_ptr<LanGlobalConfigGateway>(std::shared_ptr<void>(), service.get())),
         auth::isLoggedInProvider.overrideWithValue(true),
         identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("space-1"))});
    // Holds the subscription for the whole pass. The callback is empty because the state is read
    // explicitly below.
    auto sub = container.listen(lanShareConfigProvider, [](const auto&) {});
    // The store's first read, answered.
    core::async::blockingWait(container.read(lanShareConfigProvider.notifier()).refresh());
    const auto state = container.read(lanShareConfigProvider);
    EXPECT_TRUE(state.hasError());
    EXPECT_FALSE(knownLanConfig(state).has_value());

    auto& notifier = container.read(lanShareConfigProvider.notifier());
    // With no known configuration, each of these four must finish without throwing and without
    // sending anything; an exception would fail the test.
    core::async::blockingWait(notifier.toggle(QStringLiteral("enabled"), true));
    core::async::blockingWait(notifier.enableWithPassword(QStringLiteral("correct-horse")));
    core::async::blockingWait(notifier.setPassword(QStringLiteral("correct-horse")));
    core::async::blockingWait(notifier.setGrpcPort(9000));
    // The agent's record covers the whole test, so this also rules out a late write from an
    // earlier case.
    EXPECT_TRUE(agent.requests(kLanCfgService + "UpdateLANConfig").empty());
    EXPECT_TRUE(agent.requests(kLanCfgService + "SetLANPassword").empty());
  }
  // One read per case: neither the listening, the refresh nor the four attempted changes may add
  // another.
  EXPECT_EQ(agent.requests(kLanCfgService + "GetLANConfig").size(), 3u);
}

TEST_F(LanGlobalConfigServiceTest, AnUpdateTakenButNotReadBackSaysSo) {
  // The update is accepted without an echo and the load that follows fails, the one combination
  // that leads to LanConfigReadBackFailure.
  startAgent({{kLanCfgService + "UpdateLANConfig", lanCfgAnswer({})},
              {kLanCfgService + "GetLANConfig", QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}}}}}}});
  LanConfigUpdate change;
  change.enabled = true;
  // A plain EXPECT_THROW would check only the outer type; catching the failure gives access to its
  // cause.
  try {
    (void)core::async::blockingWait(service->updateConfig(change));
    ADD_FAILURE() << "no failure";
  } catch (const LanConfigReadBackFailure& failure) {
    // An exception_ptr does not reveal its type, so the cause is thrown again to check that the
    // gRPC failure was kept.
    EXPECT_THROW(std::rethrow_exception(failure.cause()), core::services::GrpcPublicFailure);
  }
}

}  // namespace
}  // namespace features::lan
