/*
 * Builds the shared frame of a video page and rearranges it as the width changes. The constructor
 * creates the app bar, then the body with empty hosts that the page fills later through
 * replaceChild(). Resizes of the boundary reach arrange() through the event filter; it moves one
 * and the same settings host between the left and right columns, so the page's widgets are kept
 * rather than rebuilt. Colours come from options_.accent and the theme through applyLook().
 * Processing state goes to the boundary, whose overlay card reads cancel_ and message_ when it is
 * built.
 */
#include "features/tools/video/presentation/widgets/video_tool_layout.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/tool_page_frame.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/presentation/widgets/focus.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// A stacked page's bottom bar puts its leading controls beside the button from this width on.
constexpr int kStackedBottomRowFrom = 600;

// The inner widget always gets a QVBoxLayout; setupBody() relies on that when it casts the layout
// without a check.
QScrollArea* videoScroll(QWidget* parent, const char* name) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QString::fromLatin1(name));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(scroll);
  inner->setObjectName(QString::fromLatin1(name) + QStringLiteral("_inner"));
  inner->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(inner);
  column->setSpacing(Spacing::xl);
  scroll->setWidget(inner);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

// The host has no parent until a layout or frame takes it in. Its layout must stay a QVBoxLayout,
// since replaceChild() casts to that type.
QWidget* videoHost(const char* name) {
  auto* host = new QWidget;
  host->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  return host;
}

}  // namespace

// Walks from the widget itself up to the nearest navigation shell. If the router cannot pop, or
// its pop is refused, it goes to the video tools route and still returns true; false means that no
// shell was found or that the shell has no router.
bool popVideoToolPage(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      auto* router = shell->router();
      if (router == nullptr) return false;
      if (router->canPop() && router->pop()) return true;
      router->go(QStringLiteral("/video-tools"));
      return true;
    }
  }
  return false;
}

VideoToolLayout::VideoToolLayout(VideoToolLayoutOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("video_tool_layout"));
  // The frame comes first because both setup steps put their parts into it. The app bar must come
  // before the body, as applyLook() already runs inside setupBody() and refreshes tile_.
  frame_ = new core::widgets::ToolPageFrame(
      {.name = QStringLiteral("video_tool"),
       .barMargins = {Spacing::md, Spacing::md, Spacing::xl, Spacing::md},
       .barLook = {.spacing = Spacing::lg, .flatBack = true, .title = core::widgets::ToolPageTitle::line},
       .dividers = false},
      this);
  setupAppBar();
  setupBody();
}

void VideoToolLayout::setupAppBar() {
  core::widgets::ToolPageAppBar* bar = frame_->appBar();
  back_ = bar->backButton();
  // A page is built before it joins its scope: the tooltip follows the table once it is there.
  core::i18n::followTexts(this, [bar](const std::optional<core::i18n::I18nService>& table) {
    bar->setBackText(core::i18n::tr(table, QStringLiteral("video_tools.common.back"), QStringLiteral("Back")));
  });
  connect(bar, &core::widgets::ToolPageAppBar::backRequested, this, &VideoToolLayout::goBack);
  // Both colour callbacks read options_.accent when they are called, so after setAccent() a
  // refresh of the tile is enough to recolour it.
  tile_ = new core::widgets::ToolPageIconTile(
      QStringLiteral("video_tool_title_icon"), options_.icon, [this](const QWidget*) { return options_.accent; },
      [this](const QWidget*) {
        QColor fill = options_.accent;
        fill.setAlphaF(0.14);
        return fill;
      },
      bar);
  bar->setLeading(tile_);
  bar->setTitle(options_.title);
  bar->titleLine()->setAccessibleName(options_.title);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(Spacing::md);
  bar->row()->addLayout(actions_);
}

void VideoToolLayout::addAppBarAction(QWidget* action) {
  action->setParent(this);
  actions_->addWidget(action);
}

void VideoToolLayout::setupBody() {
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("video_tool_content"));
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  leftScroll_ = videoScroll(content_, "video_tool_main_scroll");
  leftColumn_ = static_cast<QVBoxLayout*>(leftScroll_->widget()->layout());
  row->addWidget(leftScroll_, 1);
  rightColumn_ = new QWidget(content_);
  rightColumn_->setObjectName(QStringLiteral("video_tool_side_panel"));
  rightColumn_->setAttribute(Qt::WA_StyledBackground);
  auto* rightLayout = new QVBoxLayout(rightColumn_);
  rightLayout->setContentsMargins(Insets::none);
  rightLayout->setSpacing(Spacing::none);
  rightScroll_ = videoScroll(rightColumn_, "video_tool_settings_scroll");
  rightInner_ = static_cast<QVBoxLayout*>(rightScroll_->widget()->layout());
  rightLayout->addWidget(rightScroll_, 1);
  row->addWidget(rightColumn_);
  // The settings the user is setting and the result they read there (an output preview) stay in
  // sight while a bar reports the run; stacked, the column is hidden and its parts count one by one.
  core::widgets::keepSnackBarsClearOf(rightColumn_);

  // This card and the hosts below start without a parent; the first arrange() at the end of this
  // method places them in the columns.
  description_ = new QFrame;
  description_->setObjectName(QStringLiteral("video_tool_description"));
  auto* descRow = new QHBoxLayout(description_);
  descRow->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  descRow->setSpacing(Spacing::mdPlus);
  descIcon_ = new core::widgets::ThemedIcon(description_, QStringLiteral("info"), 20,
                                            [this](const QWidget*) { return options_.accent; });
  descRow->addWidget(descIcon_, 0, Qt::AlignTop);
  auto* descText = new core::widgets::ElidedText(options_.description, description_);
  descText->setObjectName(QStringLiteral("video_tool_description_text"));
  descText->setMaxLines(4);
  descText->setTextRole(core::theme::TextRole::bodyMedium);
  descText->setAccessibleName(options_.description);
  descRow->addWidget(descText, 1);
  descriptionText_ = descText;
  previewHost_ = videoHost("video_tool_preview_area");
  infoHost_ = videoHost("video_tool_info_area");
  // Stays hidden until setInfoPanel() brings a panel, so that an empty host takes no place in the
  // column.
  infoHost_->hide();
  settingsHost_ = videoHost("video_tool_settings_area");
  bottomBar_ = new QWidget;
  bottomBar_->setObjectName(QStringLiteral("video_tool_bottom_bar"));
  auto* bottom = new QVBoxLayout(bottomBar_);
  bottom->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  bottomRow_ = new QBoxLayout(QBoxLayout::TopToBottom);
  bottomRow_->setSpacing(Spacing::lg);
  bottom->addLayout(bottomRow_);
  button_ = new ProcessButton(QString(), QString(), {}, false, options_.accent, bottomBar_);
  bottomRow_->addWidget(button_);

  // The card is built when the overlay appears, with the message and cancel action of that moment.
  boundary_ = new ProcessingFocusBoundary(
      content_,
      [this](QWidget* parent) -> QWidget* {
        // The overlay carries the message for a screen reader; the card's own text is left out.
        return new ProcessingCard(options_.accent, cancel_, message_, static_cast<bool>(cancel_), parent);
      },
      this);
  frame_->body()->addWidget(boundary_, 1);
  // The width that counts is the boundary's, the area the columns really share, so its resizes are
  // watched rather than those of this widget.
  boundary_->installEventFilter(this);
  frame_->setBottomBar(bottomBar_);
  // applyLook() runs at once here, so every part it styles must exist by now.
  followVideoTheme(this, [this] { applyLook(); });
  // Gives the parts a place before the first real resize. 1000 is only a starting width; the
  // boundary's resize event brings the true one.
  arrange(1000, true);
}

// The style sheets select by object name, so the borders and backgrounds do not spread to child
// widgets. The object names set in setupBody() must match these selectors.
void VideoToolLayout::applyLook() {
  tile_->refresh();
  descIcon_->refresh();
  {
    const auto& s = ThemeContextX::scheme(this);
    QColor tint = options_.accent;
    tint.setAlphaF(0.08);
    QColor border = options_.accent;
    border.setAlphaF(0.3);
    description_->setStyleSheet(
        QStringLiteral("QFrame#video_tool_description { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(videoCss(tint), videoCss(border)));
    rightColumn_->setStyleSheet(QStringLiteral("QWidget#video_tool_side_panel { border-left: 1px solid %1; }")
                                    .arg(videoCss(toQColor(s.outlineVariant))));
    bottomBar_->setStyleSheet(QStringLiteral("QWidget#video_tool_bottom_bar { background: %1; }")
                                  .arg(videoCss(toQColor(s.surface))));
  }
}

// Computed from the current body width even while no side panel shows; usesSidePanel() tells
// whether it does.
int VideoToolLayout::sidePanelWidth() const {
  return static_cast<int>(core::layout::AppLayoutConstraints::toolSidePanelWidth(boundary_->width()));
}

// Margins, panel width and bottom bar follow every width, while the settings move only when the
// page switches between one and two columns. A stacked page never gets the side panel, however
// wide it is.
void VideoToolLayout::arrange(int bodyWidth, bool force) {
  const bool side = !options_.stacked && core::layout::AppLayoutConstraints::canUseToolSidePanel(bodyWidth);
  const QMargins padding = core::layout::AppBoxConstraintsX::pagePadding(bodyWidth);
  leftColumn_->setContentsMargins(padding);
  rightInner_->setContentsMargins(padding.left(), padding.top(), padding.right(), padding.bottom());
  const int panel = static_cast<int>(core::layout::AppLayoutConstraints::toolSidePanelWidth(bodyWidth));
  if (side) rightColumn_->setFixedWidth(panel);
  arrangeBottomBar(bodyWidth);
  // Most resizes end here. Going on would reparent the settings at each step of a window drag,
  // disturbing focus and scrolling for nothing.
  if (arranged_ && !force && side == sidePanel_) return;
  const bool first = !arranged_;
  arranged_ = true;
  sidePanel_ = side;
  // The fixed parts and the closing stretches are added once. The left column then holds
  // description 0, preview 1, info 2 and stretch 3.
  if (first) {
    leftColumn_->addWidget(description_);
    leftColumn_->addWidget(previewHost_);
    leftColumn_->addWidget(infoHost_);
    leftColumn_->addStretch(1);
    rightInner_->addStretch(1);
  }
  // Moving the settings between the columns hides them for a moment; the focus and the scroll
  // positions come back afterwards.
  const core::widgets::KeptPlace keep(content_);
  if (side) {
    leftColumn_->removeWidget(settingsHost_);
    // Index 0 keeps the settings above the stretch that was added on the first pass.
    if (rightInner_->indexOf(settingsHost_) < 0) rightInner_->insertWidget(0, settingsHost_);
    rightColumn_->show();
  } else {
    rightInner_->removeWidget(settingsHost_);
    // Right after the info area and before the stretch: with info at index 2 the settings go in at
    // 3 and push the stretch to 4.
    if (leftColumn_->indexOf(settingsHost_) < 0) leftColumn_->insertWidget(leftColumn_->indexOf(infoHost_) + 1, settingsHost_);
    rightColumn_->hide();
  }
  // Qt hides a widget when its parent changes, so the host has to be shown again after a move.
  settingsHost_->show();
  content_->layout()->invalidate();
}

void VideoToolLayout::arrangeBottomBar(int bodyWidth) {
  const bool side = !options_.stacked && core::layout::AppLayoutConstraints::canUseToolSidePanel(bodyWidth);
  const int panel = static_cast<int>(core::layout::AppLayoutConstraints::toolSidePanelWidth(bodyWidth));
  // The bar stays under the body; beside a side panel a lone button stands under the panel only.
  const bool underPanel = side && bottomLeading_ == nullptr;
  // The left margin pushes a lone button under the panel. With a body of 1000 px and a panel of
  // 360 px, for example, it is 1000 - 360 + 16 = 656, which leaves the button 1000 - 656 - 16 =
  // 328 px.
  bottomBar_->layout()->setContentsMargins(underPanel ? bodyWidth - panel + 16 : 16, 12, 16, 16);
  if (bottomLeading_ == nullptr) return;
  const bool row = options_.stacked ? bodyWidth >= kStackedBottomRowFrom : core::layout::AppBoxConstraintsX::isMediumOrWider(bodyWidth);
  bottomRow_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // In a row the leading controls take the spare width and the button keeps its own; stacked,
  // neither is stretched and the button may fill the width.
  bottomRow_->setStretchFactor(bottomLeading_, row ? 1 : 0);
  button_->setSizePolicy(row ? QSizePolicy::Maximum : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Takes ownership of the new controls and deletes the former ones later, from the event loop, so a
// handler of theirs that is still running can finish.
void VideoToolLayout::setBottomLeading(QWidget* leading) {
  if (bottomLeading_ != nullptr) {
    bottomRow_->removeWidget(bottomLeading_);
    bottomLeading_->deleteLater();
  }
  bottomLeading_ = leading;
  if (leading != nullptr) {
    leading->setParent(bottomBar_);
    bottomRow_->insertWidget(0, leading);
    leading->show();
  }
  // Before the first layout pass the boundary may have no width yet; this widget's own width then
  // stands in.
  arrangeBottomBar(boundary_->width() > 0 ? boundary_->width() : width());
}

void VideoToolLayout::setBottomBarVisible(bool visible) { bottomBar_->setVisible(visible); }

bool VideoToolLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == boundary_ && event->type() == QEvent::Resize) arrange(static_cast<QResizeEvent*>(event)->size().width());
  // The event is only observed here; passing it on leaves the boundary's own handling of the
  // resize intact.
  return QWidget::eventFilter(watched, event);
}

void VideoToolLayout::replaceChild(QWidget* host, QWidget* child) {
  auto* column = static_cast<QVBoxLayout*>(host->layout());
  // Setting the same part again must do nothing: the loop below would otherwise delete the very
  // widget that is being set.
  if (child != nullptr && column->indexOf(child) >= 0) return;
  // A part changes only with the page's structure (a video chosen, a mode): the focus and the
  // scroll positions survive it.
  const core::widgets::KeptPlace keep(host);
  // Only direct children are removed; whatever is nested in them goes with its parent.
  for (QWidget* old : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    column->removeWidget(old);
    old->hide();
    old->setParent(nullptr);  // gone for lookups at once
    old->deleteLater();
  }
  if (child != nullptr) {
    child->setParent(host);
    column->addWidget(child);
    child->show();
  }
}

void VideoToolLayout::setPreview(QWidget* preview) { replaceChild(previewHost_, preview); }

void VideoToolLayout::setInfoPanel(QWidget* panel) {
  replaceChild(infoHost_, panel);
  infoHost_->setVisible(panel != nullptr);
}

void VideoToolLayout::setSettings(QWidget* settings) { replaceChild(settingsHost_, settings); }

void VideoToolLayout::setTexts(const QString& title, const QString& description) {
  options_.title = title;
  options_.description = description;
  frame_->appBar()->setTitle(title);
  frame_->appBar()->titleLine()->setAccessibleName(title);
  descriptionText_->setText(description);
  // The visible text may be cut after its last allowed line, so the accessible name carries the
  // description in full.
  descriptionText_->setAccessibleName(description);
  // A page whose own parts say what it does has no description card.
  description_->setVisible(!description.isEmpty());
}

void VideoToolLayout::setAccent(const QColor& accent) {
  if (accent == options_.accent) return;
  options_.accent = accent;
  applyLook();
}

// cancel_ and message_ must be set before the boundary starts processing, because the card is
// built from them when the overlay appears. Passing no message falls back to the translated
// default, even if an earlier call gave one.
void VideoToolLayout::setProcessing(bool processing, std::function<void()> onCancel, std::optional<QString> message) {
  processing_ = processing;
  back_->setVisible(!processing || options_.backWhileProcessing);
  // A copy, since onCancel itself is moved into the boundary below: the card's button and the
  // boundary each hold the action.
  cancel_ = onCancel;
  message_ = message.value_or(videoText(this, "video_tools.processing", "Processing..."));
  boundary_->setOverlayLabel(message_);
  boundary_->setProcessing(processing, std::move(onCancel));
}

void VideoToolLayout::goBack() {
  // Checked here as well as through the button's visibility, so a back request that arrives during
  // a run is dropped unless the page allows leaving.
  if (processing_ && !options_.backWhileProcessing) return;
  // A page's own handler replaces the router's pop entirely; it has to leave the page itself if
  // that is wanted.
  if (options_.onBack) {
    options_.onBack();
    return;
  }
  popVideoToolPage(this);
}

}  // namespace features::video_tools
