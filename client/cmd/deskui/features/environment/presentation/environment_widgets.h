#pragma once

// The pieces every environment page is built from: the page's scrolling column, its header
// with a refresh button, titled cards of label-value rows, usage bars, badges, the error view
// and the loading skeleton. Colours come from the theme in effect and follow a theme change.

#include "core/theme/app_style.h"
#include "core/theme/visual_tokens.h"
#include "features/environment/domain/environment_models.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QVBoxLayout;
class QToolButton;
class QPushButton;

namespace core::widgets {
class OutsideTextLabel;
}  // namespace core::widgets

namespace features::environment {

// A colour picked from the theme in effect for a widget.
using ThemeColor = std::function<QColor(const QWidget*)>;

[[nodiscard]] ThemeColor primaryColor();
[[nodiscard]] ThemeColor mutedTextColor();
[[nodiscard]] ThemeColor dividerColor(double opacity = 1.0);
[[nodiscard]] ThemeColor errorTextColor();
// A colour of the theme's status set (success, warning, error, ...).
[[nodiscard]] ThemeColor statusColor(core::theme::Argb core::theme::StatusVisualTheme::*member);
// A colour at a share of its opacity.
[[nodiscard]] ThemeColor withOpacity(ThemeColor color, double opacity);

// A label in a text style, a colour and a weight (0 keeps the style's); monospace when asked.
struct LabelStyle final {
  core::theme::TextRole role = core::theme::TextRole::bodyMedium;
  ThemeColor color;  // none: the style's text colour
  int weight = 0;
  bool monospace = false;
  bool wrap = false;
  bool selectable = false;
};
[[nodiscard]] QLabel* styledLabel(const QString& text, const LabelStyle& style, QWidget* parent = nullptr);
// The same look for the node agent's own text of any length (a message, a guide, a failure): its
// start, and the rest on asking.
[[nodiscard]] core::widgets::OutsideTextLabel* styledOutsideLabel(const LabelStyle& style, QWidget* parent = nullptr);
// A Material icon of size in a colour, as a label without text.
[[nodiscard]] QLabel* iconLabel(const QString& icon, int size, ThemeColor color, QWidget* parent = nullptr);
// Draws another icon on a label made by iconLabel.
void setIconName(QLabel* label, const QString& icon);

// A rounded box: fill and border from the theme; its children sit in a layout the caller sets.
class EnvBox final : public QWidget {
 public:
  EnvBox(ThemeColor fill, ThemeColor border, double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor fill_;
  ThemeColor border_;
  double radius_;
};

// A small rounded label: the text in the colour, on the colour at fillOpacity.
[[nodiscard]] QLabel* badgeLabel(const QString& text, ThemeColor color, double fillOpacity = 0.12,
                                 QWidget* parent = nullptr, bool monospace = false);

// A bar of height filled to fraction (0..1) in the colour, on the divider colour at 20 %.
class UsageBar final : public QWidget {
 public:
  UsageBar(double fraction, ThemeColor color, int height, QWidget* parent = nullptr);
  void setFraction(double fraction, ThemeColor color);
  [[nodiscard]] double fraction() const { return fraction_; }
  [[nodiscard]] QColor color() const { return color_(this); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
  ThemeColor color_;
};

// The colour of a usage: error above 0.9, warning above 0.7, success otherwise.
[[nodiscard]] ThemeColor usageColor(double fraction);
// percent clamped to 0..100, over 100.
[[nodiscard]] double usageFraction(double percent);

// The vertical list of a page: always scrollable, with the page's padding; ends with 32 of space.
class EnvPageColumn final : public QWidget {
 public:
  explicit EnvPageColumn(QWidget* parent = nullptr);
  void add(QWidget* widget);
  void addSpacing(int height);
  // The scroll area holding the column; add() after wrap() is fine.
  [[nodiscard]] QWidget* wrap();

 private:
  QVBoxLayout* column_ = nullptr;
};

struct HeaderSpec final {
  QString icon;        // Material icon name, or an OS logo (see osLogoIcon)
  QString title;
  QString subtitle;
  QString refreshTooltip;
  QString refreshKey;  // automation key of the refresh button, none when empty
  bool refreshEnabled = true;
  std::function<void()> onRefresh;
};
// The icon (24, primary), title over subtitle, and at the right end the refresh button.
[[nodiscard]] QWidget* pageHeader(const HeaderSpec& spec);
// Shows another header's icon, texts and refresh state on a header made by pageHeader (its
// refresh action stays the one it was made with).
void updatePageHeader(QWidget* header, const HeaderSpec& spec);

// A card without elevation: radius 12, a thin border in the divider colour at 20 %, a bold
// title, then its rows.
class EnvCard final : public QWidget {
 public:
  EnvCard(const QString& title, QWidget* parent = nullptr);
  struct Row final {
    QLabel* label = nullptr;
    QLabel* value = nullptr;
    // Sets both texts where they differ.
    void show(const QString& labelText, const QString& valueText) const;
  };
  // A label in a fixed column, the value in monospace, muted.
  Row addRow(const QString& label, const QString& value);
  void setTitle(const QString& title);
  void addWidget(QWidget* widget);
  [[nodiscard]] QVBoxLayout* body() const { return body_; }

 private:
  EnvBox* box_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QLabel* heading_ = nullptr;
};

// A section heading between cards.
[[nodiscard]] QLabel* sectionHeading(const QString& text, QWidget* parent = nullptr);

// Centred: an error icon, "检测失败: {error}" and a retry button "重新检测".
[[nodiscard]] QWidget* environmentErrorView(const EnvironmentTexts& texts, const QString& error,
                                            std::function<void()> retry);
// Shows another failure (or table) on a view made by environmentErrorView.
void setEnvironmentError(QWidget* view, const EnvironmentTexts& texts, const QString& error);

// The shimmer placeholder: count rows of a 40 block beside bars of 160 and 240.
[[nodiscard]] QWidget* environmentSkeleton(int count);

// A flat button with an icon and a label that follow the theme.
[[nodiscard]] QPushButton* iconTextButton(const QString& icon, const QString& label, const char* variant,
                                          QWidget* parent = nullptr);

// The monospace font at a size.
[[nodiscard]] QFont monospaceFont(const QWidget* context, double pointSize);

}  // namespace features::environment
