/*
 * Lets the user pick the microphone and the speaker for voice, and saves the pick through the
 * voice device provider. updateView watches the provider and the translations and rebuilds both
 * drop-downs from that state. A pick runs choose, which turns it into a selection for both
 * directions, awaits the save and schedules another update. The card keeps only a saving flag and
 * the last save's error text for itself; the selected devices are taken from the provider's state
 * at every refill.
 */
#include "features/settings/presentation/widgets/voice_audio_device_card.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/busy_spinner.h"
#include "features/voice/domain/voice_device_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace m = features::voice;

// Gives the item data to select in the drop-down, so it must match what fill stores with each
// item. Missing settings, no selection for this direction, or any mode but fixed all give the
// system default entry.
QString voiceAudioCurrentValue(const m::VoiceDeviceState& state, m::AudioRouterDeviceKind kind) {
  if (!state.settings) return QString::fromLatin1(kSystemDefaultDevice);
  const auto& selection = kind == m::AudioRouterDeviceKind::input ? state.settings->input : state.settings->output;
  if (!selection || selection->mode != m::AudioRouterSelectionMode::fixed) return QString::fromLatin1(kSystemDefaultDevice);
  return selection->fixedDeviceId;
}

// Returns both directions because a save sends them together; the one not being changed is carried
// over. For example, picking "mic-2" as input at generation 7 with no stored output gives a fixed
// input "mic-2" expecting generation 7, and an output on the system default.
std::optional<VoiceAudioSelections> voiceAudioSelectionsFor(const m::VoiceDeviceState& state, m::AudioRouterDeviceKind kind,
                                                           const QString& value) {
  // Nothing can be chosen until the settings are loaded without error; generation 0 counts as
  // having no device list.
  if (!state.settings || state.loading || state.error || state.generation == 0) return std::nullopt;
  m::AudioRouterDeviceSelection chosen;
  chosen.kind = kind;
  if (value == QLatin1String(kSystemDefaultDevice)) {
    chosen.mode = m::AudioRouterSelectionMode::systemDefault;
  } else {
    chosen.mode = m::AudioRouterSelectionMode::fixed;
    chosen.fixedDeviceId = value;
    // A fixed id goes out with the generation of the device list it was picked from. The system
    // default names no device, so it carries none.
    chosen.expectedDeviceGeneration = state.generation;
  }
  const auto current = [&](m::AudioRouterDeviceKind k) {
    const auto& stored = k == m::AudioRouterDeviceKind::input ? state.settings->input : state.settings->output;
    // A stored selection is copied whole, including the generation it already holds.
    if (stored) return *stored;
    m::AudioRouterDeviceSelection fallback;
    fallback.kind = k;
    fallback.mode = m::AudioRouterSelectionMode::systemDefault;
    return fallback;
  };
  VoiceAudioSelections out;
  out.input = kind == m::AudioRouterDeviceKind::input ? chosen : current(m::AudioRouterDeviceKind::input);
  out.output = kind == m::AudioRouterDeviceKind::output ? chosen : current(m::AudioRouterDeviceKind::output);
  return out;
}

// Sets no visible text: updateView writes it all, so a change of language reaches every label.
VoiceAudioDeviceCard::VoiceAudioDeviceCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("voice_audio_device_card"));
  core::theme::setVariant(this, "surface", "card");
  // A QWidget subclass doesn't paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  column->setSpacing(Spacing::md);
  title_ = new QLabel(this);
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  core::widgets::setAccessibleRole(title_, QAccessible::Heading);
  column->addWidget(title_);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  core::theme::setTextRole(description_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(description_, "tone", "secondary");
  column->addWidget(description_);
  loading_ = new BusySpinner(20, 2, this);
  loading_->setObjectName(QStringLiteral("speech_device_status"));
  column->addWidget(loading_, 0, Qt::AlignHCenter);
  const auto addChoice = [&](QLabel*& label, QComboBox*& combo, const char* key, m::AudioRouterDeviceKind kind) {
    label = new QLabel(this);
    core::theme::setTextRole(label, core::theme::TextRole::labelLarge);
    column->addWidget(label);
    combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(key));
    label->setBuddy(combo);
    QPointer<VoiceAudioDeviceCard> self(this);
    // The connection outlives this constructor call, so it takes a copy of the pointer instead of
    // the reference parameter.
    QComboBox* box = combo;
    // activated fires only for a user's pick, not for setCurrentIndex, so refilling the list can't
    // start a save.
    connect(combo, &QComboBox::activated, this, [self, box, kind](int index) {
      // The item data holds the device id; the label is only for display. The task is dropped on
      // purpose: a QCoro task starts at once and runs on without its handle.
      if (self) (void)self->choose(kind, box->itemData(index).toString());
    });
    column->addWidget(combo);
  };
  addChoice(inputLabel_, input_, "speech_input_device", m::AudioRouterDeviceKind::input);
  addChoice(outputLabel_, output_, "speech_output_device", m::AudioRouterDeviceKind::output);
  auto* bar = new QProgressBar(this);
  // An empty range makes the bar a busy indicator without a percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(3);
  bar->setObjectName(QStringLiteral("speech_device_saving"));
  saving_bar_ = bar;
  column->addWidget(bar);
  error_ = new QLabel(this);
  error_->setWordWrap(true);
  core::theme::setTextRole(error_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(error_, "tone", "error");
  column->addWidget(error_);
  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("speech_device_retry"));
  core::theme::setVariant(retry_, "variant", "text");
  connect(retry_, &QPushButton::clicked, this, [this] {
    // Outside a provider scope there is nothing to read from, so the click does nothing.
    if (scope() != nullptr) (void)read(m::voiceDeviceProvider.notifier()).refresh();
  });
  column->addWidget(retry_, 0, Qt::AlignLeft);
}

void VoiceAudioDeviceCard::fill(QComboBox* combo, const m::VoiceDeviceState& state, m::AudioRouterDeviceKind kind,
                                bool enabled) {
  // A plain read is enough, as updateView already watches the translations and calls this again
  // when they change.
  const auto table = read(core::i18n::effectiveI18nProvider);
  // Clearing and refilling moves the current index several times; blocking keeps those steps from
  // reaching listeners as changes.
  const QSignalBlocker block(combo);
  combo->clear();
  combo->addItem(settings::tr(table, "settings.speech.devices.system_default", "跟随系统默认"),
                 QString::fromLatin1(kSystemDefaultDevice));
  for (const auto& device : state.devices) {
    // Devices that are present but not available are left out, so a stored fixed device in that
    // state has no entry to select.
    if (device.kind != kind || device.availability != m::AudioRouterDeviceAvailability::available) continue;
    combo->addItem(device.label, device.deviceId);
    combo->setItemData(combo->count() - 1, core::widgets::plainToolTip(device.label), Qt::ToolTipRole);
  }
  // A fixed device that is gone shows nothing selected rather than pretending to follow the system.
  combo->setCurrentIndex(combo->findData(voiceAudioCurrentValue(state, kind)));
  combo->setEnabled(enabled);
}

// The two watch calls tie the card to the provider and the translations; everything below is set
// again from their current values on each run.
void VoiceAudioDeviceCard::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(m::voiceDeviceProvider);
  title_->setText(settings::tr(table, "settings.speech.devices.title", "输入与输出设备"));
  description_->setText(settings::tr(table, "settings.speech.devices.description",
                                     "设备由 Node Agent 权威管理；固定麦克风丢失时会停止聆听，不会静默切换。"));
  loading_->setVisible(state.loading);
  loading_->setAccessibleName(settings::tr(table, "settings.speech.devices.loading", "正在读取音频设备"));
  for (auto* w : std::initializer_list<QWidget*>{inputLabel_, input_, outputLabel_, output_}) w->setVisible(!state.loading);
  inputLabel_->setText(settings::tr(table, "settings.speech.devices.input", "麦克风"));
  outputLabel_->setText(settings::tr(table, "settings.speech.devices.output", "扬声器"));
  core::widgets::setComboBoxTitle(input_, inputLabel_->text());
  core::widgets::setComboBoxTitle(output_, outputLabel_->text());
  // Both lists are locked during a save, since each save writes input and output together.
  const bool enabled = !saving_ && state.isReady();
  fill(input_, state, m::AudioRouterDeviceKind::input, enabled);
  fill(output_, state, m::AudioRouterDeviceKind::output, enabled);
  saving_bar_->setVisible(saving_);
  saving_bar_->setAccessibleName(settings::tr(table, "settings.speech.devices.saving", "正在保存音频设备选择"));
  // The error of the card's own last save comes before the provider's error; either one shows the
  // message and the retry button.
  const std::optional<QString> error =
      errorText_ ? errorText_ : (state.error ? std::optional(core::services::publicErrorMessage(state.error)) : std::nullopt);
  error_->setVisible(error.has_value());
  core::widgets::setPlainText(error_, error.value_or(QString()));
  retry_->setVisible(error.has_value());
  retry_->setEnabled(!saving_);
  retry_->setText(settings::tr(table, "common.retry", "重试"));
  retry_->setAccessibleName(retry_->text());
}

// The value is taken by copy because a coroutine may still need its arguments after the caller's
// temporary string is gone.
QCoro::Task<void> VoiceAudioDeviceCard::choose(m::AudioRouterDeviceKind kind, QString value) {
  if (scope() == nullptr) co_return;
  const auto state = read(m::voiceDeviceProvider);
  const auto selections = voiceAudioSelectionsFor(state, kind, value);
  // No suspension lies between this check and setting saving_, so on the GUI thread two picks
  // can't both get past it.
  if (!selections || saving_) co_return;
  QPointer<VoiceAudioDeviceCard> self(this);
  saving_ = true;
  errorText_.reset();
  // Shows the progress bar and refills the lists from the provider, so they show its stored
  // selection, not the pick, until its state changes.
  scheduleUpdate();
  std::exception_ptr failure;
  try {
    auto task = read(m::voiceDeviceProvider.notifier()).updateSelection(selections->input, selections->output);
    co_await std::move(task);
  } catch (...) {
    // Only a local is written here, because the card may have been deleted while the save was
    // awaited.
    failure = std::current_exception();
  }
  // Must come before any member is touched after the await; the save itself has already finished
  // by then.
  if (!self) co_return;
  if (failure) errorText_ = core::services::publicErrorMessage(failure);
  // Cleared after success and failure alike, otherwise the lists and the retry button would stay
  // disabled.
  saving_ = false;
  scheduleUpdate();
}

}  // namespace features::settings
