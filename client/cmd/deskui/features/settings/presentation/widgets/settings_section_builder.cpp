/*
 * Builds titled cards of setting rows that end in a switch, a dropdown or a text value. Each row
 * is a SettingsTile that fills the tile's title, subtitle and trailing slot through parts().
 * Values come in from the owner through the setters, and the user's changes go out through a
 * callback, after which the owner is expected to set the new value. The builder functions at the
 * end create a section or row and run its setters in one call.
 */
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include "features/settings/domain/developer_settings.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/desktop_focus_outline.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/store_bound_switch.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

SettingsSection::SettingsSection(const QString& icon, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(Spacing::xs, Spacing::none, Spacing::none, Spacing::none);
  header->setSpacing(Spacing::md);
  icon_ = new QLabel(this);
  // The icon name is copied into the callback because the icon is drawn again, in the new primary
  // colour, whenever the theme changes.
  core::theme::onThemeChange(icon_, [this, icon] {
    core::theme::MaterialIcons::setOn(icon_, icon, 20, toQColor(ThemeContextX::scheme(icon_).primary));
  });
  header->addWidget(icon_);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("settings_section_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
  core::theme::onThemeChange(title_, [this] {
    // Starts from the label's current font and adds only the weight, so the size of its text role
    // stays.
    QFont font = title_->font();
    font.setBold(true);
    title_->setFont(font);
    title_->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(core::theme::cssColor(ThemeContextX::scheme(title_).onSurface)));
  });
  header->addWidget(title_, 1);
  column->addLayout(header);
  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("settings_section_card"));
  core::theme::setVariant(card_, "surface", "card");
  rows_ = new QVBoxLayout(card_);
  rows_->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
  rows_->setSpacing(Spacing::none);
  column->addWidget(card_);
}

void SettingsSection::setTitle(const QString& title) {
  core::widgets::setPlainText(title_, title);
  card_->setAccessibleName(QString());
}

QString SettingsSection::title() const { return title_->text(); }

// Rows appear in the order they are added, and the layout makes the card their parent.
void SettingsSection::addRow(QWidget* row) { rows_->addWidget(row); }

void SettingsSection::addDivider(int inset) { rows_->addWidget(makeDivider(card_, inset)); }

void SettingsSection::clearRows() {
  // Callers fill the rows again at once: the scroll and focus around the card survive that.
  core::widgets::rebuildKeepingPlace(rows_, {});
}

SettingsSwitchRow::SettingsSwitchRow(QWidget* parent) : SettingsTile(QStringLiteral("toggle_on"), TileTone::primary, false, parent) {
  switch_ = new SettingsSwitch(this);
  // Stays disabled until setOnChanged is given a callback, so a row without an owner can't be
  // toggled.
  switch_->setEnabled(false);
  parts().setTrailing(switch_);
  // The switch shows the value it is given, not the tap: the owner decides what the value becomes.
  bound_ = new core::widgets::StoreBoundSwitch(switch_);
  // A press anywhere on the row goes through the switch's own click, so both ways of toggling
  // reach the same callback; with the switch disabled the press does nothing.
  connect(this, &SettingsTile::pressed, this, [this] {
    if (switch_->isEnabled()) {
      switch_->click();
    }
  });
}

void SettingsSwitchRow::setTexts(const QString& title, const QString& subtitle) {
  parts().setTitle(title);
  parts().setSubtitle(subtitle);
  // The switch is the control that takes focus, so it carries the row's texts for screen readers
  // itself.
  switch_->setAccessibleName(title);
  switch_->setAccessibleDescription(subtitle);
}

void SettingsSwitchRow::setValue(bool value) { bound_->show(value); }

bool SettingsSwitchRow::value() const { return bound_->shown(); }

void SettingsSwitchRow::setOnChanged(std::function<void(bool)> onChanged) {
  // Tested before the move below, since a moved-from function no longer tells whether it held a
  // callback. An empty one disables the switch.
  switch_->setEnabled(static_cast<bool>(onChanged));
  bound_->setWrite(std::move(onChanged));
}

// Maps a reading that may be pending or failed onto a two-state switch. Loading shows off and
// disabled. Unreadable also shows off, but with the unreadable text as subtitle, and stays enabled
// so that a press reads again. On and off show the value and pass a press to change.
void showReadSwitch(SettingsSwitchRow& row, SwitchReading reading, const QString& title, const QString& subtitle,
                    const QString& unreadable, std::function<void(bool)> change, std::function<void()> reread) {
  row.setTexts(title, reading == SwitchReading::unreadable ? unreadable : subtitle);
  row.setValue(reading == SwitchReading::on);
  switch (reading) {
    case SwitchReading::loading:
      row.setOnChanged(nullptr);
      break;
    case SwitchReading::unreadable:
      // The requested value is ignored: there is no known state to change, so the press only asks
      // for a new reading.
      row.setOnChanged([reread = std::move(reread)](bool) { reread(); });
      break;
    case SwitchReading::on:
    case SwitchReading::off:
      row.setOnChanged(std::move(change));
      break;
  }
}

SettingsDropdownRow::SettingsDropdownRow(QWidget* parent)
    : SettingsTile(QStringLiteral("tune"), TileTone::primary, false, parent) {
  combo_ = new QComboBox(this);
  combo_->setMinimumWidth(160);
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* outline = new core::widgets::DesktopFocusOutline(combo_, combo_, 8, this);
  // The outline wraps the combo box, so the outline and not the box goes into the trailing slot.
  parts().setTrailing(outline);
  // activated is emitted only for a choice by the user, not for setCurrentIndex, so setItems can't
  // call back into the owner. Choosing the current item again is reported too.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    if (onChanged_) {
      // Runs a copy, because the handler may refresh the row and replace onChanged_ while it is
      // still running.
      auto onChanged = onChanged_;
      onChanged(index);
    }
  });
}

void SettingsDropdownRow::setTexts(const QString& title, const QString& subtitle) {
  parts().setTitle(title);
  parts().setSubtitle(subtitle);
  core::widgets::setComboBoxTitle(combo_, title);
  combo_->setAccessibleDescription(subtitle);
}

// Brings the list and the selection in line with the owner's values. When the labels are
// unchanged, the items are left alone and only the index moves, so a refresh does not rebuild the
// list. An index of -1 selects nothing.
void SettingsDropdownRow::setItems(const QStringList& labels, int current) {
  // Clearing and refilling would pass through other indexes; nobody should hear of those.
  const QSignalBlocker block(combo_);
  bool same = combo_->count() == labels.size();
  for (int i = 0; same && i < labels.size(); ++i) {
    same = combo_->itemText(i) == labels[i];
  }
  if (!same) {
    combo_->clear();
    combo_->addItems(labels);
  }
  // Set even after a refill, because adding items to an empty combo box selects the first one.
  combo_->setCurrentIndex(current);
}

void SettingsDropdownRow::setOnChanged(std::function<void(int)> onChanged) { onChanged_ = std::move(onChanged); }

SettingsTextRow::SettingsTextRow(QWidget* parent) : SettingsTile(QStringLiteral("tune"), TileTone::primary, false, parent) {
  auto* trailing = new QWidget(this);
  auto* row = new QHBoxLayout(trailing);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  value_ = core::widgets::plainLabel(QString(), trailing);
  value_->setObjectName(QStringLiteral("settings_text_value"));
  value_->setProperty("tone", QStringLiteral("muted"));
  // Together with the word wrap this keeps a long value from pushing the title aside: it grows in
  // height instead.
  value_->setMaximumWidth(360);
  value_->setWordWrap(true);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  core::theme::setTextRole(value_, core::theme::TextRole::bodyMedium);
  row->addWidget(value_);
  // The pencil is a plain label, not a button, and handles no press of its own.
  auto* edit = new QLabel(trailing);
  core::theme::onThemeChange(edit, [edit] {
    core::theme::MaterialIcons::setOn(edit, QStringLiteral("edit"), 16, toQColor(ThemeContextX::semantic(edit).textMuted));
  });
  row->addWidget(edit);
  parts().setTrailing(trailing);
}

void SettingsTextRow::setTexts(const QString& title, const QString& subtitle, const QString& value) {
  parts().setTitle(title);
  parts().setSubtitle(subtitle);
  // A path without spaces wraps at its separators rather than widening the row (shown only: the
  // accessible name keeps the path as it is).
  QString shown = value;
  // A zero-width space after each slash allows a line break there: "/etc/ssl" gets two of them and
  // looks the same.
  shown.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
  value_->setText(shown);
  value_->setAccessibleName(value);
}

// Read from the accessible name because the label's text contains the added break characters and
// would no longer match the path.
QString SettingsTextRow::value() const { return value_->accessibleName(); }

// The children are shown in list order and move into the section's card, whatever parent they were
// created with.
SettingsSection* SettingsSectionBuilder::buildSection(QWidget* parent, const QString& title, const QString& icon,
                                                      const QList<QWidget*>& children) {
  auto* section = new SettingsSection(icon, parent);
  section->setTitle(title);
  for (QWidget* child : children) {
    section->addRow(child);
  }
  return section;
}

// An empty onChanged gives a row that shows its value but can't be toggled.
SettingsSwitchRow* SettingsSectionBuilder::buildSwitchSetting(QWidget* parent, const QString& title,
                                                             const QString& subtitle, bool value,
                                                             std::function<void(bool)> onChanged) {
  auto* row = new SettingsSwitchRow(parent);
  row->setTexts(title, subtitle);
  row->setValue(value);
  row->setOnChanged(std::move(onChanged));
  return row;
}

SettingsTextRow* SettingsSectionBuilder::buildTextSetting(QWidget* parent, const QString& title,
                                                         const QString& subtitle, const QString& value) {
  auto* row = new SettingsTextRow(parent);
  row->setTexts(title, subtitle, value);
  return row;
}

// The key goes on the combo box inside the row, so a lookup by key reaches the control itself.
void SettingsSectionBuilder::setControlKey(SettingsDropdownRow* row, const QString& key) {
  if (!key.isEmpty()) {
    core::debug::applyDebugKey(row->comboBox(), key);
  }
}

}  // namespace features::settings
