#include "features/agent/workbench/presentation/composer/chat_input.h"

#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/async/completer.h"
#include "features/agent/domain/capabilities/mcp_state.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/composer/chat_input_state.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::agent {
namespace {

using testing::ComposerHarness;

const core::state::StateProvider<bool> snapshotFailsProvider([](core::state::Ref&) { return false; },
                                                             {.name = "snapshotFailsProvider"});

// The composer on the fake chat session, whose conversation snapshot fails when told to.
struct ComposerView {
  ComposerHarness h{{currentMessageSnapshotProvider.overrideWith([](core::state::Ref& ref) {
    if (ref.watch(snapshotFailsProvider)) throw std::runtime_error("the snapshot broke");
    return watchCurrentMessageSnapshot(ref);
  })}};
  QWidget host;
  ChatInput* input = nullptr;

  ComposerView() {
    h.openThread();
    core::state::attachScope(host, h.session.container);
    input = new ChatInput(std::nullopt, &host);
    (new QVBoxLayout(&host))->addWidget(input);
    host.resize(720, 240);
    host.show();
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      h.session.settle();
      QApplication::processEvents();
    }
  }
  QToolButton* button(const char* name) { return input->findChild<QToolButton*>(QString::fromLatin1(name)); }
  QLabel* failure() { return input->findChild<QLabel*>(QStringLiteral("llm_chat_composer_read_failure")); }
};

// The composer's 联网搜索 pressed before the web-search configuration was read, or after that read
// failed: the press waits for a read and what is written is the node agent's set-up with only
// enabled turned on, never the default configuration.
TEST(ComposerView, TheWebSearchButtonPressedBeforeTheReadKeepsTheStoredSetUp) {
  WebSearchConfig bing;
  bing.provider = WebSearchProviderType::bing;
  bing.endpointUrl = QStringLiteral("https://search.example/v7");
  bing.httpMethod = QStringLiteral("POST");
  bing.maxResults = 9;
  for (const bool readFailed : {false, true}) {
    SCOPED_TRACE(readFailed ? "after a failed read" : "before any read");
    testing::FakeMcpGateway mcp;
    mcp.webSearch = bing;
    ComposerHarness h({mcpFeatureGatewayProvider.overrideWithValue(static_cast<MCPFeatureGateway*>(&mcp))});
    h.openThread();
    auto& web = h.session.container.read(webSearchConfigProvider.notifier());
    if (readFailed) {
      mcp.failing = {"getWebSearchConfig"};
      core::async::blockingWait(web.load());
      mcp.failing.clear();
    }
    QWidget host;
    core::state::attachScope(host, h.session.container);
    auto* input = new ChatInput(std::nullopt, &host);
    (new QVBoxLayout(&host))->addWidget(input);
    host.resize(720, 240);
    host.show();
    h.session.settle();
    QApplication::processEvents();
    const auto read = std::make_shared<core::async::Completer<>>();
    mcp.webSearchReadHolds = {read};
    auto* button = input->findChild<QToolButton*>(QStringLiteral("llm-web-search"));
    ASSERT_NE(button, nullptr);
    button->click();
    h.session.settle();
    EXPECT_TRUE(mcp.webSearchWrites.isEmpty());
    read->complete();
    h.session.settle();
    ASSERT_EQ(mcp.webSearchWrites.size(), 1);
    auto expected = bing;
    expected.enabled = true;
    EXPECT_EQ(mcp.webSearchWrites[0], expected);
  }
}

// 联网搜索 shows what its store shows: a second press while the first is written is the wanted
// value and goes next; a press the node agent refuses puts back what it holds and says so.
TEST(ComposerView, TheWebSearchButtonShowsWhatIsStoredOrOnItsWayAndSaysARefusal) {
  testing::FakeMcpGateway mcp;
  ComposerHarness h({mcpFeatureGatewayProvider.overrideWithValue(static_cast<MCPFeatureGateway*>(&mcp))});
  h.openThread();
  core::async::blockingWait(h.session.container.read(webSearchConfigProvider.notifier()).load());
  QWidget host;
  core::state::attachScope(host, h.session.container);
  auto* input = new ChatInput(std::nullopt, &host);
  (new QVBoxLayout(&host))->addWidget(input);
  host.resize(720, 240);
  host.show();
  h.session.settle();
  QApplication::processEvents();
  auto* button = input->findChild<QToolButton*>(QStringLiteral("llm-web-search"));
  ASSERT_NE(button, nullptr);
  ASSERT_FALSE(button->isChecked());
  const auto first = std::make_shared<core::async::Completer<>>();
  const auto second = std::make_shared<core::async::Completer<>>();
  mcp.webSearchHolds = {first, second};
  button->click();
  EXPECT_TRUE(button->isChecked());
  button->click();
  EXPECT_FALSE(button->isChecked()) << "the second press is the wanted value";
  ASSERT_EQ(mcp.webSearchWrites.size(), 1);
  first->complete();
  h.session.settle();
  ASSERT_EQ(mcp.webSearchWrites.size(), 2);
  EXPECT_FALSE(mcp.webSearchWrites[1].enabled);
  mcp.failing = {"setWebSearchConfig"};
  second->complete();
  h.session.settle();
  QApplication::processEvents();
  EXPECT_TRUE(button->isChecked()) << "the node agent holds the first press";
  EXPECT_TRUE(h.session.container.read(webSearchConfigProvider).config.enabled);
  const auto told = h.session.container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(told->message, QStringLiteral("保存联网检索配置失败"));
}

// The conversation's state fails while an answer streams: the composer says it cannot read it,
// and the spinner, 停止 and 发送指引 still follow the run; 停止 ends it and the composer shows so.
TEST(ComposerView, AFailedReadIsShownAndTheControlsStillFollowTheRun) {
  ComposerView v;
  v.input->state()->setDraft(QStringLiteral("hello"));
  v.settle();
  v.button("send")->click();
  v.settle();
  ASSERT_TRUE(v.h.session.container.read(isGeneratingProvider));
  ASSERT_TRUE(v.button("stop")->isVisible());

  v.h.session.container.read(snapshotFailsProvider.notifier()).setState(true);
  v.settle();
  ASSERT_NE(v.failure(), nullptr);
  EXPECT_TRUE(v.failure()->isVisible());
  EXPECT_TRUE(v.failure()->text().startsWith(QStringLiteral("无法读取当前对话的状态"))) << v.failure()->text().toStdString();

  v.h.session.container.read(activeExecutionRunIdProvider.notifier()).setState(QStringLiteral("run-1"));
  v.input->state()->setDraft(QStringLiteral("faster"));
  v.settle();
  EXPECT_TRUE(v.button("steer")->isEnabled());

  v.button("stop")->click();
  v.settle();
  EXPECT_FALSE(v.h.session.container.read(isGeneratingProvider));
  EXPECT_FALSE(v.button("stop")->isVisible());
  EXPECT_TRUE(v.button("send")->isVisible());

  v.h.session.container.read(snapshotFailsProvider.notifier()).setState(false);
  v.settle();
  EXPECT_FALSE(v.failure()->isVisible());
  EXPECT_TRUE(v.button("send")->isEnabled());
}

// An upload to a remote node agent holds the send button and shows the spinner; when it fails,
// both end with it and the draft is there to send again.
TEST(ComposerView, AnUploadUnderWayHoldsTheSendButtonUntilItEnds) {
  ComposerView v;
  v.h.services.sameMachine = false;
  v.h.services.uploadGate.hold();
  v.h.services.uploadFailure = [] { throw testing::FakeFailure("unavailable"); };
  (void)v.input->state()->detectSameMachine();
  v.input->textField()->setPlainText(QStringLiteral("look"));
  v.input->state()->appendAttachments(
      {PendingChatAttachment{.name = "a.txt", .path = "/data/a.txt", .size = 10, .mimeType = "text/plain"}});
  v.settle();
  v.button("send")->click();
  QElapsedTimer waited;
  waited.start();
  while (v.h.services.uploaded.isEmpty() && waited.elapsed() < 5000) v.settle();
  v.settle();
  auto* spinner = v.input->findChild<QWidget*>(QStringLiteral("llm_chat_busy"));
  ASSERT_NE(spinner, nullptr);
  EXPECT_FALSE(v.button("send")->isEnabled());
  EXPECT_TRUE(spinner->isVisible());

  v.h.services.uploadGate.release();
  v.settle();
  EXPECT_TRUE(v.button("send")->isEnabled());
  EXPECT_FALSE(spinner->isVisible());
  EXPECT_EQ(v.input->textField()->toPlainText(), QStringLiteral("look"));
}

}  // namespace
}  // namespace features::agent
