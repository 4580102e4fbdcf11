/*
 * Assembles a tool page from a page frame, a scrolling holder for the main area, an optional
 * settings panel and an optional action bar. The holder stays for the life of the page and
 * setContent swaps what is inside it, so the panel beside it is not rebuilt. In the action bar the
 * setters for labels, actions and the running state store into options_ and call applyState, which
 * brings the buttons in line, while arrange moves widgets between row and column. The height limit
 * of a stacked panel comes from an event filter on the body, which acts before the body handles
 * its resize. Going back runs the page's own callback or else climbs the parents to the navigation
 * shell.
 */
#include "features/tools/image/presentation/widgets/image_tool_layout.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/tool_page_frame.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The key is read as Latin-1 but the fallback as UTF-8, so a fallback may hold characters outside
// ASCII.
QString toolLayoutText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

// The scroller takes ownership of the content and is returned without a parent; the caller has to
// place it in a layout or give it one.
QScrollArea* scrollWhenShort(QWidget* content, int minimumHeight) {
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QStringLiteral("image_tool_short_scroll"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus);
  // Lets the content grow with the viewport while it fits. Once the viewport is lower than the
  // content's minimum height, the content keeps that minimum and the vertical bar appears.
  scroller->setWidgetResizable(true);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The selectors name this scroller and its viewport, so the transparent background does not
  // spread to the widgets of the content.
  scroller->setStyleSheet(QStringLiteral("QScrollArea#image_tool_short_scroll, QScrollArea#image_tool_short_scroll > QWidget > "
                                         "QWidget#qt_scrollarea_viewport { background: transparent; }"));
  scroller->viewport()->setAutoFillBackground(false);
  // With 0 the content keeps whatever minimum it already has instead of having it overwritten.
  if (minimumHeight > 0) {
    content->setMinimumHeight(minimumHeight);
  }
  scroller->setWidget(content);
  return scroller;
}

// Climbs from the widget to the nearest shell and lets that one decide: if its router is null or
// has nothing to pop, the answer is false and no outer shell is tried.
bool popImageToolPage(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      auto* router = shell->router();
      return router != nullptr && router->canPop() && router->pop();
    }
  }
  return false;
}

namespace {

// Limits the height of the panel while it is stacked under the main area. It is a child of the
// body and goes with it; the panel is held by a QPointer because it may be destroyed earlier.
class StackedRoomKeeper final : public QObject {
 public:
  StackedRoomKeeper(core::widgets::AdaptiveSidePanelLayout* body, QWidget* panel,
                    const core::widgets::AdaptiveSidePanelOptions& options, int primaryMinimum)
      : QObject(body), panel_(panel), options_(options), primaryMinimum_(primaryMinimum) {
    // The limit is first set by the next resize of the body; installing the filter changes nothing
    // by itself.
    body->installEventFilter(this);
  }

 protected:
  // Before the body lays itself out for its new size.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && panel_) {
      const QSize size = static_cast<QResizeEvent*>(event)->size();
      // Decides from the new width in the event, since the body may not have acted on it yet. The
      // options must be those the body was built with, or the two could disagree on whether the
      // panel is stacked.
      const bool beside = core::layout::AppLayoutConstraints::canUseAdaptiveSidePanel(
          size.width(), options_.sidePanelWidthFactor, options_.minSidePanelWidth, options_.maxSidePanelWidth,
          options_.minPrimaryWidth, 0);
      // With a primary minimum of 300, a body 600 high leaves the panel 300; one 400 high would
      // leave 100, so the floor of 160 applies. Beside the content the limit is lifted, otherwise
      // the one from an earlier stacked size would stay.
      panel_->setMaximumHeight(beside ? QWIDGETSIZE_MAX : std::max(kPanelMinimum, size.height() - primaryMinimum_));
    }
    // Passes on the base result, which is false, so the body still receives the resize.
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr int kPanelMinimum = 160;
  QPointer<QWidget> panel_;
  core::widgets::AdaptiveSidePanelOptions options_;
  int primaryMinimum_;
};

}  // namespace

void keepPrimaryRoomWhenStacked(core::widgets::AdaptiveSidePanelLayout* body, QWidget* panel,
                                const core::widgets::AdaptiveSidePanelOptions& options, int primaryMinimum) {
  // The keeper is owned by the body through its parent, so no pointer is kept here. A second call
  // for the same body would add another keeper, and both would set the panel's height.
  if (body != nullptr && panel != nullptr) {
    new StackedRoomKeeper(body, panel, options, primaryMinimum);
  }
}

// ---- ActionBottomBar ----

ActionBottomBar::ActionBottomBar(Options options, QWidget* parent) : QFrame(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("image_tool_bottom_bar"));
  main_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  main_->setContentsMargins(Insets::symmetric(Spacing::xlPlus, Spacing::lg));
  main_->setSpacing(Spacing::none);

  buttons_ = new QWidget(this);
  auto* buttonRow = new QHBoxLayout(buttons_);
  buttonRow->setContentsMargins(Insets::none);
  buttonRow->setSpacing(Spacing::lg);
  secondary_ = new QPushButton(buttons_);
  secondary_->setObjectName(QStringLiteral("image_tool_secondary_action"));
  secondary_->setAutoDefault(false);
  core::theme::setVariant(secondary_, "variant", "outlined");
  primary_ = new QPushButton(buttons_);
  primary_->setObjectName(QStringLiteral("image_tool_primary_action"));
  primary_->setAutoDefault(false);
  primary_->setIconSize(QSize(20, 20));
  core::theme::setVariant(primary_, "variant", "filled");
  // The ring is a child of the primary button and as large as its icon, so placeSpinner can lay it
  // exactly over the blank icon.
  spinner_ = new core::widgets::ProgressRing(20, true, primary_);
  // Lets a click on the ring reach the button beneath it.
  spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
  spinner_->hide();
  buttonRow->addWidget(secondary_);
  buttonRow->addWidget(primary_);
  // Reads options_ at the moment of the click, so a later setPrimaryAction takes effect without a
  // new connection.
  connect(primary_, &QPushButton::clicked, this, [this] {
    if (!options_.isProcessing && options_.onPrimary) {
      options_.onPrimary();
    }
  });
  // Has no check for a running job, so a secondary action such as cancelling can be used during
  // one.
  connect(secondary_, &QPushButton::clicked, this, [this] {
    if (options_.onSecondary) {
      options_.onSecondary();
    }
  });
  leading_ = options_.leading;
  if (leading_) {
    leading_->setParent(this);
  }
  // The primary icon is drawn in a colour of the scheme, so a new theme needs applyState as well
  // as the new style sheet.
  core::theme::onThemeChange(this, [this] {
    const auto& s = ThemeContextX::scheme(this);
    setStyleSheet(QStringLiteral("QFrame#image_tool_bottom_bar { background: %1; border-top: 1px solid %2; }")
                      .arg(toQColor(s.surfaceContainerLow).name(QColor::HexArgb),
                           toQColor(s.outlineVariant).name(QColor::HexArgb)));
    applyState();
  });
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(12);
  shadow->setOffset(0, -2);
  shadow->setColor(QColor(0, 0, 0, 24));
  setGraphicsEffect(shadow);
  applyState();
  // Gives the bar a first arrangement before its real width is known; the first resize corrects
  // it. It has to come after buttons_ and leading_ are set, as it places both.
  arrange(800);
}

void ActionBottomBar::setPrimaryLabel(const QString& label) {
  options_.primaryLabel = label;
  applyState();
}

void ActionBottomBar::setPrimaryAction(std::function<void()> onPrimary) {
  options_.onPrimary = std::move(onPrimary);
  applyState();
}

void ActionBottomBar::setProcessing(bool processing) {
  options_.isProcessing = processing;
  applyState();
}

// Replaces label and action together: no label hides the button, and a label without an action
// shows it disabled.
void ActionBottomBar::setSecondary(std::optional<QString> label, std::function<void()> onSecondary) {
  options_.secondaryLabel = std::move(label);
  options_.onSecondary = std::move(onSecondary);
  applyState();
}

void ActionBottomBar::setLeading(QWidget* leading) {
  // Passing the current widget again must not delete it, hence the comparison. A replaced one is
  // hidden at once, because deleteLater leaves it alive until control returns to the event loop.
  if (leading_ && leading_ != leading) {
    main_->removeWidget(leading_);
    leading_->hide();
    leading_->deleteLater();
  }
  leading_ = leading;
  if (leading_) {
    leading_->setParent(this);
  }
  // Without this reset arrange would return early when the direction is unchanged, and the new
  // summary would not be put in the layout.
  arranged_ = false;
  arrange(contentsRect().width());
}

void ActionBottomBar::applyState() {
  // An ampersand in a label would otherwise be taken as a shortcut mark. The accessible name gets
  // the unescaped label.
  primary_->setText(core::widgets::escapeMnemonics(options_.primaryLabel));
  primary_->setAccessibleName(options_.primaryLabel);
  // Needs both an idle page and an action; either one missing disables the button.
  primary_->setEnabled(!options_.isProcessing && static_cast<bool>(options_.onPrimary));
  const auto& s = ThemeContextX::scheme(this);
  if (options_.isProcessing) {
    // The ring takes the icon's place; an empty icon of the same size keeps the label still.
    QPixmap blank(20, 20);
    // A new pixmap has undefined contents, so it must be cleared before it serves as an invisible
    // icon.
    blank.fill(Qt::transparent);
    primary_->setIcon(QIcon(blank));
  } else if (!options_.primaryIcon.isEmpty()) {
    primary_->setIcon(core::theme::MaterialIcons::icon(options_.primaryIcon, toQColor(s.onPrimary), 20));
  }
  spinner_->setVisible(options_.isProcessing);
  placeSpinner();
  secondary_->setVisible(options_.secondaryLabel.has_value());
  if (options_.secondaryLabel) {
    secondary_->setText(core::widgets::escapeMnemonics(*options_.secondaryLabel));
    secondary_->setAccessibleName(*options_.secondaryLabel);
  }
  // Depends on the action alone, so the button stays enabled while the page works.
  secondary_->setEnabled(static_cast<bool>(options_.onSecondary));
}

// Finds where the button draws its icon by centring icon, gap and label as one group. A button 200
// wide with a label of 100 gives (200 − 126) ÷ 2 = 37; in one 120 wide the result is −3, and the
// lower bound of 8 applies.
void ActionBottomBar::placeSpinner() {
  if (!options_.isProcessing) {
    return;
  }
  const int text = primary_->fontMetrics().horizontalAdvance(options_.primaryLabel);
  const int left = std::max(8, (primary_->width() - (20 + 6 + text)) / 2);
  spinner_->move(left, (primary_->height() - 20) / 2);
  // Keeps the ring above its siblings in the button.
  spinner_->raise();
}

// Rebuilds the layout when the direction changes or when setLeading has asked for it; other calls
// return at once, which keeps a plain resize cheap.
void ActionBottomBar::arrange(int innerWidth) {
  const bool row = core::layout::AppBoxConstraintsX::isMediumOrWider(innerWidth);
  if (arranged_ && row == inRow_) {
    return;
  }
  arranged_ = true;
  inRow_ = row;
  // The same widgets take their places of the new arrangement (moved, never hidden, so the focus
  // stays on a button); only the gap between them is new.
  if (leading_) {
    main_->removeWidget(leading_);
  }
  // Taking a widget out of the layout leaves it a visible child of the bar, ready to be added
  // again below.
  main_->removeWidget(buttons_);
  if (gap_ != nullptr) {
    // removeItem hands the spacer back to the caller, so it is deleted here; clearing the pointer
    // matters because the column form without a summary makes no new one.
    main_->removeItem(gap_);
    delete gap_;
    gap_ = nullptr;
  }
  main_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (row) {
    if (leading_) {
      // The summary takes the spare width and so pushes the buttons to the far end.
      main_->addWidget(leading_, 1, Qt::AlignVCenter);
      gap_ = new QSpacerItem(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
      main_->addSpacerItem(gap_);
    } else {
      // With no summary an expanding gap does that pushing instead.
      gap_ = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
      main_->addSpacerItem(gap_);
      main_->setStretch(main_->indexOf(gap_), 1);
    }
    main_->addWidget(buttons_, 0, Qt::AlignVCenter);
  } else {
    if (leading_) {
      main_->addWidget(leading_);
      gap_ = new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed);
      main_->addSpacerItem(gap_);
    }
    main_->addWidget(buttons_, 0, Qt::AlignRight);
  }
}

// The ring is placed again on each resize, even when the arrangement stays the same, since the
// button may have moved or changed its size.
void ActionBottomBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  arrange(contentsRect().width() - 40);
  placeSpinner();
}

bool ActionBottomBar::event(QEvent* event) {
  // Only the ring follows a new layout: setting the state again (a new icon) would ask for another
  // layout, and the bar would lay itself out and repaint without end.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
    placeSpinner();
  }
  return QFrame::event(event);
}

// ---- ImageToolLayout ----

ImageToolLayout::ImageToolLayout(Options options, QWidget* parent)
    : QWidget(parent), onBack_(std::move(options.onBack)), bottomBar_(options.bottomBar) {
  setObjectName(QStringLiteral("image_tool_layout"));
  frame_ = new core::widgets::ToolPageFrame(
      {.name = QStringLiteral("image_tool"),
       .barMargins = {Spacing::md, Spacing::md, Spacing::xl, Spacing::md},
       .barLook = {.spacing = Spacing::lg, .flatBack = true, .title = core::widgets::ToolPageTitle::lineAndSubtitle},
       .dividers = false},
      this);
  // onBack has already been moved out of these options into onBack_, so setupAppBar must not read
  // it from them.
  setupAppBar(options);
  // The main area stands in a holder of its own, so that it can be replaced alone.
  contentHost_ = new QWidget;
  contentHost_->setObjectName(QStringLiteral("image_tool_content"));
  auto* hostColumn = new QVBoxLayout(contentHost_);
  hostColumn->setContentsMargins(Insets::none);
  hostColumn->setSpacing(Spacing::none);
  // A missing main area is replaced by an empty widget, so the holder starts with something to lay
  // out.
  setContent(options.content != nullptr ? options.content : new QWidget);
  // A main area taller than the share it is given (stacked over the settings in a short window)
  // scrolls instead of being cut at the panel's edge; when it fits it fills the share as before.
  QWidget* content = scrollWhenShort(contentHost_);
  if (options.settingsPanel == nullptr) {
    // No settings: the main area takes the whole body.
    content->setParent(this);
    frame_->body()->addWidget(content, 1);
  } else {
    const core::widgets::AdaptiveSidePanelOptions sides{.primaryFlex = 3,
                                                        .minPrimaryWidth = 560,
                                                        .minSidePanelWidth = 300,
                                                        .maxSidePanelWidth = 380,
                                                        .sidePanelWidthFactor = 0.3,
                                                        .stackedPanelMaxHeight = 360};
    body_ = new core::widgets::AdaptiveSidePanelLayout(content, options.settingsPanel, sides, this);
    body_->setObjectName(QStringLiteral("image_tool_body"));
    // Body and keeper get the same options. With the default minimum of 300, a body 500 high
    // limits the panel to 200, and from 660 upwards the keeper allows at least the 360 given as
    // the stacked maximum.
    keepPrimaryRoomWhenStacked(body_, options.settingsPanel, sides);
    // The settings the user is setting stay in reach while a bar reports the run.
    core::widgets::keepSnackBarsClearOf(options.settingsPanel);
    frame_->body()->addWidget(body_, 1);
  }
  if (bottomBar_ != nullptr) {
    frame_->setBottomBar(bottomBar_);
  }
}

void ImageToolLayout::setupAppBar(const Options& options) {
  core::widgets::ToolPageAppBar* bar = frame_->appBar();
  back_ = bar->backButton();
  // The back text is set inside the callback so that it can be looked up again when the texts
  // change.
  core::i18n::followTexts(back_, [bar](const auto&) {
    bar->setBackText(toolLayoutText(bar->backButton(), "image_tools.common.back", "Back"));
  });
  connect(bar, &core::widgets::ToolPageAppBar::backRequested, this, &ImageToolLayout::goBack);
  // The colours are passed as functions of the widget, not as fixed values, so they can be taken
  // from the scheme in force when they are needed.
  bar->setLeading(new core::widgets::ToolPageIconTile(
      QStringLiteral("image_tool_title_icon"), options.icon,
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
      [](const QWidget* w) { return toQColor(core::theme::withOpacity(ThemeContextX::scheme(w).primary, 0.12)); }, bar));
  setTitle(options.title, options.subtitle);
  if (!options.titleBadge.isEmpty()) {
    auto* badge = core::widgets::plainLabel(options.titleBadge, bar);
    badge->setObjectName(QStringLiteral("image_tool_title_badge"));
    // The badge serves as the context and takes its colours from its own scheme each time the
    // callback runs.
    core::theme::onThemeChange(badge, [badge] {
      const auto& s = ThemeContextX::scheme(badge);
      badge->setStyleSheet(QStringLiteral("QLabel#image_tool_title_badge { background: %1; color: %2; border-radius: 6px; "
                                          "padding: 1px 8px; font-size: 11px; font-weight: 600; }")
                               .arg(toQColor(s.secondaryContainer).name(), toQColor(s.onSecondaryContainer).name()));
    });
    bar->setTitleBadge(badge);
  }
}

core::widgets::ToolPageAppBar* ImageToolLayout::appBar() const { return frame_->appBar(); }

void setAppBarActionText(QToolButton* button, const QString& icon, const QString& text) {
  // Stores the icon's name on the button, because the icon itself cannot be recoloured by name
  // later; the theme callback in addAppBarAction reads it back.
  button->setProperty("appBarIcon", icon);
  button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(button).onSurface), 22));
  core::widgets::setPlainToolTip(button, text);
  button->setAccessibleName(text);
}

QToolButton* addAppBarAction(ImageToolLayout* frame, const QString& objectName, const QString& icon,
                             const QString& text) {
  core::widgets::ToolPageAppBar* bar = frame->appBar();
  auto* button = new QToolButton(bar);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(22, 22));
  setAppBarActionText(button, icon, text);
  // Reads the stored name instead of capturing the icon argument, so a button switched by
  // setAppBarActionText keeps its current icon after a theme change.
  core::theme::onThemeChange(button, [button] {
    button->setIcon(core::theme::MaterialIcons::icon(button->property("appBarIcon").toString(),
                                                     toQColor(ThemeContextX::scheme(button).onSurface), 22));
  });
  bar->addAction(button);
  return button;
}

void ImageToolLayout::setContent(QWidget* content) {
  // Without this check the same widget would be scheduled for deletion and then put back.
  if (content == content_) {
    return;
  }
  if (content_) {
    QWidget* old = content_;
    contentHost_->layout()->removeWidget(old);
    // Deletion waits for the event loop; hiding the old area keeps it from showing through until
    // then.
    old->hide();
    old->deleteLater();
  }
  content_ = content;
  // Null is allowed and leaves the holder empty.
  if (content != nullptr) {
    content->setParent(contentHost_);
    contentHost_->layout()->addWidget(content);
    // setParent hides a widget, so the new area has to be shown explicitly.
    content->show();
  }
}

void ImageToolLayout::setTitle(const QString& title, const QString& subtitle) {
  frame_->appBar()->setTitle(title);
  frame_->appBar()->setSubtitle(subtitle);
}

// A callback replaces the router's pop entirely: the page then has to leave by itself. Without one
// the result of the pop is ignored, so outside a shell the button does nothing.
void ImageToolLayout::goBack() {
  if (onBack_) {
    onBack_();
    return;
  }
  popImageToolPage(this);
}

}  // namespace features::image_tools
