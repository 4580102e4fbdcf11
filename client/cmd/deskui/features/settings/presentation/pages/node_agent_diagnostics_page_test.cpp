#include "features/settings/presentation/pages/node_agent_diagnostics_page.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "vantrel/client/common/error.pb.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::settings {
namespace {

void settleDiagnostics() {
  for (int i = 0; i < 30; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// Healthy on the first check, timed out on every later one.
class ChangingDiagnostics final : public NodeAgentDiagnosticsGateway {
 public:
  QCoro::Task<NodeAgentDiagnosticSnapshot> check() override {
    NodeAgentDiagnosticSnapshot s;
    s.retryCount = checks++;
    if (s.retryCount == 0) {
      s.serviceStatus = core::connection::kServiceStatusServing;
      s.errorCode = vantrel::client::common::ERROR_CODE_SUCCESS;
      s.version = QStringLiteral("1.4.0");
    } else {
      s.errorCode = vantrel::client::common::ERROR_CODE_CONNECTION_TIMEOUT;
    }
    co_return s;
  }
  int checks = 0;
};

// The save dialog asked about replacing the name it showed; ".zip" added afterwards must not
// replace a file nobody was asked about.
TEST(DiagnosticBundleSavePath, AnAddedExtensionNeverLandsOnAnExistingFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile existing(dir.filePath("bundle.zip"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("bundle")), dir.filePath("bundle_1.zip"));
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("fresh")), dir.filePath("fresh.zip"));
  // Chosen with its extension, the dialog's own question covered it.
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("bundle.zip")), dir.filePath("bundle.zip"));
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("Up.ZIP")), dir.filePath("Up.ZIP"));
}

// A new check turns a healthy snapshot into a failed one: the values change on the same widgets,
// the guidance appears, and the focus and the scroll position stay where they were.
TEST(NodeAgentDiagnosticsPage, ANewCheckUpdatesTheCardInPlace) {
  auto gateway = std::make_shared<ChangingDiagnostics>();
  core::state::ProviderContainer scope{{
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
      nodeAgentDiagnosticsGatewayProvider.overrideWithValue(std::shared_ptr<NodeAgentDiagnosticsGateway>(gateway)),
  }};
  QWidget host;
  core::state::attachScope(host, scope);
  auto* page = new NodeAgentDiagnosticsPage({}, &host);
  page->resize(900, 360);
  host.resize(900, 360);
  host.show();
  settleDiagnostics();
  QPointer<QWidget> card = page->findChild<QWidget*>(QStringLiteral("diagnostics_status_card"));
  QPointer<QLabel> status = page->findChild<QLabel*>(QStringLiteral("diagnostics_status_title"));
  QPointer<QToolButton> copy = page->findChild<QToolButton*>(QStringLiteral("diagnostics_copy_code"));
  ASSERT_TRUE(card && status && copy);
  EXPECT_EQ(status->text(), QStringLiteral("本地服务运行正常"));
  const auto shows = [&](const QString& text) {
    for (auto* label : card->findChildren<QLabel*>()) {
      if (label->isVisibleTo(card) && label->text() == text) return true;
    }
    return false;
  };
  EXPECT_FALSE(shows(QStringLiteral("发生了什么")));
  auto* bar = page->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  copy->setFocus();
  ASSERT_TRUE(copy->hasFocus());

  page->findChild<QPushButton*>(QStringLiteral("diagnostics_run_check"))->click();
  settleDiagnostics();
  ASSERT_EQ(gateway->checks, 2);
  ASSERT_TRUE(card && status && copy);
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("diagnostics_status_card")), card.data());
  EXPECT_EQ(status->text(), QStringLiteral("本地服务不可用"));
  EXPECT_TRUE(shows(QStringLiteral("发生了什么")));
  EXPECT_TRUE(shows(QStringLiteral("1")));  // the retry count of the second check
  EXPECT_TRUE(copy->hasFocus());
  EXPECT_EQ(bar->value(), position);
}

}  // namespace
}  // namespace features::settings
