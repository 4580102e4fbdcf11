// The three arrangements of the single-file tool page. The parts are made once and moved into the
// arrangement that the state and the width ask for.

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/keep_place.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/process_progress_indicator.h"
#include "features/tools/document/presentation/widgets/process_result_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Returns the column to fill and hands the scroll area out through scrollOut, since the caller
// still has to place that in a layout or stack. The parent owns everything made here.
QVBoxLayout* singleFileScrollColumn(QWidget* parent, const QString& name, QScrollArea** scrollOut) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name);
  // Lets the content follow the width of the viewport. Without it the content would keep its own
  // size, and with the horizontal bar off the part beyond the edge could not be reached by that
  // bar.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName(name + QStringLiteral("_content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::xxl);
  column->setSpacing(Spacing::xl);
  scroll->setWidget(content);
  if (scrollOut != nullptr) *scrollOut = scroll;
  return column;
}


}  // namespace

// Makes every part once, then the empty arrangements, then places the parts. arrange uses all the
// parts and columns without null checks, so it has to come last.
void SingleFileToolPage::buildToolPage() {
  reselect_ = new QPushButton(appBar());
  reselect_->setObjectName(QStringLiteral("single_file_tool_reselect"));
  core::theme::setVariant(reselect_, "variant", "text");
  setThemedIcon(reselect_, QStringLiteral("refresh"), IconTone::primary, 18);
  connect(reselect_, &QPushButton::clicked, this, [this] { clearFile(); });
  appBar()->addAction(reselect_);

  buildFeatureHeader();
  dropZone_ = new DocumentDropZone(QStringLiteral("video_full_pick_file"), spec_.icon, spec_.acceptedExtensions, this);
  dropZone_->setMinimumHeight(280);
  connect(dropZone_, &DocumentDropZone::tapped, this, [this] { pickFile(); });
  // A drop chooses the first accepted file, as a pick would.
  connect(dropZone_, &DocumentDropZone::filesDropped, this, [this](const QStringList& paths) { selectFile(paths.first()); });
  buildFileInfoCard();
  buildOutputDirRow();
  buildReadyPanel();
  // The indicator and the cancel button share one block, so arrange can move them as a single
  // part.
  progressBlock_ = new QWidget(this);
  auto* progressColumn = new QVBoxLayout(progressBlock_);
  progressColumn->setContentsMargins(Insets::none);
  progressColumn->setSpacing(Spacing::md);
  progressIndicator_ = new ProcessProgressIndicator(progressBlock_);
  progressColumn->addWidget(progressIndicator_);
  buildCancelButton(progressBlock_, progressColumn);
  resultCard_ = new ProcessResultCard(this);
  resultCard_->setObjectName(QStringLiteral("video_full_result_card"));
  // Closing the card returns the page to idle and drops the message. The chosen file is not
  // touched here, and the card itself disappears through the scheduled update.
  connect(resultCard_, &ProcessResultCard::closeRequested, this, [this] {
    statusMessage_.reset();
    status_ = ProcessStatus::idle;
    scheduleUpdate();
  });
  processButton_ = new ToolStartButton(QStringLiteral("video_full_process_button"), this);
  // The click does not use what process() returns; the cast to void marks that as intended.
  connect(processButton_, &QPushButton::clicked, this, [this] { (void)process(); });
  optionsHost_ = new QWidget(this);
  optionsHost_->setObjectName(QStringLiteral("single_file_tool_options"));
  auto* optionsColumn = new QVBoxLayout(optionsHost_);
  optionsColumn->setContentsMargins(Insets::none);

  // The pages are found by index: 0 single column, 1 wide, 2 narrow. The build calls must keep
  // this order, as arrange selects pages by these numbers.
  stack_ = new QStackedWidget(this);
  buildSingleColumnLayout();
  buildTwoColumnLayout();
  body()->addWidget(stack_, 1);
  // No file is chosen at the start, and wantedLayout also answers singleColumn in that case.
  arrange(Layout::singleColumn);
}

void SingleFileToolPage::buildSingleColumnLayout() {
  QScrollArea* scroll = nullptr;
  singleColumn_ = singleFileScrollColumn(stack_, QStringLiteral("single_file_tool_single"), &scroll);
  stack_->addWidget(scroll);  // index 0
}

// Builds both arrangements for a tool with options: the wide page with its side panel, and the
// narrow page that stacks everything in one column.
void SingleFileToolPage::buildTwoColumnLayout() {
  auto* wide = new QWidget(stack_);
  wide->setObjectName(QStringLiteral("single_file_tool_wide"));
  auto* row = new QHBoxLayout(wide);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  QScrollArea* leftScroll = nullptr;
  wideLeft_ = singleFileScrollColumn(wide, QStringLiteral("single_file_tool_wide_left"), &leftScroll);
  // The left column takes the width that is left over, because the side panel is added without a
  // stretch and gets a fixed width from fitSidePanel.
  row->addWidget(leftScroll, 3);
  sidePanel_ = new QFrame(wide);
  sidePanel_->setObjectName(QStringLiteral("single_file_tool_side_panel"));
  // The cast holds because sidePanel_ was given a QFrame just above.
  styleAsTintedBox(static_cast<QFrame*>(sidePanel_), 0);
  auto* panel = new QVBoxLayout(sidePanel_);
  panel->setContentsMargins(Insets::none);
  panel->setSpacing(Spacing::none);
  auto* heading = new QWidget(sidePanel_);
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::mdPlus);
  headingRow->setSpacing(Spacing::md);
  headingRow->addWidget(dtIconLabel(heading, QStringLiteral("tune"), IconTone::primary, 20));
  optionsTitle_ = dtLabel(heading, core::theme::TextRole::titleSmall);
  optionsTitle_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  headingRow->addWidget(optionsTitle_, 1);
  panel->addWidget(heading);
  panel->addWidget(dtDivider(sidePanel_));
  QScrollArea* optionsScroll = nullptr;
  sideOptions_ = singleFileScrollColumn(sidePanel_, QStringLiteral("single_file_tool_side_options"), &optionsScroll);
  // Replaces the margins set by singleFileScrollColumn with equal ones, to suit the narrower
  // panel.
  sideOptions_->setContentsMargins(Insets::all(Spacing::xl));
  // Only the options scroll and take the spare height, so the heading stays at the top and the
  // bottom bar with the start button stays in view.
  panel->addWidget(optionsScroll, 1);
  QFrame* bottom = dtBottomBar(sidePanel_);
  sideBottom_ = new QVBoxLayout(bottom);
  sideBottom_->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  sideBottom_->setSpacing(Spacing::lg);
  panel->addWidget(bottom);
  row->addWidget(sidePanel_);
  stack_->addWidget(wide);  // index 1
  QScrollArea* narrow = nullptr;
  narrowColumn_ = singleFileScrollColumn(stack_, QStringLiteral("single_file_tool_narrow"), &narrow);
  stack_->addWidget(narrow);  // index 2
}

// Two columns need both options to show and a chosen file; otherwise the width is not even looked
// at. With both, the width decides between wide and narrow.
SingleFileToolPage::Layout SingleFileToolPage::wantedLayout() const {
  if (!spec_.optionsBuilder || !selectedFilePath_) return Layout::singleColumn;
  // The body spans the page's width.
  const double available = width();
  return core::layout::AppLayoutConstraints::canUseToolSidePanel(available) ? Layout::twoColumnWide
                                                                            : Layout::twoColumnNarrow;
}

void SingleFileToolPage::fitSidePanel() {
  const double available = width();
  // The computed width is cut to whole pixels, so 360.8 becomes 360.
  sidePanel_->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::toolSidePanelWidth(available)));
}

// Works from any earlier arrangement: all parts are taken out of all columns, parked hidden in the
// page, added to the new columns and then shown.
void SingleFileToolPage::arrange(Layout layout) {
  layout_ = layout;
  // The parts move to the columns of the new arrangement; the focus and the scroll positions
  // come back once they stand there.
  const core::widgets::KeptPlace keep(this);
  const std::initializer_list<QWidget*> parts{header_, dropZone_, fileCard_, outputRow_, readyPanel_, optionsHost_,
                                              progressBlock_, resultCard_, processButton_};
  // All five columns are cleared because removeWidget does nothing for a widget the layout does
  // not hold, so the previous arrangement need not be known.
  for (QVBoxLayout* l : {singleColumn_, wideLeft_, sideOptions_, sideBottom_, narrowColumn_}) {
    for (QWidget* w : parts) l->removeWidget(w);
    if (stretches_.contains(l)) {
      // take() drops the map entry before the spacer is deleted, so no dangling pointer stays
      // behind. removeItem gives up ownership without deleting, hence the delete here.
      QSpacerItem* stretch = stretches_.take(l);
      l->removeItem(stretch);
      delete stretch;
    }
  }
  // The spacer takes the spare height and keeps the parts at the top. Each one is remembered by
  // its column so that the next arrange can remove it; otherwise they would pile up.
  const auto addStretch = [this](QVBoxLayout* l) {
    auto* stretch = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    l->addSpacerItem(stretch);
    l->setStretch(l->indexOf(stretch), 1);
    stretches_.insert(l, stretch);
  };
  // Parts a layout leaves out stay hidden in the page.
  for (QWidget* w : parts) {
    // The explicit hide matters: without it a parked part could appear together with the page when
    // the page is shown.
    w->setParent(this);
    w->hide();
  }
  switch (layout) {
    case Layout::singleColumn:
      // readyPanel_ and optionsHost_ are left out here and stay parked.
      for (QWidget* w : std::initializer_list<QWidget*>{header_, dropZone_, fileCard_, outputRow_, progressBlock_,
                                                        resultCard_, processButton_}) {
        singleColumn_->addWidget(w);
      }
      addStretch(singleColumn_);
      processButton_->setMinimumHeight(52);
      stack_->setCurrentIndex(0);
      break;
    case Layout::twoColumnWide:
      wideLeft_->addWidget(fileCard_);
      wideLeft_->addWidget(outputRow_);
      // The ready panel stretches to fill the left column, so no spacer is added there.
      wideLeft_->addWidget(readyPanel_, 1);
      wideLeft_->addWidget(resultCard_);
      sideOptions_->addWidget(optionsHost_);
      addStretch(sideOptions_);
      // Progress sits directly above the start button in the bottom bar, outside the scrolling
      // options.
      sideBottom_->addWidget(progressBlock_);
      sideBottom_->addWidget(processButton_);
      processButton_->setMinimumHeight(48);
      stack_->setCurrentIndex(1);
      break;
    case Layout::twoColumnNarrow:
      // The same parts as in the wide page except for readyPanel_, with the options placed between
      // the output row and the progress.
      for (QWidget* w : std::initializer_list<QWidget*>{fileCard_, outputRow_, optionsHost_, progressBlock_,
                                                        resultCard_, processButton_}) {
        narrowColumn_->addWidget(w);
      }
      addStretch(narrowColumn_);
      processButton_->setMinimumHeight(48);
      stack_->setCurrentIndex(2);
      break;
  }
  fitSidePanel();
  // Visibility follows the state in renderWidgets.
  for (QWidget* w : std::initializer_list<QWidget*>{header_, dropZone_, fileCard_, outputRow_, readyPanel_, optionsHost_,
                                                    processButton_}) {
    // Adding a part to a column changes its parent, so a parent that is still the page marks a
    // part left out. progressBlock_ and resultCard_ are missing from this list and stay hidden
    // until the state calls for them.
    if (w->parentWidget() != this) w->show();
  }
}

}  // namespace features::document_tools
