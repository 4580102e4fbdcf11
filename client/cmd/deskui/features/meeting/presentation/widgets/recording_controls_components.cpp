/*
 * Supplies the parts of the recording bar: a duration formatter, an outlined button, a timer label
 * and a device selector. The button and the timer only display what their owner gives them. The
 * selector works on shared state instead: it fills its list from the device providers and writes
 * the user's choice back to the provider of the selected device, which updateView watches in turn.
 * The filling_ flag keeps that circle from feeding itself.
 */
#include "features/meeting/presentation/widgets/recording_controls_components.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/meeting/presentation/providers/recording_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

// Fractions of a second are cut off, negative times count as zero, and hours appear only once
// there are any: 65,000 ms gives "01:05", 3,725,999 ms gives "01:02:05".
QString formatRecordingDuration(std::chrono::milliseconds elapsed) {
  const qint64 total = std::max<qint64>(0, elapsed.count() / 1000);
  const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  const qint64 h = total / 3600;
  const qint64 m = (total % 3600) / 60;
  const qint64 s = total % 60;
  return h > 0 ? two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s) : two(m) + QLatin1Char(':') + two(s);
}

RecordingControlButton::RecordingControlButton(const QString& key, const QString& icon, std::optional<MeetingTone> tone,
                                               QWidget* parent)
    : QPushButton(parent), tone_(tone) {
  setObjectName(key);
  setAutoDefault(false);
  // The icon is drawn in a fixed colour, so its name is kept for applyTone to draw it anew when
  // the theme changes.
  setProperty("meetingIcon", icon);
  core::theme::onThemeChange(this, [this] { applyTone(); });
}

// With a tone, icon, border and text share one colour. Without one the icon takes the hint colour,
// the border the outline variant and the text the normal surface colour.
void RecordingControlButton::applyTone() {
  const QColor colour = tone_ ? meetingToneColor(this, *tone_) : meetingToneColor(this, MeetingTone::hint);
  setIcon(core::theme::MaterialIcons::icon(property("meetingIcon").toString(), colour, 18));
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QString border = tone_ ? colour.name() : core::theme::cssColor(scheme.outlineVariant);
  setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:18px;padding:6px 14px;color:%2;}")
                    .arg(border, tone_ ? colour.name() : core::theme::cssColor(scheme.onSurface)));
}

RecordingTimerText::RecordingTimerText(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("meeting_recording_timer"));
  // A fixed width and a monospaced font keep the neighbouring controls from shifting as the digits
  // change.
  setFixedWidth(88);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSize(16);
  mono.setWeight(QFont::DemiBold);
  setFont(mono);
}

// Despite its name this does not make the label visible, and it hides QWidget::show for callers of
// this type; the owner sets visibility separately.
void RecordingTimerText::show(std::chrono::milliseconds elapsed, RecordingState state) {
  core::widgets::setPlainText(this, formatRecordingDuration(elapsed));
  setStyleSheet(QStringLiteral("color:%1;").arg(
      meetingToneColor(this, state == RecordingState::paused ? MeetingTone::warning : MeetingTone::error).name()));
}

// The output flag is fixed for the widget's life and selects the names, icon, texts and providers,
// so one class serves microphones and speakers.
RecordingDeviceSelector::RecordingDeviceSelector(int maxWidth, bool output, QWidget* parent)
    : ConsumerWidget(parent), output_(output) {
  setObjectName(output ? QStringLiteral("meeting_output_device_selector") : QStringLiteral("meeting_input_device_selector"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::xs);
  icon_ = meetingIcon(this, output ? QStringLiteral("volume_up") : QStringLiteral("mic"), 16, MeetingTone::hint);
  row->addWidget(icon_);
  combo_ = new QComboBox(this);
  combo_->setObjectName(output ? QStringLiteral("meeting_output_device") : QStringLiteral("meeting_input_device"));
  row->addWidget(combo_);
  refresh_ = meetingIconButton(this, output ? QStringLiteral("meeting_output_device_refresh")
                                            : QStringLiteral("meeting_input_device_refresh"),
                               QStringLiteral("refresh"), MeetingTone::hint, 16);
  refresh_->setFixedSize(28, 28);
  row->addWidget(refresh_);
  // As wide as a narrow bar, the selector keeps its parts together at the start.
  row->addStretch(1);
  setMaxWidth(maxWidth);
  connect(refresh_, &QToolButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->read(recordingControllerProvider)->refreshInputDevices();
  });
  // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so restoring
  // the selection does not write it back.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    auto* scope = core::state::findScope(this);
    if (filling_ || !scope) return;
    const QString id = combo_->itemData(index).toString();
    // The system default entry carries an empty id, which is stored as no selection rather than as
    // a device with an empty name.
    const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    scope->read((output_ ? selectedOutputDeviceIdProvider : selectedInputDeviceIdProvider).notifier()).setState(value);
  });
}

// Requests outside 120 to 260 are moved to the nearer limit: 220 stays, 332 becomes 260, 80
// becomes 120.
void RecordingDeviceSelector::setMaxWidth(int maxWidth) { combo_->setFixedWidth(std::clamp(maxWidth, 120, 260)); }

void RecordingDeviceSelector::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto devices = watch(output_ ? audioOutputDevicesProvider : audioInputDevicesProvider);
  const auto selected = watch(output_ ? selectedOutputDeviceIdProvider : selectedInputDeviceIdProvider);
  // Stays set until the end of the update, so a handler running meanwhile does not take the refill
  // for a choice.
  filling_ = true;
  const QString systemDefault = output_ ? mtr(table, "meeting.recording.default_speaker", "系统默认输出设备")
                                        : mtr(table, "meeting.recording.default_mic", "系统默认麦克风");
  // The system default is placed first, so row 0 is the valid fallback used below even when no
  // device is known.
  QList<QPair<QString, QString>> entries{{systemDefault, QString()}};
  for (const auto& device : devices) {
    // A device without a label is listed by its id, so no row is blank.
    entries.append({device.label.isEmpty() ? device.id : device.label, device.id});
  }
  // The list is filled again only when its entries changed: an open list stays as it is.
  bool same = combo_->count() == entries.size();
  // The counts were compared first, so each index is valid in both lists; the loop ends at the
  // first difference. A changed label counts too, so a new language refills the list.
  for (int i = 0; same && i < entries.size(); ++i) {
    same = combo_->itemText(i) == entries[i].first && combo_->itemData(i).toString() == entries[i].second;
  }
  if (!same) {
    combo_->clear();
    for (const auto& [label, id] : entries) combo_->addItem(label, id);
  }
  // Set after any refill, because clearing the list loses the current row. A selected device that
  // is no longer listed gives -1, which becomes row 0; the stored selection is not changed by
  // that.
  const int index = selected ? combo_->findData(*selected) : 0;
  combo_->setCurrentIndex(std::max(0, index));
  // Named by what it chooses; its choice is its value.
  core::widgets::setComboBoxTitle(combo_, output_ ? mtr(table, "meeting.recording.output_device", "输出设备")
                                                  : mtr(table, "meeting.recording.microphone", "麦克风"));
  const QString tip = mtr(table, "meeting.recording.refresh_devices", "刷新设备列表");
  core::widgets::setPlainToolTip(refresh_, tip);
  refresh_->setAccessibleName(tip);
  filling_ = false;
}

}  // namespace features::meeting
