// The asset sync tab's set-up guide asking for the LAN password: a given password reaches the LAN
// configuration; a cancelled or empty answer sends nothing; a tab closed while the dialog is open
// sends nothing either.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <memory>
#include <utility>

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"
#include "features/text_analysis/presentation/text_analysis_parts.h"
#include "features/text_analysis/presentation/widgets/lan_asset_sync_tab.h"
#include "testing/qt_print.h"

namespace features::text_analysis {
namespace {

class GuideConfigGateway final : public lan::LanGlobalConfigGateway {
 public:
  QCoro::Task<lan::LanGlobalConfig> getConfig() override { co_return std::as_const(config); }
  QCoro::Task<void> updateSwitch(QString key, bool value) override {
    calls << QStringLiteral("switch:") + key;
    if (switchFailure) std::rethrow_exception(switchFailure);
    if (auto change = lan::lanSwitchChange(key, value)) config = config.copyWith(*change);
    co_return;
  }
  QCoro::Task<void> setPassword(QString password) override {
    calls << QStringLiteral("password:") + password;
    config.hasPassword = true;
    co_return;
  }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }

  lan::LanGlobalConfig config;
  QStringList calls;
  // Set: a switch raises it.
  std::exception_ptr switchFailure;
};

struct GuideAsk final {
  QPointer<QWidget> context;
  bool hasPassword = true;
};

class AssetSyncTabGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    gateway->config.enabled = true;
    gateway->config.shareAnalysisAssetSync = true;
    parts.lanSetupPrompt = [this](const LanSetupPromptInputs& inputs, QWidget*) -> QWidget* {
      guideHasPassword = inputs.hasPassword;
      onAction = inputs.onAction;
      return nullptr;
    };
    parts.askLanPassword = [this](QWidget* context, bool hasPassword) { return answerAsk(context, hasPassword); };
    core::state::attachScope(host, container);
  }

  // A member coroutine: its frame holds the fixture, not the closure the tab was given.
  QCoro::Task<std::optional<QString>> answerAsk(QWidget* context, bool hasPassword) {
    asks.append(GuideAsk{context, hasPassword});
    if (hold) {
      co_await hold->wait();
    }
    co_return answer;
  }

  void spin() {
    for (int i = 0; i < 5; ++i) {
      clock.advance(core::async::Duration(0));
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }

  // The tab shown over the configuration, its guide built.
  void showTab() {
    guideHasPassword = true;
    onAction = nullptr;
    tab = new LanAnalysisAssetSyncTab(parts, &host);
    host.resize(900, 700);
    tab->resize(900, 700);
    host.show();
    spin();
    ASSERT_TRUE(container.read(lan::lanShareConfigProvider).hasValue());
    ASSERT_TRUE(onAction);
    ASSERT_FALSE(guideHasPassword);
  }

  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  std::shared_ptr<GuideConfigGateway> gateway = std::make_shared<GuideConfigGateway>();
  core::state::ProviderContainer container{std::vector<core::state::Override>{
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(gateway)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
      analysisAssetSyncPeersProvider.overrideWithValue(QList<features::lan_sharing::LanPeerInfo>{}),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget host;
  LanAssetSyncParts parts;
  QPointer<LanAnalysisAssetSyncTab> tab;
  std::function<void(const QString&)> onAction;
  bool guideHasPassword = true;
  QList<GuideAsk> asks;
  std::optional<QString> answer;
  std::shared_ptr<core::async::Completer<void>> hold;
};

TEST_F(AssetSyncTabGuide, SetPasswordSendsOnlyAGivenPassword) {
  struct Case {
    const char* name;
    std::optional<QString> answer;
    QStringList sent;
  };
  const Case cases[] = {
      {"given", QStringLiteral("correct-horse"), {QStringLiteral("password:correct-horse")}},
      {"cancelled", std::nullopt, {}},
      {"empty", QString(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A password set by the case before is forgotten.
    gateway->config.hasPassword = false;
    container.invalidate(lan::lanShareConfigProvider);
    gateway->calls.clear();
    asks.clear();
    answer = c.answer;
    ASSERT_NO_FATAL_FAILURE(showTab());
    onAction(QStringLiteral("set_password"));
    spin();
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].context, tab.data());
    EXPECT_FALSE(asks[0].hasPassword);
    EXPECT_EQ(gateway->calls, c.sent);
    delete tab.data();
    spin();
  }
}

TEST_F(AssetSyncTabGuide, ATabClosedWhileTheDialogIsOpenSendsNothing) {
  hold = std::make_shared<core::async::Completer<void>>();
  answer = QStringLiteral("correct-horse");
  ASSERT_NO_FATAL_FAILURE(showTab());
  onAction(QStringLiteral("set_password"));
  spin();
  ASSERT_EQ(asks.size(), 1);
  EXPECT_EQ(asks[0].context, tab.data());
  EXPECT_FALSE(asks[0].hasPassword);
  delete tab.data();
  spin();
  hold->complete();
  spin();
  EXPECT_TRUE(gateway->calls.isEmpty());
}

// The guide's switches: a failure is told, and the guide keeps the configuration as stored.
TEST_F(AssetSyncTabGuide, AnEnableThatFailsIsToldAndNothingShowsAsOn) {
  std::vector<core::feedback::AppFeedbackEvent> notices;
  auto listening = container.listen(core::feedback::appFeedbackProvider,
                                    [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                      if (e) notices.push_back(*e);
                                    });
  struct Case {
    const char* action;
    bool lan::LanGlobalConfig::*field;
  };
  const Case cases[] = {{"enable_lan", &lan::LanGlobalConfig::enabled},
                        {"enable_asset_sync", &lan::LanGlobalConfig::shareAnalysisAssetSync}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    gateway->config.*c.field = false;
    gateway->switchFailure = std::make_exception_ptr(core::services::grpcPublicFailureFromError(
        core::services::GrpcStatusError(14, "connection refused")));
    container.invalidate(lan::lanShareConfigProvider);
    notices.clear();
    ASSERT_NO_FATAL_FAILURE(showTab());
    onAction(QString::fromLatin1(c.action));
    spin();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_FALSE(container.read(lan::lanShareConfigProvider).requireValue().*c.field);
    delete tab.data();
    spin();
    gateway->config.*c.field = true;
  }
}

}  // namespace
}  // namespace features::text_analysis
