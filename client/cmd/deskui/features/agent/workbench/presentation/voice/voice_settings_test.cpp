/*
 * Checks the read-aloud and voice assistant settings in two layers: first the plain helpers that
 * turn a state into icons, stages and sizes, then the real widgets in a shown window. FakeTTS and
 * FakeActivation answer from fields a test sets and record what they are asked. The
 * VoiceSettingsWidgets fixture feeds them to the widgets through provider overrides. A widget test
 * prepares the fakes, invalidates the provider or opens a dialog, lets events run with settle(),
 * and then finds widgets by object name. Translatable texts are compared as raw llm keys, because
 * the i18n service is overridden with an empty optional.
 */
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/profile_identity_scope.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/testing/fake_chat_gateways.h"
#include "features/agent/workbench/presentation/voice/system_tts_button.h"
#include "features/agent/workbench/presentation/voice/voice_assistant_input_settings_dialog.h"
#include "features/agent/workbench/presentation/voice/voice_assistant_tts_readiness.h"
#include "features/voice/domain/speech_test_fakes.h"
#include "features/voice/domain/voice_assistant_activation.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace features::agent {
namespace {

using voice::SystemTTSModel;
using voice::SystemTTSModelDownloadProgress;
using voice::SystemTTSModelDownloadStage;
using voice::SystemTTSPlaybackState;
using voice::SystemTTSState;

// Builds a state with exactly one model. The last flag tells two unavailable states apart: with
// modelInstalled false there is a model to install, while ttsState(false, false) has it installed
// and still cannot speak.
SystemTTSState ttsState(bool available, bool enabled, SystemTTSPlaybackState playback = SystemTTSPlaybackState::idle,
                        bool modelInstalled = true) {
  SystemTTSState s;
  s.available = available;
  s.configuration.enabled = enabled;
  s.playbackState = playback;
  s.models = {SystemTTSModel{"voice-zh", "Mandarin", {}, 0, modelInstalled}};
  return s;
}

TEST(SystemTTSButtonView, IconTooltipAndMenuFollowTheState) {
  using A = SystemTTSAction;
  // "installing" and "model to install" share the same state and differ only in the downloading
  // flag. That flag keeps the download entry but turns its second field to false, and it turns the
  // spinner on.
  struct Case {
    const char* name;
    std::optional<SystemTTSState> state;
    bool downloading;
    QString icon;
    QString tooltip;
    bool enabled;
    QList<SystemTTSMenuEntry> entries;
  } cases[] = {
      {"no state", std::nullopt, false, "volume_off_outlined", "llm.system_tts.unavailable", false, {}},
      {"model to install", ttsState(false, false, SystemTTSPlaybackState::unavailable, false), false,
       "volume_off_outlined", "llm.system_tts.model_required", true, {{A::download}}},
      {"installing", ttsState(false, false, SystemTTSPlaybackState::unavailable, false), true, "volume_off_outlined",
       "llm.system_tts.model_required", true, {{A::download, false}}},
      {"off", ttsState(true, false), false, "volume_off_outlined", "llm.system_tts.tooltip", true, {{A::enable}}},
      {"on, idle", ttsState(true, true), false, "volume_up_outlined", "llm.system_tts.tooltip", true,
       {{A::disable}, {A::stop}}},
      {"playing", ttsState(true, true, SystemTTSPlaybackState::playing), false, "volume_up", "llm.system_tts.tooltip",
       true, {{A::disable}, {A::pause}, {A::stop}}},
      {"paused", ttsState(true, true, SystemTTSPlaybackState::paused), false, "play_circle_outline",
       "llm.system_tts.tooltip", true, {{A::disable}, {A::resume}, {A::stop}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null pointer stands for a state that is not known yet. Otherwise the pointer refers into
    // the table row, which outlives the call.
    const auto view = systemTTSButtonView(c.state ? &*c.state : nullptr, c.downloading);
    EXPECT_EQ(view.icon, c.icon);
    EXPECT_EQ(view.tooltipKey, c.tooltip);
    EXPECT_EQ(view.enabled, c.enabled);
    EXPECT_EQ(view.entries, c.entries);
    EXPECT_EQ(view.spinner, c.downloading);
  }
}

TEST(SystemTTSDownload, StagesFractionsAndSizes) {
  // Wraps the progress in an optional because the helpers also accept "no download", passed below
  // as std::nullopt.
  const auto at = [](SystemTTSModelDownloadStage stage, quint64 done = 0, quint64 total = 0) {
    return std::optional(SystemTTSModelDownloadProgress{"m", stage, done, total, {}});
  };
  // No progress and an unspecified stage both give -1, which matches none of the four stages
  // numbered 0 to 3.
  EXPECT_EQ(systemTTSStageIndex(std::nullopt), -1);
  EXPECT_EQ(systemTTSStageIndex(at(SystemTTSModelDownloadStage::unspecified)), -1);
  EXPECT_EQ(systemTTSStageIndex(at(SystemTTSModelDownloadStage::downloading)), 0);
  EXPECT_EQ(systemTTSStageIndex(at(SystemTTSModelDownloadStage::verifying)), 1);
  EXPECT_EQ(systemTTSStageIndex(at(SystemTTSModelDownloadStage::installing)), 2);
  EXPECT_EQ(systemTTSStageIndex(at(SystemTTSModelDownloadStage::completed)), 3);
  EXPECT_EQ(systemTTSStageIndex(at(SystemTTSModelDownloadStage::failed)), 0);  // always the first row

  // A total of 0 means the size is unknown, so there is no fraction instead of a division by zero.
  // 5 of 20 gives 0.25, and 30 of 20 is capped at 1.0 instead of 1.5.
  EXPECT_EQ(systemTTSDownloadFraction(at(SystemTTSModelDownloadStage::downloading, 10, 0)), std::nullopt);
  EXPECT_EQ(systemTTSDownloadFraction(at(SystemTTSModelDownloadStage::downloading, 5, 20)), 0.25);
  EXPECT_EQ(systemTTSDownloadFraction(at(SystemTTSModelDownloadStage::downloading, 30, 20)), 1.0);
  EXPECT_EQ(formatMiB(0), "0.0");
  // 1572864 / 1048576 = 1.5. The next value stays in MiB however large it is, and its ULL suffix
  // keeps the product, 5368709120, from overflowing a 32-bit int.
  EXPECT_EQ(formatMiB(1572864), "1.5");
  EXPECT_EQ(formatMiB(5ULL * 1024 * 1048576), "5120.0");
}

// Read-aloud gateway held in memory. inspect() and configure() share one state, so a configuration
// that was accepted is what the next inspection reports.
class FakeTTS final : public voice::SystemTTSGateway {
 public:
  SystemTTSState state = ttsState(false, false, SystemTTSPlaybackState::unavailable, false);
  // When set, the call fails with this exception. It is rethrown inside the coroutine, so the
  // caller meets it on awaiting the task.
  std::exception_ptr inspectFailure;
  std::exception_ptr configureFailure;
  std::optional<bool> keepsEnabled;  // what the node agent keeps whatever is asked
  // Requests as the caller made them, before a failure or keepsEnabled changes the outcome.
  std::vector<voice::SystemTTSConfiguration> configured;
  std::vector<QString> downloads;
  // Held by pointer so that a test can put a fresh stream in place once the first one is closed.
  std::shared_ptr<core::async::BroadcastStream<SystemTTSModelDownloadProgress>> download =
      std::make_shared<core::async::BroadcastStream<SystemTTSModelDownloadProgress>>(core::async::Delivery::Sync);

  QCoro::Task<SystemTTSState> inspect() override {
    if (inspectFailure) std::rethrow_exception(inspectFailure);
    auto s = state;
    co_return s;
  }
  QCoro::Task<SystemTTSState> configure(voice::SystemTTSConfiguration c) override {
    // Recorded before the failure check, so a refused request can still be examined.
    configured.push_back(c);
    if (configureFailure) std::rethrow_exception(configureFailure);
    // Only the stored copy is changed: with keepsEnabled true, a request to turn off is recorded
    // as false while the answer says true.
    if (keepsEnabled) c.enabled = *keepsEnabled;
    state.configuration = c;
    auto s = state;
    co_return s;
  }
  // Ignores the action and answers the unchanged state; a test that wants another playback state
  // sets it directly.
  QCoro::Task<SystemTTSState> control(voice::SystemTTSControlAction) override {
    auto s = state;
    co_return s;
  }
  core::async::Stream<SystemTTSModelDownloadProgress> downloadModel(QString id) override {
    downloads.push_back(id);
    return download->stream();
  }
  core::async::Stream<voice::SystemTTSPlaybackEvent> watchPlayback(const core::connection::StreamKey&, QString,
                                                                   voice::SystemTTSPlaybackTarget) override {
    // Nothing is ever added to this stream, so playback changes only through the state field.
    return core::async::BroadcastStream<voice::SystemTTSPlaybackEvent>().stream();
  }
};

// Assistant settings gateway whose fields are the stored settings. An update overwrites both
// switches, raises the revision and answers with the new values; the revision passed by the caller
// is not compared.
class FakeActivation final : public voice::VoiceAssistantSettingsGateway {
 public:
  bool enabled = true;
  bool wake = false;
  quint64 revision = 3;
  // Each pair is the master switch followed by the wake switch.
  std::vector<std::pair<bool, bool>> updates;
  voice::VoiceAssistantSettingsResponse answer() const {
    // The profile and its number match the identity scope the fixture's container provides.
    return {std::nullopt, true, voice::VoiceAssistantSettings{voice::ProfileAuthority{"profile-1", 4}, enabled, wake, revision},
            voice::VoiceAssistantSettingsFailureCode::unspecified};
  }
  QCoro::Task<voice::VoiceAssistantSettingsResponse> get(core::services::ProfileIdentityScope) override {
    co_return answer();
  }
  QCoro::Task<voice::VoiceAssistantSettingsResponse> updateVoiceAssistantSettings(bool on, quint64, QString, core::services::ProfileIdentityScope,
                                                            bool wakeOn) override {
    updates.emplace_back(on, wakeOn);
    enabled = on;
    wake = wakeOn;
    ++revision;
    co_return answer();
  }
};

class VoiceSettingsWidgets : public ::testing::Test {
 protected:
  VoiceSettingsWidgets() {
    // The scope goes on the window before any child exists, so widgets created under it find the
    // container with the fakes.
    core::state::attachScope(window_, container_);
    window_.resize(1000, 800);
    // isVisible() is true for a child only while its parents are shown too, so the visibility
    // checks below depend on this call.
    window_.show();
  }
  // One event can queue others, for instance when a coroutine resumes and updates a widget, so a
  // single pass may not reach the end of the chain. The number of passes is fixed; no condition is
  // awaited.
  void settle() {
    for (int i = 0; i < 8; ++i) core::async::drainEvents();
  }
  voice::SystemTTSNotifier& notifier() { return container_.read(voice::systemTTSProvider.notifier()); }
  // Searches the whole tree under the window and needs both the name and the type to match. A null
  // result is also how the tests see that a dialog has gone.
  template <class T>
  T* find(const char* name) {
    return window_.findChild<T*>(QString::fromLatin1(name));
  }

  // Declaration order matters here. The fakes and gateways_ come before container_, whose
  // initialiser uses them, and window_ comes last so that it and its child widgets are destroyed
  // while the container still exists.
  std::shared_ptr<FakeTTS> tts_ = std::make_shared<FakeTTS>();
  std::shared_ptr<FakeActivation> activation_ = std::make_shared<FakeActivation>();
  ChatSessionGateways gateways_{.failures = std::make_shared<testing::FakeFailureDescriber>()};
  core::state::ProviderContainer container_{
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       voice::systemTTSGatewayProvider.overrideWithValue(std::shared_ptr<voice::SystemTTSGateway>(tts_)),
       voice::systemTTSPlaybackTargetProvider.overrideWithValue(std::optional<voice::SystemTTSPlaybackTarget>()),
       chatSessionGatewaysProvider.overrideWithValue(gateways_),
       voice::voiceAssistantSettingsGatewayProvider.overrideWithValue(
           std::shared_ptr<voice::VoiceAssistantSettingsGateway>(activation_)),
       core::services::profileIdentityScopeProvider.overrideWithValue(
           std::optional(core::services::ProfileIdentityScope{"profile-1", 4}))}};
  QWidget window_;
};

TEST_F(VoiceSettingsWidgets, TheDownloadDialogClosesOnlyOnceTheDownloadEnded) {
  // The task is kept but not awaited, since the test itself has to drive the dialog to its end.
  auto shown = SystemTTSModelDownloadDialog::show(&window_, SystemTTSModel{"voice-zh", "Mandarin", {}, 0, false});
  settle();
  auto* dialog = find<SystemTTSModelDownloadDialog>("llm_system_tts_download_dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(tts_->downloads, std::vector<QString>{"voice-zh"});
  tts_->download->add(SystemTTSModelDownloadProgress{"voice-zh", SystemTTSModelDownloadStage::downloading, 0, 0, {}});
  settle();
  EXPECT_FALSE(dialog->finished());
  EXPECT_FALSE(dialog->closeButton()->isVisible());
  EXPECT_FALSE(find<QWidget>("llm_system_tts_download_bar")->isVisible());  // no total yet
  dialog->reject();  // escape while running
  settle();
  ASSERT_NE(find<SystemTTSModelDownloadDialog>("llm_system_tts_download_dialog"), nullptr);

  // The byte count passes the total here, 30 of 20, and the dialog must still show its byte line.
  tts_->download->add(SystemTTSModelDownloadProgress{"voice-zh", SystemTTSModelDownloadStage::verifying, 30, 20, {}});
  settle();
  EXPECT_EQ(find<QLabel>("llm_system_tts_download_bytes")->text(), "llm.system_tts.download_bytes");
  // The failed report is followed by the end of the stream, and only then is the dialog expected
  // to be finished.
  tts_->download->add(SystemTTSModelDownloadProgress{"voice-zh", SystemTTSModelDownloadStage::failed, 30, 20, {}});
  tts_->download->close();
  settle();
  ASSERT_TRUE(dialog->finished());
  EXPECT_TRUE(dialog->closeButton()->isVisible());
  EXPECT_TRUE(find<QLabel>("llm_system_tts_download_failed")->isVisible());
  QStringList rows;
  for (auto* row : find<QWidget>("llm_system_tts_download_stages")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    rows << row->property("stageState").toString();
  }
  // A failed download has stage index 0, so the first row carries the failure even though
  // verifying had been reported before, and the other three rows go back to pending.
  EXPECT_EQ(rows, (QStringList{"failed", "pending", "pending", "pending"}));

  dialog->closeButton()->click();
  settle();
  // Closing also clears the progress held by the notifier, so the next dialog does not start from
  // the old failure.
  EXPECT_FALSE(notifier().downloadProgress().has_value());
  EXPECT_EQ(find<SystemTTSModelDownloadDialog>("llm_system_tts_download_dialog"), nullptr);

  // A download that ends without a single report still lets the user out, and says it failed.
  tts_->download = std::make_shared<core::async::BroadcastStream<SystemTTSModelDownloadProgress>>(core::async::Delivery::Sync);
  auto again = SystemTTSModelDownloadDialog::show(&window_, SystemTTSModel{"voice-zh", "Mandarin", {}, 0, false});
  settle();
  // No report ever arrived, so the end of the stream alone has to finish the dialog and raise the
  // failure text.
  tts_->download->close();
  settle();
  auto* silent = find<SystemTTSModelDownloadDialog>("llm_system_tts_download_dialog");
  ASSERT_NE(silent, nullptr);
  EXPECT_TRUE(silent->finished());
  EXPECT_TRUE(silent->closeButton()->isVisible());
  EXPECT_TRUE(find<QLabel>("llm_system_tts_download_failed")->isVisible());
}

// 关闭朗读 chosen from the button's menu, opened through the accessibility tree: a refusal, or an
// answer that keeps read-aloud on, is said where the user pressed, and the button shows what the
// node agent holds.
TEST_F(VoiceSettingsWidgets, AReadAloudChoiceNotTakenIsSaid) {
  struct Case {
    const char* name;
    bool fails;
    core::feedback::AppFeedbackSeverity severity;
    const char* said;
  };
  // A refusal throws and is told as an error. An answer that keeps read-aloud on is a successful
  // call with another result, so it is told as a warning.
  for (const auto& c : {Case{"refused", true, core::feedback::AppFeedbackSeverity::error, "llm.system_tts.action_failed"},
                        Case{"kept on", false, core::feedback::AppFeedbackSeverity::warning, "llm.system_tts.kept_other"}}) {
    tts_->state = ttsState(true, true);
    // Each case sets one of the two fields and clears the other, so nothing carries over from the
    // case before.
    tts_->configureFailure = c.fails ? std::make_exception_ptr(std::runtime_error("unreachable")) : nullptr;
    tts_->keepsEnabled = c.fails ? std::nullopt : std::optional(true);
    // Makes the provider inspect again; otherwise the button would start from what the previous
    // case left.
    container_.invalidate(voice::systemTTSProvider);
    auto* button = new SystemTTSButton(&window_);
    button->show();
    settle();
    auto* iface = QAccessible::queryAccessibleInterface(button->button());
    ASSERT_NE(iface, nullptr) << c.name;
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction())) << c.name;
    // The menu opens after the action answered and runs its own loop: 关闭朗读 is chosen from inside it.
    auto* menu = button->button()->menu();
    // aboutToShow fires before the menu is on screen, so the choice is queued and runs once the
    // menu's own loop is turning. Closing the menu there ends that loop; without it the test would
    // stay inside the menu.
    const auto choose = QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
      QMetaObject::invokeMethod(
          menu,
          [menu] {
            for (auto* action : menu->actions()) {
              if (action->text() == QStringLiteral("llm.system_tts.disable")) action->trigger();
            }
            menu->close();
          },
          Qt::QueuedConnection);
    });
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QCoreApplication::processEvents();
    QObject::disconnect(choose);
    settle();
    ASSERT_FALSE(tts_->configured.empty()) << c.name;
    // The list grows over both cases, so the last element is the request made in this one.
    EXPECT_FALSE(tts_->configured.back().enabled) << c.name;
    const auto told = container_.read(core::feedback::appFeedbackProvider);
    ASSERT_TRUE(told) << c.name;
    EXPECT_EQ(told->severity, c.severity) << c.name;
    // Only the start is compared, which leaves room for details after the key.
    EXPECT_TRUE(told->message.startsWith(QString::fromLatin1(c.said))) << c.name << ": " << told->message.toStdString();
    // The menu begins with disable while read-aloud is on and with enable while it is off, so the
    // first entry shows which state the button took over.
    EXPECT_EQ(button->view().entries.front().action, SystemTTSAction::disable) << c.name << ": read-aloud is still on";
    // The window would otherwise keep the button, and the next case would run with two of them.
    delete button;
  }
}

TEST_F(VoiceSettingsWidgets, TheReadinessRowOffersTheOneNextStep) {
  // An empty state means that the inspection itself fails. Only "ready" has nothing left to do and
  // hides the action.
  struct Case {
    const char* name;
    std::optional<SystemTTSState> state;
    QString shown;
    bool action;
  } cases[] = {
      {"failed", std::nullopt, "failed", true},
      {"ready", ttsState(true, true), "ready", false},
      {"off", ttsState(true, false), "disabled", true},
      {"model", ttsState(false, false, SystemTTSPlaybackState::unavailable, false), "modelRequired", true},
      {"nothing to install", ttsState(false, false), "unavailable", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure is cleared again for the rows that have a state, since the first row sets it.
    tts_->inspectFailure = c.state ? nullptr : std::make_exception_ptr(std::runtime_error("down"));
    if (c.state) tts_->state = *c.state;
    container_.invalidate(voice::systemTTSProvider);
    auto* row = new VoiceAssistantTtsReadiness(&window_);
    row->show();
    settle();
    EXPECT_EQ(row->shownState(), c.shown);
    EXPECT_EQ(row->action()->isVisible(), c.action);
    delete row;
  }

  // Second part: pressing the action while read-aloud is off must turn it on.
  tts_->inspectFailure = nullptr;
  tts_->state = ttsState(true, false);
  container_.invalidate(voice::systemTTSProvider);
  auto* row = new VoiceAssistantTtsReadiness(&window_);
  row->show();
  settle();
  row->action()->click();
  settle();
  // Exactly one request also proves that merely showing the rows above configured nothing.
  ASSERT_EQ(tts_->configured.size(), 1U);
  EXPECT_TRUE(tts_->configured[0].enabled);
  // The provider is not invalidated after the click, so the row has to follow the answer to the
  // configure call.
  EXPECT_EQ(row->shownState(), "ready");
}

// Adds a speech input controller on fakes and opens the settings dialog over the window, with
// read-aloud already on so that it does not stand in the way.
class VoiceAssistantDialogTest : public VoiceSettingsWidgets {
 protected:
  VoiceAssistantDialogTest() {
    tts_->state = ttsState(true, true);
    // Of these two models only asr-1 has the first flag set, and it is the only one the dialog
    // offers.
    rig_.service.asr.models = {voice::ASRModelInfo{"asr-batch", "Batch", {}, {}, {}, false, true},
                               voice::ASRModelInfo{"asr-1", "Paraformer", {}, {}, {}, true, true}};
    // Runs to its end before any dialog opens. A test that changes the models later has to call
    // refreshCapabilities() itself.
    core::async::blockingWait(rig_.controller->initialize());
  }
  void open() {
    // The empty deleter makes this a plain alias: rig_ goes on owning the controller, and a normal
    // deleter would destroy it twice.
    controller_ = std::shared_ptr<voice::SpeechInputController>(rig_.controller.get(), [](auto*) {});
    // The task completes when the dialog closes, so it is stored here and a test can await the
    // result afterwards.
    shown_.emplace(VoiceAssistantInputSettingsDialog::show(&window_, controller_));
    settle();
    dialog_ = find<VoiceAssistantInputSettingsDialog>("voice_assistant_input_settings_dialog");
    ASSERT_NE(dialog_, nullptr);
  }
  // A hidden label counts as no message, whatever text it still holds.
  QString message() {
    auto* label = find<QLabel>("voice_assistant_validation_message");
    return label->isVisible() ? label->text() : QString();
  }

  voice::testing::ControllerRig rig_;
  std::shared_ptr<voice::SpeechInputController> controller_;
  std::optional<QCoro::Task<std::optional<bool>>> shown_;
  // Set by open() and not owned here; it must not be used once the dialog has closed.
  VoiceAssistantInputSettingsDialog* dialog_ = nullptr;
};

TEST_F(VoiceAssistantDialogTest, ARefusedPhraseKeepsTheDialogAndTheModelChoice) {
  rig_.service.validation = {std::nullopt, voice::WakeWordValidationStatus::pronunciationUnavailable, {}};
  open();
  auto* models = find<QComboBox>("llm_speech_asr_model");
  ASSERT_EQ(models->count(), 1);  // only streaming models are offered
  EXPECT_EQ(models->currentData().toString(), "asr-1");
  ASSERT_TRUE(dialog_->saveButton()->isEnabled());
  dialog_->saveButton()->click();
  settle();
  EXPECT_EQ(message(), QString::fromUtf8("该唤醒词暂不可用"));
  // The model choice is in the store although the phrase was refused, while no assistant settings
  // were sent.
  EXPECT_EQ(rig_.store->stored.asrModelId, "asr-1");
  EXPECT_TRUE(activation_->updates.empty());
  EXPECT_NE(find<VoiceAssistantInputSettingsDialog>("voice_assistant_input_settings_dialog"), nullptr);
}

TEST_F(VoiceAssistantDialogTest, AnAcceptedPhraseIsNormalisedAndSavesTheWakeSwitch) {
  // The validator answers with the phrase in its normal form, without the spaces typed below.
  rig_.service.validation = {std::nullopt, voice::WakeWordValidationStatus::supported, QString::fromUtf8("你好小岚")};
  open();
  find<QLineEdit>("llm_speech_wake_word_field")->setText(QString::fromUtf8(" 你好 小岚 "));
  // The wake switch starts off in FakeActivation, so one click turns it on.
  find<QCheckBox>("llm_speech_wake_enabled")->click();
  settle();
  dialog_->saveButton()->click();
  settle();
  // One update only: the master switch was on already, and the wake switch comes from the click.
  EXPECT_EQ(activation_->updates, (std::vector<std::pair<bool, bool>>{{true, true}}));
  // Checked before the blocking wait, which would not return while the dialog is still open.
  ASSERT_TRUE(shown_->isReady());
  EXPECT_EQ(core::async::blockingWait(std::move(*shown_)), std::optional(true));
}

TEST_F(VoiceAssistantDialogTest, TheMasterSwitchNeedsTheModelsFirst) {
  // Set before open(), so that the dialog starts with the master switch off.
  activation_->enabled = false;
  // The last flag is false, and with this model the dialog offers the download and keeps saving
  // disabled.
  rig_.service.kws.models = {voice::KWSModelInfo{"kws-1", "Wake", {}, {}, 16000, false}};
  core::async::blockingWait(rig_.controller->refreshCapabilities());
  open();
  EXPECT_FALSE(dialog_->saveButton()->isEnabled());
  EXPECT_TRUE(find<QWidget>("voice_assistant_kws_download")->isVisible());
  find<QCheckBox>("voice_assistant_master_switch")->click();
  settle();
  EXPECT_EQ(message(), QString::fromUtf8("请先安装可用的唤醒词模型"));
  // A click toggles a checkbox by itself, so finding it unchecked means the dialog put it back. No
  // update may have been sent either.
  EXPECT_FALSE(find<QCheckBox>("voice_assistant_master_switch")->isChecked());
  EXPECT_TRUE(activation_->updates.empty());
}

TEST_F(VoiceAssistantDialogTest, NoStreamingModelLeavesNothingToSave) {
  // Only the model that is not offered remains, so the list is empty and both saving and testing
  // are disabled.
  rig_.service.asr.models = {voice::ASRModelInfo{"asr-batch", "Batch", {}, {}, {}, false, true}};
  core::async::blockingWait(rig_.controller->refreshCapabilities());
  open();
  EXPECT_EQ(find<QComboBox>("llm_speech_asr_model")->count(), 0);
  EXPECT_FALSE(dialog_->saveButton()->isEnabled());
  EXPECT_FALSE(dialog_->testButton()->isEnabled());
  dialog_->cancelButton()->click();
  settle();
  // Cancelling answers false, where a completed save answers true.
  EXPECT_EQ(core::async::blockingWait(std::move(*shown_)), std::optional(false));
}

}  // namespace
}  // namespace features::agent
