#pragma once

// The rows the settings pages are made of: a list row with a leading icon, a title, a subtitle and
// a trailing part, either shown only or tapped as a whole; and the switch that rows carry.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace features::settings {

// How a row's leading icon and title are coloured.
enum class TileTone { primary, secondary, info, success, warning, error, neutral };

// The parts of a row, laid out into the row that owns them.
class TileParts final {
 public:
  TileParts(QWidget* row, const QString& icon, TileTone tone, bool iconBadge);

  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);  // hidden when empty
  void setIcon(const QString& icon);
  void setTone(TileTone tone);
  // The title in the tone's colour and semi-bold (the sign-out row), else the on-surface colour.
  void setTitleToned(bool toned);
  // Replaces the trailing part (the row takes ownership); null clears it.
  void setTrailing(QWidget* trailing);
  // A widget between the title and the trailing part, on the title's line (a badge).
  void setTitleAccessory(QWidget* accessory);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString subtitle() const;
  [[nodiscard]] QWidget* trailing() const { return trailing_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QLabel* subtitleLabel() const { return subtitle_; }
  // Colours for the theme and the row's enabled state.
  void applyTheme();

 private:
  QWidget* row_;
  QString icon_;
  TileTone tone_;
  bool iconBadge_;
  bool titleToned_ = false;
  QLabel* leading_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QHBoxLayout* titleLine_ = nullptr;
  QHBoxLayout* layout_ = nullptr;
  QWidget* trailing_ = nullptr;
  QWidget* accessory_ = nullptr;
};

// A row that is only read: no focus, no role of its own; its labels read themselves.
class SettingsTile : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsTile(const QString& icon, TileTone tone = TileTone::primary, bool iconBadge = false,
                        QWidget* parent = nullptr);
  [[nodiscard]] TileParts& parts() { return parts_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 signals:
  // A press on the row outside its trailing control (switch rows hand it to their switch).
  void pressed();

 private:
  TileParts parts_;
};

// A row tapped as a whole: a button named by its title, described by its subtitle, enabled exactly
// when it has an action.
class SettingsActionTile : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SettingsActionTile(const QString& icon, TileTone tone = TileTone::primary, bool iconBadge = false,
                              QWidget* parent = nullptr);
  [[nodiscard]] TileParts& parts() { return parts_; }
  // Null disables the row.
  void setAction(std::function<void()> action);
  // A trailing forward arrow.
  void setChevron(bool shown);
  // Keeps the accessible name and description in step with the shown texts.
  void syncAccessibleText();

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TileParts parts_;
  std::function<void()> action_;
  bool hovered_ = false;
};

// A Material switch: a track and a thumb in the theme's colours.
class SettingsSwitch final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A trailing forward arrow of 16 px in the muted colour.
[[nodiscard]] QLabel* makeChevron(QWidget* parent);
// A 1 px divider, inset on both sides.
[[nodiscard]] QWidget* makeDivider(QWidget* parent, int inset = 0);

}  // namespace features::settings
