/*
 * Shows a labelled row with the current colour and a set of preset swatches, and opens a dialog
 * with a larger palette when the current colour is clicked. A click on a preset or a palette
 * swatch only calls onChanged; the owner answers with setColor, which stores the colour, repaints
 * the current swatch and moves the mark to the matching preset. The swatches paint themselves,
 * including the eased change between the plain and the marked look.
 */
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/motion_tween.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString pickerText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Turns a gamma-encoded sRGB channel in 0..1 into linear light, with a straight segment near
// black: 0.5 becomes about 0.214.
double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

}  // namespace

const QList<QColor>& defaultPresetColors() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const QList<QColor> colors{QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFFFFFF),
                                    QColor::fromRgba(0xFFF44336), QColor::fromRgba(0xFFFF9800),
                                    QColor::fromRgba(0xFFFFEB3B), QColor::fromRgba(0xFF4CAF50),
                                    QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF9C27B0)};
  return colors;
}

const QList<QColor>& fullPickerColors() {
  // The lambda runs once, on the first call, to turn the 0xAARRGGBB numbers into colours; later
  // calls return the same list.
  static const QList<QColor> colors = [] {
    const quint32 argb[] = {
        0xFFFF0000, 0xFFE53935, 0xFFC62828, 0xFFB71C1C, 0xFFFF5252, 0xFFFF8A80, 0xFFFFCDD2, 0xFFFF4081,
        0xFFE91E63, 0xFFC2185B, 0xFFAD1457, 0xFFF48FB1, 0xFFFCE4EC, 0xFF9C27B0, 0xFF7B1FA2, 0xFF6A1B9A,
        0xFF4A148C, 0xFFE040FB, 0xFFEA80FC, 0xFFCE93D8, 0xFF3F51B5, 0xFF303F9F, 0xFF1A237E, 0xFF536DFE,
        0xFF8C9EFF, 0xFF2196F3, 0xFF1565C0, 0xFF0D47A1, 0xFF448AFF, 0xFF82B1FF, 0xFFBBDEFB, 0xFF00BCD4,
        0xFF00838F, 0xFF006064, 0xFF18FFFF, 0xFF84FFFF, 0xFF009688, 0xFF00695C, 0xFF004D40, 0xFF64FFDA,
        0xFFA7FFEB, 0xFF4CAF50, 0xFF388E3C, 0xFF1B5E20, 0xFF69F0AE, 0xFFB9F6CA, 0xFFC8E6C9, 0xFFFFEB3B,
        0xFFFBC02D, 0xFFF57F17, 0xFFFFFF00, 0xFFFFF176, 0xFFFFF9C4, 0xFFFF9800, 0xFFF57C00, 0xFFE65100,
        0xFFFFAB40, 0xFFFFCC80, 0xFFFFE0B2, 0xFF795548, 0xFF5D4037, 0xFF3E2723, 0xFF8D6E63, 0xFFBCAAA4,
        0xFFD7CCC8, 0xFF9E9E9E, 0xFF616161, 0xFF424242, 0xFF212121, 0xFFBDBDBD, 0xFFE0E0E0, 0xFFF5F5F5,
        0xFF000000, 0xFFFFFFFF,
    };
    QList<QColor> out;
    for (const quint32 c : argb) {
      out.append(QColor::fromRgba(c));
    }
    return out;
  }();
  return colors;
}

// Ranges from 0 for black to 1 for white, as the three weights add up to 1. Alpha plays no part.
double relativeLuminance(const QColor& color) {
  return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
         0.0722 * linearChannel(color.blueF());
}

// ---- ColorSwatch ----

ColorSwatch::ColorSwatch(const QColor& color, int size, QWidget* parent) : QWidget(parent), color_(color) {
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Assistive presses emit the same signal as the mouse and the keyboard, so owners connect to one
  // place.
  core::widgets::setAccessiblePress(this, [this] { emit clicked(); });
  setAccessibleName(color.name(QColor::HexRgb).toUpper());
}

// Also resets the accessible name to the bare hex code; an owner that wants a longer name has to
// set it after this call.
void ColorSwatch::setColor(const QColor& color) {
  color_ = color;
  setAccessibleName(color.name(QColor::HexRgb).toUpper());
  update();
}

void ColorSwatch::setMarked(bool marked) {
  // An unchanged state must not restart the easing, since owners call this for every preset on
  // each refresh.
  if (marked == marked_) {
    return;
  }
  marked_ = marked;
  // The change between the two looks eases over 150 ms.
  const double from = mark_;
  // Starts from the mark as it is now, not from an end point. If a swatch is unmarked when mark_
  // has reached 0.4, it eases from 0.4 to 0, passing 0.2 halfway, with no jump.
  const double to = marked ? 1.0 : 0.0;
  tween_.start(std::chrono::milliseconds(150), [this, from, to](double t) {
    mark_ = from + (to - from) * t;
    update();
  });
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  // The border grows from 1 to 2 pixels with the mark. The box is inset by half of it, so the
  // pen's outer edge stays on the widget's edge throughout.
  const double border = 1 + mark_;
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  p.setBrush(color_);
  const QColor unmarked = toQColor(ThemeContextX::semantic(this).border);
  const QColor marked = toQColor(s.primary);
  QColor line;
  // Blends each channel in a straight line, from the theme's border colour at 0 to its primary
  // colour at 1.
  line.setRgbF(unmarked.redF() + (marked.redF() - unmarked.redF()) * mark_,
               unmarked.greenF() + (marked.greenF() - unmarked.greenF()) * mark_,
               unmarked.blueF() + (marked.blueF() - unmarked.blueF()) * mark_);
  p.setPen(QPen(line, border));
  p.drawRoundedRect(box, 6, 6);
  if (mark_ > 0) {
    // Picks the tick that stands out from the fill: pure green has luminance 0.7152 and gets a
    // black one, pure red has 0.2126 and gets a white one. Its alpha follows the mark, so it fades
    // in with the border.
    const QColor check = relativeLuminance(color_) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    QColor faded = check;
    faded.setAlphaF(mark_);
    core::theme::MaterialIcons::paint(p, QRectF(rect()).adjusted(6, 6, -6, -6), QStringLiteral("check"), faded);
  }
  if (hasFocus()) {
    p.setPen(QPen(marked, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
  }
}

// Accepting the press makes this widget receive the release, where the click is decided.
void ColorSwatch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the swatch cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

void ColorSwatch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- ColorPickerTile ----

ColorPickerTile::ColorPickerTile(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(options_.label, this);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  core::theme::setTextRole(label, core::theme::TextRole::bodyMedium);
  row->addWidget(label, 1);
  current_ = new ColorSwatch(options_.color, 32, this);
  current_->setObjectName(QStringLiteral("image_tool_color_current"));
  core::i18n::followTexts(current_, [this](const auto&) {
    // Reads options_.color when it runs rather than capturing it, so a later run names the present
    // colour and not the first one.
    current_->setAccessibleName(options_.label + QStringLiteral(" ") + options_.color.name(QColor::HexRgb).toUpper());
    current_->setToolTip(pickerText(current_, "image_tools.settings.select_color", "Select color").toHtmlEscaped());
  });
  connect(current_, &ColorSwatch::clicked, this, [this] { openFullPicker(); });
  row->addWidget(current_);
  column->addLayout(row);
  auto* swatches = new QWidget(this);
  auto* wrap = new core::widgets::WrapLayout(swatches, 10, 10);
  wrap->setContentsMargins(Insets::none);
  for (const QColor& color : options_.presetColors) {
    auto* swatch = new ColorSwatch(color, 32, swatches);
    // Reports the colour even if it is already the current one. The mark does not move here; that
    // happens when the owner calls setColor.
    connect(swatch, &ColorSwatch::clicked, this, [this, color] {
      if (options_.onChanged) {
        options_.onChanged(color);
      }
    });
    wrap->addWidget(swatch);
    presets_.append(swatch);
  }
  column->addWidget(swatches);
  refresh();
}

void ColorPickerTile::setColor(const QColor& color) {
  options_.color = color;
  refresh();
}

void ColorPickerTile::refresh() {
  current_->setColor(options_.color);
  // Has to follow setColor, which has just replaced the name with the hex code alone.
  current_->setAccessibleName(options_.label + QStringLiteral(" ") + options_.color.name(QColor::HexRgb).toUpper());
  for (ColorSwatch* swatch : presets_) {
    // rgba() compares all four channels at 8 bits, alpha included, so a half transparent red does
    // not mark the opaque red preset. If no preset matches, none is marked.
    swatch->setMarked(swatch->color().rgba() == options_.color.rgba());
  }
}

// Returns while the dialog is still open: the choice arrives later through onChanged. The pointer
// is good only until the dialog closes, because WA_DeleteOnClose then deletes it.
core::widgets::ResponsiveDialog* ColorPickerTile::openFullPicker() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("image_tool_full_color_picker"));
  auto* wrap = new core::widgets::WrapLayout(content, 8, 8);
  wrap->setContentsMargins(Insets::none);
  auto* title = new QLabel(pickerText(this, "image_tools.settings.select_color", "Select color"));
  title->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(title, core::theme::TextRole::titleMedium);
  auto* cancel = new QPushButton(pickerText(this, "image_tools.common.cancel", "Cancel"));
  cancel->setObjectName(QStringLiteral("image_tool_color_cancel"));
  cancel->setAutoDefault(false);
  core::theme::setVariant(cancel, "variant", "text");
  auto* dialog = new core::widgets::ResponsiveDialog(
      this, {.title = title, .content = content, .actions = {cancel}, .semanticLabel = title->text()});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Becomes null if the tile is destroyed, in which case a click on a swatch just closes the
  // dialog.
  QPointer<ColorPickerTile> self(this);
  for (const QColor& color : fullPickerColors()) {
    auto* swatch = new ColorSwatch(color, 36, content);
    // With the dialog as context, the connection ends together with it. The colour is reported
    // before the dialog is accepted.
    connect(swatch, &ColorSwatch::clicked, dialog, [self, dialog, color] {
      if (self && self->options_.onChanged) {
        self->options_.onChanged(color);
      }
      dialog->accept();
    });
    wrap->addWidget(swatch);
  }
  // Cancelling closes the dialog without calling onChanged, so the current colour stays.
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  dialog->open();
  return dialog;
}

}  // namespace features::image_tools
