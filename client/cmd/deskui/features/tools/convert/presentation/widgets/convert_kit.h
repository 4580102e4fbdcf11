#pragma once

// Small pieces every conversion screen is drawn with: text lookup, colours of the theme by role,
// boxes that paint their fill and border from the theme at paint time, themed icons and labels,
// and a row of choice chips.

#include "core/i18n/i18n_service.h"
#include "core/theme/app_style.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace core::widgets {
class WrapLayout;
}

namespace features::convert_tools {

[[nodiscard]] QString ct(const QWidget* context, const char* key, const QString& fallback,
                         const core::i18n::I18nArgs& args = {});

enum class Tone {
  none,
  primary,
  onPrimary,
  primaryContainer,
  secondary,
  secondaryContainer,
  tertiary,
  surface,
  surfaceLowest,
  surfaceLow,
  surfaceHigh,
  surfaceHighest,
  onSurface,
  muted,
  outline,
  divider,
  scrim,
  success,
  successBackground,
  warning,
  warningBackground,
  error,
  errorBackground,
  info,
  infoBackground,
  neutral,
  neutralBackground,
};
[[nodiscard]] QColor toneColor(const QWidget* context, Tone tone, double alpha = 1.0);

// A frame that paints its fill and border in theme roles (alpha applied), with rounded corners.
class CtBox : public QFrame {
 public:
  explicit CtBox(QWidget* parent = nullptr, Tone fill = Tone::surfaceLow, Tone border = Tone::divider,
                 double radius = 12);
  void setLook(Tone fill, Tone border, double fillAlpha = 1.0, double borderAlpha = 1.0, double borderWidth = 1);
  void setRadius(double radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone fill_;
  Tone border_;
  double fillAlpha_ = 1.0;
  double borderAlpha_ = 1.0;
  double borderWidth_ = 1;
  double radius_;
};

// A box that is one button: a click, Space or Enter runs its action.
class ClickableBox : public CtBox {
 public:
  explicit ClickableBox(QWidget* parent = nullptr, Tone fill = Tone::surfaceLow, Tone border = Tone::divider, double radius = 12);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
};

// The tinted card at the top of a tool page: an icon on a tile, a bold title and a muted line.
[[nodiscard]] CtBox* toolHeaderCard(QWidget* parent, const QString& icon, Tone tone, QLabel** title, QLabel** text);

// A label that shows its text as plain text, in a text role and a colour role, following the theme.
[[nodiscard]] QLabel* ctLabel(QWidget* parent, core::theme::TextRole role, Tone tone = Tone::none, bool wrap = true);
void setLabelTone(QLabel* label, Tone tone, bool bold = false);
// A label that shows a Material icon in a colour role; setIconOf changes it.
[[nodiscard]] QLabel* ctIcon(QWidget* parent, const QString& icon, int size, Tone tone = Tone::primary);
void setIconOf(QLabel* label, const QString& icon, int size, Tone tone);
// A push button of the style's variants (filled, outlined, text, tonal) with an icon in a role.
[[nodiscard]] QPushButton* ctButton(QWidget* parent, const QString& objectName, const char* variant,
                                    const QString& icon = {}, Tone iconTone = Tone::primary);
void setButtonIcon(QPushButton* button, const QString& icon, Tone tone);
[[nodiscard]] QFrame* ctDivider(QWidget* parent);
// A column layout without margins.
[[nodiscard]] QVBoxLayout* ctColumn(QWidget* parent, int spacing = 8, QMargins margins = {});
[[nodiscard]] QHBoxLayout* ctRow(QWidget* parent, int spacing = 8, QMargins margins = {});

// A painted on/off switch; checkable, so it is heard as a check box.
class ToggleSwitch final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {44, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A wrapping row of selectable chips; a tap reports the chip's value, also for the selected one.
class ChoiceChips final : public QWidget {
  Q_OBJECT

 public:
  struct Choice {
    QVariant value;
    QString label;
  };
  ChoiceChips(QString objectPrefix, std::function<void(const QVariant&)> onChosen, QWidget* parent = nullptr,
              int spacing = 8);
  void setChoices(const QList<Choice>& choices);
  void setSelected(const QVariant& value);
  void setChipsEnabled(bool enabled);
  [[nodiscard]] QList<QPushButton*> chips() const { return chips_; }

 private:
  void restyle();
  [[nodiscard]] QPushButton* makeChip(const QVariant& value);

  QString prefix_;
  std::function<void(const QVariant&)> onChosen_;
  core::widgets::WrapLayout* wrap_ = nullptr;
  QList<Choice> choices_;
  QList<QPushButton*> chips_;
  QVariant selected_;
};

}  // namespace features::convert_tools
