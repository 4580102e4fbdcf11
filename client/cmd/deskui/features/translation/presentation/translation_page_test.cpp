// The translation page's frame: the two bars above the tabs as the tab changes, the LLM picker's
// states and what it stores, the tabs' icons and the connection chip in a compact window.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_page.h"
#include "testing/find_control.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace features::translation {
namespace {

using deskui_testing::findControl;

// Sets the id and the name alone; the other fields keep their defaults.
agent::ProviderDetail pageProvider(const char* id, const char* name) {
  agent::ProviderDetail p;
  p.providerId = QString::fromLatin1(id);
  p.name = QString::fromLatin1(name);
  return p;
}

// Handling one event can post others, so the queue is run in several rounds. Each round gets up to
// 10 ms, so the default of six takes about 60 ms at most unless a single handler is slow.
void turn(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Holds one page with its own provider container. Members are destroyed in reverse order, so the
// window and the page inside it go before the scope they read from.
class TranslationPageTest : public ::testing::Test {
 protected:
  // The page in a window of the width given, over a provider list that the test answers.
  void open(int width = 1000) {
    // The Chinese table is loaded first, because the overrides below carry it and the tests
    // compare against its texts.
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_ZH_CN));
    // The languages are ready at once and the connector is null, which puts the chip in its
    // disconnected state. Only the provider list is left pending.
    scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        supportedLanguagesProvider.overrideWithValue(defaultTranslationLanguages()),
        core::connection::nodeAgentConnectorProvider.overrideWithValue(
            static_cast<core::connection::NodeAgentConnector*>(nullptr)),
        agent::llmProviderListProvider.overrideWith(core::async::bindFrame(
            [](auto gate, core::state::Ref&) -> QCoro::Task<QList<agent::ProviderDetail>> {
              // Suspends until a test completes the completer or fails it, so the loading state
              // lasts as long as the test wants.
              co_return co_await gate->wait();
            },
            providers)),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
    });
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The scope is attached before the page exists, so that the page finds it as soon as it is
    // built under this window.
    core::state::attachScope(*window, *scope);
    // The window owns the page; the raw pointer is valid as long as the window is.
    page = new TranslationPage(window.get());
    column->addWidget(page);
    window->resize(width, 760);
    window->show();
    turn();
  }
  template <class W>
  W* part(const char* name) {
    return findControl<W>(page, QString::fromLatin1(name));
  }
  bool shown(const char* name) {
    // isVisibleTo() asks whether the widget would show if the page did, so the result does not
    // hang on the state of the window. A widget that does not exist counts as not shown.
    auto* w = page->findChild<QWidget*>(QString::fromLatin1(name));
    return w != nullptr && w->isVisibleTo(page);
  }

  std::shared_ptr<core::async::Completer<QList<agent::ProviderDetail>>> providers =
      std::make_shared<core::async::Completer<QList<agent::ProviderDetail>>>();
  std::unique_ptr<core::state::ProviderContainer> scope;
  std::unique_ptr<QWidget> window;
  TranslationPage* page = nullptr;
};

// Neither bar on the detection tab; the file tab's pair is its own and it cannot swap.
TEST_F(TranslationPageTest, TheBarsFollowTheTab) {
  open();
  // A definite source language makes the text tab's pair swappable, while the file tab keeps its
  // automatic source and gets a target of its own.
  scope->read(textTranslationProvider.notifier()).setSourceLanguage(QStringLiteral("en"));
  scope->read(fileTranslationProvider.notifier()).setTargetLanguage(QStringLiteral("ja"));
  turn();
  auto* swap = part<QToolButton>("translation_swap_languages");
  auto* source = part<QComboBox>("translation_source_language");
  auto* target = part<QComboBox>("translation_target_language");
  ASSERT_TRUE(swap && source && target);
  EXPECT_TRUE(shown("translation_mode_selector"));
  EXPECT_TRUE(shown("translation_language_pair"));
  EXPECT_TRUE(swap->isEnabled());
  EXPECT_EQ(swap->toolTip(), QStringLiteral("交换语言"));
  // The shown names are remembered and compared later, so the test does not depend on how a
  // language is worded.
  const QString textSource = source->currentText();

  page->showTab(1);
  turn();
  EXPECT_FALSE(swap->isEnabled());
  EXPECT_EQ(swap->toolTip(), QStringLiteral("无法交换（源语言为自动检测）"));
  // The same combo box now shows the file tab's source, which proves that the selector changed
  // pairs.
  EXPECT_NE(source->currentText(), textSource);
  const QString fileTarget = target->currentText();

  page->showTab(3);
  turn();
  EXPECT_FALSE(shown("translation_mode_selector"));
  EXPECT_FALSE(shown("translation_language_pair"));

  // Coming back from the detection tab must restore both the bars and the file tab's own target.
  page->showTab(1);
  turn();
  EXPECT_TRUE(shown("translation_mode_selector"));
  EXPECT_TRUE(shown("translation_language_pair"));
  EXPECT_EQ(target->currentText(), fileTarget);
  page->showTab(0);
  turn();
  EXPECT_EQ(source->currentText(), textSource);
  EXPECT_TRUE(swap->isEnabled());
}

// The picker spins while the list loads, shows the first provider without storing it, stores
// only a choice, and keeps that choice across a switch of mode.
TEST_F(TranslationPageTest, TheLlmPickerStoresNothingUntilAProviderIsChosen) {
  open();
  // The mode is switched before the list has answered, so the picker is caught loading.
  part<QPushButton>("translation_mode_llm")->click();
  turn();
  EXPECT_TRUE(shown("translation_llm_provider_loading"));
  EXPECT_FALSE(shown("translation_llm_provider"));
  providers->complete({pageProvider("prov-a", "Alpha"), pageProvider("prov-b", "Beta")});
  turn();
  auto* picker = part<QComboBox>("translation_llm_provider");
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(shown("translation_llm_provider_loading"));
  EXPECT_TRUE(picker->isVisibleTo(page));
  EXPECT_EQ(picker->currentText(), QStringLiteral("Alpha"));
  // Alpha is on display, yet the stored configuration is still empty.
  EXPECT_EQ(scope->read(llmTranslationConfigProvider), std::nullopt);

  picker->setCurrentIndex(1);
  // Qt emits activated for a choice by the user and not for setCurrentIndex(), so the test has to
  // send it itself.
  emit picker->activated(1);
  turn();
  // Index 1 is the second provider, so its id is stored, with zero for the two other settings.
  EXPECT_EQ(scope->read(llmTranslationConfigProvider), std::optional(LLMTranslationConfig{QStringLiteral("prov-b"), 0.0, 0}));
  part<QPushButton>("translation_mode_plugin")->click();
  turn();
  EXPECT_FALSE(picker->isVisibleTo(page));
  part<QPushButton>("translation_mode_llm")->click();
  turn();
  // Beta rather than Alpha shows that the stored choice won over the default of the first entry.
  EXPECT_EQ(picker->currentText(), QStringLiteral("Beta"));
}

TEST_F(TranslationPageTest, AProviderListThatFailsShowsAnErrorIconWithTheReason) {
  open();
  part<QPushButton>("translation_mode_llm")->click();
  turn();
  // The error travels through the same completer as a good answer would, and surfaces where the
  // list is awaited.
  providers->completeError(std::make_exception_ptr(std::runtime_error("offline")));
  turn();
  EXPECT_TRUE(shown("translation_llm_provider_error"));
  EXPECT_FALSE(shown("translation_llm_provider"));
  EXPECT_FALSE(shown("translation_llm_provider_loading"));
  const QString tip = page->findChild<QWidget*>(QStringLiteral("translation_llm_provider_error"))->toolTip();
  // Only the fixed prefix is compared; the reason after it is free to vary.
  EXPECT_TRUE(tip.startsWith(QStringLiteral("加载服务商失败: "))) << tip.toStdString();
}

// Each tab shows its icon; in a window below 600 px the connection chip is an icon whose tooltip
// holds its text.
TEST_F(TranslationPageTest, TheTabsCarryIconsAndACompactWindowShrinksTheChip) {
  open(1000);
  // The index is printed on failure to tell which tab lacks its icon.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(page->tabs()->tabBar()->tabIcon(i).isNull()) << i;
  EXPECT_TRUE(shown("translation_connection_chip"));
  EXPECT_FALSE(shown("translation_connection_icon"));

  // 560 lies below the limit of 600, so the resize alone must swap the chip for its button.
  window->resize(560, 760);
  turn();
  EXPECT_FALSE(shown("translation_connection_chip"));
  auto* icon = page->findChild<QToolButton*>(QStringLiteral("translation_connection_icon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisibleTo(page));
  // The fixture has no connector, hence the disconnected text in both places.
  EXPECT_EQ(icon->toolTip(), QStringLiteral("未连接"));
  EXPECT_EQ(icon->accessibleName(), QStringLiteral("未连接"));

  // Widening the window again checks that the change works in both directions.
  window->resize(1000, 760);
  turn();
  EXPECT_TRUE(shown("translation_connection_chip"));
  EXPECT_FALSE(shown("translation_connection_icon"));
}

}  // namespace
}  // namespace features::translation
