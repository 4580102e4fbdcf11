// The plugin screens against fake gateways: the install dialog's consent and confirmation, the
// installed cards' controls and repair routes, the model card's flows and re-subscription, the
// overlay's texts, the feedback relay and the hardware monitor.

#include "core/async/frame.h"
#include "features/plugins/presentation/gpu_acceptance_audit_dialog.h"
#include "features/plugins/presentation/hardware_monitor_card.h"
#include "features/plugins/presentation/installed_plugins_tab.h"
#include "features/plugins/presentation/market_plugin_card.h"
#include "features/plugins/presentation/plugin_market_page.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/plugins/presentation/model_lifecycle_card.h"
#include "features/plugins/presentation/model_management_tab.h"
#include "features/plugins/presentation/plugin_install_dialog.h"
#include "features/plugins/presentation/plugin_manager_page.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_runtime_selector.h"
#include "features/plugins/presentation/plugin_settings_page.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/presentation/plugin_style.h"

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/plugins/data/analysis_model_service_client.h"
#include "features/plugins/presentation/analysis_model_providers.h"
#include "features/plugins/testing/plugin_test_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace features::plugin_manager {
namespace {

using core::async::blockingWait;
using testing::installedPlugin;
using testing::marketPlugin;

// Test fixture over the container, fake gateways and clock that come with PluginTestScope. Views
// are parented to host, which carries the container as its scope. host belongs to the derived
// class and so is destroyed before the scope it reads from; views that are locals of a test body
// go even earlier, and take themselves out of host as they go.
class PluginViews : public ::testing::Test, protected testing::PluginTestScope {
 protected:
  // The scope goes onto host before a test body runs, because a view looks its providers up from
  // its parent while it is being built.
  PluginViews() { core::state::attachScope(host, container); }
  // Alternates between settling the asynchronous work and running Qt's event loop, since a
  // finished task can post Qt events and handling those can start further tasks. Four rounds is a
  // fixed bound, not a wait for idleness: a longer chain of reloads would need a second call, and
  // work that a test holds back stays held.
  void pump() {
    for (int i = 0; i < 4; ++i) {
      settle();
      QCoreApplication::processEvents();
    }
  }
  // Reads the current feedback, not a history: nullopt means nothing is showing now, which is also
  // the state after a notice was withdrawn. Tests that must tell a repeated text from an unchanged
  // one compare the event's sequence.
  std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return container.read(core::feedback::appFeedbackProvider);
  }
  // Shows host at a size that makes its lists scroll and puts the keyboard focus on target.
  void focusIn(QWidget* target, QSize size = {480, 320}) {
    host.resize(size);
    host.show();
    // Qt reports a focus widget for the active window alone, so the window is shown, activated and
    // pumped before setFocus, and pumped once more before the result is checked.
    host.activateWindow();
    pump();
    // A fatal assertion returns from this helper only; the calling test carries on after it. The
    // null check stands before the first use of target, so a failed findChild shows up as a test
    // failure instead of a crash.
    ASSERT_NE(target, nullptr);
    target->setFocus();
    pump();
    ASSERT_EQ(QApplication::focusWidget(), target);
  }
  // Scrolls the area to half its range and answers the position.
  static int scrollHalfway(QScrollArea* area) {
    // The value is read back from the bar after it was set, so integer halving and clamping are
    // already in it: a maximum of 301 gives 150. Content that fits gives a maximum of 0 and the
    // answer 0, which is why callers assert a position above 0 before they rely on it.
    auto* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    return bar->value();
  }
  QWidget host;
};

// A plan with GPU terms attached. With required true the dialog must collect a fresh consent; with
// false an earlier acceptance is reused and no consent box appears. The remaining fields are
// picked to reach particular texts of the install dialog.
PluginInstallPlan gpuPlan(bool required) {
  PluginInstallPlan plan;
  // A null runtime id and an unknown device make the dialog say that both are still to be chosen.
  // The fallback reason below is filled in although degraded is false, so a test can show that the
  // reason alone displays nothing.
  plan.selectedRuntimeId = QString();
  plan.plannedExecutionDevice = PluginExecutionDevice::unknown;
  plan.degraded = false;
  plan.runtimeSelectionReason = PluginRuntimeSelectionReason::acceleratorFailure;
  // One layer for each marker of the dialog: the runtime has still to be downloaded (↓, 1048576
  // bytes shown as 1.0 MB), the host is already there (✓), and the overlay names cuda as the layer
  // it shares download and disk space with (↔).
  plan.layers = {{PluginInstallLayerType::runtime, "cuda", 1048576, false, PluginExecutionDevice::cuda, {}},
                 {PluginInstallLayerType::host, "host", 10, true, PluginExecutionDevice::unknown, {}},
                 {PluginInstallLayerType::overlay, "overlay", 0, false, PluginExecutionDevice::unknown, "cuda"}};
  PluginGPUInstallAcceptance terms;
  terms.userId = "u1";
  // Sixteen characters, longer than the part that goes into a request id: the id ends in the first
  // twelve, abcdef012345, so a test can see that the hash was shortened.
  terms.planSha256 = "abcdef0123456789";
  terms.agreementSha256 = "agree";
  terms.acceptanceRequired = required;
  plan.gpuAcceptance = terms;
  return plan;
}

// Consent belongs to one loaded plan. The test ticks, unticks and ticks the box to see the install
// button follow it, then changes the preference: the plan loads a second time, and the earlier
// tick must not carry over to terms that may differ.
TEST_F(PluginViews, InstallDialogNeedsConsentForANewAgreementAndWithdrawsItOnReload) {
  int loads = 0;
  std::optional<std::pair<PluginDevicePreference, std::optional<PluginGPUInstallConfirmation>>> confirmed;
  // The loader is a coroutine, so its lambda captures nothing: captures live in the lambda object,
  // which may be gone when the coroutine resumes, while parameters are copied into the coroutine's
  // frame. bindFrame hands the bound &loads in as the first parameter.
  PluginInstallDialogView view(
      marketPlugin("p", WorkerType::WORKER_TYPE_VLM),
      core::async::bindFrame(
          [](auto* loads, PluginDevicePreference) -> QCoro::Task<PluginInstallPlan> {
            ++*loads;
            co_return gpuPlan(true);
          },
          &loads),
      [&](PluginDevicePreference p, std::optional<PluginGPUInstallConfirmation> c) {
        // Keeps what the dialog reports on confirmation. The outer optional stays empty until the
        // callback runs, so a confirm that does nothing can be told from one without GPU terms.
        confirmed = {p, c};
      },
      PluginDevicePreference::automatic, &host);
  pump();
  EXPECT_FALSE(view.isLoading());
  ASSERT_NE(view.consentBox(), nullptr);
  EXPECT_FALSE(view.installButton()->isEnabled());
  view.consentBox()->setChecked(true);
  EXPECT_TRUE(view.installButton()->isEnabled());
  view.consentBox()->setChecked(false);
  EXPECT_FALSE(view.installButton()->isEnabled());
  view.consentBox()->setChecked(true);
  // A different preference starts the second load. The box was ticked just before, so the disabled
  // button after the pump shows that the reload itself cleared the consent.
  view.setPreference(PluginDevicePreference::gpuPreferred);
  pump();
  EXPECT_EQ(loads, 2);
  EXPECT_FALSE(view.installButton()->isEnabled());
  view.setPreference(PluginDevicePreference::gpuPreferred);  // the same choice: nothing
  EXPECT_EQ(loads, 2);
  // The plan's texts: pending runtime and device, no fallback reason when not degraded, markers.
  const auto lines = view.shownLines().join(QLatin1Char('\n'));
  EXPECT_TRUE(lines.contains(QString::fromUtf8("计划 Runtime：待选择")));
  EXPECT_TRUE(lines.contains(QString::fromUtf8("计划设备：待选择")));
  // 1048576 / 1024 / 1024 = 1.0, hence 1.0 MB; the zero-sized overlay line further down is given
  // in bytes instead of being left out.
  EXPECT_TRUE(lines.contains(QString::fromUtf8("↓ Runtime · 1.0 MB · cuda · NVIDIA CUDA")));
  EXPECT_TRUE(lines.contains(QString::fromUtf8("✓ Python Host")));
  EXPECT_TRUE(lines.contains(QString::fromUtf8("↔ Overlay · 0 B · overlay · 与 cuda 共享下载和磁盘空间")));
  // Two outcomes are accepted, a label that was never made or one that is kept but hidden, so the
  // test does not fix which way the dialog leaves the reason out.
  const auto* reason = view.findChild<QLabel*>("plugin_install_fallback_reason");
  EXPECT_TRUE(reason == nullptr || reason->isHidden());
  // The reload took the earlier tick away, so the box is ticked again before confirming; the
  // confirmation then carries the preference chosen last, not the one the dialog opened with.
  view.consentBox()->setChecked(true);
  view.confirm();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->first, PluginDevicePreference::gpuPreferred);
  ASSERT_TRUE(confirmed->second);
  EXPECT_TRUE(confirmed->second->agreeAndDownload);
  EXPECT_TRUE(confirmed->second->requestId.endsWith("-abcdef012345"));
}

// The three loads that show no consent box, told apart by the button and by the confirmation: a
// reused acceptance installs and sends a confirmation without a new agreement, a plan without GPU
// terms installs with none, and a failed load installs nothing.
TEST_F(PluginViews, InstallDialogReusedAcceptanceNoTermsAndLoadFailure) {
  struct Case {
    const char* name;
    std::function<PluginInstallPlan()> plan;
    bool enabled;
    bool hasConfirmation;
  };
  const Case cases[] = {
      {"reused acceptance", [] { return gpuPlan(false); }, true, true},
      {"no GPU terms", [] { return PluginInstallPlan{}; }, true, false},
      {"load failure", []() -> PluginInstallPlan { throw std::runtime_error("x"); }, false, false},
  };
  for (const auto& c : cases) {
    // Two levels on purpose: the outer value says that the callback ran, the inner one whether it
    // was given a GPU confirmation. One optional could not tell "not confirmed" from "confirmed
    // without terms".
    std::optional<std::optional<PluginGPUInstallConfirmation>> confirmed;
    // The plan maker is copied out of the table entry and bound by value, so the loader's
    // coroutine owns its own copy. In the failure case make() throws inside the coroutine, and the
    // dialog meets the exception when it awaits the load.
    auto make = c.plan;
    PluginInstallDialogView view(
        marketPlugin("p", WorkerType::WORKER_TYPE_VLM),
        core::async::bindFrame(
            [](auto make, PluginDevicePreference) -> QCoro::Task<PluginInstallPlan> { co_return make(); }, make),
        [&](PluginDevicePreference, std::optional<PluginGPUInstallConfirmation> conf) { confirmed = conf; },
        PluginDevicePreference::automatic, &host);
    pump();
    EXPECT_EQ(view.installButton()->isEnabled(), c.enabled) << c.name;
    EXPECT_EQ(view.consentBox(), nullptr) << c.name;
    // Called in the failed case as well, past the disabled button: confirm() has to check the
    // state itself, since the check below expects that the callback was not reached.
    view.confirm();
    if (c.enabled) {
      ASSERT_TRUE(confirmed) << c.name;
      EXPECT_EQ(confirmed->has_value(), c.hasConfirmation) << c.name;
      if (c.hasConfirmation) {
        // A reused acceptance still sends its confirmation, but agreeAndDownload stays false
        // because the user agreed to nothing new in this dialog.
        EXPECT_FALSE((*confirmed)->agreeAndDownload) << c.name;
      }
    } else {
      EXPECT_TRUE(view.hasFailed());
      EXPECT_NE(view.findChild<QLabel*>("plugin_install_plan_failed"), nullptr);
      EXPECT_FALSE(confirmed) << c.name;
    }
  }
}

// The installed record and the live runtime status disagree here on purpose: the record says
// stopped, the gateway's status says connected. The card must show the live one, both in its badge
// and in the controls it offers.
TEST_F(PluginViews, InstalledCardShowsTheEffectiveStatusAndItsControls) {
  PluginRuntimeStatus runtime;
  runtime.status = PluginRunStatus::connected;
  gateway->statuses[WorkerType::WORKER_TYPE_TTS] = runtime;
  auto plugin = installedPlugin("tts", WorkerType::WORKER_TYPE_TTS, PluginRunStatus::stopped);
  gateway->installed = {{plugin, true}};
  (void)blockingWait(container.read(installedPluginsProvider.future()));
  InstalledPluginCard card(plugin, {}, &host);
  pump();
  EXPECT_EQ(card.effectiveStatus(), PluginRunStatus::connected);
  EXPECT_EQ(card.controls(), (QStringList{"回滚", "重启", "停止"}));
  EXPECT_EQ(card.statusBadge()->text(), QString::fromUtf8("已连接"));
  // While any operation runs, only the progress indicator shows and the selector is disabled.
  auto task = container.read(pluginOperationProvider.notifier())
                  .installMarketPluginWithConfirmation(marketPlugin("x", WorkerType::WORKER_TYPE_ASR),
                                                       PluginDevicePreference::automatic, std::nullopt);
  pump();
  EXPECT_EQ(card.controls(), (QStringList{"progress"}));
  EXPECT_FALSE(card.runtimeSelector()->preferenceMenu()->isEnabled());
  // The fake install stream stays open until it is closed here, which is what kept the operation
  // running for the checks above. The wait for the task comes after the close because the task
  // ends with its stream.
  gateway->installs.back()->close();
  (void)blockingWait(task);

  // Two states with fewer controls. A plugin that is not installed keeps only the rollback, and
  // one being upgraded shows progress and has no runtime selector at all, so callers of
  // runtimeSelector() must expect null.
  InstalledPluginCard notInstalled(installedPlugin("d", WorkerType::WORKER_TYPE_DIARIZATION, PluginRunStatus::notInstalled),
                                   {}, &host);
  InstalledPluginCard upgrading(installedPlugin("u", WorkerType::WORKER_TYPE_LLM, PluginRunStatus::upgrading), {}, &host);
  pump();
  EXPECT_EQ(notInstalled.controls(), (QStringList{"回滚"}));
  EXPECT_EQ(upgrading.controls(), (QStringList{"progress"}));
  EXPECT_EQ(upgrading.runtimeSelector(), nullptr);
  // A plugin without a settings page of its own says so and stays.
  upgrading.activate();
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->message, QString::fromUtf8("该插件暂无可配置项"));
}

// Each selection reason sends the same repair button another way: an incompatible accelerator
// navigates to the GPU environment page, a failed one sets the preference again through the
// gateway, and a missing accelerator runtime opens the install dialog. One card is kept through
// the three, so it also has to pick up the changed reason.
TEST_F(PluginViews, RepairRoutesOfTheRuntimeSelector) {
  auto plugin = installedPlugin("rr", WorkerType::WORKER_TYPE_RERANK, PluginRunStatus::connected);
  gateway->installed = {{plugin, true}};
  (void)blockingWait(container.read(installedPluginsProvider.future()));
  QStringList went;
  PluginNavigation navigation;
  navigation.go = [&](const QString& location) { went << location; };
  // Puts a degraded status with the given reason into the fake gateway, then invalidates the whole
  // status family. Changing the gateway alone would not reach the card, which shows the provider's
  // earlier answer until that is read again; the next pump() does the reading.
  const auto withReason = [&](PluginRuntimeSelectionReason reason) {
    PluginRuntimeStatus runtime;
    runtime.status = PluginRunStatus::connected;
    runtime.degraded = true;
    runtime.runtimeSelectionReason = reason;
    gateway->statuses[WorkerType::WORKER_TYPE_RERANK] = runtime;
    container.invalidateFamily(pluginRuntimeStatusProvider.id());
  };
  withReason(PluginRuntimeSelectionReason::acceleratorIncompatible);
  InstalledPluginCard card(plugin, navigation, &host);
  pump();
  ASSERT_NE(card.runtimeSelector()->repairButton(), nullptr);
  EXPECT_EQ(card.runtimeSelector()->repairButton()->text(), QString::fromUtf8("检查 GPU 与驱动"));
  card.repairRuntime();
  EXPECT_EQ(went, (QStringList{"/environment/gpu"}));
  // The card already exists, so this status arrives as an update; pump() has to run before
  // repairRuntime(), or the card would still act on the incompatible reason.
  withReason(PluginRuntimeSelectionReason::acceleratorFailure);
  pump();
  card.repairRuntime();
  pump();
  EXPECT_EQ(gateway->calls.filter("preference:").last(), "preference:0:running");
  withReason(PluginRuntimeSelectionReason::acceleratorRuntimeNotInstalled);
  // The plan is set before the repair, because the install dialog asks the gateway for it as soon
  // as it opens.
  gateway->plan = [](const MarketPlugin&, PluginDevicePreference) { return gpuPlan(true); };
  pump();
  card.repairRuntime();
  pump();
  // The install dialog opens with the GPU preference chosen; cancelling it installs nothing.
  auto* view = host.window()->findChild<PluginInstallDialogView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->preferenceBox()->currentIndex(), static_cast<int>(PluginDevicePreference::gpuPreferred));
  EXPECT_TRUE(gateway->calls.filter("plan:rr:2:u1").size() == 1);
  // Deleting the view stands for leaving the dialog without confirming. The plan request was
  // recorded once, and no install call may follow it.
  view->deleteLater();
  pump();
  EXPECT_TRUE(gateway->calls.filter("install:").isEmpty());
}

// First the selector is built from two different statuses, then the second status is given to the
// first selector, which must end up with the same texts as one built from it.
TEST_F(PluginViews, SelectorLabelsFollowTheStatus) {
  PluginRuntimeStatus status;
  status.executionDevice = PluginExecutionDevice::unknown;
  status.runtimeSelectionReason = PluginRuntimeSelectionReason::acceleratorFailure;
  // The status has a reason but is not degraded, so the selector offers neither the reason nor a
  // repair, and with no runtime id there is no runtime label either. The accessors answer null for
  // parts that are not shown.
  PluginRuntimeSelector plain("p", status, true, {}, {}, &host);
  EXPECT_EQ(plain.deviceText(), QString::fromUtf8("实际设备：待启动"));
  EXPECT_EQ(plain.deviceIcon(), "speed");
  EXPECT_EQ(plain.reasonLabel(), nullptr);
  EXPECT_EQ(plain.repairButton(), nullptr);
  EXPECT_EQ(plain.runtimeLabel(), nullptr);
  status.degraded = true;
  status.runtimeSelectionReason = PluginRuntimeSelectionReason::acceleratorSelected;
  status.executionDevice = PluginExecutionDevice::cpu;
  // Degraded with acceleratorSelected while the device is the CPU: the reason text names the CPU
  // runtime and the repair is the general GPU and driver check. The false argument disables the
  // actions, which leaves the repair button present but not pressable.
  PluginRuntimeSelector degraded("p", status, false, {}, {}, &host);
  EXPECT_EQ(degraded.reasonLabel()->text(), QString::fromUtf8("已选择 CPU runtime"));
  EXPECT_EQ(degraded.repairButton()->text(), QString::fromUtf8("检查 GPU 与驱动"));
  EXPECT_FALSE(degraded.repairButton()->isEnabled());
  EXPECT_FALSE(degraded.preferenceMenu()->isEnabled());
  EXPECT_EQ(degraded.deviceIcon(), "memory");
  // A new status and enabled state show on the same controls.
  QPointer<QPushButton> menu = plain.preferenceMenu();
  plain.setStatus(status);
  plain.setActionsEnabled(false);
  EXPECT_EQ(plain.preferenceMenu(), menu.data());
  ASSERT_NE(plain.reasonLabel(), nullptr);
  EXPECT_EQ(plain.reasonLabel()->text(), degraded.reasonLabel()->text());
  EXPECT_EQ(plain.repairButton()->text(), degraded.repairButton()->text());
  EXPECT_EQ(plain.deviceIcon(), "memory");
  EXPECT_FALSE(menu->isEnabled());
  // The way back: once the status is no longer degraded, reasonLabel() must answer null again,
  // although the label was shown a moment ago.
  status.degraded = false;
  plain.setStatus(status);
  EXPECT_EQ(plain.reasonLabel(), nullptr);
  EXPECT_EQ(PluginStatusBadge(PluginRunStatus::notInstalled, &host).text(), "Not installed");
}

TEST_F(PluginViews, OverlayTextsAndTheFeedbackRelay) {
  // A message from the operation replaces the general text, and the fraction is added to the
  // accessible text alone: 0.456 × 100 = 45.6, read out as 46%.
  const auto texts = pluginOverlayTexts("处理中...", QStringLiteral("下载中"), 0.456);
  EXPECT_EQ(texts.label, QString::fromUtf8("下载中"));
  EXPECT_EQ(texts.accessible, QString::fromUtf8("下载中，46%"));
  // With neither a message nor a fraction, the general text serves as label and accessible text
  // alike, with no percentage added.
  const auto idle = pluginOverlayTexts(QString::fromUtf8("处理中..."), std::nullopt, std::nullopt);
  EXPECT_EQ(idle.label, QString::fromUtf8("处理中..."));
  EXPECT_EQ(idle.accessible, idle.label);

  auto relay = relayPluginOperationFeedback(container);
  // The relay above is in place before the first operation, so it sees that operation's outcome.
  // From here the test goes by the state of the operation provider: a success message is passed on
  // and cleared, an error is passed on and stays.
  auto& ops = container.read(pluginOperationProvider.notifier());
  gateway->answer = {true, QStringLiteral("ok")};
  (void)blockingWait(ops.rollbackPlugin("p", false, WorkerType::WORKER_TYPE_ASR));
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->message, QString::fromUtf8("ok，回滚完成"));
  EXPECT_EQ(container.read(pluginOperationProvider).message, std::nullopt);  // delivered, cleared
  const auto sequence = lastFeedback()->sequence;
  (void)blockingWait(ops.rollbackPlugin("p", false, WorkerType::WORKER_TYPE_ASR));
  EXPECT_GT(lastFeedback()->sequence, sequence);  // the same text from a later operation again
  // The same operation now fails. The relay raises the feedback with error severity but leaves the
  // state's error standing, whereas the success message was removed.
  gateway->answer = {false, QStringLiteral("bad")};
  (void)blockingWait(ops.rollbackPlugin("p", false, WorkerType::WORKER_TYPE_ASR));
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(container.read(pluginOperationProvider).error, "bad");  // kept for the banner
}

// While an operation runs the overlay covers the tab content only: it takes the focus from the
// control behind it, the tab bar stays usable, and Tab never lands behind it, not even in a tab
// opened meanwhile. Once the operation ends the tab content takes the focus again.
TEST_F(PluginViews, OperationOverlayTakesTheFocusAndLeavesTheTabBarUsable) {
  // The install started below stays open until its fake stream is closed, so the overlay can be
  // examined for as long as needed: first the focus and the geometry, then the Tab key, then a
  // change of tab and a rebuild of the tabs, and last the return of the focus.
  gateway->installed = {{installedPlugin("a", WorkerType::WORKER_TYPE_ASR, PluginRunStatus::stopped), true}};
  auto* column = new QVBoxLayout(&host);
  auto* page = new PluginManagerPage(false, nullptr, &host);
  column->addWidget(page);
  pump();
  auto* card = page->findChild<QWidget*>("plugin_installed_card_a");
  focusIn(card, {800, 600});
  auto* bar = page->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  auto* overlay = page->overlay();
  // True for a widget of the current tab's content that is not part of the overlay. The overlay is
  // excluded explicitly so that its own focus never counts as focus behind it. The content is
  // asked for on each call, because the current tab changes during the test.
  const auto behind = [page, overlay](const QWidget* w) {
    return w != nullptr && page->currentTabContent()->isAncestorOf(w) && w != overlay && !overlay->isAncestorOf(w);
  };
  // Sends the key press straight to the widget that has the focus. sendEvent returns after the
  // press was handled, so the caller can look at the new focus widget without pumping.
  const auto pressTab = [] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
  };
  // Probes a point 4 pixels in from the bottom left corner of the tab content, in the page's
  // coordinates: a content 500 high gives (4, 496) within it. childAt answers the topmost visible
  // child there, so a card found instead of the overlay means that the stacking order is wrong.
  const auto onTop = [page, overlay] {
    auto* content = page->currentTabContent();
    const QPoint corner = content->mapTo(page, QPoint(4, content->height() - 4));
    auto* at = page->childAt(corner);
    return at == overlay || overlay->isAncestorOf(at);
  };

  auto install = container.read(pluginOperationProvider.notifier())
                     .installMarketPluginWithConfirmation(marketPlugin("m", WorkerType::WORKER_TYPE_TTS),
                                                          PluginDevicePreference::automatic, std::nullopt);
  pump();
  ASSERT_TRUE(overlay->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), overlay);
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_TRUE(bar->focusPolicy() & Qt::TabFocus);
  // Both rectangles are mapped into the page's coordinates first; the overlay and the tab bar may
  // have different parents, and their own positions could not be compared.
  EXPECT_FALSE(QRect(overlay->mapTo(page, QPoint()), overlay->size()).intersects(QRect(bar->mapTo(page, QPoint()), bar->size())));
  EXPECT_TRUE(onTop());
  // Eight presses go round the focus chain. It is enough that one of them lands on the tab bar,
  // but none may land behind the overlay.
  bool reachedBar = false;
  for (int i = 0; i < 8; ++i) {
    pressTab();
    EXPECT_FALSE(behind(QApplication::focusWidget())) << i;
    reachedBar = reachedBar || QApplication::focusWidget() == bar;
  }
  EXPECT_TRUE(reachedBar);

  // Another tab opened under the overlay lies behind it too.
  bar->setCurrentIndex(1);
  pump();
  EXPECT_TRUE(onTop());
  for (int i = 0; i < 8; ++i) {
    pressTab();
    EXPECT_FALSE(behind(QApplication::focusWidget())) << i;
  }
  // Tabs rebuilt meanwhile keep it over their content.
  page->setExperimentalFeaturesEnabled(true);
  pump();
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_TRUE(onTop());
  // Back to the first tab with the focus put on the overlay, so that the overlay holds the focus
  // at the moment it goes away and has to hand it on.
  page->setCurrentTab(0);
  pump();
  overlay->setFocus();
  pump();

  // The last progress event reports completion, and closing the stream lets the install task
  // finish; the wait would not end while the stream stayed open.
  gateway->installs.back()->add({100, QStringLiteral("完成"), true});
  gateway->installs.back()->close();
  (void)blockingWait(std::move(install));
  pump();
  EXPECT_FALSE(overlay->isVisible());
  // The same predicate with the opposite meaning: now that the overlay is hidden, the focus is
  // expected inside the tab content instead of nowhere.
  EXPECT_TRUE(behind(QApplication::focusWidget()));
}

// The standalone market's overlay holds the focus too: the search field focused before an
// install is not typed into behind it, and Tab never lands behind it.
TEST_F(PluginViews, MarketOverlayTakesTheFocusFromWhatItCovers) {
  auto* column = new QVBoxLayout(&host);
  auto* page = new PluginMarketPage(nullptr, &host);
  column->addWidget(page);
  pump();
  // The search field gets the focus before the install starts, since it is the control that
  // keystrokes would still reach if the overlay did not take the focus over.
  focusIn(page->searchField(), {800, 600});
  auto* overlay = page->overlay();
  auto install = container.read(pluginOperationProvider.notifier())
                     .installMarketPluginWithConfirmation(marketPlugin("m", WorkerType::WORKER_TYPE_TTS),
                                                          PluginDevicePreference::automatic, std::nullopt);
  pump();
  ASSERT_TRUE(overlay->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), overlay);
  EXPECT_FALSE(overlay->accessibleName().isEmpty());
  // Six presses without the search field getting the focus back. The overlay itself was checked
  // for focus and for an accessible name beforehand, because a screen reader lands on it.
  for (int i = 0; i < 6; ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    EXPECT_NE(QApplication::focusWidget(), page->searchField()) << i;
  }
  gateway->installs.back()->add({100, QStringLiteral("完成"), true});
  gateway->installs.back()->close();
  (void)blockingWait(std::move(install));
  pump();
  EXPECT_FALSE(overlay->isVisible());
}

// A status event, a new record of one plugin and a plugin that goes leave the other cards, the
// list's scroll and the focused control as they were.
TEST_F(PluginViews, InstalledListUpdatesItsCardsInPlace) {
  // Plugin a has a worker type of its own while the other five share another one, so the status
  // set later for the first type changes card a and leaves the rest alone.
  QList<ListedInstalledPlugin> listed{{installedPlugin("a", WorkerType::WORKER_TYPE_ASR, PluginRunStatus::stopped), true}};
  for (const char* id : {"b", "c", "d", "e", "f"}) {
    listed.append({installedPlugin(id, WorkerType::WORKER_TYPE_TTS, PluginRunStatus::stopped), true});
  }
  gateway->installed = listed;
  InstalledPluginsTab tab({}, {}, &host);
  tab.resize(480, 320);
  pump();
  ASSERT_EQ(tab.cards().size(), 6);
  // QPointers, so that the comparison after the update can tell a kept card from a deleted one
  // without touching freed memory.
  QList<QPointer<InstalledPluginCard>> cards;
  for (auto* card : tab.cards()) {
    cards << card;
  }
  // The start button of e, the fifth of six. It comes before the plugin that is removed and after
  // the one that changes, so both edits happen around the focused control.
  auto* focused = tab.findChild<QToolButton*>("plugin_control_start_e");
  focusIn(focused);
  auto* scroll = tab.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  const int position = scrollHalfway(scroll);
  ASSERT_GT(position, 0);

  PluginRuntimeStatus runtime;
  runtime.status = PluginRunStatus::connected;
  gateway->statuses[WorkerType::WORKER_TYPE_ASR] = runtime;
  // Index 1 is b, which gets a new version, and index 5 is f, which goes. With the status of a
  // changed too, one update carries a change, a removal and a status event, and the five cards
  // left must still be the same objects in the same order.
  listed[1].plugin.info.version = "2.0";
  listed.removeAt(5);
  gateway->installed = listed;
  // The list and the statuses are separate providers, so both are invalidated; with the list
  // alone, card a would keep its stopped controls.
  container.invalidate(installedPluginsProvider);
  container.invalidateFamily(pluginRuntimeStatusProvider.id());
  pump();

  ASSERT_EQ(tab.cards().size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(tab.cards()[i], cards[i].data()) << i;
  }
  // The card of f is really deleted by the end of the pump, not just hidden.
  EXPECT_TRUE(cards[5].isNull());
  EXPECT_EQ(cards[1]->plugin().info.version, "2.0");
  EXPECT_EQ(cards[0]->controls(), (QStringList{"回滚", "重启", "停止"}));
  EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
  EXPECT_EQ(QApplication::focusWidget(), focused);
}

// Like the list of cards, a plugin's own tab must follow a status change on the widgets it has. It
// reads pluginRuntimeStatusByWorkerTypeProvider, another family than the cards of the list, so
// that is the one to invalidate here.
TEST_F(PluginViews, InstanceTabKeepsItsCardAndTheFocusedPreferenceAcrossRunStates) {
  auto plugin = installedPlugin("tts", WorkerType::WORKER_TYPE_TTS, PluginRunStatus::connected);
  PluginRuntimeStatus runtime;
  runtime.status = PluginRunStatus::connected;
  runtime.runtimeId = "cpu-1";
  gateway->statuses[WorkerType::WORKER_TYPE_TTS] = runtime;
  PluginInstanceTab tab(plugin, {}, &host);
  pump();
  const QString key = core::debug::MCPDebugKeys::pluginDevicePreference("tts");
  focusIn(tab.findChild<QPushButton*>(key));
  QPointer<PluginStatusBadge> badge = tab.findChild<PluginStatusBadge*>();
  QPointer<PluginRuntimeSelector> kept = tab.findChild<PluginRuntimeSelector*>();
  ASSERT_FALSE(kept.isNull());
  // Status and runtime id change together: the badge and the runtime label must both show the new
  // values while the selector between them stays.
  runtime.status = PluginRunStatus::starting;
  runtime.runtimeId = "cuda-1";
  gateway->statuses[WorkerType::WORKER_TYPE_TTS] = runtime;
  container.invalidateFamily(pluginRuntimeStatusByWorkerTypeProvider.id());
  pump();
  ASSERT_FALSE(badge.isNull());
  EXPECT_EQ(badge->text(), runStatusLabel(badge, PluginRunStatus::starting));
  auto* selector = tab.findChild<PluginRuntimeSelector*>();
  EXPECT_EQ(selector, kept.data());
  // Exactly one selector: a replacement added next to the old one would pass a simple lookup but
  // fail this count.
  EXPECT_EQ(tab.findChildren<PluginRuntimeSelector*>().size(), 1);
  ASSERT_NE(selector->runtimeLabel(), nullptr);
  EXPECT_TRUE(selector->runtimeLabel()->text().contains("cuda-1"));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), key);
}

// The records load once, then a revocation is held open to look at the state in between, and its
// completion makes the view load again. The cards are followed through QPointers, so a rebuild in
// either step would show.
TEST_F(PluginViews, AuditRecordsStayTheSameWidgetsThroughARevocation) {
  const auto record = [](const QString& id) {
    PluginGPUAcceptanceAuditRecord r;
    r.acceptanceId = id;
    r.pluginId = "p-" + id;
    r.status = PluginGPUAcceptanceStatus::accepted;
    return r;
  };
  QList<PluginGPUAcceptanceAuditRecord> records{record("a"), record("b")};
  // Completed by hand further down; until then the revocation is pending and the view has to show
  // it as running.
  core::async::Completer<bool> revoking;
  GpuAcceptanceAuditView view(
      core::async::bindFrame(
          [](auto* records) -> QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>> {
            // Reads the list through the pointer at the moment of the call, so a later load sees
            // the change made to records[0] further down. The copy gives the answer a list of its
            // own.
            auto answer = *records;
            co_return answer;
          },
          &records),
      [&](PluginGPUAcceptanceAuditRecord) { return revoking.future(); }, &host);
  pump();
  const auto cards = view.findChildren<QWidget*>("plugin_gpu_audit_record");
  ASSERT_EQ(cards.size(), 2);
  QPointer<QWidget> first = cards[0];
  QPointer<QWidget> second = cards[1];
  auto* revokeB = view.findChild<QPushButton*>(core::debug::MCPDebugKeys::pluginGPUAcceptanceRevoke("b"));
  ASSERT_NE(revokeB, nullptr);
  auto task = view.revoke(records[0], true);
  pump();
  EXPECT_EQ(view.revokingId(), "a");
  EXPECT_FALSE(revokeB->isEnabled());
  // isVisibleTo asks whether the spinner would show if the view did, which works here although
  // host was never shown; isVisible would be false throughout.
  EXPECT_EQ(first->findChildren<PluginSpinner*>().front()->isVisibleTo(&view), true);
  // The stored record changes before the revocation completes, because the completion triggers the
  // reload that must find it revoked.
  records[0].status = PluginGPUAcceptanceStatus::revoked;
  revoking.complete(true);
  (void)blockingWait(std::move(task));
  pump();
  EXPECT_EQ(view.shown(), GpuAcceptanceAuditView::Shown::list);
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(revokeB->isEnabled());
  // A revoked record offers no revocation any more.
  const auto* revokeA = view.findChild<QPushButton*>(core::debug::MCPDebugKeys::pluginGPUAcceptanceRevoke("a"));
  // The button still exists, as the card was kept, but it is hidden; the one of record b was
  // enabled again when the revocation ended.
  EXPECT_FALSE(revokeA->isVisibleTo(&view));
}

// Counterpart to the consent test above: there the tick had to go, here the checkbox and the plan
// lines that carry it must remain the same widgets through the reload.
TEST_F(PluginViews, InstallPlanReloadsOnTheSameLinesAndConsentBox) {
  PluginInstallDialogView view(
      marketPlugin("p", WorkerType::WORKER_TYPE_VLM),
      [](PluginDevicePreference) -> QCoro::Task<PluginInstallPlan> { co_return gpuPlan(true); }, {},
      PluginDevicePreference::automatic, &host);
  pump();
  QPointer<QCheckBox> consent = view.consentBox();
  ASSERT_FALSE(consent.isNull());
  consent->setChecked(true);
  // Takes the first plan line found as a sample. If the reload rebuilt the lines, this pointer
  // would be null afterwards, although the same text would be on screen.
  QPointer<QWidget> layer = view.findChild<core::widgets::ElidedText*>();
  ASSERT_FALSE(layer.isNull());
  view.setPreference(PluginDevicePreference::cpuPreferred);
  pump();
  EXPECT_EQ(view.consentBox(), consent.data());
  EXPECT_FALSE(consent->isChecked());
  EXPECT_FALSE(layer.isNull());
  // The drop-down is read by its row's title.
  auto* box = QAccessible::queryAccessibleInterface(view.preferenceBox());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(QAccessible::Name), QString::fromUtf8("设备策略"));
}

// At 900 pixels the card has its wide layout and at 300 the compact one. The action button has to
// be moved between the two and not made anew, and the move must give it back the keyboard focus
// that it held.
TEST_F(PluginViews, AMarketCardThatNarrowsMovesItsFocusedAction) {
  MarketPluginCard card(marketPlugin("m", WorkerType::WORKER_TYPE_ASR), {}, {}, {}, {}, &host);
  card.resize(900, 200);
  QPointer<QPushButton> action = card.actionButton();
  focusIn(action);
  ASSERT_FALSE(card.isCompact());
  card.resize(300, 260);
  pump();
  EXPECT_TRUE(card.isCompact());
  EXPECT_EQ(card.actionButton(), action.data());
  EXPECT_EQ(QApplication::focusWidget(), action.data());
}

// The cards that open a plugin are buttons to a screen reader, pressable from there.
TEST_F(PluginViews, PluginCardsArePressedThroughTheAccessibilityTree) {
  int taps = 0;
  MarketPluginCard market(marketPlugin("m", WorkerType::WORKER_TYPE_ASR), {}, {}, {}, [&] { ++taps; }, &host);
  InstalledPluginCard installed(installedPlugin("u", WorkerType::WORKER_TYPE_LLM, PluginRunStatus::stopped), {}, &host);
  pump();
  // Both kinds of card go through the same checks; the casts give the braced list one element
  // type. A card needs to be reachable by Tab, to have the button role and to offer a press
  // action, as a plain widget has none of these.
  for (QWidget* card : {static_cast<QWidget*>(&market), static_cast<QWidget*>(&installed)}) {
    EXPECT_TRUE(card->focusPolicy() & Qt::TabFocus);
    auto* iface = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }
  pump();
  // The press on the market card reached its tap callback once. The press on the installed card
  // shows in the feedback below: it has no settings page, so activating it says so.
  EXPECT_EQ(taps, 1);
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->message, QString::fromUtf8("该插件暂无可配置项"));
}

// Adds a ModelLifecycleCard over the fake model client. The tests drive it through the newest
// entry of models->subscriptions and through the hand-moved clock, so the waits between
// re-subscriptions take no real time.
class ModelCard : public PluginViews {
 protected:
  // The id goes into the definition and the runtime alike. The model is selectable and compatible,
  // so nothing but the given status decides which actions its card offers.
  ModelSnapshot model(const QString& id, ModelRuntimeStatus status) {
    ModelSnapshot s;
    s.definition.modelId = id;
    s.definition.displayName = id;
    s.definition.selectable = true;
    s.runtime.modelId = id;
    s.runtime.status = status;
    s.compatibility.compatible = true;
    return s;
  }
  // On screen, as on its plugin page.
  std::unique_ptr<ModelLifecycleCard> makeCard() {
    // The caller owns the card although host is its parent: resetting the pointer deletes it and
    // takes it out of host. host is shown before the first pump because a hidden card does not
    // follow the status stream.
    auto card = std::make_unique<ModelLifecycleCard>(
        "plugin-1", WorkerType::WORKER_TYPE_ASR, ModelText{"plugin_manager.model_tab.asr", "ASR", {}}, "mic",
        [](const QWidget*) { return QColor(Qt::blue); }, &host);
    host.show();
    pump();
    return card;
  }
  // Fails the stream until its row ends, and leaves the first try past it waiting.
  void endTheRow(ModelLifecycleCard& card) {
    // Bounded to 50 rounds, so a card that never gives up fails the assertion below and does not
    // hang the test. Each round fails the newest subscription and moves the clock exactly to the
    // next timer due, whatever the length of the wait.
    for (int i = 0; i < 50 && !card.statusStopped(); ++i) {
      models->subscriptions.back()->addError(std::make_exception_ptr(std::runtime_error("down")));
      // Leaves before the clock moves, so the try that follows the end of the row is still waiting
      // when the test goes on; what a test sees next is then caused by its own step.
      if (card.statusStopped()) break;
      if (const auto due = clock.nextDue()) clock.advance(*due);
    }
    ASSERT_TRUE(card.statusStopped());
  }
};

// Follows one subscription through normal events and then an outage. The sequence numbers matter
// twice: the stream resumes after the highest one seen, and the feedback's own sequence shows
// whether something new was said.
TEST_F(ModelCard, LoadsSubscribesAndFollowsTheStreamWithOneResubscriptionPerOutage) {
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED)};
  auto card = makeCard();
  EXPECT_FALSE(card->isLoading());
  EXPECT_EQ(card->models().size(), 1);
  // With nothing received yet the first subscription asks for events after 0.
  ASSERT_EQ(models->subscribedAfter, (std::vector<std::int64_t>{0}));
  auto& stream = *models->subscriptions.back();
  ModelStatusEvent event;
  event.sequence = 9;
  event.targetModelId = "m1";
  event.operationId = "op-1";
  event.snapshot = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING)};
  stream.add(event);
  EXPECT_EQ(card->operationOf("m1"), "op-1");
  EXPECT_EQ(card->models().front().runtime.status, ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING);
  // An event with an error and snapshots shows the error and keeps the list.
  ModelStatusEvent failing;
  failing.sequence = 10;
  failing.error = CommonErrorReport{1000, true, false, "safe"};
  failing.snapshot = {};
  stream.add(failing);
  EXPECT_EQ(lastFeedback()->message, "safe");
  // An error and then the end of the same stream re-subscribe once, after a second, and say
  // nothing yet: the stream may be back at once.
  const auto before = lastFeedback()->sequence;
  stream.addError(std::make_exception_ptr(std::runtime_error("down")));
  stream.close();
  EXPECT_EQ(lastFeedback()->sequence, before);
  // The first wait is one second: at 999 ms there is still one subscription, at 1000 ms there are
  // two. The error and the close of one stream must lead to a single new subscription, which the
  // count of 2 also checks.
  clock.advance(std::chrono::milliseconds(999));
  EXPECT_EQ(models->subscriptions.size(), 1U);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(models->subscriptions.size(), 2U);
  // 10 is the sequence of the failing event, the last one received; starting after 9 would deliver
  // it, and its error text, a second time.
  EXPECT_EQ(models->subscribedAfter.back(), 10);
  // Still failing: the outage stands and is shown, once; re-subscribed later each time.
  models->subscriptions.back()->addError(std::make_exception_ptr(std::runtime_error("down")));
  ASSERT_NE(lastFeedback()->sequence, before);
  EXPECT_TRUE(lastFeedback()->message.startsWith(QString::fromUtf8("模型状态订阅失败"))) << lastFeedback()->message.toStdString();
  const auto shown = lastFeedback()->sequence;
  // The second wait is two seconds, tested on both sides of its edge: 1999 ms opens nothing, one
  // more millisecond opens the third subscription.
  clock.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(models->subscriptions.size(), 2U);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(models->subscriptions.size(), 3U);
  models->subscriptions.back()->addError(std::make_exception_ptr(std::runtime_error("down")));
  EXPECT_EQ(lastFeedback()->sequence, shown);
}

// A restart of the node agent the status stream is back from at once: its failure is never
// shown, whether the first re-subscription works or the node agent's return comes first; and a
// row that ended is no longer said once the stream is back.
TEST_F(ModelCard, AStreamBackAtOnceFlashesNoFailureAndItsEndNoticeLeavesWithIt) {
  auto card = makeCard();
  ASSERT_EQ(models->subscriptions.size(), 1U);
  // nullopt while no feedback has been raised. Comparing these optionals covers both ways of
  // staying quiet: nothing was ever shown, or the same event is still the last one.
  const auto quiet = lastFeedback() ? std::optional<std::int64_t>(lastFeedback()->sequence) : std::nullopt;
  const auto sequenceNow = [&] { return lastFeedback() ? std::optional<std::int64_t>(lastFeedback()->sequence) : std::nullopt; };
  models->subscriptions.back()->addError(std::make_exception_ptr(std::runtime_error("restarting")));
  clock.advance(ModelLifecycleCard::kResubscribeDelay);
  ASSERT_EQ(models->subscriptions.size(), 2U);
  models->subscriptions.back()->add(ModelStatusEvent{});
  // An event followed by a clean stretch of this length closes the outage, so the failure after it
  // counts as a first one again and stays silent too.
  clock.advance(ModelLifecycleCard::kReopens.cleanStretch);
  EXPECT_EQ(sequenceNow(), quiet);
  // This time the node agent's return comes before the wait has run out, and the third
  // subscription opens from that return without the clock moving. The minute that follows must
  // stay quiet as well.
  models->subscriptions.back()->addError(std::make_exception_ptr(std::runtime_error("restarting")));
  nodeAgentBack();
  pump();
  ASSERT_EQ(models->subscriptions.size(), 3U);
  clock.advance(std::chrono::minutes(1));
  EXPECT_EQ(sequenceNow(), quiet);

  // Now the stream keeps failing until the row ends and its notice shows; the node agent's return
  // then has to start the stream and take the notice down again.
  endTheRow(*card);
  ASSERT_TRUE(lastFeedback().has_value());
  nodeAgentBack();
  pump();
  EXPECT_FALSE(card->statusStopped());
  EXPECT_FALSE(lastFeedback().has_value()) << "the end notice left";
}

// A node agent that sends an event (its sequence going back too) before every failure: the
// re-subscription starts after the furthest sequence, the error is shown once, the waits grow and
// the row ends with a notice instead of re-subscribing every second for ever; past it the card
// tries at the row's longest wait.
TEST_F(ModelCard, AnEventBeforeEveryFailureNeitherResetsTheOutageNorLoopsForEver) {
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED)};
  auto card = makeCard();
  // Counts feedback events by their sequence and not by their text, so the same message raised
  // twice would count twice.
  int shown = 0;
  std::optional<std::int64_t> seen;
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 50 && !card->statusStopped(); ++i) {
    auto& stream = *models->subscriptions.back();
    // Two events before each failure: one moves forward (100, 101, 102 and so on), the other falls
    // back to 3. The card must keep the maximum; taking the latest value would make it subscribe
    // after 3 again.
    for (const std::int64_t sequence : {std::int64_t{100 + i}, std::int64_t{3}}) {
      ModelStatusEvent event;
      event.sequence = sequence;
      stream.add(event);
    }
    stream.addError(std::make_exception_ptr(std::runtime_error("down")));
    if (const auto f = lastFeedback(); f && f->sequence != seen) {
      seen = f->sequence;
      ++shown;
    }
    // The time until the next timer is recorded before the clock is moved by it, which gives the
    // row of waits compared below. No timer due means there is nothing left to wait for.
    const auto due = clock.nextDue();
    if (!due) break;
    waits.push_back(due->count());
    clock.advance(*due);
  }
  // The waits grow by a second from 1000 to 5000 ms and then stay there, although an event came in
  // before each failure. Eleven waits after the first subscription make twelve in total.
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000, 3000, 4000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}));
  ASSERT_EQ(models->subscriptions.size(), 12U);
  EXPECT_EQ(models->subscribedAfter[1], 100);
  // The eleventh round, with i = 10, sent 100 + 10 = 110, so the twelfth subscription starts after
  // it in spite of the 3 that followed.
  EXPECT_EQ(models->subscribedAfter.back(), 110);
  EXPECT_EQ(shown, 2) << "the outage once, then the end of the row";
  EXPECT_TRUE(card->statusStopped());
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_FALSE(card->reconnectPending()) << "the try past the row is open";
}

// The card's page left: its outage and the end of its row are told nowhere, and nothing is tried
// behind it; an end told while it showed leaves with it; the card shown again opens the stream at
// once, in a new row.
TEST_F(ModelCard, AHiddenCardsEndIsToldNowhereAndTheCardShownAgainFollowsAtOnce) {
  auto card = makeCard();
  const auto sequenceNow = [&] {
    return lastFeedback() ? std::optional<std::int64_t>(lastFeedback()->sequence) : std::nullopt;
  };
  const auto quiet = sequenceNow();
  // Hidden before the first failure, so that the entire outage happens out of sight.
  host.hide();
  pump();
  for (int i = 0; i < 50 && !card->statusStopped(); ++i) {
    models->subscriptions.back()->addError(std::make_exception_ptr(std::runtime_error("down")));
    if (const auto due = clock.nextDue()) clock.advance(*due);
  }
  ASSERT_TRUE(card->statusStopped());
  EXPECT_EQ(sequenceNow(), quiet);
  // Ten minutes are far more than the longest wait of the row, so an unchanged count shows that
  // the hidden card has no timer left that would open a stream.
  const auto opened = models->subscriptions.size();
  clock.advance(std::chrono::minutes(10));
  EXPECT_EQ(models->subscriptions.size(), opened);

  host.show();
  pump();
  // Showing the card opens one stream at once, without moving the clock, and clears the stopped
  // state, so a later failure begins with the short waits again.
  EXPECT_EQ(models->subscriptions.size(), opened + 1);
  EXPECT_FALSE(card->statusStopped());

  endTheRow(*card);
  ASSERT_TRUE(lastFeedback().has_value());
  host.hide();
  pump();
  EXPECT_FALSE(lastFeedback().has_value()) << "the end notice left with the card";
}

// The end of the row is a pause: its notice's retry, 刷新 and the node agent back each start the
// stream again in a new row (the node agent back reads the models again too).
TEST_F(ModelCard, TheEndedStatusStreamStartsAgainOnTheRetryOnRefreshAndWhenTheNodeAgentIsBack) {
  auto card = makeCard();
  endTheRow(*card);
  const auto opened = models->subscriptions.size();
  // A copy of the notice, kept because its action is called twice: the first call restarts the
  // stream, the second comes from a notice that no longer applies and must not open another one.
  const auto notice = lastFeedback();
  ASSERT_TRUE(notice && notice->hasAction());
  (*notice->onAction)();
  EXPECT_EQ(models->subscriptions.size(), opened + 1);
  EXPECT_FALSE(card->statusStopped());
  (*notice->onAction)();
  EXPECT_EQ(models->subscriptions.size(), opened + 1) << "a stale retry opens nothing more";

  endTheRow(*card);
  auto* refresh = card->findChild<QToolButton*>(QStringLiteral("model_lifecycle_refresh"));
  ASSERT_NE(refresh, nullptr);
  // The count is taken after the row has ended again, so the one new stream is due to the click;
  // the clock does not move in between.
  const auto beforeRefresh = models->subscriptions.size();
  refresh->click();
  pump();
  EXPECT_EQ(models->subscriptions.size(), beforeRefresh + 1);
  EXPECT_FALSE(card->statusStopped());

  endTheRow(*card);
  // Counts the list calls apart from the subscriptions, since the node agent's return has to do
  // both: follow the stream again and read the models once.
  const auto lists = models->calls.count(QStringLiteral("list"));
  const auto beforeReturn = models->subscriptions.size();
  nodeAgentBack();
  pump();
  EXPECT_EQ(models->subscriptions.size(), beforeReturn + 1);
  EXPECT_FALSE(card->statusStopped());
  EXPECT_EQ(models->calls.count(QStringLiteral("list")), lists + 1);
}

// An account state the test can change at will. It starts signed in, and the session container of
// the next test follows it in place of the real sign-in.
const core::state::StateProvider<features::auth::AuthStatus> testAccount(
    [](core::state::Ref&) { return features::identity::testing::testSignedIn(); }, {.name = "testAccount"});

// The models belong to the session: a sign-out ends the watch and takes the list off the card,
// nothing is read or followed signed out (a return of the node agent and 刷新 included), a list
// asked before the sign-out lands nowhere, and the next sign-in reads and follows again.
TEST_F(ModelCard, ASignOutEndsTheWatchAndTheListAndTheNextSignInReadsThemAgain) {
  // A child container whose session follows testAccount, attached to a page of its own and not to
  // host. Declared in this order, the card is destroyed first, then the page, then the container
  // that both read from.
  core::state::ProviderContainer session(container, features::identity::testing::sessionFollowing(testAccount));
  QWidget page;
  core::state::attachScope(page, session);
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED)};
  models->quarantines = {QuarantinedModelSnapshot{"q1", "plugin-1", "old.bin", "bad", 1, 0}};
  ModelLifecycleCard card("plugin-1", WorkerType::WORKER_TYPE_ASR, ModelText{"plugin_manager.model_tab.asr", "ASR", {}},
                          "mic", [](const QWidget*) { return QColor(Qt::blue); }, &page);
  pump();
  ASSERT_EQ(card.models().size(), 1);
  ASSERT_EQ(card.quarantines().size(), 1);
  ASSERT_EQ(models->subscriptions.size(), 1U);
  // Keeps the stream of the first subscription, to ask after the sign-out whether anyone still
  // listens to it.
  const auto watch = models->subscriptions.back();
  const auto lists = models->calls.count(QStringLiteral("list"));
  // Makes the next list call wait, so that one is under way when the session ends. Its answer
  // arrives after the sign-out and must not bring the models back.
  models->holdList = std::make_shared<core::async::Completer<void>>();
  (void)card.loadModels();  // still on its way at the sign-out

  session.read(testAccount.notifier()).setState(features::auth::AuthStatus::signedOut());
  pump();
  // Takes the completer out of the fake before completing it: the held call goes on, and list
  // calls made later are not held.
  const auto held = std::exchange(models->holdList, nullptr);
  held->complete();
  pump();
  EXPECT_TRUE(card.models().isEmpty()) << "the last session's models stayed";
  EXPECT_TRUE(card.quarantines().isEmpty());
  EXPECT_FALSE(watch->hasListeners()) << "the status watch went on signed out";
  // Three triggers that would each read or follow while signed in: the node agent's return, a
  // refresh and a minute of timers. None may do so here.
  nodeAgentBack();
  pump();
  core::async::blockingWait(card.refresh());
  clock.advance(std::chrono::seconds(60));
  pump();
  EXPECT_EQ(models->subscriptions.size(), 1U);
  // The one extra call is the held one from before the sign-out; the next sign-in brings it to
  // two.
  EXPECT_EQ(models->calls.count(QStringLiteral("list")), lists + 1) << "read while signed out";
  EXPECT_TRUE(card.models().isEmpty());

  session.read(testAccount.notifier()).setState(features::identity::testing::testSignedIn());
  pump();
  EXPECT_EQ(card.models().size(), 1);
  EXPECT_EQ(models->subscriptions.size(), 2U);
  EXPECT_EQ(models->calls.count(QStringLiteral("list")), lists + 2);
}

// A list answer asked before a stream event replaced the models is older than what is shown.
TEST_F(ModelCard, AnOlderListAnswerDoesNotOverwriteNewerStreamState) {
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED)};
  auto card = makeCard();
  // The order matters: the list call starts first and is held, the stream event replaces the
  // models meanwhile, and then the list answers with the state from before the event.
  models->holdList = std::make_shared<core::async::Completer<void>>();
  auto loading = card->loadModels();
  ModelStatusEvent event;
  event.sequence = 5;
  event.snapshot = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_ACTIVE)};
  models->subscriptions.back()->add(event);
  models->holdList->complete();
  blockingWait(loading);
  ASSERT_EQ(card->models().size(), 1);
  EXPECT_EQ(card->models().front().runtime.status, ModelRuntimeStatus::MODEL_RUNTIME_STATUS_ACTIVE);
  // The outdated answer is dropped, but the load still counts as finished, or the card would show
  // its loading state for good.
  EXPECT_FALSE(card->isLoading());
  // With nothing newer meanwhile the answer is taken.
  models->holdList.reset();
  models->models = {model("m2", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED)};
  blockingWait(card->loadModels());
  EXPECT_EQ(card->models().front().definition.modelId, "m2");
}

// Progress events on the status stream move one card's bar; the cards, the list's scroll and the
// focused button of another model stay.
TEST_F(ModelCard, StatusEventsUpdateTheCardsInPlace) {
  QList<ModelSnapshot> list;
  for (const char* id : {"m1", "m2", "m3", "m4", "m5", "m6"}) {
    list << model(id, ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED);
  }
  models->models = list;
  auto card = makeCard();
  QList<QPointer<QWidget>> cards;
  for (const auto& snapshot : list) {
    cards << card->findChild<QWidget*>("model_card_" + snapshot.definition.modelId);
    ASSERT_FALSE(cards.back().isNull());
  }
  // The button of m5 is far from m1, whose progress changes, so focus and scroll can be lost only
  // if the list is rebuilt.
  auto* enable = card->findChild<QPushButton*>(core::debug::MCPDebugKeys::pluginModelEnable("m5"));
  focusIn(enable);
  auto* scroll = card->findChild<QScrollArea*>();
  const int position = scrollHalfway(scroll);
  ASSERT_GT(position, 0);
  auto& stream = *models->subscriptions.back();
  QPointer<PluginProgressBar> bar;
  for (const double progress : {0.3, 0.6}) {
    ModelStatusEvent event;
    // The second event needs a higher sequence than the first. Both carry the full list with m1
    // alone changed, as an event's snapshot replaces what the card shows.
    event.sequence = progress > 0.5 ? 2 : 1;
    event.snapshot = list;
    event.snapshot[0].runtime.status = ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING;
    event.snapshot[0].runtime.downloadProgress = progress;
    stream.add(event);
    pump();
    // Looked up in the first round only. In the second the same pointer is checked, so a bar made
    // anew for 0.6 would fail.
    if (bar.isNull()) {
      bar = card->findChild<PluginProgressBar*>("model_progress_m1");
      ASSERT_FALSE(bar.isNull());
    }
    EXPECT_TRUE(bar->isVisibleTo(card.get()));
    EXPECT_DOUBLE_EQ(bar->value(), progress);
  }
  for (const auto& kept : cards) {
    EXPECT_FALSE(kept.isNull());
  }
  EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
  EXPECT_EQ(QApplication::focusWidget(), enable);
  // Downloading shows the cancel button where enabling was.
  EXPECT_FALSE(card->findChild<QPushButton*>(core::debug::MCPDebugKeys::pluginModelEnable("m1"))->isVisibleTo(card.get()));
}

// A status event that carries only a runtime moves its target model; an install's events move
// the model being installed, whatever their runtime names.
TEST_F(ModelCard, RuntimeOnlyEventsMoveTheModelTheyConcern) {
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_NOT_INSTALLED),
                    model("m2", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED)};
  auto card = makeCard();
  // No snapshot in this event, just a runtime with its target id. The checks follow without a
  // pump, so the card's models must be updated while the event is being delivered.
  ModelStatusEvent enabling;
  enabling.sequence = 4;
  enabling.targetModelId = "m2";
  enabling.runtime = ModelRuntimeState{"m2", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_ACTIVE, 0, 0, 0, true};
  models->subscriptions.back()->add(enabling);
  EXPECT_EQ(card->models()[1].runtime.status, ModelRuntimeStatus::MODEL_RUNTIME_STATUS_ACTIVE);
  EXPECT_EQ(card->models()[0].runtime.status, ModelRuntimeStatus::MODEL_RUNTIME_STATUS_NOT_INSTALLED);

  auto install = card->install(card->models().front());
  ModelStatusEvent progress;
  progress.sequence = 5;
  // The runtime names no model. It arrives on the install's own stream, so it has to go to m1, the
  // model being installed, and must leave m2 active.
  progress.runtime = ModelRuntimeState{"", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING, 0.25};
  models->installs.back()->add(progress);
  EXPECT_DOUBLE_EQ(card->models()[0].runtime.downloadProgress, 0.25);
  EXPECT_EQ(card->models()[1].runtime.status, ModelRuntimeStatus::MODEL_RUNTIME_STATUS_ACTIVE);
  models->installs.back()->close();
  blockingWait(install);
}

// The request ids end in a counter shared by the actions, so two actions on the same model never
// send the same id. The cancel finds no running operation for m1 and therefore makes no call, and
// no third id is recorded.
TEST_F(ModelCard, RequestIdsCountAcrossActionsAndCancelNeedsAnOperation) {
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_INSTALLED)};
  auto card = makeCard();
  (void)blockingWait(card->operate(card->models().front(), "enable"));
  (void)blockingWait(card->operate(card->models().front(), "uninstall"));
  (void)blockingWait(card->cancel(card->models().front()));
  EXPECT_EQ(models->calls.filter("cancel:").size(), 0);
  ASSERT_EQ(models->requestIds.size(), 2);
  EXPECT_TRUE(models->requestIds[0].startsWith("40-enable-m1-"));
  EXPECT_TRUE(models->requestIds[0].endsWith("-1"));
  EXPECT_TRUE(models->requestIds[1].endsWith("-2"));
  EXPECT_TRUE(models->calls.contains("uninstall:m1:force"));
  EXPECT_TRUE(models->calls.contains("enable:m1"));
}

// Two ways for an install to end. A stream that just closes leads to one reload of the list; an
// event marked cancelled ends the install by itself, with its own text and without a reload.
TEST_F(ModelCard, InstallStreamEndsReloadsOrStopsWithItsText) {
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_NOT_INSTALLED)};
  auto card = makeCard();
  const int lists = static_cast<int>(models->calls.count("list"));
  auto install = card->install(card->models().front());
  ModelStatusEvent progress;
  progress.operationId = "op-9";
  progress.sequence = 30;
  progress.runtime = ModelRuntimeState{"m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING, 0.5};
  models->installs.back()->add(progress);
  EXPECT_EQ(card->operationOf("m1"), "op-9");
  EXPECT_EQ(card->lastSequence(), 30);
  EXPECT_DOUBLE_EQ(card->models().front().runtime.downloadProgress, 0.5);
  models->installs.back()->close();
  blockingWait(install);
  EXPECT_EQ(models->calls.count("list"), lists + 1);

  auto cancelled = card->install(card->models().front());
  ModelStatusEvent end;
  // The event is cancelled and carries an error too. The cancellation wins, so the user reads that
  // the install was cancelled and not the error's text. The stream is left open, which shows that
  // the event alone ends the task.
  end.cancelled = true;
  end.error = CommonErrorReport{1000, true, false, "safe"};
  models->installs.back()->add(end);
  blockingWait(cancelled);
  EXPECT_EQ(lastFeedback()->message, QString::fromUtf8("安装已取消"));
  EXPECT_EQ(models->calls.count("list"), lists + 1);
}

// A card closed during an install ends the install's run at once; what the stream sends later
// reaches nothing of it.
TEST_F(ModelCard, ClosingTheCardEndsItsInstall) {
  models->models = {model("m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_NOT_INSTALLED)};
  auto card = makeCard();
  auto install = card->install(card->models().front());
  // Checked before the card goes, so that the task being ready afterwards is due to the reset and
  // not to an install that had ended on its own.
  ASSERT_FALSE(install.isReady());
  const auto lists = models->calls.count("list");
  card.reset();
  EXPECT_TRUE(install.isReady());
  ModelStatusEvent progress;
  progress.sequence = 5;
  progress.runtime = ModelRuntimeState{"m1", ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING, 0.5};
  // Events sent to a card that is gone: neither a list call nor feedback may result, as both would
  // come from a run that outlived its card.
  models->installs.back()->add(progress);
  models->installs.back()->close();
  pump();
  EXPECT_EQ(models->calls.count("list"), lists);
  EXPECT_FALSE(lastFeedback().has_value());
}

// The flag stands for the user's answer: false leaves the file and makes no delete call, true
// deletes it. Afterwards the quarantines are read again but the models are not, so the count of
// list calls stays the same.
TEST_F(ModelCard, QuarantineDeletionAsksAndReloadsOnlyTheQuarantines) {
  models->quarantines = {{"q1", "plugin-1", "bad.onnx", "", 1048576, 0}};
  auto card = makeCard();
  EXPECT_EQ(card->quarantines().size(), 1);
  (void)blockingWait(card->deleteQuarantine(card->quarantines().front(), false));
  EXPECT_TRUE(models->calls.filter("delete:").isEmpty());
  const int lists = static_cast<int>(models->calls.count("list"));
  (void)blockingWait(card->deleteQuarantine(card->quarantines().front(), true));
  EXPECT_EQ(models->calls.filter("delete:"), (QStringList{"delete:q1"}));
  EXPECT_TRUE(card->quarantines().isEmpty());
  EXPECT_EQ(models->calls.count("list"), lists);
  pump();
  const auto* banner = card->findChild<QWidget*>("model_quarantine_banner");
  // The banner may be missing or hidden; either is right once the last quarantined file is gone.
  EXPECT_TRUE(banner == nullptr || banner->isHidden());
}

class FakeMonitor final : public HardwareMonitoringClient {
 public:
  // Counts the opens and keeps the arguments of the last one. The watches share one source until a
  // test puts a new one in its place; to let a watch start again after its stream ended, the
  // source has to be replaced before the reopening.
  core::async::Stream<HardwareMetrics> watchHardwareMetrics(const core::connection::StreamKey&, int intervalMs,
                                                            bool includeGpu) override {
    ++opens;
    interval = intervalMs;
    gpu = includeGpu;
    return source->stream();
  }
  testing::Source<HardwareMetrics> source = testing::source<HardwareMetrics>();
  int opens = 0;
  int interval = 0;
  bool gpu = false;
};

// Three views are destroyed while their call is still held, and only then does the call fail. The
// late failure must reach no destroyed view and raise no feedback.
TEST_F(ModelCard, ViewsClosedWhileTheirCallIsHeldTouchNothingWhenItFails) {
  // The model card's list.
  models->holdList = std::make_shared<core::async::Completer<void>>();
  auto card = makeCard();
  EXPECT_TRUE(card->isLoading());
  card.reset();
  models->holdList->completeError(std::make_exception_ptr(std::runtime_error("gone")));
  pump();
  EXPECT_FALSE(lastFeedback().has_value());
  // The install plan and the GPU acceptance records.
  auto plan = std::make_shared<core::async::Completer<void>>();
  auto* install =
      new PluginInstallDialogView(marketPlugin("p", WorkerType::WORKER_TYPE_ASR),
                                  core::async::bindFrame(
                                      [](auto plan, PluginDevicePreference) -> QCoro::Task<PluginInstallPlan> {
                                        // The completer comes in as a parameter, so the
                                        // coroutine's frame shares ownership of it and it stays
                                        // alive while the view that started the load is deleted.
                                        co_await plan->wait();
                                        co_return PluginInstallPlan{};
                                      },
                                      plan),
                                  {}, PluginDevicePreference::automatic, &host);
  pump();
  EXPECT_TRUE(install->isLoading());
  // Allocated with new so that it can be deleted at this exact point, between the start of the
  // load and its failure.
  delete install;
  plan->completeError(std::make_exception_ptr(std::runtime_error("gone")));
  auto records = std::make_shared<core::async::Completer<void>>();
  auto* audit = new GpuAcceptanceAuditView(core::async::bindFrame(
                                               [](auto records) -> QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>> {
                                                 co_await records->wait();
                                                 co_return QList<PluginGPUAcceptanceAuditRecord>{};
                                               },
                                               records),
                                           {}, &host);
  pump();
  EXPECT_EQ(audit->shown(), GpuAcceptanceAuditView::Shown::loading);
  delete audit;
  records->completeError(std::make_exception_ptr(std::runtime_error("gone")));
  pump();
  EXPECT_FALSE(lastFeedback().has_value());
}

// The card starts without a client and is given one later, which opens the first watch; the same
// client given again must not open a second. The sample fills in a GPU only, so the system figures
// fall back to 0.
TEST_F(PluginViews, HardwareMonitorWatchesItsClientOnceAndShowsZerosForMissingParts) {
  host.show();
  HardwareMonitorCard disconnected(nullptr, &host);
  disconnected.show();
  disconnected.setExpanded(true);
  EXPECT_TRUE(disconnected.shownTexts().contains("Plugin disconnected"));
  auto monitor = std::make_shared<FakeMonitor>();
  disconnected.setClient(monitor);
  EXPECT_EQ(monitor->opens, 1);
  EXPECT_EQ(monitor->interval, 3000);
  EXPECT_TRUE(monitor->gpu);
  HardwareMetrics sample;
  sample.gpus = {GpuMetrics{0, "GPU", 10, 100, 50, 50, 0, 0}};
  monitor->source->add(sample);
  const auto texts = disconnected.shownTexts();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("系统: 0.0%")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("运行时间: 0s")));
  // The sample's GPU has no temperature, and a missing reading leaves its line out instead of
  // showing 0 degrees; the system load, in contrast, does show its 0.0%.
  EXPECT_FALSE(texts.filter(QString::fromUtf8("温度")).size() > 0);
  disconnected.setClient(monitor);  // the same object: no new watch
  EXPECT_EQ(monitor->opens, 1);
  monitor->source->addError(std::make_exception_ptr(std::runtime_error("gone")));
  EXPECT_TRUE(disconnected.metrics().has_value());  // the last figures stay
  EXPECT_EQ(monitor->opens, 1);
}

// A watch that ends before any sample leaves no spinner, and one that fails after samples keeps
// them with a note that nothing follows them; neither is reopened while the card stays shown.
TEST_F(PluginViews, HardwareMonitorSaysAnEndedWatchInsteadOfWaitingOnIt) {
  host.show();
  auto atOnce = std::make_shared<FakeMonitor>();
  HardwareMonitorCard empty(atOnce, &host);
  empty.show();
  empty.setExpanded(true);
  EXPECT_NE(empty.findChild<PluginSpinner*>(), nullptr);
  // Ends the watch without a single sample. The spinner would otherwise keep turning for figures
  // that no longer come, so it is hidden and the note takes its place.
  atOnce->source->close();
  core::async::drainEvents();
  EXPECT_FALSE(empty.findChild<PluginSpinner*>()->isVisibleTo(&empty));
  EXPECT_TRUE(empty.findChild<QLabel*>("hardware_monitor_ended")->isVisibleTo(&empty));
  EXPECT_EQ(atOnce->opens, 1);

  auto failing = std::make_shared<FakeMonitor>();
  HardwareMonitorCard last(failing, &host);
  last.show();
  last.setExpanded(true);
  HardwareMetrics sample;
  sample.cpu.systemUsagePercent = 12;
  failing->source->add(sample);
  // The note is checked while the watch still runs, to show that it comes with the end and not
  // with the first sample.
  EXPECT_FALSE(last.findChild<QLabel*>("hardware_monitor_ended")->isVisibleTo(&last));
  failing->source->addError(std::make_exception_ptr(std::runtime_error("gone")));
  core::async::drainEvents();
  EXPECT_TRUE(last.shownTexts().contains(QString::fromUtf8("系统: 12.0%")));
  EXPECT_TRUE(last.findChild<QLabel*>("hardware_monitor_ended")->isVisibleTo(&last));
  EXPECT_EQ(failing->opens, 1);
}

// An ended watch (its clean end or its failure) waits, with the last figures and the note: the node
// agent's return and a sign-in open it again, and the note leaves.
TEST_F(PluginViews, AnEndedHardwareWatchOpensAgainOnAReturnAndOnASignIn) {
  host.show();
  auto monitor = std::make_shared<FakeMonitor>();
  HardwareMonitorCard card(monitor, &host);
  card.show();
  card.setExpanded(true);
  ASSERT_EQ(monitor->opens, 1);
  monitor->source->close();
  core::async::drainEvents();
  ASSERT_TRUE(card.findChild<QLabel*>("hardware_monitor_ended")->isVisibleTo(&card));
  // A fresh source before the return is announced: the reopened watch would otherwise be handed
  // the stream that has already ended.
  monitor->source = testing::source<HardwareMetrics>();
  container.read(core::connection::nodeAgentReturnsProvider.notifier()).setState(1);
  core::async::drainEvents();
  EXPECT_EQ(monitor->opens, 2);
  EXPECT_FALSE(card.findChild<QLabel*>("hardware_monitor_ended")->isVisibleTo(&card));

  monitor->source->addError(std::make_exception_ptr(std::runtime_error("gone")));
  core::async::drainEvents();
  ASSERT_TRUE(card.findChild<QLabel*>("hardware_monitor_ended")->isVisibleTo(&card));
  monitor->source = testing::source<HardwareMetrics>();
  // Taken after the failure, so the count below is caused by the sign-out and sign-in alone. The
  // two together must open one watch, not one each.
  const int opens = monitor->opens;
  signOut();
  signIn();
  core::async::drainEvents();
  EXPECT_EQ(monitor->opens, opens + 1);
}

// Past its end, the last step of its row, the card's watch opens again every 10 s while the card
// shows; hidden, nothing is tried.
TEST_F(PluginViews, AnEndedHardwareWatchIsTriedAgainEvery10SecondsWhileTheCardShows) {
  host.show();
  auto monitor = std::make_shared<FakeMonitor>();
  HardwareMonitorCard card(monitor, &host);
  card.show();
  ASSERT_EQ(monitor->opens, 1);
  // Three ends in a row, each followed by exactly 10 seconds, give 2, 3 and 4 opens: the wait does
  // not grow, and the card does not give up after some number of tries.
  for (int end = 1; end <= 3; ++end) {
    monitor->source->close();
    core::async::drainEvents();
    monitor->source = testing::source<HardwareMetrics>();
    clock.advance(std::chrono::seconds(10));
    core::async::drainEvents();
    EXPECT_EQ(monitor->opens, 1 + end) << end;
  }
  card.hide();
  // A minute would have room for six tries at this pace, and the count stays at 4.
  clock.advance(std::chrono::minutes(1));
  core::async::drainEvents();
  EXPECT_EQ(monitor->opens, 4);
}

TEST_F(PluginViews, HardwareMonitorUpdatesInPlaceAndPausesWhileHidden) {
  host.show();
  auto monitor = std::make_shared<FakeMonitor>();
  HardwareMonitorCard card(monitor, &host);
  // host is shown but the card is not, since a child made after its parent was shown stays hidden
  // until show() is called on it. The watch depends on the card's own visibility.
  EXPECT_EQ(monitor->opens, 0);  // not shown yet: nothing sampled
  card.show();
  EXPECT_EQ(monitor->opens, 1);
  card.setExpanded(true);
  HardwareMetrics sample;
  sample.cpu.systemUsagePercent = 12;
  monitor->source->add(sample);
  auto* body = card.findChild<QWidget*>("hardware_monitor_body");
  ASSERT_NE(body, nullptr);
  sample.cpu.systemUsagePercent = 34;
  monitor->source->add(sample);
  // Compared by pointer: the second sample must write into the body made for the first. The
  // absence of 12.0% below rules out that old figures were left beside the new ones.
  EXPECT_EQ(card.findChild<QWidget*>("hardware_monitor_body"), body);  // the same widgets, new figures
  EXPECT_TRUE(card.shownTexts().contains(QString::fromUtf8("系统: 34.0%")));
  EXPECT_FALSE(card.shownTexts().contains(QString::fromUtf8("系统: 12.0%")));
  card.hide();
  // Hiding drops the listener, so the monitor stops sampling for a card nobody sees; showing the
  // card opens a second watch on the same client.
  EXPECT_FALSE(monitor->source->hasListeners());
  card.show();
  EXPECT_EQ(monitor->opens, 2);
  EXPECT_TRUE(monitor->source->hasListeners());
}

// A GPU that appears, a figure that comes and new values are added to the body in place: the
// figures there stay the same labels, and the page's scroll and focus stay where they were.
TEST_F(PluginViews, HardwareMonitorAddsAGpuWithoutRemakingTheFiguresShown) {
  auto* scroll = new QScrollArea(&host);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  auto* field = new QLineEdit(holder);
  column->addWidget(field);
  auto monitor = std::make_shared<FakeMonitor>();
  auto* card = new HardwareMonitorCard(monitor, holder);
  column->addWidget(card);
  // Makes the holder far taller than the 300 pixels of the scroll area, so there is a range in
  // which the position of 120 can be kept or lost.
  column->addSpacing(2000);
  scroll->setWidget(holder);
  scroll->setWidgetResizable(true);
  scroll->resize(600, 300);
  host.resize(600, 300);
  host.show();
  card->setExpanded(true);
  HardwareMetrics sample;
  sample.cpu.systemUsagePercent = 12;
  monitor->source->add(sample);
  core::async::drainEvents();
  QPointer<QLabel> cpu;
  for (auto* label : card->findChildren<QLabel*>()) {
    // The label is found by its accessible name, which holds the caption and the figure together;
    // the same label must carry the new figure in its name after the next sample.
    if (label->accessibleName() == QString::fromUtf8("系统: 12.0%")) cpu = label;
  }
  ASSERT_NE(cpu, nullptr);
  field->setFocus();
  scroll->verticalScrollBar()->setValue(120);

  sample.cpu.systemUsagePercent = 34;
  // The second sample brings a GPU, and with 61 in the place that was 0 in the earlier test, one
  // temperature line is expected this time.
  sample.gpus = {GpuMetrics{0, "GPU", 10, 100, 50, 50, 61, 0}};
  monitor->source->add(sample);
  core::async::drainEvents();

  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->accessibleName(), QString::fromUtf8("系统: 34.0%"));
  const auto texts = card->shownTexts();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("GPU 0: GPU")));
  EXPECT_EQ(texts.filter(QString::fromUtf8("温度")).size(), 1);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 120);
  EXPECT_EQ(QApplication::focusWidget(), field);
}

// A new record of the open plugin (a new version, another name) is shown on the page already
// open, on its own page and on the plain tabs alike; leaving and coming back keeps that page too.
TEST_F(PluginViews, PluginSettingsShowANewRecordOfThePluginOnThePageAlreadyOpen) {
  // One plugin type shown on the plain tabs and one with a settings frame of its own; the same
  // steps run for both, with ownPage choosing which widget counts as the content.
  const struct {
    const char* id;
    WorkerType type;
    bool ownPage;
  } cases[] = {{"llm", WorkerType::WORKER_TYPE_LLM, false}, {"ocr", WorkerType::WORKER_TYPE_IMAGE_OCR, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const QString id = QString::fromLatin1(c.id);
    auto record = installedPlugin(id, c.type, PluginRunStatus::connected, QStringLiteral("First"));
    gateway->installed = {{record, true}};
    container.invalidate(installedPluginsProvider);
    auto* page = new PluginSettingsPage(id, nullptr, &host);
    page->resize(480, 200);
    page->show();
    host.resize(480, 200);
    host.show();
    host.activateWindow();
    pump();
    QPointer<PluginSettingsFrame> frame = page->frame();
    ASSERT_EQ(frame != nullptr, c.ownPage);
    QPointer<QWidget> content = c.ownPage ? static_cast<QWidget*>(frame.data()) : page->tabs();
    ASSERT_NE(content, nullptr);
    auto* tabs = page->tabs();
    QPointer<PluginInstanceTab> instance;
    if (!c.ownPage) {
      // The instance tab is opened by hand first, since its content is what shows the version line
      // checked after the update.
      tabs->setCurrentIndex(1);
      pump();
      instance = qobject_cast<PluginInstanceTab*>(tabs->currentContent());
      ASSERT_NE(instance, nullptr);
    }
    QPointer<QWidget> focused = c.ownPage ? core::widgets::firstFocusableIn(frame) : tabs->tabBar();
    ASSERT_NE(focused, nullptr);
    focused->setFocus();
    pump();
    ASSERT_EQ(QApplication::focusWidget(), focused);

    record.info.version = QStringLiteral("2.0");
    record.info.name = QStringLiteral("Second");
    gateway->installed = {{record, true}};
    container.invalidate(installedPluginsProvider);
    pump();

    ASSERT_NE(content, nullptr);
    EXPECT_EQ(page->frame(), frame.data());
    EXPECT_EQ(QApplication::focusWidget(), focused.data());
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) {
      // Hidden labels are left out, because a page that keeps its widgets may still hold others
      // that are not on screen.
      if (label->isVisibleTo(page)) texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Second"))) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("First")));
    if (instance) {
      EXPECT_TRUE(texts.contains(id + QStringLiteral(" · v2.0")));
    }
    EXPECT_TRUE(c.ownPage || instance != nullptr);

    // Uninstalled, then back: the empty state in between, then the same page again.
    gateway->installed = {};
    container.invalidate(installedPluginsProvider);
    pump();
    auto* empty = page->findChild<core::widgets::EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(page));
    // The content is hidden and not deleted while the plugin is away; that is how the same frame
    // or tabs can come back once the record returns.
    EXPECT_FALSE(content->isVisibleTo(page));
    gateway->installed = {{record, true}};
    container.invalidate(installedPluginsProvider);
    pump();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(page->frame(), frame.data());
    EXPECT_TRUE(content->isVisibleTo(page));
    EXPECT_FALSE(empty->isVisibleTo(page));
    // Removed by hand, so that the next case starts on an empty host and its lookups cannot find
    // widgets of this page.
    delete page;
  }
}

// Records what the model tiles ask of the analysis plugin; every change succeeds.
class RecordingAnalysisModels final : public AnalysisModelGateway {
 public:
  QStringList calls;
  QList<AnalysisModel> spacy;
  QCoro::Task<QList<AnalysisModel>> listModels(std::optional<AnalysisModelType>) override {
    // Copied before the answer is returned, so a test can change spacy later without touching a
    // list already handed out.
    auto answer = spacy;
    co_return answer;
  }
  QCoro::Task<QList<FastTextModel>> listFastTextModels() override { co_return {}; }
  core::async::Stream<AnalysisDownloadEvent> downloadModel(const QString&, const std::optional<QString>&) override {
    return downloads->stream();
  }
  testing::Source<AnalysisDownloadEvent> downloads = testing::source<AnalysisDownloadEvent>();
  core::async::Stream<AnalysisDownloadEvent> downloadFastTextModel(const QString&) override { return {}; }
  QCoro::Task<QString> importModel(const QString&, const QString&, const QString&, AnalysisModelType, bool) override {
    co_return QString();
  }
  QCoro::Task<QString> deleteModel(const QString& id) override { co_return record("delete " + id); }
  QCoro::Task<QString> deleteFastTextModel(const QString& id) override { co_return record("delete fasttext " + id); }
  QCoro::Task<QString> setActiveModel(const QString& id, const QString& language) override {
    co_return record("activate " + id + " " + language);
  }
  QCoro::Task<QString> setActiveFastTextModel(const QString& id) override { co_return record("activate fasttext " + id); }

 private:
  // Writes the call down as one line and answers ok. Since the kind of model is part of the text,
  // a tile that called the wrong method shows up as a different line.
  QString record(const QString& call) {
    calls.append(call);
    return QStringLiteral("ok");
  }
};

// Runs the delete and activate entries of both kinds of tile. Deleting must wait for the
// confirmation and activating must not, and in the end exactly one call of the right kind is
// recorded.
TEST(ModelTiles, DeletionIsConfirmedFirstAndEachEntryCallsItsOwnKind) {
  struct Case {
    const char* kind;
    const char* entry;
    const char* confirmKey;  // empty: no confirmation
    const char* call;
  };
  const Case cases[] = {
      {"spacy", "delete", "analysis_model_delete_confirm", "delete zh_core"},
      {"spacy", "activate", "", "activate zh_core zh"},
      {"fasttext", "delete", "fasttext_model_delete_confirm", "delete fasttext lid"},
      {"fasttext", "activate", "", "activate fasttext lid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.entry);
    auto models = std::make_shared<RecordingAnalysisModels>();
    // These tests have no fixture and build their own container. Overriding the text service with
    // an empty optional makes the widgets use the fallback texts in their code, which the checks
    // on visible labels compare against.
    core::state::ProviderContainer container(
        {analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(models)),
         core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
    QWidget host;
    core::state::attachScope(host, container);
    AnalysisModel spacy;
    spacy.modelId = "zh_core";
    spacy.name = "zh_core";
    spacy.language = "zh";
    FastTextModel fasttext;
    fasttext.modelId = "lid";
    fasttext.displayName = "lid";
    ModelListTile* tile = QLatin1String(c.kind) == QLatin1String("spacy")
                              ? static_cast<ModelListTile*>(new SpaCyModelListTile(spacy, {}, &host))
                              : new FastTextModelListTile(fasttext, {}, &host);
    host.show();
    tile->runEntry(QString::fromLatin1(c.entry));
    core::async::drainEvents();
    QApplication::processEvents();
    if (*c.confirmKey != 0) {
      EXPECT_TRUE(models->calls.isEmpty()) << "deleted before the user confirmed";
      QAbstractButton* confirm = nullptr;
      // The confirmation is a window of its own and not a child of host, so the top-level widgets
      // are searched. The visibility check passes over a dialog that an earlier case closed but
      // that still exists.
      for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* b = top->findChild<QAbstractButton*>(QString::fromLatin1(c.confirmKey)); b && top->isVisible()) {
          confirm = b;
        }
      }
      ASSERT_NE(confirm, nullptr);
      confirm->click();
    }
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
    EXPECT_EQ(models->calls, QStringList{QString::fromLatin1(c.call)});
  }
}

// A download's progress events update the tile's progress block; the tile and the block stay.
TEST(ModelTiles, ADownloadsProgressIsShownOnTheSameParts) {
  auto models = std::make_shared<RecordingAnalysisModels>();
  core::state::ProviderContainer container(
      {analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(models)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  QWidget host;
  core::state::attachScope(host, container);
  AnalysisModel spacy;
  spacy.modelId = "zh_core";
  spacy.name = "zh_core";
  auto* tile = new SpaCyModelListTile(spacy, {}, &host);
  const auto settle = [] {
    for (int i = 0; i < 4; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  };
  settle();
  QPointer<DownloadProgressWidget> block;
  // Progress is given in percent here, not as a fraction. The states are written straight into the
  // progress provider, so the tile is tested without a download running.
  for (const double percent : {10.0, 55.0}) {
    auto progress = ModelDownloadProgress::starting("zh_core");
    progress.progress = percent;
    progress.message = "downloading";
    container.read(analysisModelDownloadProgressProvider("zh_core").notifier()).setState(progress);
    settle();
    if (block.isNull()) {
      block = tile->findChild<DownloadProgressWidget*>();
      ASSERT_FALSE(block.isNull());
    }
    EXPECT_TRUE(block->isVisibleTo(tile));
    EXPECT_EQ(block->progress().progress, percent);
  }
  EXPECT_TRUE(tile->menuEntries().isEmpty());  // running: no menu
}

// A refreshed model list keeps the language cards, the tiles and the scroll; the stats follow.
TEST(ModelTiles, ARefreshedSpaCyListKeepsItsTilesAndScroll) {
  auto models = std::make_shared<RecordingAnalysisModels>();
  for (const char* id : {"zh_a", "zh_b", "en_a", "en_b", "en_c", "en_d"}) {
    AnalysisModel m;
    m.modelId = id;
    m.name = id;
    // The language is the first two letters of the id, which gives two zh and four en models and
    // so two language cards.
    m.language = QString::fromLatin1(id).left(2);
    models->spacy << m;
  }
  core::state::ProviderContainer container(
      {analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(models)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  QWidget host;
  core::state::attachScope(host, container);
  auto* view = new SpaCyModelListView({}, &host);
  host.resize(480, 300);
  view->resize(480, 300);
  host.show();
  const auto settle = [] {
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  };
  settle();
  QList<QPointer<SpaCyModelListTile>> tiles;
  for (auto* tile : view->findChildren<SpaCyModelListTile*>()) {
    tiles << tile;
  }
  ASSERT_EQ(tiles.size(), 6);
  auto* scroll = view->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  auto* bar = scroll->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  ASSERT_GT(position, 0);
  // The tile whose model is installed now shows it on the same parts; a focused control elsewhere stays.
  auto* before = view->findChild<SpaCyModelListTile*>("analysis_model_tile_en_b");
  QList<QPointer<QLabel>> labels;
  for (auto* label : before->findChildren<QLabel*>()) labels << label;
  // The focus goes to the download button of en_c, a tile next to the one that changes, to see
  // that updating en_b does not disturb its neighbours.
  auto* focused = view->findChild<SpaCyModelListTile*>("analysis_model_tile_en_c")->findChild<QPushButton*>("analysis_model_download");
  ASSERT_NE(focused, nullptr);
  focused->setFocus();
  const auto texts = [](const QWidget* tile) {
    QStringList out;
    for (auto* label : tile->findChildren<QLabel*>()) {
      if (label->isVisibleTo(tile)) out << label->text();
    }
    return out.join(u'|');
  };
  EXPECT_TRUE(texts(before).contains(QString::fromUtf8("未下载"))) << texts(before).toStdString();
  // Index 3 is en_b in the order of the ids above. The fake is changed first and the providers
  // invalidated afterwards, since it is the new read that brings the change in.
  models->spacy[3].status = AnalysisModelStatus::downloaded;
  models->spacy[3].version = "3.1";
  container.invalidateFamily(analysisModelsProvider.id());
  settle();
  for (const auto& tile : tiles) {
    EXPECT_FALSE(tile.isNull());
  }
  for (const auto& label : labels) {
    EXPECT_FALSE(label.isNull());
  }
  EXPECT_TRUE(texts(before).contains(QString::fromUtf8("已下载"))) << texts(before).toStdString();
  EXPECT_TRUE(texts(before).contains(QString::fromUtf8("版本: 3.1"))) << texts(before).toStdString();
  EXPECT_TRUE(focused->hasFocus());
  EXPECT_EQ(view->findChildren<SpaCyModelListTile*>().size(), 6);
  EXPECT_EQ(bar->value(), position);
  auto* enB = view->findChild<SpaCyModelListTile*>("analysis_model_tile_en_b");
  ASSERT_NE(enB, nullptr);
  EXPECT_TRUE(enB->shownInstalled());
  EXPECT_EQ(enB->menuEntries(), (QStringList{"activate", "delete"}));
}

// A list that empties and fills again switches between its kept screens: the empty screen, its
// refresh and the list's tiles are the same widgets each time.
TEST(ModelTiles, AListThatEmptiesAndFillsAgainKeepsItsScreens) {
  auto models = std::make_shared<RecordingAnalysisModels>();
  AnalysisModel model;
  model.modelId = "zh_a";
  model.name = "zh_a";
  model.language = "zh";
  core::state::ProviderContainer container(
      {analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(models)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  QWidget host;
  core::state::attachScope(host, container);
  auto* view = new SpaCyModelListView({}, &host);
  host.resize(480, 300);
  view->resize(480, 300);
  host.show();
  const auto settle = [] {
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  };
  // Replaces the fake's list, makes the providers read it again and lets the view catch up, so
  // each call stands for one complete refresh.
  const auto answer = [&](QList<AnalysisModel> list) {
    models->spacy = std::move(list);
    container.invalidateFamily(analysisModelsProvider.id());
    settle();
  };
  const auto refreshButton = [&]() -> QPushButton* {
    for (auto* button : view->findChildren<QPushButton*>()) {
      // Visible buttons only: the screens are kept while they are out of sight, so a hidden
      // refresh button with the same text may exist and must not be taken for the one on screen.
      if (button->isVisibleTo(view) && button->text() == QString::fromUtf8("刷新")) return button;
    }
    return nullptr;
  };
  answer({});
  QPointer<QPushButton> emptyRefresh = refreshButton();
  ASSERT_NE(emptyRefresh, nullptr);
  answer({model});
  QPointer<SpaCyModelListTile> tile = view->findChild<SpaCyModelListTile*>();
  ASSERT_NE(tile, nullptr);
  EXPECT_FALSE(emptyRefresh && emptyRefresh->isVisibleTo(view));
  answer({});
  ASSERT_NE(emptyRefresh, nullptr);
  EXPECT_EQ(refreshButton(), emptyRefresh.data());
  EXPECT_FALSE(tile->isVisibleTo(view));
  // The model changes while its list is off screen, so the kept tile has to take a new record when
  // it returns, and not merely be shown again.
  model.version = "3.1";
  answer({model});
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->isVisibleTo(view));
  EXPECT_FALSE(emptyRefresh->isVisibleTo(view));
}

// How a download stream ends decides: only a completion installs the model; an end before it (at once
// or midway) or an error fails it plainly. A progress told lower does not move the bar back, and what
// follows the completion is not read.
TEST(AnalysisModelDownload, AStreamThatEndsWithoutCompletionIsAFailure) {
  // Builds one download event. Completion and failure are off unless given, so at(40) is plain
  // progress.
  const auto at = [](int progress, bool completed = false, std::optional<QString> failure = std::nullopt) {
    AnalysisDownloadEvent e;
    e.progress = progress;
    e.completed = completed;
    e.failureMessage = std::move(failure);
    return e;
  };
  struct Case {
    const char* name;
    std::vector<AnalysisDownloadEvent> events;
    std::optional<std::exception_ptr> error;  // on the stream, after the events
    bool installed;
    int shownProgress;
  };
  // The cases with their last shown progress: nothing received stays at 0; 40 then 20 stays at 40;
  // 40 and then a stream error stays at 40; and after the completion at 100 the late failure with
  // its 10 changes neither the result nor the bar.
  for (const auto& c : {
           Case{"ends at once", {}, std::nullopt, false, 0},
           Case{"ends midway", {at(40), at(20)}, std::nullopt, false, 40},
           Case{"fails on the stream", {at(40)}, std::make_exception_ptr(std::runtime_error("cut")), false, 40},
           Case{"completed, then failed", {at(60), at(100, true), at(10, false, QStringLiteral("late"))}, std::nullopt, true, 100},
       }) {
    auto models = std::make_shared<RecordingAnalysisModels>();
    core::state::ProviderContainer container(
        {analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(models)),
         core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
    auto& operation = container.read(analysisModelOperationProvider.notifier());
    // Started but not awaited yet: the events, the error and the close are fed in below, and the
    // wait comes once the stream has ended.
    auto download = operation.downloadModel(QStringLiteral("zh_core"));
    for (const auto& e : c.events) models->downloads->add(e);
    if (c.error) {
      models->downloads->addError(*c.error);
    }
    models->downloads->close();
    core::async::blockingWait(std::move(download));
    // The override has no value until a completion sets one, so value_or(false) reads its absence
    // as not installed.
    EXPECT_EQ(container.read(analysisModelInstalledOverrideProvider(QStringLiteral("zh_core"))).value_or(false), c.installed)
        << c.name;
    const auto state = container.read(analysisModelOperationProvider);
    // Exactly one of error and message is set when the operation is over, and the progress entry
    // agrees with it: either hasError or completed.
    EXPECT_EQ(state.error.has_value(), !c.installed) << c.name;
    EXPECT_EQ(state.message.has_value(), c.installed) << c.name;
    const auto progress = container.read(analysisModelDownloadProgressProvider(QStringLiteral("zh_core")));
    ASSERT_TRUE(progress.has_value()) << c.name;
    EXPECT_EQ(progress->hasError, !c.installed) << c.name;
    EXPECT_EQ(progress->completed, c.installed) << c.name;
    EXPECT_DOUBLE_EQ(progress->progress, c.shownProgress) << c.name;
  }
}

TEST(PluginModelManagementCalls, APermissionRefusalRaisesTheAppWideEvent) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // The fake agent reports itself as serving, so the connector can initialise, and refuses just
  // the one method that the test calls.
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {"/vantrel.client.plugins.management.PluginModelManagementService/ListPluginModels": [
        {"error": {"code": "PERMISSION_DENIED", "message": "no"}}]}})")));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  blockingWait(connector.initialize());
  core::state::ProviderContainer container({core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector)});
  int denied = 0;
  // Listens before the call is made, and sub is held in a variable until the end of the test so
  // that the listener stays registered.
  auto sub = core::connection::GrpcPermissionDeniedEvents::stream().listen(
      [&](const core::connection::GrpcPermissionDeniedEvent&) { ++denied; });
  auto client = container.read(pluginModelClientProvider);
  // The refusal has two effects, both wanted: the caller gets the exception, and the
  // application-wide event is raised once. The events are drained before the count is read, as the
  // delivery may come after the throw.
  EXPECT_THROW(blockingWait(client->listPluginModels(WorkerType::WORKER_TYPE_ASR)), core::services::GrpcStatusError);
  core::async::drainEvents();
  EXPECT_EQ(denied, 1);
}

}  // namespace
}  // namespace features::plugin_manager
