/*
 * Supplies the shared widgets of the document tool pages, from themed icons and labels up to the
 * output folder tile, the statistics box and the start button. Colours computed here come from the
 * theme in force around a widget, and callbacks registered with onThemeChange compute them again
 * when it changes. The icon a widget shows is kept in its own dynamic properties, so a single
 * callback can redraw whichever icon was set last. The larger widgets get their texts and state
 * from the page through setters that can be called again on every render.
 */
#include "features/tools/document/presentation/widgets/document_tool_parts.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/progress_ring.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// HexArgb writes #AARRGGBB, the order Qt style sheets read, so transparency survives: black with
// alpha 128 becomes #80000000.
QString cssOf(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace

QString dtText(const QWidget* context, const char* key, const QString& fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromUtf8(key), fallback, args);
}

QColor iconToneColor(const QWidget* context, IconTone tone) {
  // The colours are those of the context's theme at the time of the call. A result kept across a
  // theme change goes stale, which is why the callbacks in this code ask again each time.
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (tone) {
    case IconTone::onSurface:
      return toQColor(s.onSurface);
    case IconTone::variant:
      return toQColor(s.onSurfaceVariant);
    case IconTone::primary:
      return toQColor(s.primary);
    case IconTone::secondary:
      return toQColor(s.secondary);
    case IconTone::tertiary:
      return toQColor(s.tertiary);
    case IconTone::success:
      return toQColor(status.success);
    case IconTone::error:
      return toQColor(status.error);
    case IconTone::warning:
      return toQColor(status.warning);
    case IconTone::muted:
      return toQColor(ThemeContextX::semantic(context).textMuted);
    case IconTone::onPrimary:
      return toQColor(s.onPrimary);
  }
  // Answers for a tone value with no case, which is possible because watchThemedIcon reads the
  // tone back from an integer property.
  return toQColor(s.onSurface);
}

namespace {

// One theme watcher per widget: the icon it shows now lives in properties, so setting an icon again
// on every render installs nothing more.
template <class W, class Apply>
void watchThemedIcon(W* widget, const QString& icon, IconTone tone, int size, Apply apply) {
  // The properties are written before anything is drawn, since refresh takes the name, tone and
  // size from them alone.
  widget->setProperty("dtIconName", icon);
  widget->setProperty("dtIconTone", static_cast<int>(tone));
  widget->setProperty("dtIconSize", size);
  // The QPointer makes the callback do nothing once the widget is destroyed. The icon is not
  // captured: after "close" and then "check" are set, a theme change redraws "check", although the
  // callback dates from the first call.
  auto refresh = [w = QPointer<W>(widget), apply] {
    if (!w) return;
    apply(w.data(), w->property("dtIconName").toString(), static_cast<IconTone>(w->property("dtIconTone").toInt()),
          w->property("dtIconSize").toInt());
  };
  // A property never set reads as false, so only the first call registers. Without the flag, one
  // theme change would redraw the icon once for every past call.
  if (!widget->property("dtIconWatched").toBool()) {
    widget->setProperty("dtIconWatched", true);
    core::theme::onThemeChange(widget, refresh);
  }
  // Runs outside the flag test, so a newly set icon shows at once and does not wait for a theme
  // change.
  refresh();
}

}  // namespace

void setThemedIcon(QToolButton* button, const QString& icon, IconTone tone, int size) {
  button->setIconSize(QSize(size, size));
  watchThemedIcon(button, icon, tone, size, [](QToolButton* b, const QString& name, IconTone t, int px) {
    b->setIcon(core::theme::MaterialIcons::icon(name, iconToneColor(b, t), px));
  });
}

void setThemedIcon(QPushButton* button, const QString& icon, IconTone tone, int size) {
  button->setIconSize(QSize(size, size));
  watchThemedIcon(button, icon, tone, size, [](QPushButton* b, const QString& name, IconTone t, int px) {
    b->setIcon(core::theme::MaterialIcons::icon(name, iconToneColor(b, t), px));
  });
}

void setThemedIcon(QLabel* label, const QString& icon, IconTone tone, int size) {
  // A label has no icon size of its own as a button has, so the widget itself is fixed to the
  // icon's square and a layout cannot stretch it.
  label->setFixedSize(size, size);
  watchThemedIcon(label, icon, tone, size, [](QLabel* l, const QString& name, IconTone t, int px) {
    core::theme::MaterialIcons::setOn(l, name, px, iconToneColor(l, t));
  });
}

// The button shows no words, so its tooltip and accessible name are left to the caller;
// OutputFolderTile sets both on its clear button.
QToolButton* dtIconButton(QWidget* parent, const QString& objectName, const QString& icon, IconTone tone, int size) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  core::theme::setVariant(button, "variant", "icon");
  button->setCursor(Qt::PointingHandCursor);
  setThemedIcon(button, icon, tone, size);
  return button;
}

QLabel* dtLabel(QWidget* parent, core::theme::TextRole role, const char* tone) {
  auto* label = new QLabel(parent);
  core::theme::setTextRole(label, role);
  // A null tone writes no property at all, leaving the label with its text role alone.
  if (tone != nullptr) {
    label->setProperty("tone", QString::fromLatin1(tone));
  }
  return label;
}

QLabel* dtPlainLabel(QWidget* parent, core::theme::TextRole role, const char* tone) {
  auto* label = dtLabel(parent, role, tone);
  // QLabel otherwise detects markup by itself, and a file name such as "<b>a</b>.pdf" would lose
  // its tags and turn bold. As plain text it shows as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QLabel* dtIconLabel(QWidget* parent, const QString& icon, IconTone tone, int size) {
  auto* label = new QLabel(parent);
  setThemedIcon(label, icon, tone, size);
  core::widgets::setAccessibleRole(label, QAccessible::Graphic);
  return label;
}

QFrame* dtDivider(QWidget* parent, bool vertical) {
  auto* line = new QFrame(parent);
  if (vertical) {
    line->setFixedWidth(1);
    QPointer<QFrame> l(line);
    core::theme::onThemeChange(line, [l] {
      if (l) l->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssOf(toQColor(ThemeContextX::scheme(l).outlineVariant))));
    });
  } else {
    line->setProperty("surface", QStringLiteral("divider"));
  }
  return line;
}

void styleAsTintedBox(QFrame* frame, double radius) {
  QPointer<QFrame> f(frame);
  // The style is tied to the object name so that it does not spread to frames inside this one, and
  // an unnamed frame therefore gets a name. Set a name of your own before this call and keep it,
  // because the callback holds a copy for its selector.
  const QString name = frame->objectName().isEmpty() ? QStringLiteral("dt_box") : frame->objectName();
  frame->setObjectName(name);
  auto apply = [f, radius, name] {
    if (!f) return;
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                         .arg(name, cssOf(toQColor(ThemeContextX::scheme(f).surfaceContainerLow)))
                         .arg(radius));
  };
  core::theme::onThemeChange(frame, apply);
  // Applied once here as well, so the box has its look without waiting for a theme change.
  apply();
}

QFrame* dtBottomBar(QWidget* parent) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(QStringLiteral("dt_bottom_bar"));
  // The page's main button stays in reach while a snack bar reports a run.
  core::widgets::keepSnackBarsClearOf(bar);
  QPointer<QFrame> b(bar);
  auto apply = [b] {
    if (!b) return;
    // Naming the bar in the selector keeps the top border off any frames placed inside it.
    b->setStyleSheet(QStringLiteral("QFrame#dt_bottom_bar { border-top: 1px solid %1; }")
                         .arg(cssOf(toQColor(ThemeContextX::scheme(b).outlineVariant))));
  };
  core::theme::onThemeChange(bar, apply);
  apply();
  return bar;
}

OutputFolderTile::OutputFolderTile(const QString& objectName, QWidget* parent) : QFrame(parent) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  // A plain frame has no press behaviour, so it is put together by hand: the accessible press,
  // mouseReleaseEvent and keyPressEvent each emit tapped. Without a focus policy the tile could
  // not be reached with Tab, and the keys would not arrive.
  setFocusPolicy(Qt::StrongFocus);
  core::widgets::setAccessiblePress(this, [this] { emit tapped(); });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::md, Spacing::mdPlus);
  row->setSpacing(Spacing::mdPlus);
  icon_ = new QLabel(this);
  row->addWidget(icon_);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xxs);
  caption_ = dtLabel(this, core::theme::TextRole::labelSmall, "secondary");
  value_ = dtLabel(this, core::theme::TextRole::bodyMedium);
  value_->setTextFormat(Qt::PlainText);
  texts->addWidget(caption_);
  texts->addWidget(value_);
  row->addLayout(texts, 1);
  chevron_ = dtIconLabel(this, QStringLiteral("chevron_right"), IconTone::variant, 20);
  row->addWidget(chevron_);
  clear_ = dtIconButton(this, objectName + QStringLiteral("_clear"), QStringLiteral("close"), IconTone::variant, 16);
  // The button handles its own clicks, so pressing it emits cleared and not tapped. The tile keeps
  // its folder until the owner answers with setFolder(std::nullopt).
  connect(clear_, &QToolButton::clicked, this, &OutputFolderTile::cleared);
  row->addWidget(clear_);
  core::theme::onThemeChange(this, [this] { applyLook(); });
  // Puts the tile into its empty state. It must come after all child widgets are created, since
  // setFolder and applyLook touch every one of them.
  setFolder(std::nullopt);
}

void OutputFolderTile::setTexts(const QString& chooseText, const QString& label, const QString& clearTip) {
  chooseText_ = chooseText;
  core::widgets::setPlainText(caption_, label);
  clear_->setToolTip(core::widgets::plainToolTip(clearTip));
  clear_->setAccessibleName(clearTip);
  // The shown value and the accessible name are built from chooseText_ and the caption, so they
  // are rebuilt here, after both have changed.
  setFolder(folder_);
}

void OutputFolderTile::setIcons(const QString& emptyIcon, const QString& chosenIcon) {
  emptyIcon_ = emptyIcon;
  chosenIcon_ = chosenIcon;
  applyLook();
}

void OutputFolderTile::setFolder(const std::optional<QString>& folder) {
  folder_ = folder;
  const bool chosen = folder_.has_value();
  caption_->setVisible(chosen);
  clear_->setVisible(chosen);
  chevron_->setVisible(!chosen);
  if (chosen) {
    // Only the last part of the path is shown, with the full path in the tooltip: /home/u/out
    // shows "out". A root such as "/", or a path ending in a slash, has no last part and is shown
    // whole.
    QString name = QFileInfo(*folder_).fileName();
    if (name.isEmpty()) {
      name = *folder_;
    }
    value_->setText(name);
    setToolTip(core::widgets::plainToolTip(*folder_));
    setAccessibleName(caption_->text() + QStringLiteral(": ") + name);
  } else {
    value_->setText(chooseText_);
    setToolTip(QString());
    setAccessibleName(chooseText_);
  }
  applyLook();
}

void OutputFolderTile::applyLook() {
  const bool chosen = folder_.has_value();
  const auto& s = ThemeContextX::scheme(this);
  QColor fill = toQColor(s.primaryContainer);
  // The container colour is thinned to 30 percent so the surface behind shows through; it is used
  // only for a chosen folder.
  fill.setAlphaF(0.3);
  const QColor border = chosen ? toQColor(s.primary) : toQColor(s.outlineVariant);
  setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; background: %3; }")
                    .arg(objectName(), cssOf(border), chosen ? cssOf(fill) : QStringLiteral("transparent")));
  // Drawn directly and not through setThemedIcon, because both the icon and its colour depend on
  // folder_. The constructor's theme callback runs applyLook, which keeps it current.
  core::theme::MaterialIcons::setOn(icon_, chosen ? chosenIcon_ : emptyIcon_, 20,
                                    chosen ? toQColor(s.primary) : toQColor(s.onSurfaceVariant));
  icon_->setFixedSize(20, 20);
}

void OutputFolderTile::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release and only inside the tile, so dragging off before letting go cancels the press,
  // as on a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
  }
  QFrame::mouseReleaseEvent(event);
}

void OutputFolderTile::keyPressEvent(QKeyEvent* event) {
  // Key_Return is the main key and Key_Enter the one on the keypad. Handled keys stop here; others
  // go to the base class, which leaves them to the parent widget.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

StatisticsBox::StatisticsBox(int rows, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("dt_statistics_box"));
  // Needs the object name set just above, since the style selector is built from it.
  styleAsTintedBox(this, 12);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::md));
  column->setSpacing(Spacing::none);
  for (int i = 0; i < rows; ++i) {
    // Dividers stand only between rows: three rows get two, and a single row none.
    if (i > 0) {
      column->addWidget(dtDivider(this));
    }
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
    auto* label = dtLabel(box, core::theme::TextRole::bodyMedium, "secondary");
    label->setWordWrap(true);
    auto* value = dtLabel(box, core::theme::TextRole::bodyMedium);
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setStyleSheet(QStringLiteral("font-weight: 600;"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(value, 0, 1, Qt::AlignRight);
    column->addWidget(box);
    rows_.append({box, label, value});
  }
}

void StatisticsBox::setRow(int row, const QString& label, const QString& value) {
  // row must lie between 0 and one less than the number of rows given to the constructor; 0 is the
  // top row.
  rows_[row].label->setText(label);
  rows_[row].value->setText(value);
}

void StatisticsBox::setCompact(bool compact) {
  // Repeating the current mode changes nothing, so a page may call this on every render without
  // causing layout work.
  if (compact_ == compact) {
    return;
  }
  compact_ = compact;
  for (const auto& r : rows_) {
    // The cast holds because the constructor gives each row's box a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(r.box->layout());
    // removeWidget only takes the value out of the layout; the box stays its parent, so the same
    // label can be placed again. Compact puts it under its caption at row 1, column 0, and wide
    // puts it beside the caption at row 0, column 1.
    grid->removeWidget(r.value);
    if (compact) {
      grid->addWidget(r.value, 1, 0, Qt::AlignLeft);
    } else {
      grid->addWidget(r.value, 0, 1, Qt::AlignRight);
    }
  }
}

ToolStartButton::ToolStartButton(const QString& objectName, QWidget* parent) : QPushButton(parent) {
  setObjectName(objectName);
  core::theme::setVariant(this, "variant", "filled");
  setMinimumHeight(48);
  setCursor(Qt::PointingHandCursor);
  // The ring is in no layout; resizeEvent places it by hand, and setState shows or hides it.
  auto* ring = new core::widgets::ProgressRing(20, true, this);
  ring->hide();
  ring_ = ring;
  core::theme::onThemeChange(this, [this] {
    // An empty icon_ means setState has given no icon yet, so there is nothing to recolour.
    if (!icon_.isEmpty() && !ring_->isVisible()) {
      setIcon(core::theme::MaterialIcons::icon(icon_, toQColor(ThemeContextX::scheme(this).onPrimary), 20));
    }
  });
}

void ToolStartButton::setState(const QString& text, const QString& icon, bool busy, bool enabled) {
  // The four spaces widen the busy text to leave room for the ring; the accessible name below is
  // set without them.
  setText(busy ? QStringLiteral("    ") + text : text);
  setAccessibleName(text);
  // Busy wins over enabled, so the button cannot start a second run while one is going.
  setEnabled(enabled && !busy);
  ring_->setVisible(busy);
  icon_ = icon;
  setIconSize(QSize(20, 20));
  setIcon(busy ? QIcon() : core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(this).onPrimary), 20));
  // A new text moves the ring even when the button keeps its size and Qt sends no resize event.
  // The null event asks for the placement alone and skips the base class.
  resizeEvent(nullptr);
}

void ToolStartButton::resizeEvent(QResizeEvent* event) {
  if (event != nullptr) {
    QPushButton::resizeEvent(event);
  }
  const int textWidth = fontMetrics().horizontalAdvance(text());
  // Sets the ring near the start of the centred text, but at least 8 from the left edge. A width
  // of 200 with text 100 wide gives 50 - 6 = 44; a width of 100 with text 90 wide gives -1, raised
  // to 8. At a height of 48 the ring's top is at 14.
  ring_->move(std::max(8, (width() - textWidth) / 2 - 6), (height() - 20) / 2);
}

}  // namespace features::document_tools
