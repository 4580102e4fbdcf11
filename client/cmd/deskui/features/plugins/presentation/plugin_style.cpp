/*
 * Supplies the plugin pages with their shared look: the icons, colours and wording of categories
 * and states, small painted widgets, and helpers for dialogs, scrolling and focus. Colours are
 * mostly handed around as functions of a widget instead of fixed values, and are resolved while
 * painting or in a theme callback, so a theme change needs no new widgets. Where Qt draws the text
 * itself, the colour goes through the label's style sheet, which is rewritten on such a change.
 * The progress bar is the exception: its caller passes finished colours.
 */
#include "features/plugins/presentation/plugin_style.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/dialog_action_button.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/responsive_dialog.h"

#include <QBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::MaterialIcons;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The result is a plain string for the language of the moment; a widget that stays on screen has
// to ask again when the texts change.
QString pmText(const QWidget* context, const QString& key, const QString& fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, key, fallback, args);
}

// Works on the enum's number, and a number outside 0 to 5 gets the default icon. categoryColor()
// switches on the same numbers, so a new category needs a case in both.
QString categoryIconName(PluginCategory category) {
  switch (static_cast<int>(category)) {
    case 0:
      return QStringLiteral("analytics");
    case 1:
      return QStringLiteral("grain");
    case 2:
      return QStringLiteral("settings");
    case 3:
      return QStringLiteral("psychology");
    case 4:
      return QStringLiteral("storage");
    case 5:
      return QStringLiteral("wifi");
    default:
      return QStringLiteral("build");
  }
}

QColor categoryColor(const QWidget* context, PluginCategory category) {
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (static_cast<int>(category)) {
    case 0:
      return toQColor(s.primary);
    case 1:
      return toQColor(s.secondary);
    case 2:
      return toQColor(s.tertiary);
    case 3:
      return toQColor(status.info);
    case 4:
      return toQColor(status.success);
    case 5:
      return toQColor(s.inversePrimary);
    default:
      return toQColor(status.neutral);
  }
}

// Several states share a colour, such as disconnected and error, so the colour alone does not tell
// them apart; runStatusLabel() gives each its own words. The switch has no default, which lets a
// compiler warn about a state that was not handled.
QColor runStatusColor(const QWidget* context, PluginRunStatus status) {
  const auto& v = ThemeContextX::statusVisual(context);
  switch (status) {
    case PluginRunStatus::notInstalled:
    case PluginRunStatus::stopped:
      return toQColor(v.neutral);
    case PluginRunStatus::starting:
      return toQColor(v.warning);
    case PluginRunStatus::connected:
      return toQColor(v.success);
    case PluginRunStatus::disconnected:
    case PluginRunStatus::error:
      return toQColor(v.error);
    case PluginRunStatus::silent:
      return toQColor(v.info);
    case PluginRunStatus::upgrading:
      return toQColor(ThemeContextX::scheme(context).tertiary);
  }
  // Reached just for a value outside the enum.
  return toQColor(v.neutral);
}

QString runStatusLabel(const QWidget* context, PluginRunStatus status) {
  switch (status) {
    case PluginRunStatus::notInstalled:
      return pmText(context, QStringLiteral("plugin_manager.run_status.not_installed"),
                    QStringLiteral("Not installed"));
    case PluginRunStatus::stopped:
      return pmText(context, QStringLiteral("plugin_manager.run_status.stopped"), QStringLiteral("已停止"));
    case PluginRunStatus::starting:
      return pmText(context, QStringLiteral("plugin_manager.run_status.starting"), QStringLiteral("启动中"));
    case PluginRunStatus::connected:
      return pmText(context, QStringLiteral("plugin_manager.run_status.connected"), QStringLiteral("已连接"));
    case PluginRunStatus::disconnected:
      return pmText(context, QStringLiteral("plugin_manager.run_status.disconnected"), QStringLiteral("未连接"));
    case PluginRunStatus::silent:
      return pmText(context, QStringLiteral("plugin_manager.run_status.silent"), QStringLiteral("静默中"));
    case PluginRunStatus::error:
      return pmText(context, QStringLiteral("plugin_manager.run_status.error"), QStringLiteral("错误"));
    case PluginRunStatus::upgrading:
      return pmText(context, QStringLiteral("plugin_manager.run_status.upgrading"), QStringLiteral("升级中"));
  }
  return {};
}

QString preferenceLabel(const QWidget* context, PluginDevicePreference preference) {
  switch (preference) {
    case PluginDevicePreference::cpuPreferred:
      return pmText(context, QStringLiteral("plugin_manager.runtime.preference_cpu"), QStringLiteral("仅 CPU"));
    case PluginDevicePreference::gpuPreferred:
      return pmText(context, QStringLiteral("plugin_manager.runtime.preference_gpu"), QStringLiteral("GPU 优先"));
    case PluginDevicePreference::automatic:
      break;
  }
  // The automatic preference breaks out of the switch to end here, so a value outside the enum
  // reads as automatic too.
  return pmText(context, QStringLiteral("plugin_manager.runtime.preference_auto"), QStringLiteral("自动"));
}

// The device names are product terms and are not translated; the caller brings the text for an
// unknown device, already in the right language.
QString executionDeviceLabel(PluginExecutionDevice device, const QString& unknownText) {
  switch (device) {
    case PluginExecutionDevice::cpu:
      return QStringLiteral("CPU");
    case PluginExecutionDevice::cuda:
      return QStringLiteral("NVIDIA CUDA");
    case PluginExecutionDevice::mps:
      return QStringLiteral("Apple MPS");
    case PluginExecutionDevice::unknown:
      break;
  }
  return unknownText;
}

QString layerTypeLabel(PluginInstallLayerType type) {
  switch (type) {
    case PluginInstallLayerType::rootMetadata:
      return QStringLiteral("Root metadata");
    case PluginInstallLayerType::host:
      return QStringLiteral("Python Host");
    case PluginInstallLayerType::module:
      return QStringLiteral("Plugin module");
    case PluginInstallLayerType::runtime:
      return QStringLiteral("Runtime");
    case PluginInstallLayerType::overlay:
      return QStringLiteral("Overlay");
    case PluginInstallLayerType::model:
      return QStringLiteral("Model");
  }
  return {};
}

// Replaces the alpha, it does not multiply it: a colour that is already half transparent comes out
// at 10 % for an opacity of 0.10, not at 5 %. The colour is a copy, so the caller's stays as it
// was.
QColor withAlpha(QColor color, double opacity) {
  color.setAlphaF(opacity);
  return color;
}

PluginChip::PluginChip(const QString& text, Palette palette, QWidget* parent, int fontPixel, double radius)
    : QLabel(text, parent), palette_(std::move(palette)), radius_(radius) {
  QFont f = font();
  f.setPixelSize(fontPixel);
  f.setWeight(QFont::Medium);
  setFont(f);
  setContentsMargins(Insets::symmetric(Spacing::md, Spacing::xxs));
  // Tags and states come from the market and the node agent.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Resolves the palette again for the new theme. The palette is passed by value, so handing the
  // member to its own setter is harmless.
  core::theme::onThemeChange(this, [this] { setColors(palette_); });
}

void PluginChip::setColors(Palette palette) {
  palette_ = std::move(palette);
  if (palette_) {
    // QLabel draws the text, so its colour goes into the style sheet; the transparent background
    // leaves the fill painted in paintEvent() visible.
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(palette_(this).text.name(QColor::HexArgb)));
  }
  update();
}

void PluginChip::paintEvent(QPaintEvent* event) {
  if (palette_) {
    const auto colors = palette_(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An invalid QColor as border stands for no border; the palettes below use this.
    p.setPen(colors.border.isValid() ? QPen(colors.border, 1) : Qt::NoPen);
    p.setBrush(colors.fill);
    p.drawRoundedRect(r, radius_, radius_);
  }
  // Has to come last: the label draws its text over the fill, which would otherwise cover it.
  QLabel::paintEvent(event);
}

PluginChip::Palette neutralChipPalette() {
  return [](const QWidget* w) {
    const auto& sem = ThemeContextX::semantic(w);
    return PluginChip::Colors{toQColor(sem.textSecondary), toQColor(sem.surfaceBase), toQColor(sem.border)};
  };
}

// The tone is captured by value and the colours are read at each call, so one palette serves both
// before and after a theme change. The neutral tone differs from the others: it has no border and
// uses the plain neutral colour for its text.
PluginChip::Palette statusChipPalette(StatusTone tone) {
  return [tone](const QWidget* w) {
    const auto& v = ThemeContextX::statusVisual(w);
    switch (tone) {
      case StatusTone::success:
        return PluginChip::Colors{toQColor(v.successText), toQColor(v.successBackground), toQColor(v.successBorder)};
      case StatusTone::info:
        return PluginChip::Colors{toQColor(v.infoText), toQColor(v.infoBackground), toQColor(v.infoBorder)};
      case StatusTone::warning:
        return PluginChip::Colors{toQColor(v.warningText), toQColor(v.warningBackground), toQColor(v.warningBorder)};
      case StatusTone::error:
        return PluginChip::Colors{toQColor(v.errorText), toQColor(v.errorBackground), toQColor(v.errorBorder)};
      case StatusTone::neutral:
        break;
    }
    return PluginChip::Colors{toQColor(v.neutral), toQColor(v.neutralBackground), QColor()};
  };
}

PluginChip::Palette primaryContainerChipPalette() {
  return [](const QWidget* w) {
    const auto& s = ThemeContextX::scheme(w);
    return PluginChip::Colors{toQColor(s.onPrimaryContainer), toQColor(s.primaryContainer), QColor()};
  };
}

RoundedBox::RoundedBox(Paint paint, double radius, QWidget* parent)
    : QFrame(parent), paint_(std::move(paint)), radius_(radius) {}

void RoundedBox::setPaint(Paint paint) {
  paint_ = std::move(paint);
  update();
}

// Does not call QFrame's own painting, so a frame shape set on the box would not show. Without a
// paint function the box draws nothing and whatever lies behind it shows through.
void RoundedBox::paintEvent(QPaintEvent*) {
  if (!paint_) {
    return;
  }
  const auto colors = paint_(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(colors.border.isValid() ? QPen(colors.border, 1) : Qt::NoPen);
  p.setBrush(colors.fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

// The box and the glyph both derive their colour from the category, the box at 10 % and the glyph
// in full. The parent owns the badge; with a null parent the caller does.
QWidget* categoryBadge(PluginCategory category, QWidget* parent, int size, int icon) {
  auto* box = new RoundedBox(
      [category](const QWidget* w) { return BoxColors{withAlpha(categoryColor(w, category), 0.10), {}}; },
      12, parent);
  box->setFixedSize(size, size);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(Insets::none);
  auto* glyph = core::widgets::pageIcon(categoryIconName(category), icon,
                                        [category](const QWidget* w) { return categoryColor(w, category); }, box);
  layout->addWidget(glyph, 0, Qt::AlignCenter);
  return box;
}

namespace {

// The colour of one label; a later colorLabel() changes it, so that the label keeps one theme
// callback however often it is recoloured.
class LabelColor final : public QObject {
 public:
  // A child of the label, so it is deleted with it and colorLabel() can find it among the label's
  // children.
  explicit LabelColor(QLabel* label) : QObject(label), label_(label) {
    core::theme::onThemeChange(label, [this] { apply(); });
  }
  void set(std::function<QColor(const QWidget*)> color) {
    color_ = std::move(color);
    // Before its first polish the theme is not known yet; the polish applies it.
    if (label_->testAttribute(Qt::WA_WState_Polished)) {
      apply();
    }
  }

 private:
  void apply() {
    // Replaces the label's whole style sheet, so any other rule set on the label is lost; an empty
    // function clears it.
    label_->setStyleSheet(color_ ? QStringLiteral("color: %1;").arg(color_(label_).name(QColor::HexArgb)) : QString());
  }
  QLabel* label_;
  std::function<QColor(const QWidget*)> color_;
};

}  // namespace

void colorLabel(QLabel* label, std::function<QColor(const QWidget*)> color) {
  LabelColor* holder = nullptr;
  for (QObject* child : label->children()) {
    // LabelColor has no Q_OBJECT macro, so qobject_cast cannot be used to find it; dynamic_cast
    // goes by the C++ type.
    if ((holder = dynamic_cast<LabelColor*>(child)) != nullptr) {
      break;
    }
  }
  if (holder == nullptr) {
    holder = new LabelColor(label);
  }
  holder->set(std::move(color));
}

PluginIcon::PluginIcon(QString name, int size, std::function<QColor(const QWidget*)> color, QWidget* parent)
    : QLabel(parent), name_(std::move(name)), size_(size), color_(std::move(color)) {
  setFixedSize(size, size);
  core::theme::onThemeChange(this, [this] { MaterialIcons::setOn(this, name_, size_, color_(this)); });
}

void PluginIcon::setGlyph(const QString& name, std::function<QColor(const QWidget*)> color) {
  name_ = name;
  color_ = std::move(color);
  // Before the first polish just the name and the colour function are kept, and the theme callback
  // draws them later, as with LabelColor.
  if (testAttribute(Qt::WA_WState_Polished)) {
    MaterialIcons::setOn(this, name_, size_, color_(this));
  }
}

PluginSpinner::PluginSpinner(int size, QWidget* parent, double stroke) : QWidget(parent), size_(size), stroke_(stroke) {
  setFixedSize(size, size);
  // Clicks pass through to whatever lies under the spinner.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A value shows a ring filled up to that share; nullopt goes back to the turning arc.
void PluginSpinner::setFraction(std::optional<double> fraction) {
  fraction_ = fraction;
  update();
}

void PluginSpinner::showEvent(QShowEvent* event) {
  // The timer runs while the spinner is shown. A step of 12 degrees every 33 ms makes a full turn
  // in 30 steps, or about one second, and the remainder keeps the angle within 0 to 359.
  timer_ = core::async::periodic(std::chrono::milliseconds(33), [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  });
  QWidget::showEvent(event);
}

void PluginSpinner::hideEvent(QHideEvent* event) {
  // Stops the repaints of a hidden spinner; the angle is kept, so the arc goes on from there when
  // it is shown again.
  timer_.cancel();
  QWidget::hideEvent(event);
}

void PluginSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = toQColor(ThemeContextX::scheme(this).primary);
  // The pen reaches half its width beyond the path, so an inset of a full stroke leaves room to
  // spare: at size 20 and stroke 2 the path runs from 2 to 18 and the paint from 1 to 19.
  const QRectF r = QRectF(rect()).adjusted(stroke_, stroke_, -stroke_, -stroke_);
  if (fraction_) {
    p.setPen(QPen(withAlpha(color, 0.18), stroke_));
    p.drawEllipse(r);
    QPen pen(color, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, from three o'clock and anticlockwise. The start of
    // 90 * 16 is therefore the top, and the negative span runs clockwise: 0.25 gives -1440, a
    // quarter turn that ends at three o'clock. The clamp keeps a fraction outside 0 to 1 from
    // drawing more than a full ring or running backwards.
    p.drawArc(r, 90 * 16, -static_cast<int>(std::clamp(*fraction_, 0.0, 1.0) * 360 * 16));
    return;
  }
  QPen pen(color, stroke_);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // The minus sign turns the three-quarter arc clockwise as the angle grows.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

PluginProgressBar::PluginProgressBar(int height, QWidget* parent) : QWidget(parent), height_(height) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PluginProgressBar::setValue(double fraction, QColor fill, QColor track) {
  // Clamped here, so that paintEvent() can multiply by the width without drawing past the track.
  value_ = std::clamp(fraction, 0.0, 1.0);
  fill_ = std::move(fill);
  track_ = std::move(track);
  update();
}

void PluginProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double r = height_ / 2.0;
  p.setBrush(track_);
  p.drawRoundedRect(QRectF(rect()), r, r);
  if (value_ > 0) {
    p.setBrush(fill_);
    // Drawn over the track from the left: a bar 200 px wide at 0.25 gets a fill of 50 px. At zero
    // no fill is drawn at all.
    p.drawRoundedRect(QRectF(0, 0, width() * value_, height()), r, r);
  }
}

// The button is made without a parent, so the caller has to hand it on, for example as an action
// of openPluginDialog().
QPushButton* pmDialogButton(const QString& label, const char* variant, const QString& key) {
  auto* b = new core::widgets::DialogActionButton(label, core::widgets::DialogActionButton::TextFit::elide);
  b->setProperty("variant", QString::fromLatin1(variant));
  // Push buttons in a QDialog are auto-default otherwise, and Enter could then press whichever one
  // has the focus.
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  b->setAccessibleName(label);
  if (!key.isEmpty()) {
    core::debug::applyDebugKey(b, key);
  }
  return b;
}

// The dialog is deleted when it closes, so a caller that keeps the returned pointer has to guard
// it, for example with a QPointer. An empty name means that the title serves as the accessible
// name.
core::widgets::ResponsiveDialog* openPluginDialog(QWidget* context, const QString& title, QWidget* content,
                                                  QList<QWidget*> actions, bool scrollable,
                                                  const QString& objectName, const QString& name) {
  auto* heading = new core::widgets::ElidedText(title);
  heading->setMaxLines(2);
  core::theme::onThemeChange(heading, [heading] {
    const auto& theme = ThemeContextX::theme(heading);
    heading->setFont(core::theme::fontFor(theme, theme.controls.dialog.title, ThemeContextX::textScale(heading)));
  });
  heading->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.dialog.titleColor); });
  core::widgets::ResponsiveDialog::Options options;
  options.title = heading;
  // The content scrolls in a box as tall as it is, up to the dialog's maximum height.
  options.content = scrollable ? new FittedScroll(content, context) : content;
  options.actions = std::move(actions);
  // FittedScroll already does the scrolling where it is wanted; the dialog's own would put a
  // second scroll area around it.
  options.scrollable = false;
  options.semanticLabel = name.isEmpty() ? title : name;
  options.cornerRadius = 16;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(objectName);
  dialog->setAccessibleName(name.isEmpty() ? title : name);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

QScrollArea* pmScrollArea(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // With no sideways scrolling, content has to wrap or shrink to the viewport's width, or its
  // right side is cut off.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return scroll;
}

PmScrolledColumn pmScrolledColumn(QWidget* parent, QMargins margins, int spacing) {
  auto* scroll = pmScrollArea(parent);
  auto* holder = new QWidget(scroll);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return {scroll, holder, column};
}

FittedScroll::FittedScroll(QWidget* content, QWidget* context, int preferredMax)
    : QScrollArea(nullptr), content_(content), context_(context), preferredMax_(preferredMax) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of the content here. The refit() below then gives a first
  // height, before any event has come from the content.
  setWidget(content);
  content->installEventFilter(this);
  refit();
}

bool FittedScroll::eventFilter(QObject* watched, QEvent* event) {
  // A layout request says that the content's wishes changed, and a resize can change how its text
  // wraps; both can alter the height needed.
  if (watched == content_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
    refit();
  }
  // QScrollArea watches its widget through this same filter to keep the scroll bars right, so the
  // call to the base has to stay.
  return QScrollArea::eventFilter(watched, event);
}

void FittedScroll::refit() {
  // The viewport may have no width before it is first laid out, hence the lower bound of 1.
  const int width = std::max(1, viewport()->width());
  const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
  const int limit = core::widgets::responsiveDialogMaxHeight(context_ ? context_.data() : this, 160, preferredMax_);
  // The limit wins over both wishes. With a limit of 600, a wanted 300 and a minimum of 340 give
  // 340, while a wanted 900 gives 600 and the rest is scrolled.
  setFixedHeight(std::min(std::max(wanted, content_->minimumSizeHint().height()), limit));
}

// Takes the widgets below root, at any depth, out of the focus order and later puts them back;
// root's own policy is not touched. Widgets added after an excluding call stay focusable until the
// next one.
void excludeFromFocus(QWidget* root, bool exclude) {
  static const char kSaved[] = "pmFocusPolicy";
  for (auto* child : root->findChildren<QWidget*>()) {
    const QVariant saved = child->property(kSaved);
    if (exclude) {
      // A policy that is already saved is not overwritten, so repeated excluding calls keep the
      // first one. Widgets that never took focus are not saved, and so restoring does not make
      // them focusable.
      if (!saved.isValid() && child->focusPolicy() != Qt::NoFocus) {
        child->setProperty(kSaved, static_cast<int>(child->focusPolicy()));
        child->setFocusPolicy(Qt::NoFocus);
      }
    } else if (saved.isValid()) {
      child->setFocusPolicy(static_cast<Qt::FocusPolicy>(saved.toInt()));
      // Setting an invalid QVariant removes the dynamic property, so the next excluding call saves
      // the policy afresh.
      child->setProperty(kSaved, QVariant());
    }
  }
}

// Swaps the widget shown in a slot and updates the caller's pointer. The next widget must not be
// null, nor the current one, which is about to be deleted; it goes to the end of the slot.
void replaceShown(QBoxLayout* slot, QWidget*& current, QWidget* next) {
  if (current != nullptr) {
    current->hide();
    // Deleted later because the swap may be started by a signal from inside the old widget; hiding
    // it first keeps the two from showing side by side until then.
    current->deleteLater();
  }
  current = next;
  slot->addWidget(next);
}

}  // namespace features::plugin_manager
