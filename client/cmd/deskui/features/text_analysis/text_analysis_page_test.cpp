// Two text analysis pages side by side, made with different parts: every tab of each page is built
// from its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <utility>

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"
#include "features/text_analysis/presentation/text_analysis_page_factory.h"

namespace features::text_analysis {
namespace {

// Every read reports LAN as enabled with the other fields at their defaults. The writes complete
// without storing anything, so neither page can alter what the other reads.
class EnabledLan final : public lan::LanGlobalConfigGateway {
 public:
  QCoro::Task<lan::LanGlobalConfig> getConfig() override {
    lan::LanGlobalConfig config;
    config.enabled = true;
    co_return config;
  }
  QCoro::Task<void> updateSwitch(QString, bool) override { co_return; }
  QCoro::Task<void> setPassword(QString) override { co_return; }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }
};

// Each part a label named after the page and the part; the classifier's shows the review it opens.
TextAnalysisParts marked(const QString& name) {
  // The name is captured by value and each factory below copies this lambda, so the factories stay
  // usable after marked() has returned. For the name "first" and the part "_resources" the object
  // name becomes "first_resources", which the test searches for.
  const auto label = [name](const char* part, const QString& text, QWidget* parent) -> QWidget* {
    auto* widget = new QLabel(text, parent);
    widget->setObjectName(name + QLatin1String(part));
    return widget;
  };
  TextAnalysisParts parts;
  parts.resourcesTab = [label](QWidget* parent) { return label("_resources", {}, parent); };
  // An absent review gives an empty text, so a lost review id shows up as a text mismatch in the
  // test.
  parts.classifierTab = [label](const std::optional<QString>& review, QWidget* parent) {
    return label("_classifier", review.value_or(QString()), parent);
  };
  parts.assetSync.lanSetupPrompt = [label](const LanSetupPromptInputs&, QWidget* parent) {
    return label("_lan_prompt", {}, parent);
  };
  return parts;
}

// Both pages share one host and one container, so they read the same provider state and differ
// only in their parts and review id. A factory kept in shared state would make one page show the
// other's labels.
TEST(TextAnalysisPage, EachPageBuildsItsTabsFromThePartsItWasMadeWith) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  core::state::ProviderContainer container{std::vector<core::state::Override>{
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(std::make_shared<EnabledLan>())),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
      analysisAssetSyncPeersProvider.overrideWithValue(QList<features::lan_sharing::LanPeerInfo>{}),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  // Declared after the container, so the host and its child pages are destroyed first, while the
  // container they are attached to still exists.
  QWidget host;
  core::state::attachScope(host, container);
  auto* row = new QHBoxLayout(&host);
  auto* first = static_cast<TextAnalysisPage*>(
      makeTextAnalysisPage(marked(QStringLiteral("first")), TextAnalysisInitialTab::resources, QStringLiteral("r-1"), &host));
  auto* second = static_cast<TextAnalysisPage*>(
      makeTextAnalysisPage(marked(QStringLiteral("second")), TextAnalysisInitialTab::resources, QStringLiteral("r-2"), &host));
  row->addWidget(first);
  row->addWidget(second);
  host.resize(1800, 700);
  host.show();
  // Advancing by zero keeps the fake time where it is. The round is repeated because handling one
  // event can queue further work, such as a resumed coroutine leading to a widget rebuild.
  const auto spin = [&clock] {
    for (int i = 0; i < 5; ++i) {
      clock.advance(core::async::Duration(0));
      core::async::drainEvents();
      QApplication::processEvents();
    }
  };
  struct Page {
    TextAnalysisPage* page;
    const char* own;
    const char* other;
    const char* review;
  };
  for (const Page& p : {Page{first, "first", "second", "r-1"}, Page{second, "second", "first", "r-2"}}) {
    SCOPED_TRACE(p.own);
    for (const auto& [tab, part] : {std::pair{0, "_resources"}, std::pair{1, "_classifier"}, std::pair{2, "_lan_prompt"}}) {
      p.page->tabs()->setCurrentIndex(tab);
      spin();
      // The search starts at the page, not at the host, because the host holds the labels of both
      // pages. The assertion leaves the test on null, which protects the text() call below.
      const auto* shown = p.page->findChild<QLabel*>(QLatin1String(p.own) + QLatin1String(part));
      ASSERT_NE(shown, nullptr) << part;
      EXPECT_EQ(p.page->findChild<QLabel*>(QLatin1String(p.other) + QLatin1String(part)), nullptr) << part;
      if (tab == 1) EXPECT_EQ(shown->text(), QLatin1String(p.review));
    }
  }
}

}  // namespace
}  // namespace features::text_analysis
