#pragma once

// What the plugin screens share in look: category icons and colours, run status colours and
// labels, chips, rounded boxes and the small building blocks of cards, all from theme tokens.

#include "core/async/clock.h"
#include "core/i18n/i18n_service.h"
#include "core/theme/app_style.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/domain/plugin_models.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::plugin_manager {

// A text of the nearest text table, from a widget inside a scope.
[[nodiscard]] QString pmText(const QWidget* context, const QString& key, const QString& fallback,
                             const core::i18n::I18nArgs& args = {});

[[nodiscard]] QString categoryIconName(PluginCategory category);
[[nodiscard]] QColor categoryColor(const QWidget* context, PluginCategory category);
[[nodiscard]] QColor runStatusColor(const QWidget* context, PluginRunStatus status);
[[nodiscard]] QString runStatusLabel(const QWidget* context, PluginRunStatus status);

[[nodiscard]] QString preferenceLabel(const QWidget* context, PluginDevicePreference preference);
// "CPU", "NVIDIA CUDA", "Apple MPS"; unknownText for an undetermined device.
[[nodiscard]] QString executionDeviceLabel(PluginExecutionDevice device, const QString& unknownText);
[[nodiscard]] QString layerTypeLabel(PluginInstallLayerType type);

[[nodiscard]] QColor withAlpha(QColor color, double opacity);

// A rounded label in given colours; colours are re-read on every theme change.
class PluginChip final : public QLabel {
  Q_OBJECT

 public:
  struct Colors {
    QColor text;
    QColor fill;
    QColor border;  // invalid: none
  };
  using Palette = std::function<Colors(const QWidget*)>;

  PluginChip(const QString& text, Palette palette, QWidget* parent, int fontPixel = 11, double radius = 8);
  void setColors(Palette palette);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Palette palette_;
  double radius_;
};

// The neutral chip of tags and facts: secondary text on the base surface colour.
[[nodiscard]] PluginChip::Palette neutralChipPalette();
// Text, fill and border of the status palette.
enum class StatusTone { success, info, warning, error, neutral };
[[nodiscard]] PluginChip::Palette statusChipPalette(StatusTone tone);
[[nodiscard]] PluginChip::Palette primaryContainerChipPalette();

struct BoxColors {
  QColor fill;
  QColor border;  // invalid: none
};

// A box with a rounded fill and an optional border, painted from a colour function.
class RoundedBox final : public QFrame {
  Q_OBJECT

 public:
  using Paint = std::function<BoxColors(const QWidget*)>;
  RoundedBox(Paint paint, double radius, QWidget* parent);
  void setPaint(Paint paint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Paint paint_;
  double radius_;
};

// The 48 by 48 category square with its icon.
[[nodiscard]] QWidget* categoryBadge(PluginCategory category, QWidget* parent, int size = 48, int icon = 24);

// A label painted in a colour function's colour (none: the style's own). Calling it again
// changes the colour: a label has one theme callback however often it is recoloured.
void colorLabel(QLabel* label, std::function<QColor(const QWidget*)> color);
// A label showing a Material icon whose glyph and colour can change in place.
class PluginIcon final : public QLabel {
  Q_OBJECT

 public:
  PluginIcon(QString name, int size, std::function<QColor(const QWidget*)> color, QWidget* parent);
  void setGlyph(const QString& name, std::function<QColor(const QWidget*)> color);
  [[nodiscard]] const QString& glyph() const { return name_; }

 private:
  QString name_;
  int size_;
  std::function<QColor(const QWidget*)> color_;
};

// A small turning arc, the busy mark of buttons and rows.
class PluginSpinner final : public QWidget {
  Q_OBJECT

 public:
  explicit PluginSpinner(int size, QWidget* parent, double stroke = 2);
  // Determinate: a ring filled to fraction; none: turning.
  void setFraction(std::optional<double> fraction);
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int size_;
  double stroke_;
  int angle_ = 0;
  std::optional<double> fraction_;
  core::async::Timer timer_;
};

// A thin rounded bar filled to a fraction.
class PluginProgressBar final : public QWidget {
  Q_OBJECT

 public:
  PluginProgressBar(int height, QWidget* parent);
  void setValue(double fraction, QColor fill, QColor track);
  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] QSize sizeHint() const override { return {120, height_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int height_;
  double value_ = 0;
  QColor fill_;
  QColor track_;
};

// An action button of a dialog (one line, elided when squeezed); key: its automation key.
[[nodiscard]] QPushButton* pmDialogButton(const QString& label, const char* variant, const QString& key = {});
// Opens a dialog over context's window: the title, the content and the actions in order; it
// deletes itself when closed. name: the dialog's accessible name (the title when empty).
core::widgets::ResponsiveDialog* openPluginDialog(QWidget* context, const QString& title, QWidget* content,
                                                  QList<QWidget*> actions, bool scrollable,
                                                  const QString& objectName, const QString& name = {});

// How a view shows an asynchronous value: a refresh keeps the previous outcome.
enum class AsyncKind { data, error, loading };
template <class V>
[[nodiscard]] AsyncKind asyncKindOf(const V& value) {
  return value.when([](const auto&) { return AsyncKind::data; }, [](const auto&) { return AsyncKind::error; },
                    [] { return AsyncKind::loading; });
}

// Takes every widget below root out of the keyboard focus chain, or gives each its own policy back.
void excludeFromFocus(QWidget* root, bool exclude);

// A vertical scroll area without a frame, its content as wide as it is.
[[nodiscard]] QScrollArea* pmScrollArea(QWidget* parent);

// A scroll area with its content and the column laying that out; the caller makes holder the
// area's widget once it is filled.
struct PmScrolledColumn {
  QScrollArea* scroll = nullptr;
  QWidget* holder = nullptr;
  QVBoxLayout* column = nullptr;
};
[[nodiscard]] PmScrolledColumn pmScrolledColumn(QWidget* parent, QMargins margins, int spacing);

// A dialog's content that scrolls: as tall as the content, at most the dialog's maximum height
// for context's window; it follows the content's layout as it changes.
class FittedScroll final : public QScrollArea {
  Q_OBJECT

 public:
  FittedScroll(QWidget* content, QWidget* context, int preferredMax = 480);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refit();
  QWidget* content_;
  QPointer<QWidget> context_;
  int preferredMax_;
};

// Puts next into slot in place of current (hidden at once, deleted once its events are done).
void replaceShown(QBoxLayout* slot, QWidget*& current, QWidget* next);

}  // namespace features::plugin_manager
