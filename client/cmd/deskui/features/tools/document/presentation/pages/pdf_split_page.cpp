/*
 * Builds the page that splits one PDF and runs its load and split jobs. The setup methods create
 * the widgets once; after that, handlers change plain member fields and call scheduleUpdate(), and
 * render() copies those fields into the widgets. loadFile() fills the path, page count and
 * unreadable pages that the estimate, the range check and the grid marks read. startSplit() checks
 * the range, settles the folder, awaits the engine and leaves its outcome in result_. Both jobs
 * are coroutines, so after each co_await they test that the page still exists before touching a
 * member.
 */
#include "core/feedback/reveal_in_folder.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/pages/pdf_split_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/file_utils_service.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/option_card.h"
#include "features/tools/document/presentation/widgets/page_thumbnail_grid.h"
#include "features/tools/document/presentation/widgets/pdf_page_previews.h"
#include "features/tools/document/presentation/widgets/pdf_tool_layout.h"
#include "features/tools/document/presentation/widgets/process_progress_indicator.h"
#include "features/tools/document/presentation/widgets/process_result_card.h"
#include "features/tools/document/services/pdf_service.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

using core::debug::MCPDebugKeys;

// The page count and the file size chips both come from here, so a change of margins or radius
// keeps the two alike.
QLabel* factChip(QWidget* parent) {
  auto* chip = dtLabel(parent, core::theme::TextRole::labelMedium);
  chip->setObjectName(QStringLiteral("dt_fact_chip"));
  styleAsTintedBox(chip, 10);
  chip->setContentsMargins(8, 3, 8, 3);
  return chip;
}

}  // namespace

// Both setup methods have to run before the first render(), which uses the widgets of both without
// testing for null. The reselect button goes through clearFile(), so it leads back to the drop
// zone and does not open a file dialog itself.
PDFSplitPage::PDFSplitPage(QWidget* parent) : DocumentToolPage(QStringLiteral("split_pdf"), parent) {
  reselect_ = dtIconButton(appBar(), QStringLiteral("split_pdf_reselect"), QStringLiteral("refresh"));
  connect(reselect_, &QToolButton::clicked, this, [this] { clearFile(); });
  appBar()->addAction(reselect_);
  const PdfToolPanes panes = makePdfToolPanes(this, QStringLiteral("split_pdf"));
  setupPreview(panes.primary);
  setupOptions(panes.settings, panes.bottom);
  body()->addWidget(panes.layout, 1);
}

void PDFSplitPage::setupPreview(QWidget* primary) {
  // The cast is unchecked: the primary pane has to arrive with a QVBoxLayout already set on it.
  auto* column = static_cast<QVBoxLayout*>(primary->layout());
  fileSide_ = new QStackedWidget(primary);
  dropZone_ = new DocumentDropZone(QStringLiteral("split_pdf_drop_zone"), QStringLiteral("call_split"), {QStringLiteral("pdf")}, fileSide_);
  connect(dropZone_, &DocumentDropZone::tapped, this, [this] { selectFile(); });
  // When several files are dropped, just the first one is loaded. The returned task is discarded,
  // because loadFile() reports its outcome through the page's fields.
  connect(dropZone_, &DocumentDropZone::filesDropped, this, [this](const QStringList& paths) { (void)loadFile(paths.first()); });
  // The order of adding fixes the stack indexes that render() relies on: the drop zone is 0 and
  // the loaded view, added further down, is 1.
  fileSide_->addWidget(dropZone_);
  auto* loaded = new QWidget(fileSide_);
  auto* loadedColumn = new QVBoxLayout(loaded);
  loadedColumn->setContentsMargins(Insets::none);
  loadedColumn->setSpacing(Spacing::lg);
  auto* card = new QFrame(loaded);
  card->setProperty("surface", QStringLiteral("card"));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  cardRow->addWidget(dtIconLabel(card, QStringLiteral("picture_as_pdf"), IconTone::error, 32));
  auto* cardTexts = new QVBoxLayout();
  fileName__ = dtPlainLabel(card, core::theme::TextRole::titleSmall);
  auto* chips = new QHBoxLayout();
  pagesChip_ = factChip(card);
  sizeChip_ = factChip(card);
  chips->addWidget(pagesChip_);
  chips->addWidget(sizeChip_);
  chips->addStretch(1);
  cardTexts->addWidget(fileName__);
  cardTexts->addLayout(chips);
  cardRow->addLayout(cardTexts, 1);
  loadedColumn->addWidget(card);
  auto* header = new QHBoxLayout();
  header->addWidget(dtIconLabel(loaded, QStringLiteral("grid_view"), IconTone::primary, 18));
  previewTitle_ = dtLabel(loaded, core::theme::TextRole::titleSmall);
  previewHint_ = dtLabel(loaded, core::theme::TextRole::bodySmall, "secondary");
  header->addWidget(previewTitle_);
  header->addWidget(previewHint_, 1);
  loadedColumn->addLayout(header);
  loadedColumn->addWidget(dtDivider(loaded));
  loadingRow_ = new QWidget(loaded);
  auto* loadingLayout = new QHBoxLayout(loadingRow_);
  loadingLayout->setContentsMargins(Insets::none);
  loadingBar_ = new QProgressBar(loadingRow_);
  // A scale of 1000 lets the bar move in steps finer than one percent: render() multiplies the
  // progress fraction by 1000, so 0.256 sets the bar to 256 while the text beside it says 25%.
  loadingBar_->setRange(0, 1000);
  loadingBar_->setTextVisible(false);
  loadingBar_->setFixedHeight(6);
  loadingText_ = dtLabel(loadingRow_, core::theme::TextRole::labelSmall, "secondary");
  loadingLayout->addWidget(loadingBar_, 1);
  loadingLayout->addWidget(loadingText_);
  loadedColumn->addWidget(loadingRow_);
  grid_ = new PageThumbnailGrid(QStringLiteral("split_pdf_pages"), loaded);
  // An empty selection stands for the whole document, the same rule as in selectedPages(). With 5
  // pages and nothing selected, pages 1 to 5 are marked; tapping page 3 leaves just 3 marked, and
  // tapping it again empties the set and marks all five once more. The callback reads the fields
  // at call time, so it needs no renewal when another file is loaded.
  grid_->pages()->setMarked([this](int page) {
    return selected_.isEmpty() ? (page >= 1 && page <= pageCount_) : selected_.contains(page);
  });
  connect(grid_, &PageThumbnailGrid::pageTapped, this, [this](int page) { togglePage(page); });
  thumbnails_.follow(this, grid_->previews(), [this] { scheduleUpdate(); });
  loadedColumn->addWidget(grid_, 1);
  fileSide_->addWidget(loaded);
  column->addWidget(fileSide_, 1);
  resultCard_ = new ProcessResultCard(primary);
  connect(resultCard_, &ProcessResultCard::closeRequested, this, [this] {
    // The card is not hidden directly: its visibility follows result_, so dropping the result is
    // enough and the next render() hides it.
    result_.reset();
    scheduleUpdate();
  });
  column->addWidget(resultCard_);
}

void PDFSplitPage::setupOptions(QVBoxLayout* settings, QVBoxLayout* bottom) {
  QWidget* panel = settings->parentWidget();
  settings->addWidget(settingsHeading(panel, QStringLiteral("tune"), &optionsTitle_));
  auto* modes = new QWidget;
  auto* modeColumn = new QVBoxLayout(modes);
  modeColumn->setContentsMargins(Insets::none);
  modeColumn->setSpacing(Spacing::md);
  // The loop index doubles as the SplitMode value, as the index into modeTiles_ and as the row of
  // modeKeys in render(). A new mode or a new order has to be carried through all of them.
  for (int i = 0; i < 3; ++i) {
    // A tile reads as a title over a muted description, the chosen one filled and checked.
    auto* tile = new QPushButton(modes);
    tile->setObjectName(QStringLiteral("split_pdf_mode_") + QString::number(i));
    tile->setCheckable(true);
    core::widgets::setAccessibleRole(tile, QAccessible::RadioButton);
    tile->setMinimumHeight(60);  // a title line over a description line
    // The tile's style sheet holds colours already resolved from the theme, so a theme change
    // needs a new render() to replace them.
    core::theme::onThemeChange(tile, [this] { scheduleUpdate(); });
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(Spacing::lgPlus, Spacing::md, Spacing::lg, Spacing::md);
    row->setSpacing(Spacing::mdPlus);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    auto* title = dtLabel(tile, core::theme::TextRole::titleSmall);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* description = dtLabel(tile, core::theme::TextRole::bodySmall, "muted");
    description->setWordWrap(true);
    auto* check = new QLabel(tile);
    setThemedIcon(check, QStringLiteral("check_circle"), IconTone::primary, 20);
    title->setTextFormat(Qt::PlainText);
    description->setTextFormat(Qt::PlainText);
    // The labels lie on top of the button. Letting mouse events pass through them makes the whole
    // tile behave as one button, for presses and for hover alike.
    for (QLabel* part : {title, description, check}) {
      part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    texts->addWidget(title);
    texts->addWidget(description);
    row->addLayout(texts, 1);
    row->addWidget(check, 0, Qt::AlignVCenter);
    // The tiles are checkable but in no exclusive group, so a click on the chosen tile would
    // uncheck it. The update scheduled by setSplitMode() sets every tile's check from mode_ again.
    connect(tile, &QPushButton::clicked, this, [this, i] { setSplitMode(static_cast<SplitMode>(i)); });
    modeColumn->addWidget(tile);
    modeTiles_.append({tile, title, description, check});
  }
  modeCard_ = new OptionCard(QStringLiteral("call_split"), modes, panel);
  settings->addWidget(modeCard_);

  auto* counts = new QWidget;
  auto* countColumn = new QVBoxLayout(counts);
  countColumn->setContentsMargins(Insets::none);
  auto* countRow = new QHBoxLayout();
  countRow->setContentsMargins(Insets::none);
  countColumn->addLayout(countRow);
  for (const int n : {1, 5, 10}) {
    auto* b = new QPushButton(QString::number(n), counts);
    b->setObjectName(QStringLiteral("split_pdf_pages_") + QString::number(n));
    // At least square, and as wide as its number needs under the style's padding.
    b->setMinimumSize(44, 40);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setCheckable(true);
    core::theme::setVariant(b, "variant", "chip");  // the chosen count reads as chosen
    // As with the mode tiles, Qt flips the check on a click by itself, and render() then puts it
    // right from pagesPerFile_. That also unchecks the count chosen before.
    connect(b, &QPushButton::clicked, this, [this, n] { setPagesPerFile(n); });
    countRow->addWidget(b);
    countButtons_.append(b);
  }
  custom_ = new QLineEdit(counts);
  custom_->setObjectName(QStringLiteral("split_pdf_custom_pages"));
  custom_->setFixedWidth(120);
  custom_->setInputMethodHints(Qt::ImhDigitsOnly);
  // textEdited is emitted for the user's typing but not for clear() or setText(), so clearing the
  // field in setSplitMode() does not come back here as a new count.
  connect(custom_, &QLineEdit::textEdited, this, [this](const QString& text) { setCustomPagesText(text); });
  countRow->addWidget(custom_);
  // This stretch has to stay the last item of the row: placeCustomField() puts the field back at
  // count() - 1, directly before it.
  countRow->addStretch(1);
  countRow_ = countRow;
  // On a narrow card the custom field takes a row of its own, at full width.
  compactCountRow_ = new QHBoxLayout();
  compactCountRow_->setContentsMargins(Insets::none);
  countColumn->addLayout(compactCountRow_);
  // The page watches this box for resizes in order to choose between the two rows for the custom
  // field; see eventFilter().
  counts->installEventFilter(this);
  countsBox_ = counts;
  countCard_ = new OptionCard(QStringLiteral("filter_1"), counts, panel);
  settings->addWidget(countCard_);

  auto* rangeBox = new QWidget;
  auto* rangeColumn = new QVBoxLayout(rangeBox);
  rangeColumn->setContentsMargins(Insets::none);
  rangeInfo_ = dtLabel(rangeBox, core::theme::TextRole::bodySmall, "secondary");
  rangeField_ = new QLineEdit(rangeBox);
  rangeField_->setObjectName(QStringLiteral("split_pdf_range"));
  // The text is stored as typed and parsed when a split starts, so a half-written range such as
  // "1-" raises no message while the user is still typing.
  connect(rangeField_, &QLineEdit::textEdited, this, [this](const QString& text) { setRangeText(text); });
  rangeColumn->addWidget(rangeInfo_);
  rangeColumn->addWidget(rangeField_);
  rangeCard_ = new OptionCard(QStringLiteral("format_list_numbered"), rangeBox, panel);
  settings->addWidget(rangeCard_);

  auto* outputBox = new QWidget;
  auto* outputColumn = new QVBoxLayout(outputBox);
  outputColumn->setContentsMargins(Insets::none);
  outputNote_ = dtLabel(outputBox, core::theme::TextRole::bodySmall, "muted");
  outputNote_->setWordWrap(true);
  folderTile_ = new OutputFolderTile(MCPDebugKeys::documentToolAction(QStringLiteral("split_pdf"), QStringLiteral("pick_output_dir")), outputBox);
  // A dialog that yields no folder leaves the present choice as it is. Only the tile's cleared
  // signal below removes it, after which the next start asks for a folder again.
  connect(folderTile_, &OutputFolderTile::tapped, this, [this] {
    if (const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("选择输出文件夹")))) {
      setOutputFolder(*folder);
    }
  });
  connect(folderTile_, &OutputFolderTile::cleared, this, [this] { setOutputFolder(std::nullopt); });
  outputColumn->addWidget(outputNote_);
  outputColumn->addWidget(folderTile_);
  outputCard_ = new OptionCard(QStringLiteral("save"), outputBox, panel);
  settings->addWidget(outputCard_);
  estimateBox_ = infoBox(panel, QStringLiteral("info_outline"), &estimate_);
  settings->addWidget(estimateBox_);
  settings->addStretch(1);

  progress_ = new ProcessProgressIndicator(panel);
  bottom->addWidget(progress_);
  start_ = new ToolStartButton(MCPDebugKeys::documentToolAction(QStringLiteral("split_pdf"), QStringLiteral("start")));
  connect(start_, &QPushButton::clicked, this, [this] { (void)startSplit(); });
  bottom->addWidget(start_);
}

// The resize of the inner box is the trigger, but the width compared is that of the whole card:
// 599 gives the compact form, 600 the single row. The event is passed on to the base class and not
// consumed, so the box still handles its own resize.
bool PDFSplitPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == countsBox_ && event->type() == QEvent::Resize) {
    placeCustomField(countCard_->width() < 600);
  }
  return DocumentToolPage::eventFilter(watched, event);
}

void PDFSplitPage::placeCustomField(bool compact) {
  const bool inRow = countRow_->indexOf(custom_) >= 0;
  // The field is already where it should be when compact and inRow differ. Returning then matters
  // because resizes come in quick succession, and moving the field changes the layout, which can
  // cause further resizes.
  if (compact == !inRow) {
    return;
  }
  if (compact) {
    // Taking the widget out of a layout neither deletes it nor changes its parent, so the same
    // field, with its text, can go into the other row. setFixedWidth(120) had pinned both the
    // minimum and the maximum width, so both are released here to let the field stretch.
    countRow_->removeWidget(custom_);
    custom_->setMinimumWidth(0);
    custom_->setMaximumWidth(QWIDGETSIZE_MAX);
    compactCountRow_->addWidget(custom_, 1);
  } else {
    compactCountRow_->removeWidget(custom_);
    custom_->setFixedWidth(120);
    countRow_->insertWidget(countRow_->count() - 1, custom_);
  }
}

// Page numbers start at 1. With nothing selected the result is every page, so a 3-page file gives
// 1, 2, 3. A QSet has no order of its own, hence the sort: a selection of 7, 2 and 4 comes back as
// 2, 4, 7.
QList<int> PDFSplitPage::selectedPages() const {
  QList<int> out;
  if (selected_.isEmpty()) {
    for (int p = 1; p <= pageCount_; ++p) {
      out.append(p);
    }
    return out;
  }
  out = QList<int>(selected_.cbegin(), selected_.cend());
  std::sort(out.begin(), out.end());
  return out;
}

// Gives the number shown in the estimate box, worked out from the page's fields without asking the
// engine. The count is 0 while no file is loaded and also after a failed load, since loadFile()
// then sets pageCount_ to 0.
qint64 PDFSplitPage::calculateOutputFileCount() const {
  if (pageCount_ == 0) {
    return 0;
  }
  switch (mode_) {
    case SplitMode::eachPage:
      return pageCount_ - unreadable_.size();
    case SplitMode::byPageCount: {
      // A part of none but pages that cannot be read is not written.
      qint64 parts = pageCount_ / pagesPerFile_ + (pageCount_ % pagesPerFile_ != 0 ? 1 : 0);
      // Walks the unreadable pages one part at a time, which works because the list is ascending.
      // Take 10 pages at 3 per file, so 4 parts, with pages 4, 5 and 6 unreadable: (4 - 1) / 3 is
      // part 1, its size is 3 and 3 pages are lost, so 3 parts remain.
      for (qsizetype i = 0; i < unreadable_.size();) {
        const qint64 part = (unreadable_.at(i) - 1) / pagesPerFile_;
        // The last part can be shorter than the rest. With 10 pages at 3 per file, part 3 has
        // min(3, 10 - 9) = 1 page, so losing page 10 alone removes that part.
        const qint64 size = std::min<qint64>(pagesPerFile_, pageCount_ - part * pagesPerFile_);
        qint64 lost = 0;
        // The first pass always succeeds, because part was computed from this same element. So i
        // moves forward in every round and the outer loop ends.
        for (; i < unreadable_.size() && (unreadable_.at(i) - 1) / pagesPerFile_ == part; ++i) ++lost;
        if (lost == size) --parts;
      }
      return parts;
    }
    case SplitMode::byRange: {
      qint64 n = 0;
      // Counts the pieces between commas that are not blank, without parsing them: "1-5, 8, 10-15"
      // gives 3, and "1-5,,8" gives 2.
      for (const QString& part : rangeText_.split(u',')) {
        if (!core::utils::isBlank(part)) {
          ++n;
        }
      }
      return n;
    }
  }
  return 0;
}

// Emptying the custom field does not touch pagesPerFile_: a count of 7 typed earlier stays in
// force when the user returns to splitting by page count.
void PDFSplitPage::setSplitMode(SplitMode mode) {
  mode_ = mode;
  custom_->clear();
  scheduleUpdate();
}

// Keeps pagesPerFile_ at 1 or more, which calculateOutputFileCount() needs because it divides by
// it. Smaller values are ignored and the former count stays.
void PDFSplitPage::setPagesPerFile(qint64 n) {
  if (n >= 1) {
    pagesPerFile_ = n;
    scheduleUpdate();
  }
}

// Text that is empty, not a number, zero, negative or too large for 64 bits leaves the last good
// count in place, so the count does not jump while the user clears the field to type another.
void PDFSplitPage::setCustomPagesText(const QString& text) {
  bool ok = false;
  const qint64 n = core::utils::trimmed(text).toLongLong(&ok);
  if (ok && n > 0) {
    setPagesPerFile(n);
  }
}

void PDFSplitPage::setRangeText(const QString& text) {
  rangeText_ = text;
  scheduleUpdate();
}

void PDFSplitPage::setOutputFolder(std::optional<QString> folder) {
  outputFolder_ = std::move(folder);
  scheduleUpdate();
}

// Marks are redrawn by the grid directly. No page update is scheduled, because render() shows
// nothing that depends on selected_.
void PDFSplitPage::togglePage(int page) {
  if (selected_.contains(page)) {
    selected_.remove(page);
  } else {
    selected_.insert(page);
  }
  grid_->pages()->refreshMarks();
}

void PDFSplitPage::selectFile() {
  const QStringList picked = dialogs()->openFiles(this, t("document_tools.select_pdf_to_split", QStringLiteral("选择要拆分的 PDF 文件")),
                                                  {QStringLiteral("pdf")}, false);
  if (!picked.isEmpty()) {
    (void)loadFile(picked.first());
  }
}

// The path is taken by value on purpose: the coroutine keeps its own copy across the wait, while a
// reference to the caller's list element could dangle by then.
QCoro::Task<> PDFSplitPage::loadFile(QString path) {
  const auto alive = this->alive();
  // Numbered before the wait: a later pick or a reselect supersedes this load.
  const std::uint64_t load = ++load_;
  const PdfResult info = co_await PdfService::instance().getInfo(path);
  // alive is tested first, since load_ is a member and may not be read once the page is gone. If
  // file A takes number 1 and file B is picked during the wait, load_ becomes 2, so A's late
  // answer is dropped whichever of the two finishes first.
  if (!alive || load_ != load) {
    co_return;
  }
  // The size reported by the engine is preferred. If it is absent or negative, the file on disk is
  // asked, and a file that does not exist counts as 0 bytes.
  qint64 size = info.fileSize.value_or(-1);
  if (size < 0) {
    const QFileInfo fi(path);
    size = fi.exists() ? fi.size() : 0;
  }
  // There is no further wait from here on, so the fields change together and render() cannot see a
  // mix of two files. The path is stored even when loading failed: the page then shows the file
  // card with the problem in its chip.
  filePath_ = path;
  fileName_ = QFileInfo(path).fileName();
  fileSize_ = size;
  loadProblem_ = loadedPdfProblem(info, path);
  // Pages keep the numbers of the document's leaves: those that cannot be read are named.
  pageCount_ = loadProblem_ ? 0 : static_cast<int>(info.leafCount());
  unreadable_ = loadProblem_ ? QList<qint64>() : info.unreadablePages;
  if (auto* fb = feedback(); fb && (loadProblem_ || !unreadable_.isEmpty())) {
    fb->warning(loadProblem_ ? problemText(*loadProblem_) : unreadablePagesNotice(*fileName_, info.unreadablePages));
  }
  // The old result and selection belong to the former document. The selection and the page count
  // have to be settled before the thumbnails start, because the grid's mark callback reads both.
  result_.reset();
  selected_.clear();
  thumbnails_.start(*grid_, path, pageCount_);
  scheduleUpdate();
}

void PDFSplitPage::clearFile() {
  // Makes a getInfo() call still in progress out of date. Without this its answer would bring the
  // file back after the user had dismissed it.
  ++load_;
  loadProblem_.reset();
  filePath_.reset();
  fileName_.reset();
  fileSize_.reset();
  pageCount_ = 0;
  unreadable_.clear();
  result_.reset();
  // The load that fills the grid is stopped before the grid is emptied. Mode, page count per file,
  // range text and output folder are kept for the next document.
  thumbnails_.stop();
  selected_.clear();
  grid_->clearDocument();
  scheduleUpdate();
}

QCoro::Task<> PDFSplitPage::startSplit() {
  // A second start during a run ends here. splitting_ therefore has to be set back on every path
  // that ends a run while the page lives, the exception path included, or no later split could
  // begin.
  if (!filePath_ || splitting_) {
    co_return;
  }
  // A range that gives no page is said before the user is asked where to write.
  if (const auto problem = rangeProblem()) {
    result_ = ProcessResult{false, t("document_tools.split_failed", QStringLiteral("拆分失败")), *problem, std::nullopt,
                            std::nullopt};
    scheduleUpdate();
    co_return;
  }
  const auto alive = this->alive();
  // The run works on its own copy of the folder, so choosing another one during the wait does not
  // change where the result says the files went. A folder picked here is also stored in
  // outputFolder_, so the next run does not ask again.
  std::optional<QString> folder = outputFolder_;
  if (!folder) {
    folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("选择输出文件夹")));
    // The page can be destroyed while the dialog is open, so alive is tested before the member is
    // written. Without a folder the run ends quietly: nothing has changed yet, so there is nothing
    // to undo.
    if (!alive || !folder) {
      co_return;
    }
    outputFolder_ = folder;
  }
  splitting_ = true;
  splitProgress_ = 0;
  scheduleUpdate();
  try {
    const PdfSplitMode engineMode = mode_ == SplitMode::byPageCount ? PdfSplitMode::byPageCount
                                    : mode_ == SplitMode::byRange   ? PdfSplitMode::byRange
                                                                    : PdfSplitMode::everyPage;
    // Ranges stay unset in the two other modes. The text is parsed again here because
    // rangeProblem() returns only a message, not the ranges it read.
    std::optional<QList<PageRange>> ranges;
    if (mode_ == SplitMode::byRange) {
      ranges = PageRange::parse(rangeText_);
    }
    auto progress = [this, alive](qint64 done, qint64 total) {
      // The callback may arrive after the page has gone, so it holds alive and tests it before
      // using this. The test on total avoids a division by zero; 3 of 12 gives 0.25.
      if (alive && total > 0) {
        splitProgress_ = double(done) / double(total);
        scheduleUpdate();
      }
    };
    const PdfResult r = co_await PdfService::instance().split(*filePath_, engineMode, progress, *folder, pagesPerFile_, ranges);
    if (!alive) {
      co_return;
    }
    splitting_ = false;
    // The engine may return no file list at all, which counts as 0 files. In that case the folder
    // stands in below for the first file's path.
    const qint64 files = r.outputFiles ? r.outputFiles->size() : 0;
    const QString dirName = QFileInfo(*folder).fileName();
    if (!r.success) {
      result_ = ProcessResult{false, t("document_tools.split_failed", QStringLiteral("拆分失败")), pdfFailureWithNextStep(r),
                              std::nullopt, std::nullopt};
    } else {
      const QString first = r.outputFiles && !r.outputFiles->isEmpty() ? r.outputFiles->first() : *folder;
      if (!r.hasWarnings()) {
        result_ = ProcessResult{true, t("document_tools.split_complete", QStringLiteral("拆分完成")),
                                t("document_tools.split_complete_detail", QStringLiteral("已生成 {count} 个文件到 {dir}"),
                                  {{QStringLiteral("count"), QString::number(files)}, {QStringLiteral("dir"), dirName}}),
                                first, *folder};
      } else {
        // A run with warnings is shown as not successful, yet it keeps the paths, so the card can
        // still open the folder with the files that were written. The message prefers the engine's
        // problem; without one it joins at most the first three warnings, while the count covers
        // them all.
        result_ = ProcessResult{false, t("document_tools.split_partially_complete", QStringLiteral("部分拆分完成")),
                                t("document_tools.split_warning_detail", QStringLiteral("已生成 {count} 个文件，{warningCount} 项失败：{warning}"),
                                  {{QStringLiteral("count"), QString::number(files)},
                                   {QStringLiteral("warningCount"), QString::number(r.warnings.size())},
                                   {QStringLiteral("warning"), r.problem ? problemText(*r.problem)
                                                                         : r.warnings.mid(0, 3).join(QStringLiteral("；"))}}),
                                first, *folder};
      }
    }
    // The result banner is the run's one word on it, a failure's next step included: no bar repeats it.
    scheduleUpdate();
  } catch (...) {
    // An exception can also arrive after the page has gone, so the same test comes before any
    // member is touched here.
    if (!alive) {
      co_return;
    }
    splitting_ = false;
    result_ = ProcessResult{false, t("document_tools.split_failed", QStringLiteral("拆分失败")),
                            failureWithNextStep(std::current_exception()), std::nullopt, std::nullopt};
    scheduleUpdate();
  }
}

// Returns a message to show, or nothing when the split may go ahead. Modes other than byRange
// never give a problem.
std::optional<QString> PDFSplitPage::rangeProblem() const {
  if (mode_ != SplitMode::byRange) return std::nullopt;
  const auto ranges = PageRange::parse(rangeText_);
  if (ranges.isEmpty()) {
    return t("document_tools.split_range_missing", QStringLiteral("没有读到页面范围。请按“例如: 1-5, 8, 10-15”的格式填写后再试。"));
  }
  // A file whose pages could not be counted is left to the engine, which says what it finds.
  if (pageCount_ < 1) return std::nullopt;
  // One range that touches the document is enough. In an 8-page file, "6-12" passes because 6 <=
  // 8, while "10-15" does not. Taking the minimum and maximum makes the test work whichever bound
  // of a range is the larger.
  const bool anyPage = std::any_of(ranges.begin(), ranges.end(), [this](const PageRange& r) {
    return std::min(r.start, r.end) <= pageCount_ && std::max(r.start, r.end) >= 1;
  });
  if (anyPage) return std::nullopt;
  QStringList written;
  // The message shows the ranges as they were parsed, not the raw text, so the user sees how the
  // input was understood. A range of a single page is written as one number: 8 and not 8-8.
  for (const auto& r : ranges) written.append(r.start == r.end ? QString::number(r.start) : QStringLiteral("%1-%2").arg(r.start).arg(r.end));
  return t("document_tools.split_range_beyond_pdf",
           QStringLiteral("页面范围 {range} 超出了这个 PDF 的页数：它共有 {count} 页。请改为 1 到 {count} 之间的页码后再试。"),
           {{QStringLiteral("range"), written.join(QStringLiteral(", "))}, {QStringLiteral("count"), QString::number(pageCount_)}});
}

// Brings every widget in line with the fields and changes no field itself, so it can run as often
// as needed. All texts are looked up again on each run.
void PDFSplitPage::render() {
  appBar()->setTitle(t("document_tools.pdf_split", QStringLiteral("PDF 拆分")), t("document_tools.back", QStringLiteral("返回")));
  const QString reselect = t("document_tools.reselect", QStringLiteral("重新选择"));
  // Qt decides by itself whether a tooltip is rich text, so the tooltip gets the escaped label;
  // the accessible name takes the plain one.
  reselect_->setToolTip(reselect.toHtmlEscaped());
  reselect_->setAccessibleName(reselect);
  reselect_->setVisible(filePath_.has_value());
  fileSide_->setCurrentIndex(filePath_ ? 1 : 0);
  dropZone_->setTexts(t("document_tools.select_pdf_to_split", QStringLiteral("选择要拆分的 PDF 文件")),
                      t("document_tools.click_or_drop_file", QStringLiteral("点击选择或拖放文件到此处")));
  fileName__->setText(fileName_.value_or(QString()));
  setPagesChip(pagesChip_, loadProblem_ ? problemText(*loadProblem_)
                                        : t("document_tools.page_count_value", QString::number(pageCount_) + QStringLiteral(" 页"),
                                            {{QStringLiteral("count"), QString::number(pageCount_)}}),
               loadProblem_.has_value());
  core::widgets::setPlainText(sizeChip_, splitFileSizeText(fileSize_.value_or(0)));
  previewTitle_->setText(t("document_tools.page_preview", QStringLiteral("页面预览")));
  previewHint_->setText(t("document_tools.select_pages_to_split", QStringLiteral("选择要拆分的页面")));
  loadingRow_->setVisible(thumbnails_.loading());
  loadingBar_->setValue(static_cast<int>(thumbnails_.progress() * 1000));
  loadingText_->setText(t("document_tools.loading_preview", QStringLiteral("正在加载预览... {percent}%"),
                          {{QStringLiteral("percent"), QString::number(static_cast<int>(thumbnails_.progress() * 100))}}));
  grid_->setAccessibleName(previewTitle_->text());
  resultCard_->setVisible(result_.has_value());
  if (result_) {
    // The folder is preferred over the file path; with neither, as after a failure, the action
    // stays empty. The paths are captured by value, so the action remains valid after result_ is
    // reset.
    std::function<void()> folderAction;
    if (result_->outputDir) {
      folderAction = [dir = *result_->outputDir] { (void)core::file::FileUtilsService::instance().openDirectory(dir); };
    } else if (result_->outputPath) {
      folderAction = [this, p = *result_->outputPath] { (void)core::feedback::revealInFolder(this, p); };
    }
    resultCard_->setResult(result_->success, result_->title, result_->message.value_or(QString()), {}, folderAction);
  }
  optionsTitle_->setText(t("document_tools.split_options", QStringLiteral("拆分选项")));
  modeCard_->setTitle(t("document_tools.split_mode", QStringLiteral("拆分方式")));
  // The rows follow the order of SplitMode. Each holds the title's key and fallback text, then the
  // description's key and fallback text.
  const char* modeKeys[][4] = {
      {"document_tools.split_by_page_count", "按页数拆分", "document_tools.split_by_page_count_desc", "每个文件固定页数"},
      {"document_tools.split_by_range", "按范围拆分", "document_tools.split_by_range_desc", "指定页面范围"},
      {"document_tools.split_each_page", "每页一个文件", "document_tools.split_each_page_desc", "将每页保存为单独文件"},
  };
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  for (int i = 0; i < 3; ++i) {
    const QString title = t(modeKeys[i][0], QString::fromUtf8(modeKeys[i][1]));
    const QString desc = t(modeKeys[i][2], QString::fromUtf8(modeKeys[i][3]));
    const bool chosen = static_cast<int>(mode_) == i;
    ModeTile& tile = modeTiles_[i];
    tile.title->setText(title);
    tile.description->setText(desc);
    tile.button->setAccessibleName(title);
    tile.button->setAccessibleDescription(desc);
    tile.button->setChecked(chosen);
    // The tile draws its whole box here: the app's button rules would size it for one line of text.
    const QString look = QStringLiteral("QPushButton#%1 { background: %2; border: %3px solid %4; border-radius: 10px;"
                                        " padding: 0px; min-height: 60px; text-align: left; }")
                             .arg(tile.button->objectName(),
                                  chosen ? core::theme::cssColor(scheme.secondaryContainer) : QStringLiteral("transparent"))
                             .arg(chosen ? 2 : 1)
                             .arg(core::theme::cssColor(chosen ? scheme.primary : scheme.outlineVariant));
    // Setting a style sheet makes Qt restyle the widget even if the text is the same, and render()
    // runs again and again during progress, so it is set only when it differs. The selector names
    // the button's object, which keeps the box style off the labels inside it.
    if (tile.button->styleSheet() != look) {
      tile.button->setStyleSheet(look);
    }
    tile.check->setVisible(chosen);
  }
  // The count card and the range card are each tied to one mode, so with eachPage neither is
  // visible.
  countCard_->setVisible(mode_ == SplitMode::byPageCount);
  countCard_->setTitle(t("document_tools.pages_per_file", QStringLiteral("每个文件的页数")));
  for (auto* b : countButtons_) {
    // The check is derived from the number on the button, wherever the count came from: typing 5
    // in the custom field also checks the 5 button, and typing 7 leaves all of them unchecked.
    b->setChecked(b->text().toLongLong() == pagesPerFile_);
    b->setAccessibleName(countCard_->title() + QLatin1Char(' ') + b->text());
  }
  custom_->setPlaceholderText(t("document_tools.custom", QStringLiteral("自定义")));
  custom_->setAccessibleName(t("document_tools.custom", QStringLiteral("自定义")));
  rangeCard_->setVisible(mode_ == SplitMode::byRange);
  rangeCard_->setTitle(t("document_tools.page_range", QStringLiteral("页面范围")));
  rangeCard_->setTooltip(t("document_tools.comma_separated_hint", QStringLiteral("使用逗号分隔多个范围")));
  rangeInfo_->setText(t("document_tools.comma_separated_hint", QStringLiteral("使用逗号分隔多个范围")));
  rangeField_->setPlaceholderText(t("document_tools.page_range_example", QStringLiteral("例如: 1-5, 8, 10-15")));
  rangeField_->setAccessibleName(rangeCard_->title());
  // setText() moves the cursor to the end, so it is skipped when the field already holds the text.
  // That is the case while the user types, since each edit is stored in rangeText_ at once.
  if (rangeField_->text() != rangeText_) {
    rangeField_->setText(rangeText_);
  }
  outputCard_->setTitle(t("document_tools.output_settings", QStringLiteral("输出设置")));
  outputNote_->setText(t("document_tools.split_output_hint",
                         QStringLiteral("输出文件将按源文件名和页码范围自动命名，重名时自动追加序号，避免覆盖已有文件。")));
  folderTile_->setTexts(t("document_tools.select_output_folder", QStringLiteral("选择输出文件夹")),
                        t("document_tools.output_dir", QStringLiteral("输出目录")), t("document_tools.clear", QStringLiteral("清除")));
  folderTile_->setFolder(outputFolder_);
  estimateBox_->setVisible(filePath_.has_value());
  estimate_->setText(t("document_tools.estimated_output_files", QStringLiteral("预计生成 {count} 个文件"),
                       {{QStringLiteral("count"), QString::number(calculateOutputFileCount())}}));
  progress_->setVisible(splitting_);
  progress_->setState(splitProgress_, t("document_tools.splitting", QStringLiteral("正在拆分...")), false);
  // The two flags passed last are the conditions startSplit() tests at its beginning: whether a
  // run is active and whether a file is loaded.
  start_->setState(splitting_ ? t("document_tools.splitting", QStringLiteral("正在拆分..."))
                              : t("document_tools.start_split", QStringLiteral("开始拆分")),
                   QStringLiteral("call_split"), splitting_, filePath_.has_value());
}

}  // namespace features::document_tools
