/*
 * Builds small controls whose colours are functions of the widget, so that they can be read again
 * when the theme changes. The icon, box, bar and rule helpers register a closure with
 * onThemeChange that renders the icon or rebuilds the style sheet from the current colours. Button
 * icons go through a ThemedIconHook, a child object that setThemedIcon finds or creates, and both
 * button factories hand their icon to it.
 */
#include "core/widgets/themed_parts.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"

#include <QAbstractButton>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace core::widgets {

using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// What a button's themed icon shows; one per button, so that a later icon is the one every theme
// change paints (a second hook would paint the first icon over it).
class ThemedIconHook final : public QObject {
 public:
  // The hook is a child of the button, which lets setThemedIcon find it again and ends its life
  // with the button, so the plain pointer is enough.
  explicit ThemedIconHook(QAbstractButton* button) : QObject(button), button_(button) {
    core::theme::onThemeChange(button, [this] { apply(); });
  }

  // Reads the fields at the time of the call, so setThemedIcon only has to overwrite them. color
  // is called untested and must not be empty.
  void apply() const { button_->setIcon(core::theme::MaterialIcons::icon(icon, color(button_), size)); }

  QString icon;
  PageColor color;
  int size = 0;

 private:
  QAbstractButton* button_;
};

}  // namespace

void setTipAndName(QWidget* widget, const QString& tip) {
  setPlainToolTip(widget, tip);
  widget->setAccessibleName(tip);
}

ThemedIcon::ThemedIcon(QWidget* parent, const QString& name, int size, PageColor color)
    : QLabel(parent), name_(name), size_(size), color_(std::move(color)) {
  setTextFormat(Qt::PlainText);
  setFixedSize(size, size);
  core::theme::onThemeChange(this, [this] { refresh(); });
}

void ThemedIcon::setIcon(const QString& name, PageColor color, int size) {
  name_ = name;
  if (color) color_ = std::move(color);
  if (size > 0 && size != size_) {
    size_ = size;
    setFixedSize(size, size);
  }
  // Comes after all three values are in place, so the pixmap is rendered once, at the new size and
  // in the new colour.
  refresh();
}

void ThemedIcon::refresh() {
  setPixmap(core::theme::MaterialIcons::pixmap(name_, size_, color_(this), devicePixelRatioF()));
}

void setThemedIcon(QAbstractButton* button, const QString& icon, PageColor color, int iconSize) {
  ThemedIconHook* hook = nullptr;
  // ThemedIconHook has no Q_OBJECT, so qobject_cast and findChild cannot tell it from other
  // children; dynamic_cast can.
  for (QObject* child : button->children()) {
    if ((hook = dynamic_cast<ThemedIconHook*>(child)) != nullptr) break;
  }
  if (hook == nullptr) hook = new ThemedIconHook(button);
  hook->icon = icon;
  hook->color = std::move(color);
  hook->size = iconSize;
  // Before the button is polished the values are only stored, and drawing is left to the theme
  // hook.
  if (button->testAttribute(Qt::WA_WState_Polished)) hook->apply();
}

QToolButton* themedIconButton(QWidget* parent, const QString& objectName, const QString& icon, int iconSize,
                              PageColor color) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::StrongFocus);
  core::theme::setVariant(button, "variant", "icon");
  // The hook sets the icon but not the button's icon size, so the two are matched here.
  button->setIconSize(QSize(iconSize, iconSize));
  setThemedIcon(button, icon, std::move(color), iconSize);
  return button;
}

QPushButton* themedPushButton(QWidget* parent, const QString& objectName, const QString& text, const QString& icon,
                              const char* variant, PageColor iconColor) {
  // QPushButton reads an ampersand in its text as a shortcut mark, hence the escaping.
  auto* button = new QPushButton(escapeMnemonics(text), parent);
  button->setObjectName(objectName);
  button->setProperty("variant", QString::fromLatin1(variant));
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  if (!icon.isEmpty()) {
    if (!iconColor) {
      // Compared now and captured as a bool, so the colour function does not keep the variant
      // pointer after this call returns.
      const bool filled = qstrcmp(variant, "filled") == 0;
      iconColor = [filled](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return toQColor(filled ? s.onPrimary : s.primary);
      };
    }
    setThemedIcon(button, icon, std::move(iconColor), core::theme::IconSize::md);
  }
  return button;
}

void styleBox(QWidget* box, const QString& fallbackName, PageColor fill, PageColor border, double borderWidth,
              int radius) {
  if (box->objectName().isEmpty()) box->setObjectName(fallbackName);
  // A plain QWidget paints a style sheet background only with this attribute.
  box->setAttribute(Qt::WA_StyledBackground);
  // fill and border are copied into the closure and called on every restyle; fill must not be
  // empty. HexArgb keeps the alpha of a colour: opaque blue with a width of 2 gives "2px solid
  // #ff0000ff".
  core::theme::onThemeChange(box, [box, fill, border, borderWidth, radius] {
    const QString edge = border ? QStringLiteral("%1px solid %2")
                                      .arg(QString::number(borderWidth), border(box).name(QColor::HexArgb))
                                : QStringLiteral("none");
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3; border-radius: %4px; }")
                           .arg(box->objectName(), fill(box).name(QColor::HexArgb), edge, QString::number(radius)));
  });
}

void styleTrackBar(QProgressBar* bar, int height) {
  bar->setTextVisible(false);
  bar->setFixedHeight(height);
  // Whole-number division: heights 6 and 7 both give a radius of 3.
  const int radius = height / 2;
  core::theme::onThemeChange(bar, [bar, radius] {
    const auto& s = ThemeContextX::scheme(bar);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                      " QProgressBar::chunk { background: %2; border-radius: %3px; }")
                           .arg(toQColor(s.surfaceContainerHighest).name(QColor::HexArgb),
                                toQColor(s.primary).name(QColor::HexArgb), QString::number(radius)));
  });
}

// objectName becomes the style selector, so it must not be empty.
QFrame* hairline(QWidget* parent, const QString& objectName) {
  auto* rule = new QFrame(parent);
  rule->setObjectName(objectName);
  rule->setFixedHeight(1);
  rule->setAttribute(Qt::WA_StyledBackground);
  core::theme::onThemeChange(rule, [rule] {
    rule->setStyleSheet(QStringLiteral("#%1 { background: %2; border: none; }")
                            .arg(rule->objectName(),
                                 toQColor(ThemeContextX::scheme(rule).outlineVariant).name(QColor::HexArgb)));
  });
  return rule;
}

}  // namespace core::widgets
