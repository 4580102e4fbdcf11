#pragma once

// The blocks every settings section is built from: a titled card of rows, and the switch, drop-down
// and value rows inside it. Also used by sections of other areas placed on the settings page.

#include "features/settings/presentation/widgets/settings_tiles.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QFrame;
class QLabel;
class QVBoxLayout;

namespace core::widgets {
class StoreBoundSwitch;
}

namespace features::settings {

enum class SwitchReading;

// A header row (icon 20 px in the primary colour, 8 px, the title bold in the medium title style),
// 12 px, then one card holding the rows in order. Dividers between rows are the caller's.
class SettingsSection final : public QWidget {
  Q_OBJECT

 public:
  SettingsSection(const QString& icon, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;
  void addRow(QWidget* row);
  void addDivider(int inset = 0);
  // Removes (and deletes) every row.
  void clearRows();
  [[nodiscard]] QFrame* card() const { return card_; }
  [[nodiscard]] QVBoxLayout* rows() const { return rows_; }

 private:
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QFrame* card_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

// A row with a toggle icon, title, subtitle and a trailing switch that shows the value it is given:
// a toggle (a tap, a key, a screen reader's Toggle) asks onChanged for the other value and leaves
// the switch as it is until the owner gives it a value (its store's, wanted or stored).
class SettingsSwitchRow final : public SettingsTile {
  Q_OBJECT

 public:
  explicit SettingsSwitchRow(QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle);
  void setValue(bool value);
  // None disables the switch.
  void setOnChanged(std::function<void(bool)> onChanged);
  [[nodiscard]] SettingsSwitch* toggle() const { return switch_; }
  [[nodiscard]] bool value() const;

 private:
  SettingsSwitch* switch_ = nullptr;
  core::widgets::StoreBoundSwitch* bound_ = nullptr;
};

// A switch row over a value read from the node agent: the value; disabled while it is read; when
// it could not be read, `unreadable` in place of the subtitle and a tap that reads it again
// instead of writing what was never read.
void showReadSwitch(SettingsSwitchRow& row, SwitchReading reading, const QString& title, const QString& subtitle,
                    const QString& unreadable, std::function<void(bool)> change, std::function<void()> reread);

// A row with a tuning icon, title, subtitle and a trailing drop-down inside the desktop focus ring.
class SettingsDropdownRow final : public SettingsTile {
  Q_OBJECT

 public:
  explicit SettingsDropdownRow(QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle);
  // Labels in order, the index shown (-1: none).
  void setItems(const QStringList& labels, int current);
  void setOnChanged(std::function<void(int index)> onChanged);
  [[nodiscard]] QComboBox* comboBox() const { return combo_; }

 private:
  QComboBox* combo_ = nullptr;
  std::function<void(int)> onChanged_;
};

// A row with a tuning icon, title, subtitle and, trailing, the value (muted) and a
// 16 px edit icon.
class SettingsTextRow final : public SettingsTile {
  Q_OBJECT

 public:
  explicit SettingsTextRow(QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle, const QString& value);
  [[nodiscard]] QString value() const;

 private:
  QLabel* value_ = nullptr;
};

struct SettingsSectionBuilder final {
  static SettingsSection* buildSection(QWidget* parent, const QString& title, const QString& icon,
                                       const QList<QWidget*>& children);
  static SettingsSwitchRow* buildSwitchSetting(QWidget* parent, const QString& title, const QString& subtitle,
                                               bool value, std::function<void(bool)> onChanged);
  // The chosen item's value, none when nothing is chosen. The drop-down's object name is controlKey.
  template <class T>
  static SettingsDropdownRow* buildDropdownSetting(QWidget* parent, const QString& title, const QString& subtitle,
                                                   const T& value, const QList<std::pair<T, QString>>& items,
                                                   std::function<void(std::optional<T>)> onChanged,
                                                   const QString& controlKey = {}) {
    auto* row = new SettingsDropdownRow(parent);
    row->setTexts(title, subtitle);
    QStringList labels;
    int current = -1;
    for (int i = 0; i < items.size(); ++i) {
      labels << items[i].second;
      if (items[i].first == value) {
        current = i;
      }
    }
    row->setItems(labels, current);
    row->setOnChanged([items, onChanged = std::move(onChanged)](int index) {
      if (onChanged) {
        onChanged(index >= 0 && index < items.size() ? std::optional<T>(items[index].first) : std::nullopt);
      }
    });
    setControlKey(row, controlKey);
    return row;
  }
  static SettingsTextRow* buildTextSetting(QWidget* parent, const QString& title, const QString& subtitle,
                                           const QString& value);

 private:
  static void setControlKey(SettingsDropdownRow* row, const QString& key);
};

}  // namespace features::settings
