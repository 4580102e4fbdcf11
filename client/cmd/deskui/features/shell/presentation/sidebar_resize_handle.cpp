/*
 * Turns key presses, pointer drags and accessibility actions into requests for a new sidebar
 * width, and draws the line that shows the strip is in use. Each input goes through request(),
 * which clamps the width and emits widthChangeRequested without storing it. After construction
 * width_ changes only in setSidebarWidth(), so the receiver has to call that for a request to take
 * effect and for the next step to start from the new width. Dragging and focus together set the
 * target of one animation, which paintEvent() reads.
 */
#include "features/shell/presentation/sidebar_resize_handle.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/shell/domain/shell_layout_rules.h"
#include "features/shell/presentation/shell_animation.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace features::shell {

namespace {

constexpr core::async::Duration kActiveDuration{150};

// A slider for assistive tools: the width as its value, the hint as its description and
// key-step increase and decrease actions.
class SidebarResizeHandleAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SidebarResizeHandleAccessible(SidebarResizeHandle* handle)
      : QAccessibleWidget(handle, QAccessible::Slider) {}

  // The value interface is a second base class and does not start at the address of this object.
  // The static_cast moves the pointer to it, which matters because the void* returned carries no
  // type to correct it later.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }
  // Value and Description are read from the dynamic properties that updateTexts() writes, so they
  // are already translated and match the last width set.
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Value:
        return handle()->property("accessibleValueText").toString();
      case QAccessible::Description:
        return handle()->property("accessibleHintText").toString();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
  }
  void doAction(const QString& name) override {
    if (name == increaseAction()) {
      handle()->stepBy(kSidebarKeyStep);
    } else if (name == decreaseAction()) {
      handle()->stepBy(-kSidebarKeyStep);
    } else {
      QAccessibleWidget::doAction(name);
    }
  }
  // The same semantics value goes into the change event and the value text, so a reader gets one
  // number from all three.
  QVariant currentValue() const override { return sidebarResizeSemantics(handle()->sidebarWidth()).value; }
  // Goes through request() like a key press: the value is clamped, and currentValue() changes only
  // once the receiver has set the width.
  void setCurrentValue(const QVariant& value) override { handle()->request(value.toDouble()); }
  QVariant maximumValue() const override { return static_cast<int>(kSidebarMaxWidth); }
  QVariant minimumValue() const override { return static_cast<int>(kSidebarMinWidth); }
  QVariant minimumStepSize() const override { return static_cast<int>(kSidebarKeyStep); }

 private:
  [[nodiscard]] SidebarResizeHandle* handle() const { return static_cast<SidebarResizeHandle*>(widget()); }
};

// Qt offers objects of other classes here too; nullptr leaves those to the other factories. The
// class name check is what makes the static_cast valid.
QAccessibleInterface* handleAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(SidebarResizeHandle::staticMetaObject.className()) && object->isWidgetType()) {
    return new SidebarResizeHandleAccessible(static_cast<SidebarResizeHandle*>(object));
  }
  return nullptr;
}

}  // namespace

SidebarResizeHandle::SidebarResizeHandle(QWidget* parent)
    : QWidget(parent),
      width_(kSidebarInitialWidth),
      active_(std::make_unique<ShellAnimation>(kActiveDuration, [this] { update(); })) {
  // The factory list belongs to the whole process, so the static's initialiser installs the
  // factory with the first handle and later handles skip it.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(handleAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("sidebar_resize_handle"));
  setFixedWidth(static_cast<int>(kResizeHandleWidth));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  // Focus comes by Tab and by click. Without it no key would arrive, and after a click the line
  // stays active until the focus moves on.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SplitHCursor);
  setAttribute(Qt::WA_Hover);
  // Read again in the handle's scope and after every language change.
  core::i18n::followTexts(this, [this](const std::optional<core::i18n::I18nService>&) { updateTexts(); });
}

// Defined here because the header only declares ShellAnimation, and unique_ptr needs the complete
// type to delete it.
SidebarResizeHandle::~SidebarResizeHandle() = default;

double SidebarResizeHandle::activeness() const { return active_->value(); }

// Emits no request, so a receiver can call it straight from widthChangeRequested without a loop.
// The width is stored before the texts, which are built from it, and the event goes out last, when
// a reader already finds the new value.
void SidebarResizeHandle::setSidebarWidth(double width) {
  const double next = clampSidebarWidth(width);
  const bool changed = next != width_;
  width_ = next;
  updateTexts();
  if (changed && QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, sidebarResizeSemantics(width_).value);
    QAccessible::updateAccessibility(&event);
  }
}

void SidebarResizeHandle::request(double width) {
  // Clamping before comparing keeps the handle quiet at its ends: at 200 a step of -8 gives 192,
  // which clamps back to 200 and emits nothing.
  const double next = clampSidebarWidth(width);
  if (next != width_) {
    emit widthChangeRequested(next);
  }
}

void SidebarResizeHandle::stepBy(double delta) { request(width_ + delta); }

// Has to be called after each change of dragging_ or of the focus, since nothing else watches
// isActive().
void SidebarResizeHandle::followActive() { active_->animateTo(isActive() ? 1 : 0); }

void SidebarResizeHandle::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  std::optional<SidebarResizeKey> key;
  switch (event->key()) {
    case Qt::Key_Left:
      key = shift ? SidebarResizeKey::shiftLeft : SidebarResizeKey::left;
      break;
    case Qt::Key_Right:
      key = shift ? SidebarResizeKey::shiftRight : SidebarResizeKey::right;
      break;
    case Qt::Key_Home:
      key = SidebarResizeKey::home;
      break;
    case Qt::Key_End:
      key = SidebarResizeKey::end;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Auto-repeated presses act like single ones.
  event->accept();
  // Starts from the width last set, so a held key moves on only if the receiver answers each
  // request.
  request(sidebarWidthAfterKey(width_, *key));
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  dragging_ = true;
  // Global, not local: the strip moves along with the edge it drags, so a local position would
  // shift under a pointer that stands still.
  dragLastX_ = event->globalPosition().x();
  followActive();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    return;
  }
  const double x = event->globalPosition().x();
  const double delta = x - dragLastX_;
  // Moves on even when the clamp drops part of the step, so overshoot is not remembered. From 390,
  // a move of +30 stops at 400, and a move of -10 then gives 390 at once.
  dragLastX_ = x;
  // The width follows the pointer; moves beyond either end are dropped at the clamp.
  request(sidebarWidthAfterDrag(width_, delta));
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    // dragging_ is cleared first because isActive() reads it. With the focus still here the line
    // stays active.
    followActive();
  }
}

void SidebarResizeHandle::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  followActive();
}

void SidebarResizeHandle::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  followActive();
}

void SidebarResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& visual = core::theme::ThemeContextX::visual(this);
  // Eased only for drawing; activeness() reports the plain value. Halfway, 0.5 becomes 0.875, and
  // the line is 1 + 1.5 * 0.875 = 2.3125 wide.
  const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(active_->value());
  const QColor colour = core::theme::toQColor(core::theme::lerpColor(visual.resizeHandle, visual.resizeHandleActive, t));
  const double lineWidth = 1.0 + 1.5 * t;
  // The left edge stays at 3 and the line grows to the right, from 3–4 at rest to 3–5.5 when
  // active.
  painter.fillRect(QRectF(3, 0, lineWidth, height()), colour);
}

void SidebarResizeHandle::updateTexts() {
  const auto semantics = sidebarResizeSemantics(width_);
  const QString value = core::i18n::tr(this, QStringLiteral("sidebar.resize.value"),
                                       QString::fromUtf8("侧边栏宽度 {width} 像素"),
                                       {{QStringLiteral("width"), semantics.value}});
  const QString hint = core::i18n::tr(this, QStringLiteral("sidebar.resize.hint"),
                                      QString::fromUtf8("使用左右方向键调整；按住 Shift 可大幅调整"));
  setAccessibleName(core::i18n::tr(this, QStringLiteral("sidebar.resize"), QString::fromUtf8("调整侧边栏宽度")));
  setAccessibleDescription(hint);
  setProperty("accessibleValueText", value);
  setProperty("accessibleHintText", hint);
  core::widgets::setPlainToolTip(this, value + QLatin1Char('\n') + hint);
}

}  // namespace features::shell
