/*
 * Takes one card through four inputs: no bundles, one bundle, a second bundle placed before it,
 * and unavailable. Events are settled after each input because setNotices only schedules the
 * update.
 */
#include "features/settings/presentation/sections/plugin_notices_card.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace features::settings {
namespace {

// Handling one event can queue another, so the loop makes ten passes instead of one.
void settleNotices() {
  for (int i = 0; i < 10; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// The digest is fixed, so bundles from this helper differ in their row key only by id.
InstalledPluginNoticeBundleView bundle(const char* id, bool withDocument = true) {
  InstalledPluginNoticeBundleView b{QString::fromLatin1(id), QStringLiteral("9f2c4e7a1b3d5f60718293a4"), {}};
  if (withDocument) b.documents = {{QStringLiteral("THIRD-PARTY-NOTICES.md"), QStringLiteral("aa")}};
  return b;
}

// A bundle that comes before a kept one leaves its open button the same widget with the focus,
// and it still opens its own bundle; the state line comes and goes with the list.
TEST(PluginNoticesCard, KeptBundlesKeepTheirButtonsAndTheFocus) {
  // An empty i18n value makes the card show the fallback texts written in the code, which the
  // expectations compare against.
  core::state::ProviderContainer scope{
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget host;
  core::state::attachScope(host, scope);
  auto* card = new PluginNoticesCard(&host);
  QStringList opened;
  card->setOpenAction([&opened](const InstalledPluginNoticeBundleView& b, const InstalledPluginNoticeDocumentView&) {
    opened << b.id;
  });
  host.show();
  card->setNotices({}, false);
  settleNotices();
  auto* state = card->findChild<QLabel*>(QStringLiteral("plugin_notices_state"));
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->isVisible());
  EXPECT_EQ(state->text(), QStringLiteral("当前没有已安装的第三方许可证通知。"));

  card->setNotices({bundle("gpu_runtime")}, false);
  settleNotices();
  EXPECT_FALSE(state->isVisible());
  const QString key = core::debug::MCPDebugKeys::pluginNoticeOpen(QStringLiteral("gpu_runtime"),
                                                                  QStringLiteral("9f2c4e7a1b3d5f60718293a4"));
  // A QPointer becomes null when its button is deleted, so the later check fails if the row was
  // rebuilt.
  QPointer<QPushButton> open = card->findChild<QPushButton*>(key);
  ASSERT_TRUE(open);
  open->setFocus();

  // Putting the new bundle first moves the kept row from the first to the second position, and it
  // now needs a divider.
  card->setNotices({bundle("text_embedding", false), bundle("gpu_runtime")}, false);
  settleNotices();
  ASSERT_TRUE(open);
  EXPECT_EQ(card->findChild<QPushButton*>(key), open.data());
  EXPECT_TRUE(open->hasFocus());
  open->click();
  EXPECT_EQ(opened, QStringList{QStringLiteral("gpu_runtime")});
  // A bundle without a document offers nothing to open.
  int shownButtons = 0;
  // Counts visible buttons because the row without a document still has one, only hidden.
  for (auto* button : card->findChildren<QPushButton*>()) shownButtons += button->isVisible() ? 1 : 0;
  EXPECT_EQ(shownButtons, 1);

  card->setNotices({}, true);
  settleNotices();
  EXPECT_TRUE(state->isVisible());
  EXPECT_EQ(state->text(), QStringLiteral("暂时无法核验本机第三方许可证通知。"));
}

}  // namespace
}  // namespace features::settings
