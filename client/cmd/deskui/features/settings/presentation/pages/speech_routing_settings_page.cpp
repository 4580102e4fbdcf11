#include "features/settings/presentation/pages/speech_routing_settings_page.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/settings/data/speech_plugin_catalog_factory.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/busy_spinner.h"
#include "features/settings/presentation/widgets/voice_audio_device_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using features::agent::ProviderCapability;
using features::agent::ProviderDetail;

constexpr char kAutomaticPlugin[] = "__automatic__";
constexpr char kConfiguredProfile[] = "__configured__";

QString backendLabel(const TextTable& table, SpeechBackendKind kind) {
  switch (kind) {
    case SpeechBackendKind::nodeBuiltin: return settings::tr(table, "settings.speech.backend.node_builtin", "Node Agent 内置引擎");
    case SpeechBackendKind::lan: return settings::tr(table, "settings.speech.backend.lan", "沃岚共享网络");
    case SpeechBackendKind::cloud: return settings::tr(table, "settings.speech.backend.cloud", "云端 AI 服务");
    default: return settings::tr(table, "settings.speech.backend.plugin", "本机插件");
  }
}

QLabel* caption(QWidget* parent, const QString& text, core::theme::TextRole role = core::theme::TextRole::labelLarge,
                const char* tone = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);  // also carries the node agent's failure text
  label->setWordWrap(true);
  core::theme::setTextRole(label, role);
  if (tone) core::theme::setVariant(label, "tone", tone);
  return label;
}

QFrame* cardFrame(QWidget* parent, QVBoxLayout** column) {
  auto* frame = new QFrame(parent);
  core::theme::setVariant(frame, "surface", "card");
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  layout->setSpacing(Spacing::md);
  *column = layout;
  return frame;
}

QCheckBox* switchRow(QWidget* parent, QVBoxLayout* column, const QString& title, const QString& description,
                     const QString& key, bool value, bool enabled, std::function<void(bool)> changed) {
  auto* box = new QCheckBox(core::widgets::escapeMnemonics(title), parent);
  box->setObjectName(key);
  core::theme::setVariant(box, "variant", "switch");
  box->setChecked(value);
  box->setEnabled(enabled);
  box->setAccessibleDescription(description);
  QObject::connect(box, &QCheckBox::toggled, parent, [changed = std::move(changed)](bool on) { changed(on); });
  column->addWidget(box);
  column->addWidget(caption(parent, description, core::theme::TextRole::bodySmall, "secondary"));
  return box;
}

// An entry row: icon, title and description, a forward arrow.
QPushButton* entryRow(QWidget* parent, const QString& key, const QString& icon, const QString& title,
                      const QString& description) {
  auto* button = new QPushButton(parent);
  button->setObjectName(key);
  button->setCursor(Qt::PointingHandCursor);
  core::theme::setVariant(button, "surface", "card");
  button->setStyleSheet(QStringLiteral("text-align:left;padding:12px 16px;"));
  button->setIcon(core::theme::MaterialIcons::icon(
      icon, core::theme::toQColor(core::theme::ThemeContextX::scheme(parent).primary), 22));
  button->setIconSize(QSize(22, 22));
  // visible-text-ok: both parts come from the table
  button->setText(core::widgets::escapeMnemonics(title + QLatin1Char('\n') + description));
  button->setAccessibleName(title);
  button->setAccessibleDescription(description);
  button->setMinimumHeight(60);
  return button;
}

}  // namespace

SpeechRoutingSettingsPage::SpeechRoutingSettingsPage(SpeechRoutingPageServices services,
                                                     std::function<void()> onOpenVoiceGuestSettings, QWidget* parent)
    : SettingsPageFrame(760, parent), services_(std::move(services)), openVoiceGuests_(std::move(onOpenVoiceGuestSettings)) {
  setObjectName(QStringLiteral("speech_routing_settings_page"));
}

SpeechRoutingSettingsPage::~SpeechRoutingSettingsPage() = default;

void SpeechRoutingSettingsPage::attachedToScope() {
  SettingsPageFrame::attachedToScope();
  if (loadStarted_) return;
  loadStarted_ = true;
  QPointer<SpeechRoutingSettingsPage> self(this);
  core::async::post([self] {
    if (self) (void)self->load();
  });
}

void SpeechRoutingSettingsPage::setChoices(SpeechRoutingChoices choices) {
  choices_ = std::move(choices);
  scheduleUpdate();
}

QCoro::Task<void> SpeechRoutingSettingsPage::load() {
  QPointer<SpeechRoutingSettingsPage> self(this);
  busy_ = true;
  auto* providerGateway =
      services_.providers != nullptr ? services_.providers : read(features::agent::providerGatewayProvider);
  // All four run at once and are joined before anything changes.
  auto policyTask = services_.routing->getPolicy();
  auto providersTask = providerGateway->listProviders();
  auto asrTask = services_.plugins->listPlugins(SpeechCapability::asr);
  auto ttsTask = services_.plugins->listPlugins(SpeechCapability::tts);
  std::exception_ptr failure;
  std::optional<SpeechRoutingPolicy> policy;
  QList<ProviderDetail> providers;
  QList<SpeechPluginOption> asr;
  QList<SpeechPluginOption> tts;
  try {
    policy = co_await std::move(policyTask);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    providers = co_await std::move(providersTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  try {
    asr = co_await std::move(asrTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  try {
    tts = co_await std::move(ttsTask);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    errorText_ = core::services::publicErrorMessage(failure);
    saveFailed_ = false;
    busy_ = false;
    scheduleUpdate();
    co_return;
  }
  pluginOptions_[SpeechCapability::asr] = asr;
  pluginOptions_[SpeechCapability::tts] = tts;
  choices_ = speechRoutingChoicesFrom(*policy);
  policy_ = policy;
  providers_.clear();
  for (const auto& provider : providers) {
    if (provider.isActive) providers_.append(provider);
  }
  busy_ = false;
  scheduleUpdate();
}

QCoro::Task<void> SpeechRoutingSettingsPage::save() {
  if (!policy_ || busy_) co_return;
  QPointer<SpeechRoutingSettingsPage> self(this);
  busy_ = true;
  errorText_.reset();
  scheduleUpdate();
  const auto base = *policy_;
  auto copy = speechPolicyToSave(base, choices_);
  auto capabilities = speechCapabilitiesToSave(base, choices_);
  std::exception_ptr failure;
  SpeechRoutingPolicy stored;
  try {
    auto task = services_.routing->putPolicy(std::move(copy), std::move(capabilities));
    stored = co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    errorText_ = core::services::publicErrorMessage(failure);
    saveFailed_ = true;
  } else {
    policy_ = stored;
  }
  busy_ = false;
  scheduleUpdate();
}

QCoro::Task<void> SpeechRoutingSettingsPage::openLocalInput() {
  if (!services_.openLocalInputSettings) co_return;
  QPointer<SpeechRoutingSettingsPage> self(this);
  std::exception_ptr failure;
  try {
    auto task = services_.openLocalInputSettings(this);
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    errorText_ = core::services::publicErrorMessage(failure);
    saveFailed_ = false;
  }
  scheduleUpdate();
}

QString SpeechRoutingSettingsPage::structureSignature(const TextTable& table) const {
  // What decides which controls exist; everything else is applied to them in place.
  QStringList parts{QString::number(table ? int(table->language()) : -1),
                    QString::number(busy_ && !policy_ && !errorText_),
                    QString::number(errorText_.has_value()) + QString::number(saveFailed_) +
                        QString::number(!policy_ && !busy_),
                    errorText_.value_or(QString()),
                    QString::number(choices_.permissionProfile.configuredProfileId.has_value())};
  for (const auto capability : {SpeechCapability::asr, SpeechCapability::tts}) {
    const auto providerCapability =
        capability == SpeechCapability::asr ? ProviderCapability::speechToText : ProviderCapability::textToSpeech;
    parts << QString::number(choices_.of(capability).nodeBuiltin.has_value());
    for (const auto& provider : providers_) {
      if (provider.capabilities.contains(providerCapability)) parts << provider.providerId << provider.name;
    }
    parts << QStringLiteral("|");
    const auto options = pluginOptions_.find(capability);
    if (options != pluginOptions_.end()) {
      for (const auto& option : options->second) parts << option.pluginId << option.label;
    }
    parts << QStringLiteral("|");
  }
  return parts.join(QChar(0x1f));
}

void SpeechRoutingSettingsPage::updatePage() {
  const auto table = read(core::i18n::effectiveI18nProvider);
  setPageTitle(settings::tr(table, "settings.speech.title", "语音助手"));
  const QString signature = structureSignature(table);
  if (content_ == nullptr || signature != builtSignature_) {
    builtSignature_ = signature;
    buildContent();
  }
  applyValues();
}

void SpeechRoutingSettingsPage::applyValues() {
  if (localEntry_ != nullptr) localEntry_->setEnabled(!busy_ && static_cast<bool>(services_.openLocalInputSettings));
  if (guestEntry_ != nullptr) guestEntry_->setEnabled(!busy_ && static_cast<bool>(openVoiceGuests_));
  if (profile_ != nullptr) {
    const QSignalBlocker blocker(profile_);
    const QVariant wanted = choices_.permissionProfile.configuredProfileId
                                ? QVariant(QString::fromLatin1(kConfiguredProfile))
                                : QVariant(int(choices_.permissionProfile.builtIn.value_or(SpeechBuiltInProfile::standard)));
    profile_->setCurrentIndex(std::max(0, profile_->findData(wanted)));
    profile_->setEnabled(!busy_);
  }
  for (auto& [capability, card] : cards_) applyCard(capability, card);
  if (save_ != nullptr) {
    // Without a policy read there is nothing to save onto: the button says so by being off.
    save_->setEnabled(!busy_ && policy_.has_value());
    if (errorText_ && save_->isEnabled() && focusSaveWhenEnabled_) {
      focusSaveWhenEnabled_ = false;
      save_->setFocus();
    }
  }
}

void SpeechRoutingSettingsPage::applyCard(SpeechCapability capability, CardControls& card) {
  const auto table = read(core::i18n::effectiveI18nProvider);
  const auto& choices = choices_.of(capability);
  const auto select = [this](QComboBox* box, const QVariant& value, int fallback) {
    const QSignalBlocker blocker(box);
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : fallback);
    box->setEnabled(!busy_);
  };
  select(card.preferred, int(choices.preferred), 0);
  select(card.cloud, choices.cloudProviderId, -1);
  // A fixed plugin that is gone shows the automatic item but keeps its id until the user chooses.
  select(card.plugin, choices.pluginId.isEmpty() ? QVariant(QString::fromLatin1(kAutomaticPlugin)) : QVariant(choices.pluginId), 0);
  const auto order = speechFallbackOrder(choices);
  for (int i = 0; i < card.chips.size(); ++i) {
    auto* chip = card.chips[i];
    chip->setVisible(i < order.size());
    if (i < order.size()) chip->setText(QStringLiteral("%1  %2").arg(i + 1).arg(backendLabel(table, order[i])));
  }
  const auto setSwitch = [](QCheckBox* box, bool value, bool enabled) {
    const QSignalBlocker blocker(box);
    box->setChecked(value);
    box->setEnabled(enabled);
  };
  setSwitch(card.lan, choices.allowLan, !busy_);
  setSwitch(card.remote, choices.allowRemote, !busy_);
  setSwitch(card.paid, choices.allowPaid, !busy_ && !choices.cloudProviderId.isEmpty());
}

void SpeechRoutingSettingsPage::buildContent() {
  const auto table = read(core::i18n::effectiveI18nProvider);
  if (content_ != nullptr) {
    body()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  localEntry_ = nullptr;
  guestEntry_ = nullptr;
  profile_ = nullptr;
  save_ = nullptr;
  cards_.clear();
  content_ = new QWidget(bodyWidget());
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  body()->addWidget(content_);
  if (busy_ && !policy_ && !errorText_) {
    auto* spinner = new BusySpinner(28, 2.5, content_);
    spinner->setObjectName(QStringLiteral("speech_routing_status"));
    spinner->setAccessibleName(settings::tr(table, "settings.speech.loading", "正在加载语音助手设置"));
    column->addSpacing(80);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return;
  }
  QPointer<SpeechRoutingSettingsPage> self(this);
  column->addWidget(caption(content_,
                            settings::tr(table, "settings.speech.description",
                                         "语音识别和语音合成可按顺序使用本机插件、沃岚共享网络内的设备或云端 AI 服务。"),
                            core::theme::TextRole::bodyMedium, "secondary"));
  auto* local = entryRow(content_, QStringLiteral("voice_assistant_local_settings"), QStringLiteral("settings_voice"),
                         settings::tr(table, "settings.speech.local_input", "唤醒词、实时识别与声纹"),
                         settings::tr(table, "settings.speech.local_input.desc",
                                      "配置全局 KWS、ASR 模型与授权声纹；适用于语音助手和工作台输入。"));
  localEntry_ = local;
  connect(local, &QPushButton::clicked, this, [self] {
    if (self) (void)self->openLocalInput();
  });
  column->addWidget(local);
  auto* guests = entryRow(content_, QStringLiteral("speech_voice_guest_settings_entry"),
                          QStringLiteral("admin_panel_settings"),
                          settings::tr(table, "settings.voice_guest.title", "语音访客"),
                          settings::tr(table, "settings.voice_guest.entry.desc", "管理可以使用语音助手的访客"));
  guestEntry_ = guests;
  connect(guests, &QPushButton::clicked, this, [self] {
    if (self && self->openVoiceGuests_) self->openVoiceGuests_();
  });
  column->addWidget(guests);
  column->addWidget(new VoiceAudioDeviceCard(content_));

  // The permission profile. A configured profile keeps its own item so that saving without
  // touching the field keeps it.
  QVBoxLayout* profileColumn = nullptr;
  auto* profileCard = cardFrame(content_, &profileColumn);
  auto* profileLabel = caption(profileCard, settings::tr(table, "settings.speech.permission_profile", "语音权限配置"));
  profileColumn->addWidget(profileLabel);
  auto* profile = new QComboBox(profileCard);
  profile->setObjectName(QStringLiteral("speech_permission_profile"));
  core::widgets::setComboBoxTitle(profile, profileLabel->text());
  profileLabel->setBuddy(profile);
  profile->addItem(settings::tr(table, "settings.speech.permission_profile.restricted", "受限"),
                   int(SpeechBuiltInProfile::restricted));
  profile->addItem(settings::tr(table, "settings.speech.permission_profile.standard", "标准"),
                   int(SpeechBuiltInProfile::standard));
  profile->addItem(settings::tr(table, "settings.speech.permission_profile.autonomous", "自动执行"),
                   int(SpeechBuiltInProfile::autonomous));
  if (choices_.permissionProfile.configuredProfileId) {
    profile->addItem(settings::tr(table, "settings.speech.permission_profile.configured", "已配置的权限配置（{id}）",
                                  {{"id", *choices_.permissionProfile.configuredProfileId}}),
                     QString::fromLatin1(kConfiguredProfile));
  }
  profile_ = profile;
  connect(profile, &QComboBox::activated, this, [self, profile](int index) {
    if (!self) return;
    const QVariant data = profile->itemData(index);
    if (data.toString() == QLatin1String(kConfiguredProfile)) return;
    self->choices_.permissionProfile = SpeechPermissionProfile{static_cast<SpeechBuiltInProfile>(data.toInt()), std::nullopt};
    self->scheduleUpdate();
  });
  profileColumn->addWidget(profile);
  profileColumn->addWidget(caption(profileCard,
                                   settings::tr(table, "settings.speech.permission_profile.desc",
                                                "云端、共享网络和插件执行仍受此权限配置约束；路由开关不会自行授权。"),
                                   core::theme::TextRole::bodySmall, "secondary"));
  column->addWidget(profileCard);

  column->addWidget(capabilityCard(content_, SpeechCapability::asr));
  column->addWidget(capabilityCard(content_, SpeechCapability::tts));

  if (errorText_) {
    const QString line = saveFailed_ ? settings::tr(table, "settings.speech.save_failed",
                                                    "语音路由设置保存失败，当前设置未改变：{error}", {{"error", *errorText_}})
                                     : *errorText_;
    auto* status = caption(content_, line, core::theme::TextRole::bodyMedium, "error");
    status->setObjectName(QStringLiteral("speech_routing_status"));
    status->setAccessibleName(line);
    column->addWidget(status);
    // A first load that failed can be tried again from here.
    if (!policy_ && !busy_) {
      auto* retry = new QPushButton(settings::tr(table, "common.retry", "重试"), content_);
      retry->setObjectName(QStringLiteral("speech_routing_retry"));
      core::theme::setVariant(retry, "variant", "outlined");
      connect(retry, &QPushButton::clicked, this, [self] {
        if (!self) return;
        self->errorText_.reset();
        self->scheduleUpdate();
        (void)self->load();
      });
      column->addWidget(retry, 0, Qt::AlignLeft);
    }
  }
  auto* save = new QPushButton(settings::tr(table, "common.save", "保存"), content_);
  save->setObjectName(QStringLiteral("speech-routing-save"));
  core::theme::setVariant(save, "variant", "filled");
  save->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("save"),
                                                 core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onPrimary), 18));
  connect(save, &QPushButton::clicked, this, [self] {
    if (self) (void)self->save();
  });
  column->addWidget(save, 0, Qt::AlignRight);
  save_ = save;
  // Built while the status line shows: the button takes the focus once it can be pressed.
  focusSaveWhenEnabled_ = errorText_.has_value();
  column->addStretch(1);
}

QWidget* SpeechRoutingSettingsPage::capabilityCard(QWidget* host, SpeechCapability capability) {
  const auto table = read(core::i18n::effectiveI18nProvider);
  const bool asr = capability == SpeechCapability::asr;
  const int n = int(capability);
  const auto& choices = choices_.of(capability);
  CardControls& controls = cards_[capability];
  const auto providerCapability = asr ? ProviderCapability::speechToText : ProviderCapability::textToSpeech;
  QList<ProviderDetail> eligible;
  for (const auto& provider : providers_) {
    if (provider.capabilities.contains(providerCapability)) eligible.append(provider);
  }
  QPointer<SpeechRoutingSettingsPage> self(this);
  const auto change = [self, capability](std::function<void(SpeechCapabilityChoices&)> apply) {
    if (!self) return;
    apply(self->choices_.of(capability));
    self->scheduleUpdate();
  };

  QVBoxLayout* column = nullptr;
  auto* card = cardFrame(host, &column);
  card->setObjectName(QStringLiteral("speech-card-%1").arg(n));
  column->addWidget(caption(card, asr ? settings::tr(table, "settings.speech.asr", "语音转文字")
                                      : settings::tr(table, "settings.speech.tts", "文字转语音"),
                            core::theme::TextRole::titleMedium));

  const auto combo = [&](const QString& label, const QString& key) {
    auto* text = caption(card, label);
    column->addWidget(text);
    auto* box = new QComboBox(card);
    box->setObjectName(key);
    core::widgets::setComboBoxTitle(box, label);
    text->setBuddy(box);
    column->addWidget(box);
    return box;
  };
  auto* preferred = combo(settings::tr(table, "settings.speech.preferred", "优先处理方式"), QStringLiteral("speech-preferred-%1").arg(n));
  QList<SpeechBackendKind> items;
  if (choices.nodeBuiltin) items.append(SpeechBackendKind::nodeBuiltin);
  items << SpeechBackendKind::plugin << SpeechBackendKind::lan << SpeechBackendKind::cloud;
  for (const auto kind : items) {
    preferred->addItem(backendLabel(table, kind), int(kind));
    if (kind == SpeechBackendKind::cloud && eligible.isEmpty()) {
      // Shown but not selectable without a provider that offers the capability.
      preferred->setItemData(preferred->count() - 1, 0, Qt::UserRole - 1);
    }
  }
  controls.preferred = preferred;
  connect(preferred, &QComboBox::activated, this, [change, preferred](int index) {
    const auto kind = static_cast<SpeechBackendKind>(preferred->itemData(index).toInt());
    change([kind](SpeechCapabilityChoices& c) { c.preferred = kind; });
  });

  auto* cloud = combo(settings::tr(table, "settings.speech.cloud_provider", "已配置的云端 AI 服务"),
                      QStringLiteral("speech-cloud-provider-%1").arg(n));
  for (const auto& provider : eligible) cloud->addItem(provider.name, provider.providerId);
  controls.cloud = cloud;
  connect(cloud, &QComboBox::activated, this, [change, cloud](int index) {
    const QString id = cloud->itemData(index).toString();
    change([id](SpeechCapabilityChoices& c) { c.cloudProviderId = id; });
  });

  auto* plugin = combo(settings::tr(table, "settings.speech.plugin_provider", "本机插件选择"), QStringLiteral("speech-plugin-%1").arg(n));
  plugin->addItem(settings::tr(table, "settings.speech.plugin_provider.auto", "自动选择可用插件"), QString::fromLatin1(kAutomaticPlugin));
  for (const auto& option : pluginOptions_[capability]) plugin->addItem(option.label, option.pluginId);
  controls.plugin = plugin;
  connect(plugin, &QComboBox::activated, this, [change, plugin](int index) {
    QString id = plugin->itemData(index).toString();
    if (id == QLatin1String(kAutomaticPlugin)) id.clear();
    change([id](SpeechCapabilityChoices& c) { c.pluginId = id; });
  });
  column->addWidget(caption(card,
                            settings::tr(table, "settings.speech.plugin_provider.desc",
                                         "自动选择会在请求开始时冻结一个健康实例；固定选择只使用指定插件。"),
                            core::theme::TextRole::bodySmall, "secondary"));

  column->addWidget(caption(card, settings::tr(table, "settings.speech.fallback_order", "自动回退顺序")));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::sm);
  // One chip per backend the order can hold; those past its length stay hidden.
  for (int i = 0; i < 4; ++i) {
    auto* chip = new QLabel(card);
    chip->setTextFormat(Qt::PlainText);
    controls.chips.append(chip);
    chip->setObjectName(QStringLiteral("speech-fallback-%1-%2").arg(n).arg(i));
    core::theme::setVariant(chip, "variant", "chip");
    core::theme::setTextRole(chip, core::theme::TextRole::labelMedium);
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  column->addLayout(chips);
  column->addWidget(caption(card,
                            asr ? settings::tr(table, "settings.speech.asr.compatibility",
                                               "实时转写需要支持流式处理的本机插件；共享网络和云端当前用于单次识别。语言、格式和采样率会在执行前检查。")
                                : settings::tr(table, "settings.speech.tts.compatibility",
                                               "实时文字流需要支持双向流式处理的本机插件；普通合成可按上述顺序安全回退。"),
                            core::theme::TextRole::bodySmall, "muted"));
  controls.lan = switchRow(card, column, settings::tr(table, "settings.speech.allow_lan", "允许在沃岚共享网络内处理"),
            settings::tr(table, "settings.speech.allow_lan.desc", "音频或文本只发送到同一受信空间内的可用设备；关闭后会跳过此方式。"),
            QStringLiteral("speech-lan-%1").arg(n), choices.allowLan, !busy_,
            [change](bool on) { change([on](SpeechCapabilityChoices& c) { c.allowLan = on; }); });
  controls.remote = switchRow(card, column, settings::tr(table, "settings.speech.allow_remote", "允许将语音或文本发送到云端"),
            settings::tr(table, "settings.speech.allow_remote.desc", "关闭后，本机或共享网络不可用时也不会自动发送到云端。"),
            QStringLiteral("speech-cloud-%1").arg(n), choices.allowRemote, !busy_,
            [change](bool on) { change([on](SpeechCapabilityChoices& c) { c.allowRemote = on; }); });
  controls.paid = switchRow(card, column, settings::tr(table, "settings.speech.allow_paid", "允许使用可能产生费用的云端语音服务"),
            settings::tr(table, "settings.speech.allow_paid.desc", "关闭后，自动路由不会选择标记为付费的云端处理。"),
            QStringLiteral("speech-paid-%1").arg(n), choices.allowPaid, !busy_ && !choices.cloudProviderId.isEmpty(),
            [change](bool on) { change([on](SpeechCapabilityChoices& c) { c.allowPaid = on; }); });
  return card;
}

QWidget* makeSpeechRoutingSettingsPage(std::function<void()> onOpenVoiceGuestSettings,
                                       std::function<QCoro::Task<void>(QWidget* context)> openLocalInputSettings) {
  static const auto catalog = makeSpeechPluginCatalog();
  return new SpeechRoutingSettingsPage(
      {.routing = &speechRoutingService(), .plugins = catalog.get(), .openLocalInputSettings = std::move(openLocalInputSettings)},
      std::move(onOpenVoiceGuestSettings));
}

}  // namespace features::settings
