/*
 * Shows how speech recognition and speech synthesis are routed and lets the user change and save
 * it. load() fetches the policy, the AI providers and the plugin lists, and derives from the
 * policy the choices that the controls edit in memory. A control's handler changes those choices
 * and schedules an update; updatePage() builds the widgets once and applyValues() writes the state
 * back into them with signals blocked. save() puts the choices on top of the last stored policy,
 * which must have been loaded first. The coroutines share one busy flag and one error text, and
 * hold a QPointer so that they stop when the page is gone after an await.
 */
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

// Which plugins of a kind a catalogue lists.
struct SpeechPluginQuery {
  SpeechCapability capability;
  // Not owned and compared by address, so the catalogue has to outlive the reads made through this
  // query. Pages that pass the same catalogue share the same entry.
  SpeechPluginCatalog* catalog;
  bool operator==(const SpeechPluginQuery&) const = default;
};

// Built from the same two fields as the equality, so equal queries hash alike.
struct SpeechPluginQueryHash {
  std::size_t operator()(const SpeechPluginQuery& q) const {
    return std::hash<int>{}(static_cast<int>(q.capability)) ^ std::hash<const void*>{}(q.catalog);
  }
};

// The plugins are the signed-in profile's: signed out none is listed.
const core::state::Family<core::state::FutureProvider<QList<SpeechPluginOption>>, SpeechPluginQuery,
                          SpeechPluginQueryHash>
    speechPluginOptionsProvider(
        [](core::state::Ref&, const SpeechPluginQuery& query) -> QCoro::Task<QList<SpeechPluginOption>> {
          co_return co_await query.catalog->listPlugins(query.capability);
        },
        {.name = "speechPluginOptionsProvider", .autoDispose = true, .sessionScoped = true});

using features::agent::ProviderCapability;
using features::agent::ProviderDetail;

// Item data of entries that stand for no real id. The automatic entry is turned into an empty
// plugin id, and the configured one is ignored when picked, so neither text ends up in the
// choices. They share their drop-downs with plugin ids and profile numbers and must differ from
// them.
constexpr char kAutomaticPlugin[] = "__automatic__";
constexpr char kConfiguredProfile[] = "__configured__";

// The plugin kind has no case of its own; it takes the default label, as would a kind added later.
QString backendLabel(const TextTable& table, SpeechBackendKind kind) {
  switch (kind) {
    case SpeechBackendKind::nodeBuiltin: return settings::tr(table, "settings.speech.backend.node_builtin", "Node Agent 内置引擎");
    case SpeechBackendKind::lan: return settings::tr(table, "settings.speech.backend.lan", "沃岚共享网络");
    case SpeechBackendKind::cloud: return settings::tr(table, "settings.speech.backend.cloud", "云端 AI 服务");
    default: return settings::tr(table, "settings.speech.backend.plugin", "本机插件");
  }
}

// The text may be empty at first; most callers fill it in through a callback registered with
// texts(). Without a tone the property is not set.
QLabel* caption(QWidget* parent, const QString& text, core::theme::TextRole role = core::theme::TextRole::labelLarge,
                const char* tone = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);  // also carries the node agent's failure text
  label->setWordWrap(true);
  core::theme::setTextRole(label, role);
  if (tone) core::theme::setVariant(label, "tone", tone);
  return label;
}

// Returns the frame and hands its layout out through column, which must not be null. The frame
// owns the layout and the parent owns the frame, so a caller deletes neither.
QFrame* cardFrame(QWidget* parent, QVBoxLayout** column) {
  auto* frame = new QFrame(parent);
  core::theme::setVariant(frame, "surface", "card");
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  layout->setSpacing(Spacing::md);
  *column = layout;
  return frame;
}

// A switch and its description below it; the texts are set by the caller.
QCheckBox* switchRow(QWidget* parent, QVBoxLayout* column, const QString& key, std::function<void(bool)> changed) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(key);
  core::theme::setVariant(box, "variant", "switch");
  // toggled also fires when code changes the box, so whoever sets its value must block its
  // signals. The parent is the context object, which ends the connection together with it.
  QObject::connect(box, &QCheckBox::toggled, parent, [changed = std::move(changed)](bool on) { changed(on); });
  column->addWidget(box);
  // Has to stay the last widget added here: the toggle helper in capabilityCard() takes the
  // column's last item as this description.
  column->addWidget(caption(parent, {}, core::theme::TextRole::bodySmall, "secondary"));
  return box;
}

// An entry row: icon, title and description, a forward arrow.
QPushButton* entryRow(QWidget* parent, const QString& key, const QString& icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(key);
  button->setCursor(Qt::PointingHandCursor);
  core::theme::setVariant(button, "surface", "card");
  button->setStyleSheet(QStringLiteral("text-align:left;padding:12px 16px;"));
  button->setIcon(core::theme::MaterialIcons::icon(
      icon, core::theme::toQColor(core::theme::ThemeContextX::scheme(parent).primary), 22));
  button->setIconSize(QSize(22, 22));
  button->setMinimumHeight(60);
  return button;
}

void setEntryTexts(QPushButton* button, const QString& title, const QString& description) {
  // visible-text-ok: both parts come from the table
  button->setText(core::widgets::escapeMnemonics(title + QLatin1Char('\n') + description));
  // Title and description are one button text split by a line break; set separately, a screen
  // reader gets the title as the name and the rest as the description.
  button->setAccessibleName(title);
  button->setAccessibleDescription(description);
}

}  // namespace

// Only stores what it is given. The controls are made by the first updatePage(), and loading
// starts once the page is attached to a scope.
SpeechRoutingSettingsPage::SpeechRoutingSettingsPage(SpeechRoutingPageServices services,
                                                     std::function<void()> onOpenVoiceGuestSettings, QWidget* parent)
    : SettingsPageFrame(760, parent), services_(std::move(services)), openVoiceGuests_(std::move(onOpenVoiceGuestSettings)) {
  setObjectName(QStringLiteral("speech_routing_settings_page"));
}

SpeechRoutingSettingsPage::~SpeechRoutingSettingsPage() = default;

void SpeechRoutingSettingsPage::attachedToScope() {
  SettingsPageFrame::attachedToScope();
  // Attaching can happen more than once; only the first time starts a load. Later loads come from
  // the retry button.
  if (loadStarted_) return;
  loadStarted_ = true;
  QPointer<SpeechRoutingSettingsPage> self(this);
  // load() runs from the event loop and not in the middle of attaching. The page can be deleted in
  // between, hence the check. Dropping the returned task does not stop the coroutine.
  core::async::post([self] {
    if (self) (void)self->load();
  });
}

// Replaces the edited choices without storing them; the policy stays as it was, and the next
// save() writes these choices onto it.
void SpeechRoutingSettingsPage::setChoices(SpeechRoutingChoices choices) {
  choices_ = std::move(choices);
  scheduleUpdate();
}

// Takes over the results together or not at all: if one of the four reads fails, the policy,
// providers and plugin lists keep their earlier values. The message shown belongs to the first
// failure in the order of the awaits, so when the providers and the synthesis plugins both fail,
// the user reads about the providers.
QCoro::Task<void> SpeechRoutingSettingsPage::load() {
  QPointer<SpeechRoutingSettingsPage> self(this);
  // Set before the first await, so that save() refuses to start and an update in the meantime
  // shows the spinner.
  busy_ = true;
  // A gateway passed in with the services takes precedence over the one from the provider.
  auto* providerGateway =
      services_.providers != nullptr ? services_.providers : read(features::agent::providerGatewayProvider);
  // All four run at once and are joined before anything changes.
  auto policyTask = services_.routing->getPolicy();
  auto providersTask = providerGateway->listProviders();
  auto& scope = *this->scope();
  // Dropped before they are read, so a retry asks the catalogue again and does not get the earlier
  // result or failure.
  scope.invalidate(speechPluginOptionsProvider({SpeechCapability::asr, services_.plugins}));
  scope.invalidate(speechPluginOptionsProvider({SpeechCapability::tts, services_.plugins}));
  auto asrTask = scope.read(speechPluginOptionsProvider({SpeechCapability::asr, services_.plugins}).future());
  auto ttsTask = scope.read(speechPluginOptionsProvider({SpeechCapability::tts, services_.plugins}).future());
  std::exception_ptr failure;
  std::optional<SpeechRoutingPolicy> policy;
  QList<ProviderDetail> providers;
  QList<SpeechPluginOption> asr;
  QList<SpeechPluginOption> tts;
  // Each await has a try block of its own. With a single one, the first failure would skip the
  // remaining awaits and leave those tasks running unjoined.
  try {
    policy = co_await std::move(policyTask);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    providers = co_await std::move(providersTask);
  } catch (...) {
    // A later failure does not replace an earlier one.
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
  // From here on members are touched. The awaits above wrote only to locals, so one check after
  // the last of them is enough.
  if (!self) co_return;
  if (failure) {
    errorText_ = core::services::publicErrorMessage(failure);
    // The error is then shown as it is, not inside the sentence about a failed save.
    saveFailed_ = false;
    busy_ = false;
    scheduleUpdate();
    co_return;
  }
  pluginOptions_[SpeechCapability::asr] = asr;
  pluginOptions_[SpeechCapability::tts] = tts;
  // The policy is set here: its read either filled it or left a failure, and that case has
  // returned above.
  choices_ = speechRoutingChoicesFrom(*policy);
  policy_ = policy;
  providers_.clear();
  for (const auto& provider : providers) {
    // Inactive providers are left out and so cannot be picked. If the policy names one, the cloud
    // box shows no selection while the id stays in the choices.
    if (provider.isActive) providers_.append(provider);
  }
  busy_ = false;
  scheduleUpdate();
}

QCoro::Task<void> SpeechRoutingSettingsPage::save() {
  // Without a loaded policy there is no base to write onto, and a second call during a load or
  // save does nothing.
  if (!policy_ || busy_) co_return;
  QPointer<SpeechRoutingSettingsPage> self(this);
  busy_ = true;
  // Clears the previous message, so it does not stand there while the new attempt runs.
  errorText_.reset();
  scheduleUpdate();
  const auto base = *policy_;
  // Both arguments are built from the choices before the await; a setChoices() call during the
  // save does not change what is being sent.
  auto copy = speechPolicyToSave(base, choices_);
  auto capabilities = speechCapabilitiesToSave(base, choices_);
  std::exception_ptr failure;
  SpeechRoutingPolicy stored;
  try {
    // The call is inside the try as well, so an exception thrown before there is a task is handled
    // like one from the await.
    auto task = services_.routing->putPolicy(std::move(copy), std::move(capabilities));
    stored = co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    errorText_ = core::services::publicErrorMessage(failure);
    // The policy and the choices stay untouched, so the user's edits remain on the page and can be
    // saved again.
    saveFailed_ = true;
  } else {
    // What the service returned becomes the base of the next save.
    policy_ = stored;
  }
  busy_ = false;
  scheduleUpdate();
}

QCoro::Task<void> SpeechRoutingSettingsPage::openLocalInput() {
  // applyValues() also disables the entry when there is no such handler.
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
    // Reuses the status line for a failure that is no failed save, so the text appears without the
    // save wording.
    saveFailed_ = false;
  }
  scheduleUpdate();
}

// Runs for each update of the page. The order matters: the widgets must exist before their texts
// are set, and applyValues() relies on both.
void SpeechRoutingSettingsPage::updatePage() {
  const auto table = read(core::i18n::effectiveI18nProvider);
  setPageTitle(settings::tr(table, "settings.speech.title", "语音助手"));
  if (content_ == nullptr) buildContent();
  // The controls are made once; a new table sets their texts again.
  const int language = table ? int(table->language()) : -1;
  // The text callbacks run only when the language differs from the one last applied. No table
  // counts as -1, so the step from no table to a loaded one sets the texts too.
  if (language != textsLanguage_) {
    textsLanguage_ = language;
    for (const auto& apply : retext_) apply(table);
  }
  // True only until the first load has ended. Once there is a policy, a running save leaves the
  // controls visible but disabled. A failed first load has an error text, so the content appears
  // with the status line and the retry button.
  const bool loading = busy_ && !policy_ && !errorText_;
  loading_->setVisible(loading);
  content_->setVisible(!loading);
  applyValues();
}

// Stores the callback without running it; updatePage() runs them in the order of registration.
// That order is relied on where one callback reads a label that an earlier one has set. The
// callbacks keep plain widget pointers and stay registered as long as the page, so those widgets
// must not be deleted earlier.
void SpeechRoutingSettingsPage::texts(std::function<void(const TextTable&)> apply) { retext_.push_back(std::move(apply)); }

namespace {

// Fills a drop-down with (text, data) items, keeping the items when only their texts changed.
void setItems(QComboBox* combo, const QList<std::pair<QString, QVariant>>& items) {
  // Clearing and refilling changes the current index, which must not look like a choice.
  const QSignalBlocker blocker(combo);
  bool same = combo->count() == items.size();
  // Only the data decides whether the items are the same. A change of language keeps the data and
  // goes on to the text update below, while a fourth entry next to three existing ones causes a
  // refill.
  for (int i = 0; same && i < items.size(); ++i) same = combo->itemData(i) == items[i].second;
  if (!same) {
    const QVariant current = combo->currentData();
    combo->clear();
    for (const auto& [text, data] : items) combo->addItem(text, data);
    // Keeps the selection if its data is still listed. Otherwise findData gives -1 and the first
    // item is taken; an empty list ends up with no selection.
    combo->setCurrentIndex(std::max(0, combo->findData(current)));
    return;
  }
  for (int i = 0; i < items.size(); ++i) {
    if (combo->itemText(i) != items[i].first) combo->setItemText(i, items[i].first);
  }
}

// Called on each update, so a text that has not changed is left alone.
void setLabel(QLabel* label, const QString& text) {
  if (label->text() != text) core::widgets::setPlainText(label, text);
}

}  // namespace

// Copies the page's state into the controls and never the other way. Signals are blocked wherever
// a value is set, since a handler would otherwise take it for an edit and schedule another update.
void SpeechRoutingSettingsPage::applyValues() {
  const auto table = read(core::i18n::effectiveI18nProvider);
  localEntry_->setEnabled(!busy_ && static_cast<bool>(services_.openLocalInputSettings));
  guestEntry_->setEnabled(!busy_ && static_cast<bool>(openVoiceGuests_));
  {
    // A configured profile keeps its own item so that saving without touching the field keeps it.
    QList<std::pair<QString, QVariant>> items{
        {settings::tr(table, "settings.speech.permission_profile.restricted", "受限"), int(SpeechBuiltInProfile::restricted)},
        {settings::tr(table, "settings.speech.permission_profile.standard", "标准"), int(SpeechBuiltInProfile::standard)},
        {settings::tr(table, "settings.speech.permission_profile.autonomous", "自动执行"), int(SpeechBuiltInProfile::autonomous)}};
    if (const auto& id = choices_.permissionProfile.configuredProfileId) {
      items.append({settings::tr(table, "settings.speech.permission_profile.configured", "已配置的权限配置（{id}）", {{"id", *id}}),
                    QString::fromLatin1(kConfiguredProfile)});
    }
    setItems(profile_, items);
    // The blocker inside setItems() has already ended, so this selection needs one of its own.
    const QSignalBlocker blocker(profile_);
    // A configured id wins over a built-in profile; with neither present the standard profile is
    // shown.
    const QVariant wanted = choices_.permissionProfile.configuredProfileId
                                ? QVariant(QString::fromLatin1(kConfiguredProfile))
                                : QVariant(int(choices_.permissionProfile.builtIn.value_or(SpeechBuiltInProfile::standard)));
    profile_->setCurrentIndex(std::max(0, profile_->findData(wanted)));
    profile_->setEnabled(!busy_);
  }
  for (auto& [capability, card] : cards_) applyCard(capability, card);

  // The status line and the retry of a first load that failed: made once, shown while they apply.
  const std::optional<QString> line =
      !errorText_ ? std::nullopt
                  : std::optional<QString>(saveFailed_ ? settings::tr(table, "settings.speech.save_failed",
                                                                      "语音路由设置保存失败，当前设置未改变：{error}",
                                                                      {{"error", *errorText_}})
                                                       : *errorText_);
  if (line) {
    // Without a line the label keeps its old text and is only hidden.
    setLabel(status_, *line);
    if (status_->accessibleName() != *line) status_->setAccessibleName(*line);
  }
  status_->setVisible(line.has_value());
  // Offered only while there is no policy, that is after a failed first load. After a failed save
  // the save button itself is the way to try again.
  retry_->setVisible(line.has_value() && !policy_ && !busy_);
  // Compared with the line shown last, so an update that repeats the same message does not ask for
  // the focus again. If an update without a line came in between, the same text counts as new.
  if (line != shownError_) {
    shownError_ = line;
    // A new status line: the save button takes the focus once it can be pressed.
    focusSaveWhenEnabled_ = line.has_value();
  }
  // Without a policy read there is nothing to save onto: the button says so by being off.
  save_->setEnabled(!busy_ && policy_.has_value());
  // A disabled button cannot take the focus, so the request waits until saving is possible. It is
  // used up once; otherwise each later update would pull the focus away from the control the user
  // has moved to.
  if (errorText_ && save_->isEnabled() && focusSaveWhenEnabled_) {
    focusSaveWhenEnabled_ = false;
    save_->setFocus();
  }
}

// Fills one capability's card from its choices. Lists come first and selections after them,
// because a selection is looked up by item data in the list just filled.
void SpeechRoutingSettingsPage::applyCard(SpeechCapability capability, CardControls& card) {
  const auto table = read(core::i18n::effectiveI18nProvider);
  const auto& choices = choices_.of(capability);
  const auto providerCapability =
      capability == SpeechCapability::asr ? ProviderCapability::speechToText : ProviderCapability::textToSpeech;
  QList<std::pair<QString, QVariant>> cloudItems;
  for (const auto& provider : providers_) {
    // The same provider can appear on both cards, on one or on neither, depending on the
    // capabilities it reports.
    if (provider.capabilities.contains(providerCapability)) cloudItems.append({provider.name, provider.providerId});
  }
  QList<std::pair<QString, QVariant>> preferredItems;
  // The built-in engine is listed only if the choices have it, so the box holds three or four
  // items. An item's index therefore does not tell its kind, and the code goes by the item data.
  if (choices.nodeBuiltin) preferredItems.append({backendLabel(table, SpeechBackendKind::nodeBuiltin), int(SpeechBackendKind::nodeBuiltin)});
  for (const auto kind : {SpeechBackendKind::plugin, SpeechBackendKind::lan, SpeechBackendKind::cloud}) {
    preferredItems.append({backendLabel(table, kind), int(kind)});
  }
  setItems(card.preferred, preferredItems);
  // Shown but not selectable without a provider that offers the capability.
  const int cloudIndex = card.preferred->findData(int(SpeechBackendKind::cloud));
  // Qt's standard item model keeps an item's flags under this role: 0 clears them, which greys the
  // entry out, and an invalid variant brings the defaults back. It has to follow setItems(), since
  // a refill would lose it.
  card.preferred->setItemData(cloudIndex, cloudItems.isEmpty() ? QVariant(0) : QVariant(), Qt::UserRole - 1);
  setItems(card.cloud, cloudItems);
  QList<std::pair<QString, QVariant>> pluginItems{
      {settings::tr(table, "settings.speech.plugin_provider.auto", "自动选择可用插件"), QString::fromLatin1(kAutomaticPlugin)}};
  for (const auto& option : pluginOptions_[capability]) pluginItems.append({option.label, option.pluginId});
  setItems(card.plugin, pluginItems);

  const auto select = [this](QComboBox* box, const QVariant& value, int fallback) {
    const QSignalBlocker blocker(box);
    const int index = box->findData(value);
    // A value that is not listed falls back to the given index without touching the choices.
    box->setCurrentIndex(index >= 0 ? index : fallback);
    box->setEnabled(!busy_);
  };
  select(card.preferred, int(choices.preferred), 0);
  // With -1 the box stays empty when the chosen provider is not listed, so it does not suggest one
  // that was never picked.
  select(card.cloud, choices.cloudProviderId, -1);
  // A fixed plugin that is gone shows the automatic item but keeps its id until the user chooses.
  select(card.plugin, choices.pluginId.isEmpty() ? QVariant(QString::fromLatin1(kAutomaticPlugin)) : QVariant(choices.pluginId), 0);
  // Derived from the choices at each update, so the chips follow unsaved edits. With an order of
  // three, the first three chips read 1 to 3 and the fourth is hidden.
  const auto order = speechFallbackOrder(choices);
  for (int i = 0; i < card.chips.size(); ++i) {
    auto* chip = card.chips[i];
    chip->setVisible(i < order.size());
    if (i < order.size()) setLabel(chip, QStringLiteral("%1  %2").arg(i + 1).arg(backendLabel(table, order[i])));
  }
  // setChecked emits toggled, whose handler edits the choices and schedules an update; blocking
  // keeps an update from causing the next one.
  const auto setSwitch = [](QCheckBox* box, bool value, bool enabled) {
    const QSignalBlocker blocker(box);
    box->setChecked(value);
    box->setEnabled(enabled);
  };
  setSwitch(card.lan, choices.allowLan, !busy_);
  setSwitch(card.remote, choices.allowRemote, !busy_);
  // Can be switched only when a cloud provider is chosen. A value set earlier is still shown while
  // the switch is disabled.
  setSwitch(card.paid, choices.allowPaid, !busy_ && !choices.cloudProviderId.isEmpty());
}

// Called once, while content_ is still null. Most widgets start without text or value: the
// callbacks collected by texts() and then applyValues() fill them in the same updatePage() call.
void SpeechRoutingSettingsPage::buildContent() {
  // Both kinds of state are made once; updatePage() shows one and sets the other's values.
  loading_ = new QWidget(bodyWidget());
  {
    auto* column = new QVBoxLayout(loading_);
    column->setContentsMargins(Insets::none);
    auto* spinner = new BusySpinner(28, 2.5, loading_);
    spinner->setObjectName(QStringLiteral("speech_routing_status"));
    texts([spinner](const TextTable& t) { spinner->setAccessibleName(settings::tr(t, "settings.speech.loading", "正在加载语音助手设置")); });
    column->addSpacing(80);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  body()->addWidget(loading_);
  content_ = new QWidget(bodyWidget());
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  body()->addWidget(content_);
  QPointer<SpeechRoutingSettingsPage> self(this);
  auto* description = caption(content_, {}, core::theme::TextRole::bodyMedium, "secondary");
  texts([description](const TextTable& t) {
    description->setText(settings::tr(t, "settings.speech.description",
                                      "语音识别和语音合成可按顺序使用本机插件、沃岚共享网络内的设备或云端 AI 服务。"));
  });
  column->addWidget(description);
  auto* local = entryRow(content_, QStringLiteral("voice_assistant_local_settings"), QStringLiteral("settings_voice"));
  texts([local](const TextTable& t) {
    setEntryTexts(local, settings::tr(t, "settings.speech.local_input", "唤醒词、实时识别与声纹"),
                  settings::tr(t, "settings.speech.local_input.desc", "配置全局 KWS、ASR 模型与授权声纹；适用于语音助手和工作台输入。"));
  });
  localEntry_ = local;
  connect(local, &QPushButton::clicked, this, [self] {
    if (self) (void)self->openLocalInput();
  });
  column->addWidget(local);
  auto* guests = entryRow(content_, QStringLiteral("speech_voice_guest_settings_entry"), QStringLiteral("admin_panel_settings"));
  texts([guests](const TextTable& t) {
    setEntryTexts(guests, settings::tr(t, "settings.voice_guest.title", "语音访客"),
                  settings::tr(t, "settings.voice_guest.entry.desc", "管理可以使用语音助手的访客"));
  });
  guestEntry_ = guests;
  connect(guests, &QPushButton::clicked, this, [self] {
    if (self && self->openVoiceGuests_) self->openVoiceGuests_();
  });
  column->addWidget(guests);
  column->addWidget(new VoiceAudioDeviceCard(content_));

  QVBoxLayout* profileColumn = nullptr;
  auto* profileCard = cardFrame(content_, &profileColumn);
  auto* profileLabel = caption(profileCard, {});
  profileColumn->addWidget(profileLabel);
  auto* profile = new QComboBox(profileCard);
  profile->setObjectName(QStringLiteral("speech_permission_profile"));
  // Ties the label to the box, so assistive technology can connect the two.
  profileLabel->setBuddy(profile);
  texts([profileLabel, profile](const TextTable& t) {
    profileLabel->setText(settings::tr(t, "settings.speech.permission_profile", "语音权限配置"));
    core::widgets::setComboBoxTitle(profile, profileLabel->text());
  });
  profile_ = profile;
  // activated is emitted only for a choice made by the user, not when applyValues() sets the
  // index.
  connect(profile, &QComboBox::activated, this, [self, profile](int index) {
    if (!self) return;
    const QVariant data = profile->itemData(index);
    // The configured entry carries a text, not a number. Without this return toInt() would give 0,
    // and picking the entry again would replace the configured profile by whichever built-in one
    // has that value.
    if (data.toString() == QLatin1String(kConfiguredProfile)) return;
    // Also drops a configured id, so the next update no longer lists the entry for it.
    self->choices_.permissionProfile = SpeechPermissionProfile{static_cast<SpeechBuiltInProfile>(data.toInt()), std::nullopt};
    self->scheduleUpdate();
  });
  profileColumn->addWidget(profile);
  auto* profileNote = caption(profileCard, {}, core::theme::TextRole::bodySmall, "secondary");
  texts([profileNote](const TextTable& t) {
    profileNote->setText(settings::tr(t, "settings.speech.permission_profile.desc",
                                      "云端、共享网络和插件执行仍受此权限配置约束；路由开关不会自行授权。"));
  });
  profileColumn->addWidget(profileNote);
  column->addWidget(profileCard);

  column->addWidget(capabilityCard(content_, SpeechCapability::asr));
  column->addWidget(capabilityCard(content_, SpeechCapability::tts));

  status_ = caption(content_, {}, core::theme::TextRole::bodyMedium, "error");
  status_->setObjectName(QStringLiteral("speech_routing_status"));
  status_->hide();
  column->addWidget(status_);
  // A first load that failed can be tried again from here.
  retry_ = new QPushButton(content_);
  retry_->setObjectName(QStringLiteral("speech_routing_retry"));
  core::theme::setVariant(retry_, "variant", "outlined");
  texts([retry = retry_](const TextTable& t) { retry->setText(core::widgets::escapeMnemonics(settings::tr(t, "common.retry", "重试"))); });
  connect(retry_, &QPushButton::clicked, this, [self] {
    if (!self) return;
    // Clearing the error first lets updatePage() count the page as loading again, so the spinner
    // replaces the content during the retry.
    self->errorText_.reset();
    self->scheduleUpdate();
    (void)self->load();
  });
  retry_->hide();
  column->addWidget(retry_, 0, Qt::AlignLeft);
  auto* save = new QPushButton(content_);
  save->setObjectName(QStringLiteral("speech-routing-save"));
  core::theme::setVariant(save, "variant", "filled");
  save->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("save"),
                                                 core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onPrimary), 18));
  texts([save](const TextTable& t) { save->setText(core::widgets::escapeMnemonics(settings::tr(t, "common.save", "保存"))); });
  connect(save, &QPushButton::clicked, this, [self] {
    if (self) (void)self->save();
  });
  column->addWidget(save, 0, Qt::AlignRight);
  save_ = save;
  column->addStretch(1);
}

// Builds the card for one capability and records in cards_ the controls that applyCard() sets
// later. It is called once for each capability; the number in the object names keeps the two
// cards' controls apart.
QWidget* SpeechRoutingSettingsPage::capabilityCard(QWidget* host, SpeechCapability capability) {
  const bool asr = capability == SpeechCapability::asr;
  const int n = int(capability);
  CardControls& controls = cards_[capability];
  QPointer<SpeechRoutingSettingsPage> self(this);
  // The way by which this card's controls edit the choices. The update it schedules also refreshes
  // what depends on the edit, such as the fallback chips and the switch for paid services.
  const auto change = [self, capability](std::function<void(SpeechCapabilityChoices&)> apply) {
    if (!self) return;
    apply(self->choices_.of(capability));
    self->scheduleUpdate();
  };

  QVBoxLayout* column = nullptr;
  auto* card = cardFrame(host, &column);
  card->setObjectName(QStringLiteral("speech-card-%1").arg(n));
  // Adds a caption whose text is computed again for each new language. The function is stored
  // beyond this call, so it must capture by value; the keys and fallbacks passed along are string
  // literals and stay valid.
  const auto said = [this, card, column](core::theme::TextRole role, const char* tone,
                                        std::function<QString(const TextTable&)> text) {
    auto* label = caption(card, {}, role, tone);
    texts([label, text = std::move(text)](const TextTable& t) { label->setText(text(t)); });
    column->addWidget(label);
    return label;
  };
  said(core::theme::TextRole::titleMedium, nullptr, [asr](const TextTable& t) {
    return asr ? settings::tr(t, "settings.speech.asr", "语音转文字") : settings::tr(t, "settings.speech.tts", "文字转语音");
  });

  const auto combo = [&](const char* key, const char* fallback, const QString& name) {
    auto* box = new QComboBox(card);
    auto* text = said(core::theme::TextRole::labelLarge, nullptr,
                      [key, fallback](const TextTable& t) { return settings::tr(t, key, fallback); });
    // Reads the label's text and so must be registered after the callback that sets it, which
    // said() has just done.
    texts([text, box](const TextTable&) { core::widgets::setComboBoxTitle(box, text->text()); });
    box->setObjectName(name);
    text->setBuddy(box);
    column->addWidget(box);
    return box;
  };
  auto* preferred = combo("settings.speech.preferred", "优先处理方式", QStringLiteral("speech-preferred-%1").arg(n));
  controls.preferred = preferred;
  connect(preferred, &QComboBox::activated, this, [change, preferred](int index) {
    // Taken from the item data because the index shifts: the plugin entry is at index 1 when the
    // built-in engine is listed and at 0 when it is not.
    const auto kind = static_cast<SpeechBackendKind>(preferred->itemData(index).toInt());
    change([kind](SpeechCapabilityChoices& c) { c.preferred = kind; });
  });

  auto* cloud = combo("settings.speech.cloud_provider", "已配置的云端 AI 服务", QStringLiteral("speech-cloud-provider-%1").arg(n));
  controls.cloud = cloud;
  connect(cloud, &QComboBox::activated, this, [change, cloud](int index) {
    const QString id = cloud->itemData(index).toString();
    change([id](SpeechCapabilityChoices& c) { c.cloudProviderId = id; });
  });

  auto* plugin = combo("settings.speech.plugin_provider", "本机插件选择", QStringLiteral("speech-plugin-%1").arg(n));
  controls.plugin = plugin;
  connect(plugin, &QComboBox::activated, this, [change, plugin](int index) {
    QString id = plugin->itemData(index).toString();
    // An empty id means automatic selection; applyCard() maps it back to this entry.
    if (id == QLatin1String(kAutomaticPlugin)) id.clear();
    change([id](SpeechCapabilityChoices& c) { c.pluginId = id; });
  });
  said(core::theme::TextRole::bodySmall, "secondary", [](const TextTable& t) {
    return settings::tr(t, "settings.speech.plugin_provider.desc", "自动选择会在请求开始时冻结一个健康实例；固定选择只使用指定插件。");
  });

  said(core::theme::TextRole::labelLarge, nullptr,
       [](const TextTable& t) { return settings::tr(t, "settings.speech.fallback_order", "自动回退顺序"); });
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::sm);
  // One chip per backend the order can hold; those past its length stay hidden.
  for (int i = 0; i < 4; ++i) {
    auto* chip = new QLabel(card);
    chip->setTextFormat(Qt::PlainText);
    // The position in this list is the rank applyCard() shows, so the chips must be appended in
    // the order they are laid out.
    controls.chips.append(chip);
    chip->setObjectName(QStringLiteral("speech-fallback-%1-%2").arg(n).arg(i));
    core::theme::setVariant(chip, "variant", "chip");
    core::theme::setTextRole(chip, core::theme::TextRole::labelMedium);
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  column->addLayout(chips);
  said(core::theme::TextRole::bodySmall, "muted", [asr](const TextTable& t) {
    return asr ? settings::tr(t, "settings.speech.asr.compatibility",
                              "实时转写需要支持流式处理的本机插件；共享网络和云端当前用于单次识别。语言、格式和采样率会在执行前检查。")
               : settings::tr(t, "settings.speech.tts.compatibility",
                              "实时文字流需要支持双向流式处理的本机插件；普通合成可按上述顺序安全回退。");
  });
  const auto toggle = [&](const char* key, const char* fallback, const char* descKey, const char* descFallback,
                          const QString& name, std::function<void(bool)> changed) {
    auto* box = switchRow(card, column, name, std::move(changed));
    // switchRow() returns only the box; its description is the item it added last. The cast is
    // unchecked, so nothing may be added to the column between these two lines.
    auto* note = static_cast<QLabel*>(column->itemAt(column->count() - 1)->widget());
    texts([box, note, key, fallback, descKey, descFallback](const TextTable& t) {
      const QString description = settings::tr(t, descKey, descFallback);
      box->setText(core::widgets::escapeMnemonics(settings::tr(t, key, fallback)));
      box->setAccessibleDescription(description);
      note->setText(description);
    });
    return box;
  };
  controls.lan = toggle("settings.speech.allow_lan", "允许在沃岚共享网络内处理", "settings.speech.allow_lan.desc",
                        "音频或文本只发送到同一受信空间内的可用设备；关闭后会跳过此方式。", QStringLiteral("speech-lan-%1").arg(n),
                        [change](bool on) { change([on](SpeechCapabilityChoices& c) { c.allowLan = on; }); });
  controls.remote = toggle("settings.speech.allow_remote", "允许将语音或文本发送到云端", "settings.speech.allow_remote.desc",
                           "关闭后，本机或共享网络不可用时也不会自动发送到云端。", QStringLiteral("speech-cloud-%1").arg(n),
                           [change](bool on) { change([on](SpeechCapabilityChoices& c) { c.allowRemote = on; }); });
  controls.paid = toggle("settings.speech.allow_paid", "允许使用可能产生费用的云端语音服务", "settings.speech.allow_paid.desc",
                         "关闭后，自动路由不会选择标记为付费的云端处理。", QStringLiteral("speech-paid-%1").arg(n),
                         [change](bool on) { change([on](SpeechCapabilityChoices& c) { c.allowPaid = on; }); });
  return card;
}

QWidget* makeSpeechRoutingSettingsPage(std::function<void()> onOpenVoiceGuestSettings,
                                       std::function<QCoro::Task<void>(QWidget* context)> openLocalInputSettings) {
  // Created by the first call and kept until the program ends, so the plain pointer given to each
  // page stays valid. Sharing one catalogue also gives the pages the same provider key for their
  // plugin lists.
  static const auto catalog = makeSpeechPluginCatalog();
  // No provider gateway is passed, so load() takes the one from the page's scope.
  return new SpeechRoutingSettingsPage(
      {.routing = &speechRoutingService(), .plugins = catalog.get(), .openLocalInputSettings = std::move(openLocalInputSettings)},
      std::move(onOpenVoiceGuestSettings));
}

}  // namespace features::settings
