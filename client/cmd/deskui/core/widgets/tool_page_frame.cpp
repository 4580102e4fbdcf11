/*
 * Builds the frame of a tool page in two layers. ToolPageFrame installs a column on the page: the
 * app bar, a body that stretches and a bottom slot that stays empty until setBottomBar().
 * ToolPageAppBar lays out a row of its own, and its constructor picks one of three title forms;
 * that choice decides which title members are set, and the setters rely on it. A click on the back
 * button leaves the bar as backRequested(). The back icon and ToolPageIconTile are redrawn through
 * onThemeChange(), each with colours looked up at that moment.
 */
#include "core/widgets/tool_page_frame.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

// The "surface" property is what marks the frame as a divider; no height or colour is set here.
QFrame* frameDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("surface", QStringLiteral("divider"));
  return line;
}

ElidedText* toolPageTextLine(QWidget* parent, const QString& name, core::theme::TextRole role) {
  auto* line = new ElidedText(QString(), parent);
  line->setObjectName(name);
  line->setMaxLines(1);
  line->setTextRole(role);
  return line;
}

}  // namespace

// Exactly one of title_ and titleLine_ is set when this returns, and subtitle_ only for
// lineAndSubtitle. The two early returns end the simpler forms, so each branch must set
// titleHolder_ itself for setTitleBadge().
ToolPageAppBar::ToolPageAppBar(const QString& name, QMargins margins, int backIconSize, const ToolPageAppBarLook& look,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(name + QStringLiteral("_app_bar"));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(margins);
  row_->setSpacing(look.spacing);
  back_ = new QToolButton(this);
  back_->setObjectName(name + QStringLiteral("_back"));
  if (look.flatBack) {
    back_->setAutoRaise(true);
  } else {
    core::theme::setVariant(back_, "variant", "icon");
  }
  back_->setCursor(Qt::PointingHandCursor);
  if (backIconSize > 0) back_->setIconSize(QSize(backIconSize, backIconSize));
  // The scheme is looked up through back_ on each call, not stored, so the icon gets the colours
  // of the place the button stands in by then. The direct call below draws the first icon without
  // waiting for a theme change.
  const auto showIcon = [this] {
    back_->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("arrow_back"), core::theme::toQColor(core::theme::ThemeContextX::scheme(back_).onSurface), 22));
  };
  core::theme::onThemeChange(back_, showIcon);
  showIcon();
  connect(back_, &QToolButton::clicked, this, &ToolPageAppBar::backRequested);
  row_->addWidget(back_);
  if (look.title == ToolPageTitle::heading) {
    title_ = new QLabel(this);
    title_->setObjectName(name + QStringLiteral("_title"));
    title_->setTextFormat(Qt::PlainText);
    core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
    setAccessibleRole(title_, QAccessible::Heading);
    row_->addWidget(title_, 1);
    titleHolder_ = row_;
    return;
  }
  titleLine_ = toolPageTextLine(this, name + QStringLiteral("_title"), core::theme::TextRole::titleMedium);
  if (look.title == ToolPageTitle::line) {
    // The row is as tall as a leading tile; the line stands level with its middle.
    titleLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row_->addWidget(titleLine_, 1);
    titleHolder_ = row_;
    return;
  }
  subtitle_ = toolPageTextLine(this, name + QStringLiteral("_subtitle"), core::theme::TextRole::bodySmall);
  subtitle_->setColorOf(
      [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).onSurfaceVariant); });
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::none);
  texts->addWidget(titleLine_);
  texts->addWidget(subtitle_);
  // Without a subtitle the title alone stands level with the middle of the row.
  subtitle_->hide();
  texts->setAlignment(Qt::AlignVCenter);
  row_->addLayout(texts, 1);
  // Here the title stands in the inner column, not in the row, so a badge has to be placed there
  // to share the title's line and leave the subtitle below.
  titleHolder_ = texts;
}

void ToolPageAppBar::setTitle(const QString& title, const QString& backText) {
  setTitle(title);
  setBackText(backText);
}

void ToolPageAppBar::setTitle(const QString& title) {
  if (title_ != nullptr) {
    title_->setText(title);
  } else {
    titleLine_->setText(title);
  }
}

// Needs the lineAndSubtitle form, as the other two leave subtitle_ null. An empty text hides the
// line, so it takes no height and the title moves to the middle.
void ToolPageAppBar::setSubtitle(const QString& subtitle) {
  Q_ASSERT(subtitle_ != nullptr);
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

void ToolPageAppBar::setBackText(const QString& backText) {
  back_->setToolTip(core::widgets::plainToolTip(backText));
  back_->setAccessibleName(backText);
}

void ToolPageAppBar::setLeading(QWidget* leading) {
  Q_ASSERT(leading_ == nullptr);
  leading_ = leading;
  if (leading->parentWidget() != this) leading->setParent(this);
  // The place is found from the back button, which is at index 0, so the widget lands at 1, ahead
  // of the title, even if actions were added earlier.
  row_->insertWidget(row_->indexOf(back_) + 1, leading);
}

void ToolPageAppBar::setTitleBadge(QWidget* badge) {
  Q_ASSERT(titleBadge_ == nullptr);
  titleBadge_ = badge;
  if (badge->parentWidget() != this) badge->setParent(this);
  // The title keeps its own width, so the badge follows its text; the space left stays after both.
  QWidget* title = title_ != nullptr ? static_cast<QWidget*>(title_) : titleLine_;
  // Index and stretch must be read before the title is removed. With a leading widget and a
  // heading, the title is at index 2 with stretch 1, and the new line takes over both, so actions
  // stay at the right edge. Afterwards the title is no longer a direct item of titleHolder_, so a
  // second call could not find it.
  const int at = titleHolder_->indexOf(title);
  const int stretch = titleHolder_->stretch(at);
  titleHolder_->removeWidget(title);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(Insets::none);
  line->setSpacing(Spacing::md);
  line->addWidget(title);
  line->addWidget(badge, 0, Qt::AlignVCenter);
  line->addStretch(1);
  titleHolder_->insertLayout(at, line, stretch);
}

void ToolPageAppBar::addAction(QWidget* action) { row_->addWidget(action); }

ToolPageIconTile::ToolPageIconTile(const QString& objectName, const QString& icon, Color ink, Color fill,
                                   QWidget* parent)
    : QLabel(parent), icon_(icon), ink_(std::move(ink)), fill_(std::move(fill)) {
  // The name has to be set before refresh(), which uses it in the style sheet's selector to limit
  // the rule to this tile.
  setObjectName(objectName);
  setTextFormat(Qt::PlainText);
  setFixedSize(36, 36);
  setAlignment(Qt::AlignCenter);
  core::theme::onThemeChange(this, [this] { refresh(); });
  refresh();
}

void ToolPageIconTile::refresh() {
  // Both colour functions are called anew on each refresh, with the tile as argument. The pixmap
  // is made for the current device pixel ratio.
  setPixmap(core::theme::MaterialIcons::pixmap(icon_, 20, ink_(this), devicePixelRatioF()));
  // HexArgb keeps the alpha: QColor(0, 0, 255, 31) is written as #1f0000ff, where a plain name()
  // would lose the transparency.
  setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; border-radius: 10px; }")
                    .arg(objectName(), fill_(this).name(QColor::HexArgb)));
}

ToolPageFrame::ToolPageFrame(const ToolPageFrameOptions& options, QWidget* page)
    : QObject(page), page_(page), dividers_(options.dividers) {
  // A widget holds one layout only; a second QVBoxLayout would not be installed and the frame's
  // parts would not be laid out.
  Q_ASSERT(page->layout() == nullptr);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  appBar_ = new ToolPageAppBar(options.name, options.barMargins, options.backIconSize, options.barLook, page);
  column->addWidget(appBar_);
  if (dividers_) column->addWidget(frameDivider(page));
  body_ = new QVBoxLayout();
  body_->setContentsMargins(Insets::none);
  body_->setSpacing(Spacing::none);
  column->addLayout(body_, 1);
  bottom_ = new QVBoxLayout();
  bottom_->setContentsMargins(Insets::none);
  column->addLayout(bottom_);
}

void ToolPageFrame::setBottomBar(QWidget* bar) {
  Q_ASSERT(bottomBar_ == nullptr);
  bottomBar_ = bar;
  if (bar->parentWidget() != page_) bar->setParent(page_);
  // The page's main button stays in reach while a snack bar reports a run.
  keepSnackBarsClearOf(bar);
  // The divider is made together with the bar, so a page without a bottom bar shows no stray line
  // at its lower edge.
  if (dividers_) bottom_->addWidget(frameDivider(page_));
  bottom_->addWidget(bar);
}

}  // namespace core::widgets
