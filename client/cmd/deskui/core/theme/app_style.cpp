#include "core/theme/app_style.h"
#include "core/theme/text_role_of.h"

#include "core/persistence/save_file.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QTemporaryDir>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace core::theme {

namespace {

constexpr const char* kTextRoleProperty = "deskuiTextRole";

// A style sheet names its pictures by file: the drop-down arrow of each colour is drawn once into
// a folder that lives as long as the process. Empty without a display to draw with.
QString dropDownArrowFile(Argb colour) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return {};
  }
  static QTemporaryDir folder;
  static QHash<Argb, QString> drawn;
  if (const auto it = drawn.constFind(colour); it != drawn.constEnd()) {
    return *it;
  }
  if (!folder.isValid()) {
    return {};
  }
  const QString file = folder.filePath(QStringLiteral("expand_more_%1.png").arg(colour, 8, 16, QLatin1Char('0')));
  const QPixmap arrow = MaterialIcons::icon(QStringLiteral("expand_more"), toQColor(colour), 40).pixmap(40, 40);
  QByteArray png;
  QBuffer buffer(&png);
  // Whole or not at all: a style sheet would show a cut arrow.
  if (arrow.isNull() || !buffer.open(QIODevice::WriteOnly) || !arrow.save(&buffer, "PNG") ||
      persistence::replaceFileWhole(file, png)) {
    return {};
  }
  drawn.insert(colour, file);
  return file;
}

QEvent::Type themeChangeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class ThemeChangeFilter final : public QObject {
 public:
  ThemeChangeFilter(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    auto* widget = static_cast<QWidget*>(watched);
    // An ancestor placed in a host of another theme sends the widget no event of its own: the
    // first show under that theme is where it sees it.
    if (type == themeChangeEventType() || type == QEvent::Polish ||
        (type == QEvent::ParentChange && widget->testAttribute(Qt::WA_WState_Polished)) ||
        (type == QEvent::Show && applied_ != &ThemeContextX::theme(widget))) {
      if (!busy_) {
        busy_ = true;
        applied_ = &ThemeContextX::theme(widget);
        apply_();
        busy_ = false;
      }
    }
    return false;
  }

 private:
  std::function<void()> apply_;
  const ThemeData* applied_ = nullptr;
  bool busy_ = false;
};

QString px(double v) { return QString::number(static_cast<int>(std::lround(v))) + QStringLiteral("px"); }

QString border(const std::optional<BorderSide>& side) {
  if (!side || side->width <= 0) {
    return QStringLiteral("none");
  }
  return px(side->width) + QStringLiteral(" solid ") + cssColor(side->color);
}

// Blends an overlay over a base the way a state layer sits on a fill.
Argb over(Argb base, Argb overlay) {
  if ((base >> 24) == 0) {
    return overlay;
  }
  const double a = ((overlay >> 24) & 255) / 255.0;
  Argb out = base & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const double b = (base >> shift) & 255;
    const double o = (overlay >> shift) & 255;
    out |= static_cast<Argb>(std::lround(b + (o - b) * a)) << shift;
  }
  return out;
}

}  // namespace

QString cssColor(Argb argb) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg((argb >> 16) & 255)
      .arg((argb >> 8) & 255)
      .arg(argb & 255)
      .arg(QString::number(((argb >> 24) & 255) / 255.0, 'f', 3));
}

const TextStyle& textStyleOf(const Typography& t, TextRole role) {
  switch (role) {
    case TextRole::headlineSmall: return t.headlineSmall;
    case TextRole::titleLarge: return t.titleLarge;
    case TextRole::titleMedium: return t.titleMedium;
    case TextRole::titleSmall: return t.titleSmall;
    case TextRole::bodyLarge: return t.bodyLarge;
    case TextRole::bodyMedium: return t.bodyMedium;
    case TextRole::bodySmall: return t.bodySmall;
    case TextRole::labelLarge: return t.labelLarge;
    case TextRole::labelMedium: return t.labelMedium;
    case TextRole::labelSmall: return t.labelSmall;
  }
  return t.bodyMedium;
}

QFont fontFor(const ThemeData& theme, const TextStyle& style, double textScale) {
  QFont font;
  font.setFamilies(theme.fontFamilies);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size * textScale))));
  font.setWeight(static_cast<QFont::Weight>(style.weight));
  if (style.letterSpacing != 0) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
  }
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont fontFor(const ThemeData& theme, TextRole role, double textScale) {
  return fontFor(theme, textStyleOf(theme.typography, role), textScale);
}

QPalette buildAppPalette(const ThemeData& theme) {
  const ColorScheme& s = theme.scheme;
  const SemanticColors& sem = ThemeDataVisualX::semanticColors(theme);
  QPalette p;
  const QColor window = toQColor(theme.isDark() ? over(0xFF000000, s.surface) : over(0xFFFFFFFF, s.surface));
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, toQColor(sem.textPrimary));
  p.setColor(QPalette::Base, toQColor(over(window.rgba(), theme.controls.input.fill)));
  p.setColor(QPalette::AlternateBase, toQColor(s.surfaceContainerLow));
  p.setColor(QPalette::Text, toQColor(sem.textPrimary));
  p.setColor(QPalette::PlaceholderText, toQColor(theme.controls.input.hint));
  p.setColor(QPalette::Button, toQColor(s.surfaceContainerHigh));
  p.setColor(QPalette::ButtonText, toQColor(sem.textPrimary));
  p.setColor(QPalette::BrightText, toQColor(s.onError));
  p.setColor(QPalette::Highlight, toQColor(s.primary));
  p.setColor(QPalette::HighlightedText, toQColor(s.onPrimary));
  p.setColor(QPalette::Link, toQColor(s.primary));
  p.setColor(QPalette::ToolTipBase, toQColor(s.inverseSurface));
  p.setColor(QPalette::ToolTipText, toQColor(s.onInverseSurface));
  p.setColor(QPalette::Mid, toQColor(sem.border));
  p.setColor(QPalette::Dark, toQColor(sem.divider));
  p.setColor(QPalette::Shadow, toQColor(s.shadow));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, toQColor(withOpacity(sem.textPrimary, 0.38)));
  }
  return p;
}

QString buildAppStyleSheet(const ThemeData& theme, double textScale) {
  const ColorScheme& s = theme.scheme;
  const ControlStyles& c = theme.controls;
  const SemanticColors& sem = ThemeDataVisualX::semanticColors(theme);
  const DesktopInteractionTheme* desk = theme.desktopInteraction ? &*theme.desktopInteraction : nullptr;
  auto fs = [textScale](double size) { return px(size * textScale); };
  const Argb hover = theme.interaction.hover;
  const Argb focus = theme.interaction.focus.value_or(withOpacity(s.primary, 0.1));
  const Argb pressed = theme.interaction.highlight.value_or(withOpacity(s.primary, 0.12));
  const QString focusRing = desk ? px(desk->focusWidth) + QStringLiteral(" solid ") + cssColor(desk->focusColor)
                                 : QString();

  QString css;
  auto rule = [&css](const QString& selector, const QString& body) {
    css += selector + QStringLiteral(" {") + body + QStringLiteral("}\n");
  };

  rule(QStringLiteral("QWidget"), QStringLiteral("color: %1;").arg(cssColor(sem.textPrimary)));
  rule(QStringLiteral("QLabel"), QStringLiteral("background: transparent;"));

  // Buttons: shared geometry, then one rule set per kind.
  auto button = [&](const QString& sel, const ButtonStyle& b, Argb fill, Argb fg, const std::optional<BorderSide>& side,
                    Argb hoverFill, Argb pressedFill) {
    const TextStyle text = b.text.value_or(theme.typography.labelLarge);
    const QString minSize = b.minSize > 0 ? QStringLiteral("min-height: %1; min-width: %1;").arg(px(b.minSize - 2 * b.paddingV - 2)) : QString();
    // A transparent resting border keeps the size still when the focus ring appears.
    const QString restBorder = side ? border(side) : (desk ? px(desk->focusWidth) + QStringLiteral(" solid transparent") : QStringLiteral("none"));
    const int borderWidth = side ? static_cast<int>(side->width) : (desk ? static_cast<int>(desk->focusWidth) : 0);
    rule(sel, QStringLiteral("background: %1; color: %2; border: %3; border-radius: %4; padding: %5 %6;"
                             "font-size: %7; font-weight: %8; %9")
                  .arg(cssColor(fill), cssColor(fg), restBorder, px(b.radius), px(b.paddingV - borderWidth),
                       px(b.paddingH - borderWidth), fs(text.size))
                  .arg(text.weight)
                  .arg(minSize));
    rule(sel + QStringLiteral(":hover"), QStringLiteral("background: %1;").arg(cssColor(hoverFill)));
    rule(sel + QStringLiteral(":pressed"), QStringLiteral("background: %1;").arg(cssColor(pressedFill)));
    if (b.focusRing && desk) {
      rule(sel + QStringLiteral(":focus"), QStringLiteral("border: %1;").arg(focusRing));
    } else {
      rule(sel + QStringLiteral(":focus"), QStringLiteral("background: %1;").arg(cssColor(over(fill, focus))));
    }
    rule(sel + QStringLiteral(":disabled"),
         QStringLiteral("background: %1; color: %2;")
             .arg(cssColor((fill >> 24) == 0 ? 0 : withOpacity(s.onSurface, 0.12)), cssColor(withOpacity(s.onSurface, 0.38))));
  };
  const Argb filledFill = c.filledButton.fill.value_or(s.primary);
  const Argb filledFg = c.filledButton.foreground.value_or(s.onPrimary);
  const Argb onFilledHover = over(filledFill, withOpacity(filledFg, 0.08));
  const Argb onFilledPressed = over(filledFill, withOpacity(filledFg, 0.12));
  button(QStringLiteral("QPushButton[variant=\"filled\"]"), c.filledButton, filledFill, filledFg, std::nullopt,
         onFilledHover, onFilledPressed);
  const Argb elevFill = c.elevatedButton.fill.value_or(s.surfaceContainerLow);
  const Argb elevFg = c.elevatedButton.foreground.value_or(s.primary);
  button(QStringLiteral("QPushButton[variant=\"elevated\"]"), c.elevatedButton, elevFill, elevFg, std::nullopt,
         over(elevFill, withOpacity(elevFg, 0.08)), over(elevFill, withOpacity(elevFg, 0.12)));
  const Argb dangerFill = ThemeDataVisualX::statusVisual(theme).error;
  const Argb dangerFg = 0xFFFFFFFF;
  button(QStringLiteral("QPushButton[variant=\"danger\"]"), c.filledButton, dangerFill, dangerFg, std::nullopt,
         over(dangerFill, withOpacity(dangerFg, 0.1)), over(dangerFill, withOpacity(dangerFg, 0.16)));
  button(QStringLiteral("QPushButton[variant=\"tonal\"]"), c.filledButton, s.secondaryContainer,
         s.onSecondaryContainer, std::nullopt, over(s.secondaryContainer, withOpacity(s.onSecondaryContainer, 0.08)),
         over(s.secondaryContainer, withOpacity(s.onSecondaryContainer, 0.12)));
  const Argb outlinedFg = c.outlinedButton.foreground.value_or(s.primary);
  // Attribute selectors outrank the bare type, so the kinds above win over this default.
  button(QStringLiteral("QPushButton"), c.outlinedButton, 0x00000000, outlinedFg, c.outlinedButton.side, hover, pressed);
  button(QStringLiteral("QPushButton[variant=\"text\"]"), c.textButton, 0x00000000,
         c.textButton.foreground.value_or(s.primary), std::nullopt, hover, pressed);

  // Icon buttons.
  const Argb iconFg = c.iconButton.foreground.value_or(s.onSurfaceVariant);
  rule(QStringLiteral("QToolButton[variant=\"icon\"]"),
       QStringLiteral("background: transparent; color: %1; border: %2; border-radius: 20px; padding: 6px;")
           .arg(cssColor(iconFg), desk ? px(desk->focusWidth) + QStringLiteral(" solid transparent") : QStringLiteral("none")));
  rule(QStringLiteral("QToolButton[variant=\"icon\"]:hover"),
       QStringLiteral("background: %1;").arg(cssColor(c.iconButton.hover.value_or(hover))));
  rule(QStringLiteral("QToolButton[variant=\"icon\"]:pressed"),
       QStringLiteral("background: %1;").arg(cssColor(c.iconButton.highlight.value_or(pressed))));
  rule(QStringLiteral("QToolButton[variant=\"icon\"]:focus"),
       desk ? QStringLiteral("border: %1;").arg(focusRing)
            : QStringLiteral("background: %1;").arg(cssColor(c.iconButton.focus.value_or(focus))));

  // Text fields.
  const QString inputSel = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox");
  rule(inputSel, QStringLiteral("background: %1; color: %2; border: %3; border-radius: %4; padding: %5 %6;"
                                "font-size: %7; selection-background-color: %8; selection-color: %9;")
                     .arg(cssColor(c.input.fill), cssColor(sem.textPrimary), border(c.input.enabled),
                          px(c.input.radius), px(c.input.paddingV - c.input.focused.width),
                          px(c.input.paddingH - c.input.focused.width), fs(theme.typography.bodyLarge.size))
                     .arg(cssColor(withOpacity(s.primary, 0.35)), cssColor(sem.textPrimary)));
  // The resting border is as wide as the focused one so that text does not shift.
  rule(QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox"),
       QStringLiteral("border-width: %1; margin: 0px;").arg(px(c.input.enabled.width)));
  rule(QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus"),
       QStringLiteral("border: %1;").arg(border(c.input.focused)));
  rule(QStringLiteral("QLineEdit[invalid=\"true\"]"),
       QStringLiteral("border: %1;").arg(border(c.input.error.value_or(BorderSide{s.error, 1}))));
  rule(QStringLiteral("QLineEdit:disabled"), QStringLiteral("color: %1;").arg(cssColor(withOpacity(s.onSurface, 0.38))));
  // The arrow of a drop-down and the steps of a spin box sit flat inside the field's outline
  // (the base style would draw each in a sunken button of its own).
  rule(QStringLiteral("QComboBox::drop-down"),
       QStringLiteral("subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none;"
                      "background: transparent;"));
  // Styling the drop-down takes the base style's arrow away: the field draws its own.
  if (const QString arrow = dropDownArrowFile(s.onSurfaceVariant); !arrow.isEmpty()) {
    rule(QStringLiteral("QComboBox::down-arrow"),
         QStringLiteral("image: url(\"%1\"); width: 20px; height: 20px;").arg(arrow));
  }
  if (const QString arrow = dropDownArrowFile(withOpacity(s.onSurface, 0.38)); !arrow.isEmpty()) {
    rule(QStringLiteral("QComboBox::down-arrow:disabled"), QStringLiteral("image: url(\"%1\");").arg(arrow));
  }
  rule(QStringLiteral("QAbstractSpinBox::up-button, QAbstractSpinBox::down-button"),
       QStringLiteral("subcontrol-origin: border; width: 20px; border: none; background: transparent;"));
  rule(QStringLiteral("QAbstractSpinBox::up-button"), QStringLiteral("subcontrol-position: top right;"));
  rule(QStringLiteral("QAbstractSpinBox::down-button"), QStringLiteral("subcontrol-position: bottom right;"));

  // Surfaces.
  rule(QStringLiteral("QFrame[surface=\"card\"]"),
       QStringLiteral("background: %1; border: %2; border-radius: %3;")
           .arg(cssColor(c.card.fill), border(c.card.border), px(c.card.radius)));
  rule(QStringLiteral("QFrame[surface=\"dialog\"]"),
       QStringLiteral("background: %1; border: %2; border-radius: 16px;")
           .arg(cssColor(c.dialog.fill), border(c.dialog.border.value_or(BorderSide{sem.border, 1}))));
  rule(QStringLiteral("QFrame[surface=\"panel\"]"),
       QStringLiteral("background: %1; border: none;").arg(cssColor(s.surfaceContainerLow)));
  rule(QStringLiteral("QFrame[surface=\"divider\"]"),
       QStringLiteral("background: %1; border: none; max-height: 1px; min-height: 1px;").arg(cssColor(c.divider)));
  rule(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"), QStringLiteral("background: transparent; border: none;"));

  // Label tones.
  rule(QStringLiteral("QLabel[tone=\"secondary\"]"), QStringLiteral("color: %1;").arg(cssColor(sem.textSecondary)));
  rule(QStringLiteral("QLabel[tone=\"muted\"]"), QStringLiteral("color: %1;").arg(cssColor(sem.textMuted)));
  rule(QStringLiteral("QLabel[tone=\"variant\"]"), QStringLiteral("color: %1;").arg(cssColor(s.onSurfaceVariant)));
  rule(QStringLiteral("QLabel[tone=\"primary\"]"), QStringLiteral("color: %1;").arg(cssColor(s.primary)));
  rule(QStringLiteral("QLabel[tone=\"error\"]"), QStringLiteral("color: %1;").arg(cssColor(s.error)));
  rule(QStringLiteral("QLabel[tone=\"title\"]"), QStringLiteral("color: %1;").arg(cssColor(c.dialog.titleColor)));

  // Scroll bars: thumb only, always visible.
  rule(QStringLiteral("QScrollBar:vertical"),
       QStringLiteral("background: transparent; width: %1; margin: 0px; border: none;").arg(px(c.scrollbar.thickness)));
  rule(QStringLiteral("QScrollBar:horizontal"),
       QStringLiteral("background: transparent; height: %1; margin: 0px; border: none;").arg(px(c.scrollbar.thickness)));
  rule(QStringLiteral("QScrollBar::handle"),
       QStringLiteral("background: %1; border-radius: %2; min-height: 24px; min-width: 24px;")
           .arg(cssColor(c.scrollbar.thumb), px(c.scrollbar.radius)));
  rule(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page"),
       QStringLiteral("background: transparent; border: none; width: 0px; height: 0px;"));

  // Menus and tool tips.
  rule(QStringLiteral("QMenu"), QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 6px 0px;"
                                               "font-size: %3;")
                                    .arg(cssColor(s.surfaceContainer), cssColor(sem.border), fs(theme.typography.bodyMedium.size)));
  rule(QStringLiteral("QMenu::item"), QStringLiteral("padding: 8px 24px 8px 16px; margin: 0px 6px; border-radius: 6px; color: %1;")
                                          .arg(cssColor(s.onSurface)));
  rule(QStringLiteral("QMenu::item:selected"), QStringLiteral("background: %1;").arg(cssColor(withOpacity(s.primary, 0.12))));
  rule(QStringLiteral("QMenu::item:disabled"), QStringLiteral("color: %1;").arg(cssColor(withOpacity(s.onSurface, 0.38))));
  rule(QStringLiteral("QMenu::separator"), QStringLiteral("height: 1px; background: %1; margin: 6px 0px;").arg(cssColor(c.divider)));
  rule(QStringLiteral("QToolTip"), QStringLiteral("background: %1; color: %2; border: none; border-radius: 4px; padding: 4px 8px;")
                                       .arg(cssColor(s.inverseSurface), cssColor(s.onInverseSurface)));

  // Tabs: a primary underline under the current tab.
  rule(QStringLiteral("QTabBar"), QStringLiteral("background: transparent;"));
  rule(QStringLiteral("QTabBar::tab"),
       QStringLiteral("background: transparent; color: %1; padding: 10px 16px; border: none; border-bottom: 2px solid transparent;"
                      "font-size: %2; font-weight: 500;")
           .arg(cssColor(s.onSurfaceVariant), fs(theme.typography.titleSmall.size)));
  rule(QStringLiteral("QTabBar::tab:selected"),
       QStringLiteral("color: %1; border-bottom: 2px solid %1;").arg(cssColor(s.primary)));
  rule(QStringLiteral("QTabBar::tab:hover"), QStringLiteral("background: %1;").arg(cssColor(hover)));

  // Chips.
  rule(QStringLiteral("QPushButton[variant=\"chip\"], QLabel[variant=\"chip\"]"),
       QStringLiteral("background: %1; color: %2; border: %3; border-radius: %4; padding: 4px %5; font-size: %6; font-weight: 500;")
           .arg(cssColor(c.chip.fill), cssColor(c.chip.label), border(c.chip.border), px(c.chip.radius), px(c.chip.padding),
                fs(theme.typography.labelLarge.size)));
  rule(QStringLiteral("QPushButton[variant=\"chip\"]:checked"),
       QStringLiteral("background: %1;").arg(cssColor(c.chip.selectedFill.value_or(s.secondaryContainer))));

  rule(QStringLiteral("QCheckBox, QRadioButton"), QStringLiteral("spacing: 8px; font-size: %1;").arg(fs(theme.typography.bodyMedium.size)));

  // Last, so that it wins over every kind above: a box whose page fixed it lower than the
  // padding asks keeps its text whole and centred (text_box_fit.h).
  rule(QStringLiteral("QLineEdit[tightTextBox=\"true\"], QComboBox[tightTextBox=\"true\"], "
                      "QAbstractSpinBox[tightTextBox=\"true\"], QPushButton[tightTextBox=\"true\"]"),
       QStringLiteral("padding-top: 0px; padding-bottom: 0px;"));
  return css;
}

std::optional<TextRole> textRoleOf(const QWidget* widget) {
  const QVariant v = widget != nullptr ? widget->property(kTextRoleProperty) : QVariant();
  return v.isValid() ? std::optional<TextRole>(static_cast<TextRole>(v.toInt())) : std::nullopt;
}

void setTextRole(QWidget* widget, TextRole role) {
  widget->setProperty(kTextRoleProperty, static_cast<int>(role));
  auto applyFont = [w = QPointer<QWidget>(widget)] {
    if (!w) {
      return;
    }
    const QVariant v = w->property(kTextRoleProperty);
    if (!v.isValid()) {
      return;
    }
    w->setFont(fontFor(ThemeContextX::theme(w), static_cast<TextRole>(v.toInt()), ThemeContextX::textScale(w)));
  };
  if (widget->property("deskuiTextRoleWatched").toBool()) {
    applyFont();
    return;
  }
  widget->setProperty("deskuiTextRoleWatched", true);
  onThemeChange(widget, applyFont);
  applyFont();
}

void setVariant(QWidget* widget, const char* property, const char* value) {
  widget->setProperty(property, QString::fromLatin1(value));
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

void onThemeChange(QWidget* widget, std::function<void()> apply) {
  new ThemeChangeFilter(widget, std::move(apply));
}

void notifyThemeChanged(QWidget* root) {
  const QList<QWidget*> widgets = root ? [root] {
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    return all;
  }()
                                       : QApplication::allWidgets();
  QList<QPointer<QWidget>> guarded;
  guarded.reserve(widgets.size());
  for (QWidget* w : widgets) {
    guarded.append(w);
  }
  for (const QPointer<QWidget>& w : guarded) {
    if (w) {
      QEvent event(themeChangeEventType());
      QCoreApplication::sendEvent(w, &event);
    }
  }
}

}  // namespace core::theme
