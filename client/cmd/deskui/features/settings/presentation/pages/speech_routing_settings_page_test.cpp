// The speech routing page on fake services: what a load shows, what a save sends, and the audio
// device card's selections.

#include "features/settings/presentation/pages/speech_routing_settings_page.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/agent/domain/capabilities/testing/fake_provider_gateway.h"
#include "features/settings/presentation/widgets/voice_audio_device_card.h"
#include "features/voice/domain/voice_audio_endpoint_provider.h"
#include "features/voice/domain/voice_device_controller.h"
#include "features/voice/domain/voice_test_fakes.h"

#include "core/theme/theme_context.h"
#include "testing/accessibility_walk.h"
#include "testing/default_theme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::settings {
namespace {

using core::async::blockingWait;
namespace m = features::voice;

// Runs work that earlier work has queued: a resumed coroutine may post another event, which the
// next round picks up. Eight rounds is a fixed bound, so a longer chain would still be unfinished
// when this returns.
void settle() {
  for (int i = 0; i < 8; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// An in-memory gateway. A put is recorded but not written back to policy, so a later load still
// gets what the test stored there.
class FakeRouting final : public SpeechRoutingGateway {
 public:
  SpeechRoutingPolicy policy;
  bool failGet = false;
  bool failPut = false;
  QList<std::pair<SpeechRoutingPolicy, QList<SpeechCapabilityRoutingPolicy>>> puts;
  QCoro::Task<SpeechRoutingPolicy> getPolicy() override {
    // This is a coroutine, so the exception is kept in the task and reaches the page when it
    // awaits the result, not at the call.
    if (failGet) throw std::runtime_error("offline");
    auto copy = policy;
    co_return copy;
  }
  QCoro::Task<SpeechRoutingPolicy> putPolicy(SpeechRoutingPolicy sent, QList<SpeechCapabilityRoutingPolicy> capabilities) override {
    // Recorded before the failure check, so a put that then throws is counted in puts as well.
    puts.append({sent, capabilities});
    if (failPut) throw std::runtime_error("disk full");
    // The reply carries the next version while the recorded entry keeps the one sent: a put of
    // version 3 is stored here as 3 and answered with 4.
    sent.version += 1;
    co_return sent;
  }
};

class FakePlugins final : public SpeechPluginCatalog {
 public:
  // Extra plugins listed after Whisper for speech recognition. A test can fill this between two
  // loads to change the options; other capabilities get an empty list.
  QList<SpeechPluginOption> more;
  QCoro::Task<QList<SpeechPluginOption>> listPlugins(SpeechCapability capability) override {
    QList<SpeechPluginOption> out;
    if (capability == SpeechCapability::asr) out.append({QStringLiteral("whisper"), QStringLiteral("Whisper")});
    if (capability == SpeechCapability::asr) out.append(more);
    co_return out;
  }
};

// Member order matters here. endpoint and devices are declared before container because its
// initializer reads them, and page comes last so that it is destroyed first, while the fakes and
// the container it uses still exist.
struct PageFixture {
  // With no table given, the provider is overridden with an empty optional and the page shows its
  // Chinese texts, which some tests compare against.
  explicit PageFixture(std::optional<core::i18n::I18nService> table = std::nullopt)
      : container({core::i18n::effectiveI18nProvider.overrideWithValue(std::move(table)),
                   m::voiceAudioEndpointProvider.overrideWithValue(std::shared_ptr<m::AudioEndpoint>(endpoint)),
                   m::voiceDeviceGatewayProvider.overrideWithValue(std::shared_ptr<m::VoiceDeviceGateway>(devices))}) {
    // One active provider that offers speech to text and nothing else, so the recognition card has
    // a cloud choice and the synthesis card has none.
    features::agent::ProviderDetail speech;
    speech.providerId = QStringLiteral("cloud-asr");
    speech.name = QStringLiteral("Cloud ASR");
    speech.isActive = true;
    speech.capabilities = {features::agent::ProviderCapability::speechToText};
    providers.providers = {speech};
  }
  // Builds and shows the page and lets its first load finish. A test therefore sets the stored
  // policy and the failure flags before calling this.
  void open() {
    page = std::make_unique<SpeechRoutingSettingsPage>(
        SpeechRoutingPageServices{.routing = &routing, .providers = &providers, .plugins = &plugins}, [] {});
    core::state::attachScope(*page, container);
    page->resize(900, 1400);
    page->show();
    settle();
  }
  // Looks a control up by object name at any depth and gives null when none matches. In the
  // per-card names the number after the control's name is the capability: 1 is speech recognition,
  // 2 is speech synthesis.
  template <class W>
  W* find(const QString& key) {
    return page->findChild<W*>(key);
  }
  FakeRouting routing;
  FakePlugins plugins;
  features::agent::testing::FakeProviderGateway providers;
  std::shared_ptr<m::testing::FakeAudioEndpoint> endpoint = std::make_shared<m::testing::FakeAudioEndpoint>();
  std::shared_ptr<m::testing::FakeVoiceDeviceGateway> devices = std::make_shared<m::testing::FakeVoiceDeviceGateway>();
  core::state::ProviderContainer container;
  std::unique_ptr<SpeechRoutingSettingsPage> page;
};

TEST(SpeechRoutingPage, SavingUntouchedChoicesKeepsWhatWasStored) {
  PageFixture f;
  SpeechBackendPolicy lan;
  lan.kind = SpeechBackendKind::lan;
  lan.enabled = false;
  f.routing.policy.version = 3;
  // Just one capability is stored, yet the save below sends two: the page has a card for each and
  // writes an entry for both.
  f.routing.policy.capabilities = {{SpeechCapability::asr, SpeechRoutingMode::automatic, {lan}}};
  // A configured profile id with no built-in profile. It has to come back from an untouched save
  // as it is, not replaced by a built-in one.
  f.routing.policy.permissionProfile = SpeechPermissionProfile{std::nullopt, QStringLiteral("team")};
  f.open();
  ASSERT_FALSE(f.page->isBusy());
  EXPECT_FALSE(f.find<QCheckBox>(QStringLiteral("speech-lan-1"))->isChecked());
  EXPECT_FALSE(f.find<QCheckBox>(QStringLiteral("speech-paid-1"))->isEnabled());  // no provider chosen
  // Whisper plus one entry that does not come from the plugin catalog.
  EXPECT_EQ(f.find<QComboBox>(QStringLiteral("speech-plugin-1"))->count(), 2);
  f.find<QPushButton>(QStringLiteral("speech-routing-save"))->click();
  settle();
  ASSERT_EQ(f.routing.puts.size(), 1);
  const auto& [sent, capabilities] = f.routing.puts[0];
  // The version goes back as loaded; raising it is left to the gateway.
  EXPECT_EQ(sent.version, 3u);
  ASSERT_TRUE(sent.permissionProfile);
  EXPECT_EQ(sent.permissionProfile->configuredProfileId, std::optional<QString>("team"));
  ASSERT_EQ(capabilities.size(), 2);
  EXPECT_EQ(capabilities[0].capability, SpeechCapability::asr);
  for (const auto& backend : capabilities[0].orderedBackends) {
    EXPECT_FALSE(backend.allowDataToLeaveDevice);
    if (backend.kind == SpeechBackendKind::lan) EXPECT_FALSE(backend.enabled);
  }
}

TEST(SpeechRoutingPage, ChoosingACloudProviderAndAProfileIsWhatIsSent) {
  PageFixture f;
  f.routing.policy.version = 1;
  f.open();
  // The cloud item needs a provider offering the capability: TTS has none.
  auto* ttsPreferred = f.find<QComboBox>(QStringLiteral("speech-preferred-2"));
  const int cloudIndex = ttsPreferred->findData(int(SpeechBackendKind::cloud));
  // Qt::UserRole - 1 is the role in which the combo box's standard item model keeps an item's
  // flags. It holds no value until flags are set, so a non-null value shows that the page has
  // changed them to disable the item.
  EXPECT_FALSE(ttsPreferred->itemData(cloudIndex, Qt::UserRole - 1).isNull());
  EXPECT_EQ(f.find<QComboBox>(QStringLiteral("speech-cloud-provider-2"))->count(), 0);

  auto* cloud = f.find<QComboBox>(QStringLiteral("speech-cloud-provider-1"));
  ASSERT_EQ(cloud->count(), 1);
  // Emits the signal a user's pick would send. setCurrentIndex would not do, because it does not
  // emit activated.
  cloud->activated(0);
  settle();
  auto* profile = f.find<QComboBox>(QStringLiteral("speech_permission_profile"));
  EXPECT_EQ(profile->currentData().toInt(), int(SpeechBuiltInProfile::standard));  // unset reads as standard
  profile->activated(profile->findData(int(SpeechBuiltInProfile::restricted)));
  settle();
  EXPECT_TRUE(f.find<QCheckBox>(QStringLiteral("speech-paid-1"))->isEnabled());
  blockingWait(f.page->save());
  ASSERT_EQ(f.routing.puts.size(), 1);
  const auto& [sent, capabilities] = f.routing.puts[0];
  // Picking a built-in profile leaves the configured id empty; the two are alternatives.
  EXPECT_EQ(sent.permissionProfile, (SpeechPermissionProfile{SpeechBuiltInProfile::restricted, std::nullopt}));
  const auto& asr = capabilities[0].orderedBackends;
  // Cloud comes last of the three backends. Choosing a provider names it in the entry but does not
  // by itself allow data to leave the device, as the last check shows.
  ASSERT_EQ(asr.size(), 3);
  EXPECT_EQ(asr[2].kind, SpeechBackendKind::cloud);
  EXPECT_EQ(asr[2].cloudProviderId, QStringLiteral("cloud-asr"));
  EXPECT_FALSE(asr[2].allowDataToLeaveDevice);
}

TEST(SpeechRoutingPage, AFailedFirstLoadOffersARetryAndSavesNothing) {
  PageFixture f;
  f.routing.failGet = true;
  f.open();
  EXPECT_NE(f.find<QLabel>(QStringLiteral("speech_routing_status")), nullptr);
  EXPECT_FALSE(f.find<QPushButton>(QStringLiteral("speech-routing-save"))->isEnabled());
  // Calls save() directly, past the disabled button, to show that the method itself refuses to
  // send anything when no policy has been loaded.
  blockingWait(f.page->save());
  EXPECT_TRUE(f.routing.puts.isEmpty());
  // Cleared before the click, since the retry loads again at once and would otherwise fail the
  // same way.
  f.routing.failGet = false;
  f.find<QPushButton>(QStringLiteral("speech_routing_retry"))->click();
  settle();
  EXPECT_EQ(f.page->errorText(), std::nullopt);
  EXPECT_TRUE(f.find<QPushButton>(QStringLiteral("speech-routing-save"))->isEnabled());
}

TEST(SpeechRoutingPage, AToggleUpdatesInPlaceAndSavesOnlyWhatWasTouched) {
  PageFixture f;
  SpeechBackendPolicy osNative;
  osNative.kind = SpeechBackendKind::osNative;
  osNative.enabled = true;
  SpeechBackendPolicy pinnedLan;
  pinnedLan.kind = SpeechBackendKind::lan;
  pinnedLan.enabled = true;
  // A backend tied to one node by id in fixed mode. These details must survive a save in which the
  // other card was changed.
  pinnedLan.allowDataToLeaveDevice = true;
  pinnedLan.nodeId = QStringLiteral("node-7");
  pinnedLan.selectionMode = SpeechSelectionMode::fixed;
  const SpeechCapabilityRoutingPolicy asr{SpeechCapability::asr, SpeechRoutingMode::automatic, {osNative, pinnedLan}};
  f.routing.policy.version = 2;
  f.routing.policy.capabilities = {asr};
  f.open();
  auto* asrLan = f.find<QCheckBox>(QStringLiteral("speech-lan-1"));
  auto* ttsLan = f.find<QCheckBox>(QStringLiteral("speech-lan-2"));
  auto* ttsSecondChip = f.find<QLabel>(QStringLiteral("speech-fallback-2-1"));
  ASSERT_TRUE(asrLan && ttsLan && ttsSecondChip);
  EXPECT_TRUE(asrLan->isChecked());
  // isHidden reads the chip's own flag, so the answer does not depend on whether its parents are
  // shown.
  EXPECT_TRUE(ttsSecondChip->isHidden());  // TTS falls back to nothing yet
  ttsLan->click();
  settle();
  // The same controls, now showing the choice.
  EXPECT_EQ(f.find<QCheckBox>(QStringLiteral("speech-lan-2")), ttsLan);
  EXPECT_TRUE(ttsLan->isChecked());
  EXPECT_FALSE(ttsSecondChip->isHidden());
  EXPECT_TRUE(ttsSecondChip->text().contains(QStringLiteral("沃岚共享网络")));
  blockingWait(f.page->save());
  ASSERT_EQ(f.routing.puts.size(), 1);
  const auto& capabilities = f.routing.puts[0].second;
  ASSERT_EQ(capabilities.size(), 2);
  EXPECT_EQ(capabilities[0], asr);  // untouched: the pinned device and the OS-native backend stay
  const auto& tts = capabilities[1].orderedBackends;
  // Ticking the box appended the shared network after the first backend, and it also granted that
  // backend leave to send data off the device.
  ASSERT_EQ(tts.size(), 2);
  EXPECT_EQ(tts[1].kind, SpeechBackendKind::lan);
  EXPECT_TRUE(tts[1].enabled);
  EXPECT_TRUE(tts[1].allowDataToLeaveDevice);
  // The save ran with every control off and the same widgets came back on.
  EXPECT_EQ(f.find<QCheckBox>(QStringLiteral("speech-lan-2")), ttsLan);
  EXPECT_TRUE(ttsLan->isEnabled());
}

// A reload that brings another provider and plugin, and a save that fails, change values of the
// page it shows: the controls stay the same widgets, with the focus and the scroll position.
TEST(SpeechRoutingPage, NewOptionsAndAFailedSaveKeepTheControlsTheFocusAndTheScroll) {
  PageFixture f;
  f.routing.policy.version = 1;
  f.open();
  // Low enough that the content has to scroll; at the height open() sets, the scroll position
  // might have nothing to prove.
  f.page->resize(900, 480);
  settle();
  // A QPointer turns null when its widget is deleted, so the assertions after the reload and the
  // saves notice a rebuilt control instead of reading a dangling pointer.
  QPointer<QCheckBox> focused = f.find<QCheckBox>(QStringLiteral("speech-cloud-1"));
  QPointer<QComboBox> cloud = f.find<QComboBox>(QStringLiteral("speech-cloud-provider-1"));
  QPointer<QComboBox> plugin = f.find<QComboBox>(QStringLiteral("speech-plugin-1"));
  QPointer<QWidget> card = f.find<QWidget>(QStringLiteral("speech-card-2"));
  ASSERT_TRUE(focused && cloud && plugin && card);
  plugin->activated(plugin->findData(QStringLiteral("whisper")));
  auto* bar = f.page->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Halfway down, so that a jump to either end would show up as a changed value.
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  // A widget has keyboard focus only while its window is the active one, so the window is
  // activated first.
  QApplication::setActiveWindow(f.page.get());
  focused->setFocus();
  ASSERT_TRUE(focused->hasFocus());

  // A copy keeps the active flag and the speech to text capability, which makes the second
  // provider eligible for the same card.
  features::agent::ProviderDetail second = f.providers.providers.first();
  second.providerId = QStringLiteral("cloud-asr-2");
  second.name = QStringLiteral("Second ASR");
  f.providers.providers.append(second);
  f.plugins.more = {{QStringLiteral("vosk"), QStringLiteral("Vosk")}};
  blockingWait(f.page->load());
  settle();
  ASSERT_TRUE(focused && cloud && plugin && card);
  EXPECT_EQ(f.find<QCheckBox>(QStringLiteral("speech-cloud-1")), focused.data());
  EXPECT_TRUE(focused->hasFocus());
  EXPECT_EQ(bar->value(), position);
  EXPECT_EQ(cloud->count(), 2);
  EXPECT_EQ(cloud->itemText(1), QStringLiteral("Second ASR"));
  // Index 2 follows the entry that is not a plugin at 0 and Whisper at 1.
  EXPECT_EQ(plugin->findData(QStringLiteral("vosk")), 2);

  f.routing.failPut = true;
  // The gateway throws here, and the page turns that into status text rather than letting it out
  // of save().
  blockingWait(f.page->save());
  settle();
  ASSERT_TRUE(cloud && card);
  auto* status = f.find<QLabel>(QStringLiteral("speech_routing_status"));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("语音路由设置保存失败")));
  EXPECT_EQ(bar->value(), position);
  // The same choices are sent again. Success hides the status label but keeps it alive, so the
  // pointer taken above can still be read.
  f.routing.failPut = false;
  blockingWait(f.page->save());
  settle();
  EXPECT_FALSE(status->isVisible());
  EXPECT_EQ(f.find<QWidget>(QStringLiteral("speech-card-2")), card.data());
}

// Checks the card's helper functions on a hand-made state, without a page. Both devices are sent
// together, so changing one kind has to carry the other along.
TEST(VoiceAudioDeviceCard, SelectionsSentForAChoice) {
  m::VoiceDeviceState state;
  state.loading = false;
  // Differs from the 3 stored with the microphone on purpose: a new fixed choice must carry the
  // current generation, 9, while the untouched microphone keeps its 3.
  state.generation = 9;
  m::AudioRouterDeviceSettings settings;
  settings.revision = 2;
  settings.input = m::AudioRouterDeviceSelection{m::AudioRouterDeviceKind::input, m::AudioRouterSelectionMode::fixed,
                                                 QStringLiteral("mic-gone"), 3};
  settings.output = m::AudioRouterDeviceSelection{m::AudioRouterDeviceKind::output,
                                                  m::AudioRouterSelectionMode::systemDefault, QString(), 0};
  state.settings = settings;
  // An unplugged fixed microphone still reads as that device, not the system default.
  EXPECT_EQ(voiceAudioCurrentValue(state, m::AudioRouterDeviceKind::input), QStringLiteral("mic-gone"));
  EXPECT_EQ(voiceAudioCurrentValue(state, m::AudioRouterDeviceKind::output), QString::fromLatin1(kSystemDefaultDevice));

  const auto speaker = voiceAudioSelectionsFor(state, m::AudioRouterDeviceKind::output, QStringLiteral("spk-1"));
  ASSERT_TRUE(speaker);
  EXPECT_EQ(speaker->input, *settings.input);  // the other kind goes back unchanged
  EXPECT_EQ(speaker->output.fixedDeviceId, QStringLiteral("spk-1"));
  EXPECT_EQ(speaker->output.expectedDeviceGeneration, 9u);
  const auto system = voiceAudioSelectionsFor(state, m::AudioRouterDeviceKind::input, QString::fromLatin1(kSystemDefaultDevice));
  ASSERT_TRUE(system);
  EXPECT_EQ(system->input.mode, m::AudioRouterSelectionMode::systemDefault);
  EXPECT_TRUE(system->input.fixedDeviceId.isEmpty());
  // The system default names no device, so there is no generation to expect and the field is 0.
  EXPECT_EQ(system->input.expectedDeviceGeneration, 0u);

  auto notReady = state;
  // Generation 0 counts as not ready, and the helper returns nothing to send. The same holds below
  // without settings, where the other kind's selection would be unknown.
  notReady.generation = 0;
  EXPECT_FALSE(voiceAudioSelectionsFor(notReady, m::AudioRouterDeviceKind::input, QStringLiteral("x")));
  notReady = state;
  notReady.settings.reset();
  EXPECT_FALSE(voiceAudioSelectionsFor(notReady, m::AudioRouterDeviceKind::input, QStringLiteral("x")));
}

// The page with a stored policy, in both languages and themes, as PNGs for looking at.
TEST(SpeechRoutingPageRender, BothLanguagesAndThemes) {
  // The macro must expand to a string literal, because QStringLiteral builds its data at compile
  // time.
  const QString out = QStringLiteral(SPEECH_RENDER_DIR);
  // Creates missing parent folders too, and accepts a folder that already exists. QImage::save
  // would not create it.
  QDir().mkpath(out);
  struct Language {
    const char* tag;
    core::i18n::Language language;
  } const languages[] = {{"zh_CN", core::i18n::LANGUAGE_ZH_CN}, {"en_US", core::i18n::LANGUAGE_EN_US}};
  for (const auto& language : languages) {
    const auto table = blockingWait(core::i18n::I18nService::load(language.language));
    deskui_testing::AccessibilityRules rules{.english = language.language == core::i18n::LANGUAGE_EN_US};
    for (const bool dark : {false, true}) {
      // A new fixture per combination, so no state carries over. Two languages and two themes give
      // four images.
      PageFixture f(table);
      SpeechBackendPolicy builtin;
      builtin.kind = SpeechBackendKind::nodeBuiltin;
      builtin.enabled = true;
      builtin.engineId = QStringLiteral("sherpa-onnx");
      f.routing.policy.version = 3;
      f.routing.policy.capabilities = {{SpeechCapability::asr, SpeechRoutingMode::automatic, {builtin}}};
      auto theme = deskui_testing::defaultTheme(dark);
      f.page = std::make_unique<SpeechRoutingSettingsPage>(
          SpeechRoutingPageServices{.routing = &f.routing, .providers = &f.providers, .plugins = &f.plugins}, [] {});
      // The theme is set before the scope is attached and the page shown, a step open() has no
      // place for, so the page is put together by hand here.
      core::theme::ThemeScope::set(f.page.get(), theme);
      core::state::attachScope(*f.page, f.container);
      f.page->resize(900, 2000);
      f.page->show();
      settle();
      settle();
      QImage image(f.page->size(), QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds uninitialised pixels, so it is filled with the theme's surface colour
      // before the page is drawn over it.
      image.fill(core::theme::toQColor(theme->scheme.surface));
      f.page->render(&image);
      // For example, the first pass writes speech_routing_zh_CN_light.png.
      const QString name = QStringLiteral("speech_routing_%1_%2").arg(QLatin1String(language.tag),
                                                                      dark ? QStringLiteral("dark") : QStringLiteral("light"));
      EXPECT_TRUE(image.save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
      const QStringList problems = deskui_testing::accessibilityProblems(f.page.get(), rules);
      // A non-fatal check: the problems are printed with the image's name and the remaining
      // combinations still run.
      EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
    }
  }
}

}  // namespace
}  // namespace features::settings
