/*
 * Builds the page that copies chosen pages of one PDF into a new one, with the load and the
 * extraction running as coroutines. Tapped pages and quick choices go through setSelection, which
 * rewrites the range text; typed text goes through parsePageRange, which replaces the selection.
 * settingRange_ keeps the first path from setting off the second. Handlers change fields and call
 * scheduleUpdate, and render turns those fields into labels, visibility and button states. After a
 * wait the code checks that the page is still alive, and a load also checks that no newer load or
 * reset has overtaken it.
 */
#include "features/tools/document/presentation/pages/pdf_extract_page.h"

#include "core/feedback/reveal_in_folder.h"
#include "core/theme/spacing.h"
#include "core/widgets/wrap_layout.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/file_utils_service.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/option_card.h"
#include "features/tools/document/presentation/widgets/page_thumbnail_grid.h"
#include "features/tools/document/presentation/widgets/pdf_page_previews.h"
#include "features/tools/document/presentation/widgets/pdf_tool_layout.h"
#include "features/tools/document/presentation/widgets/process_progress_indicator.h"
#include "features/tools/document/presentation/widgets/process_result_card.h"
#include "features/tools/document/services/pdf_service.h"

#include <QDir>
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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {
using core::debug::MCPDebugKeys;
}

// Only the last path component goes through the normalizer; the folder is put back unchanged. For
// /tmp/out/part.x the folder /tmp/out stays as chosen and just part.x may be altered.
QString PDFExtractPage::normalizePdfOutputPath(const QString& path) {
  const QFileInfo info(path);
  const QString name = core::file::LiteOutputFileTarget::normalizeFileName(QStringLiteral("pdf"), QStringLiteral("extracted_pages"),
                                                                            info.fileName());
  return QDir(info.path()).filePath(name);
}

// Creates the widgets and connects their signals once. Texts that depend on language or state are
// left to render, which can then run repeatedly without creating anything.
PDFExtractPage::PDFExtractPage(QWidget* parent) : DocumentToolPage(QStringLiteral("extract_pdf_pages"), parent) {
  reselect_ = dtIconButton(appBar(), QStringLiteral("extract_pdf_pages_reselect"), QStringLiteral("refresh"));
  connect(reselect_, &QToolButton::clicked, this, [this] { clearFile(); });
  appBar()->addAction(reselect_);
  const PdfToolPanes panes = makePdfToolPanes(this, QStringLiteral("extract_pdf_pages"));
  auto* column = panes.primaryColumn;
  fileSide_ = new QStackedWidget(panes.primary);
  dropZone_ = new DocumentDropZone(QStringLiteral("extract_pdf_pages_drop_zone"), QStringLiteral("content_cut"), {QStringLiteral("pdf")},
                                   fileSide_);
  dropZone_->setAccent(DocumentDropZone::Accent::tertiary);
  connect(dropZone_, &DocumentDropZone::tapped, this, [this] { selectFile(); });
  // One document at a time: the first dropped path is used and the rest are ignored. first() needs
  // a non-empty list. Discarding the task does not stop it, because a QCoro task starts at the
  // call and runs on by itself.
  connect(dropZone_, &DocumentDropZone::filesDropped, this, [this](const QStringList& paths) { (void)loadFile(paths.first()); });
  // Added first, so it has index 0 and the loaded view below has index 1; render switches between
  // them by these numbers.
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
  auto* texts = new QVBoxLayout();
  fileName_ = dtPlainLabel(card, core::theme::TextRole::titleSmall);
  auto* chips = new QHBoxLayout();
  pagesChip_ = dtLabel(card, core::theme::TextRole::labelMedium);
  selectedChip_ = dtLabel(card, core::theme::TextRole::labelMedium, "primary");
  chips->addWidget(pagesChip_);
  chips->addWidget(selectedChip_);
  chips->addStretch(1);
  texts->addWidget(fileName_);
  texts->addLayout(chips);
  cardRow->addLayout(texts, 1);
  loadedColumn->addWidget(card);
  auto* header = new QHBoxLayout();
  header->addWidget(dtIconLabel(loaded, QStringLiteral("grid_view"), IconTone::primary, 18));
  previewTitle_ = dtLabel(loaded, core::theme::TextRole::titleSmall);
  header->addWidget(previewTitle_, 1);
  selectAll_ = new QPushButton(loaded);
  selectAll_->setObjectName(QStringLiteral("extract_pdf_pages_select_all"));
  core::theme::setVariant(selectAll_, "variant", "text");
  // One button works both ways: with all pages selected it clears the selection, otherwise it
  // selects all of them.
  connect(selectAll_, &QPushButton::clicked, this, [this] { quickSelect(selected_.size() == pageCount_ ? Quick::none : Quick::all); });
  header->addWidget(selectAll_);
  loadedColumn->addLayout(header);
  loadingRow_ = new QWidget(loaded);
  auto* loadingLayout = new QHBoxLayout(loadingRow_);
  loadingLayout->setContentsMargins(Insets::none);
  loadingBar_ = new QProgressBar(loadingRow_);
  // Counts in thousandths, to match the factor of 1000 that render applies to the progress
  // fraction.
  loadingBar_->setRange(0, 1000);
  loadingBar_->setTextVisible(false);
  loadingBar_->setFixedHeight(6);
  loadingText_ = dtLabel(loadingRow_, core::theme::TextRole::labelSmall, "secondary");
  loadingLayout->addWidget(loadingBar_, 1);
  loadingLayout->addWidget(loadingText_);
  loadedColumn->addWidget(loadingRow_);
  grid_ = new PageThumbnailGrid(QStringLiteral("extract_pdf_pages_pages"), loaded);
  // The grid asks for the mark of a page instead of being given the selection. Code that changes
  // selected_ therefore has to call refreshMarks, or the thumbnails keep showing the old choice.
  grid_->pages()->setMarked([this](int page) { return selected_.contains(page); });
  connect(grid_, &PageThumbnailGrid::pageTapped, this, [this](int page) { togglePage(page); });
  // The callback just schedules a render, which then reads loading() and progress() afresh.
  thumbnails_.follow(this, grid_->previews(), [this] { scheduleUpdate(); });
  loadedColumn->addWidget(grid_, 1);
  fileSide_->addWidget(loaded);
  column->addWidget(fileSide_, 1);
  resultCard_ = new ProcessResultCard(panes.primary);
  // Closing the card drops the result alone; document, selection and output path stay, so another
  // extraction can follow at once.
  connect(resultCard_, &ProcessResultCard::closeRequested, this, [this] {
    result_.reset();
    scheduleUpdate();
  });
  column->addWidget(resultCard_);

  QWidget* panel = panes.settings->parentWidget();
  panes.settings->addWidget(settingsHeading(panel, QStringLiteral("settings"), &optionsTitle_));
  auto* rangeBox = new QWidget;
  auto* rangeColumn = new QVBoxLayout(rangeBox);
  rangeColumn->setContentsMargins(Insets::none);
  rangeField_ = new QLineEdit(rangeBox);
  rangeField_->setObjectName(QStringLiteral("extract_pdf_pages_range"));
  // textChanged also fires when the code itself sets the text, not just on typing. The flag tells
  // the two apart.
  connect(rangeField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!settingRange_) {
      parsePageRange(text);
    }
  });
  rangeNote_ = dtLabel(rangeBox, core::theme::TextRole::bodySmall, "muted");
  rangeErrorLabel_ = dtPlainLabel(rangeBox, core::theme::TextRole::bodySmall, "error");
  rangeColumn->addWidget(rangeField_);
  rangeColumn->addWidget(rangeNote_);
  rangeColumn->addWidget(rangeErrorLabel_);
  rangeCard_ = new OptionCard(QStringLiteral("list"), rangeBox, panel);
  panes.settings->addWidget(rangeCard_);
  auto* chipBox = new QWidget;
  auto* chipRow = new core::widgets::WrapLayout(chipBox, 8, 8);
  chipRow->setContentsMargins(Insets::none);
  // The loop index is cast to Quick, so the four chips depend on odd, even, first5 and last5 being
  // the enum's first four values in that order.
  for (int i = 0; i < 4; ++i) {
    auto* chip = new QPushButton(chipBox);
    chip->setObjectName(QStringLiteral("extract_pdf_pages_quick_") + QString::number(i));
    core::theme::setVariant(chip, "variant", "chip");
    connect(chip, &QPushButton::clicked, this, [this, i] { quickSelect(static_cast<Quick>(i)); });
    chipRow->addWidget(chip);
    chips_.append(chip);
  }
  quickCard_ = new OptionCard(QStringLiteral("flash_on"), chipBox, panel);
  panes.settings->addWidget(quickCard_);
  outputTile_ = new OutputFolderTile(MCPDebugKeys::documentToolAction(QStringLiteral("extract_pdf_pages"), QStringLiteral("pick_output_path")));
  outputTile_->setIcons(QStringLiteral("save"), QStringLiteral("check_circle"));
  connect(outputTile_, &OutputFolderTile::tapped, this, [this] { (void)selectOutputPath(); });
  // Without a path the next start asks for one again.
  connect(outputTile_, &OutputFolderTile::cleared, this, [this] {
    outputPath_.reset();
    scheduleUpdate();
  });
  outputCard_ = new OptionCard(QStringLiteral("save"), outputTile_, panel);
  panes.settings->addWidget(outputCard_);
  banner_ = infoBox(panel, QStringLiteral("info_outline"), &bannerText_);
  panes.settings->addWidget(banner_);
  panes.settings->addStretch(1);
  progress_ = new ProcessProgressIndicator(panel);
  panes.bottom->addWidget(progress_);
  start_ = new ToolStartButton(MCPDebugKeys::documentToolAction(QStringLiteral("extract_pdf_pages"), QStringLiteral("start")));
  connect(start_, &QPushButton::clicked, this, [this] { (void)startExtract(); });
  panes.bottom->addWidget(start_);
  body()->addWidget(panes.layout, 1);
}

// Replaces the selection with what the typed text describes. The text itself is left alone, since
// rewriting it here would disturb the user in mid-typing. Pages and error are stored together:
// while an error stands, startExtract refuses to run even if some pages were understood.
void PDFExtractPage::parsePageRange(const QString& text) {
  // The placeholders get no values here, because the offending number or range is known only
  // during parsing.
  const ExtractRangeMessages messages{
      t("document_tools.invalid_page_number", QStringLiteral("\"{value}\" is not a valid number")),
      t("document_tools.page_number_min_error", QStringLiteral("Page number cannot be less than 1")),
      t("document_tools.page_number_out_of_range", QStringLiteral("Page {page} is out of range (max {max})")),
      t("document_tools.invalid_page_range", QStringLiteral("\"{range}\" is invalid")),
      t("document_tools.page_range_start_after_end", QStringLiteral("\"{range}\" starts after it ends")),
      t("document_tools.select_pdf_first", QStringLiteral("Select a PDF file first")),
  };
  const ExtractRangeParse parsed = parseExtractRange(text, pageCount_, messages);
  selected_ = parsed.pages;
  rangeError_ = parsed.error;
  grid_->pages()->refreshMarks();
  scheduleUpdate();
}

// The way in for selection changes that do not come from typing. The new list has to be stored
// before updatePageRangeText runs, as that builds the text from selected_. The list is taken by
// value so that callers can hand over an edited copy.
void PDFExtractPage::setSelection(QList<int> pages) {
  selected_ = std::move(pages);
  updatePageRangeText();
  grid_->pages()->refreshMarks();
  scheduleUpdate();
}

void PDFExtractPage::updatePageRangeText() {
  // setText emits textChanged before it returns. Without the flag the handler would parse the text
  // just generated and overwrite the selection it was made from.
  settingRange_ = true;
  rangeField_->setText(selected_.isEmpty() ? QString() : pageRangeText(selected_));
  settingRange_ = false;
  // An error from earlier typing no longer applies, because the text now comes from the selection.
  rangeError_.reset();
}

// Builds a fresh list and replaces the selection with it, so choices do not add up: odd followed
// by even leaves the even pages only. With no pages loaded each choice gives an empty list.
void PDFExtractPage::quickSelect(Quick which) {
  QList<int> pages;
  const int n = pageCount_;
  switch (which) {
    case Quick::odd:
      // Page numbers start at 1: a document of 7 pages gives 1, 3, 5, 7.
      for (int p = 1; p <= n; p += 2) pages.append(p);
      break;
    case Quick::even:
      // A document of 7 pages gives 2, 4, 6, and one of a single page gives nothing.
      for (int p = 2; p <= n; p += 2) pages.append(p);
      break;
    case Quick::first5:
      // The lower of the two bounds wins, so a document of 3 pages gives 1 to 3.
      for (int p = 1; p <= std::min(n, 5); ++p) pages.append(p);
      break;
    case Quick::last5:
      // For 12 pages this starts at 7 + 1 = 8 and ends at 12. For 3 pages the difference of -2 is
      // raised to 0, so it starts at page 1.
      for (int p = std::max(n - 5, 0) + 1; p <= n; ++p) pages.append(p);
      break;
    // This choice and the empty one below serve the select-all button; they have no chip.
    case Quick::all:
      for (int p = 1; p <= n; ++p) pages.append(p);
      break;
    case Quick::none:
      break;
  }
  setSelection(pages);
}

// Edits a copy and passes it to setSelection, so the range text and the thumbnail marks follow. A
// new page goes to the end, which leaves selected_ in tapping order: tapping 7 and then 2 gives 7,
// 2. startExtract sorts its own copy before writing.
void PDFExtractPage::togglePage(int page) {
  QList<int> pages = selected_;
  if (pages.contains(page)) {
    pages.removeAll(page);
  } else {
    pages.append(page);
  }
  setSelection(pages);
}

void PDFExtractPage::selectFile() {
  const QStringList picked = dialogs()->openFiles(this, t("document_tools.select_pdf_to_extract", QStringLiteral("Select a PDF file to extract pages from")),
                                                  {QStringLiteral("pdf")}, false);
  // An empty list, as after a cancelled dialog, leaves the present document as it is.
  if (!picked.isEmpty()) {
    (void)loadFile(picked.first());
  }
}

// Replaces the document once its information has arrived; until then the page keeps its former
// state. If A is picked as load 1 and B as load 2, a late answer for A finds load_ at 2 and is
// dropped. The path is a value parameter because the coroutine outlives the caller's argument.
QCoro::Task<> PDFExtractPage::loadFile(QString path) {
  const auto alive = this->alive();
  // Numbered before the wait: a later pick or a reselect supersedes this load.
  const std::uint64_t load = ++load_;
  const PdfResult info = co_await PdfService::instance().getInfo(path);
  // The liveness test comes first, since load_ is a member and must not be read once the page is
  // gone.
  if (!alive || load_ != load) {
    co_return;
  }
  // Set even when the file has a problem, so that the loaded view can show its name with the
  // reason beside it.
  filePath_ = path;
  loadProblem_ = loadedPdfProblem(info, path);
  // Pages keep the numbers of the document's leaves: those that cannot be read are named.
  pageCount_ = loadProblem_ ? 0 : static_cast<int>(info.leafCount());
  unreadable_ = loadProblem_ ? QList<qint64>() : info.unreadablePages;
  // A load problem takes precedence over unreadable pages, so one load gives at most one warning.
  // feedback() may be null, and the load carries on without it.
  if (auto* fb = feedback(); fb && (loadProblem_ || !info.unreadablePages.isEmpty())) {
    fb->warning(loadProblem_ ? problemText(*loadProblem_) : unreadablePagesNotice(QFileInfo(path).fileName(), info.unreadablePages));
  }
  // Result, selection and range text belong to the previous document, whose page numbers may not
  // exist in this one.
  result_.reset();
  selected_.clear();
  settingRange_ = true;
  rangeField_->clear();
  settingRange_ = false;
  rangeError_.reset();
  // A file with a problem has pageCount_ 0 here, so no thumbnails are asked for.
  thumbnails_.start(*grid_, path, pageCount_);
  scheduleUpdate();
}

// Brings the page back to the drop zone, also dropping the chosen output path, which loadFile
// leaves in place.
void PDFExtractPage::clearFile() {
  // Invalidates a load still waiting for its answer; otherwise it would bring the document back
  // after the reset.
  ++load_;
  loadProblem_.reset();
  filePath_.reset();
  result_.reset();
  outputPath_.reset();
  pageCount_ = 0;
  unreadable_.clear();
  selected_.clear();
  settingRange_ = true;
  rangeField_->clear();
  settingRange_ = false;
  rangeError_.reset();
  thumbnails_.stop();
  grid_->clearDocument();
  scheduleUpdate();
}

// Returns whether a path was chosen, which startExtract uses to decide if it may go on. The
// suggested name keeps inner dots: report.v2.pdf leads to report.v2_pages.pdf. With no document
// loaded the suggestion is extracted_pages.pdf and no folder is given.
bool PDFExtractPage::selectOutputPath() {
  const QString suggested = (filePath_ ? QFileInfo(*filePath_).completeBaseName() : QStringLiteral("extracted")) + QStringLiteral("_pages.pdf");
  const QString folder = filePath_ ? QFileInfo(*filePath_).path() : QString();
  const auto chosen = dialogs()->saveFile(this, t("document_tools.save_extracted_pdf", QStringLiteral("Save extracted PDF")), suggested,
                                          {QStringLiteral("pdf")}, folder);
  // Cancelling keeps a path chosen earlier.
  if (!chosen) {
    return false;
  }
  outputPath_ = normalizePdfOutputPath(*chosen);
  scheduleUpdate();
  return true;
}

// Runs one extraction: checks the state, asks for a path if none is set, then waits for the
// service and turns its answer into the result card. The card holds the outcome, while the
// feedback bar repeats it only for full or partial success.
QCoro::Task<> PDFExtractPage::startExtract() {
  // The processing_ test keeps a second start from running beside the first.
  if (!filePath_ || selected_.isEmpty() || processing_) {
    co_return;
  }
  // Reached when pages are selected although the text has an error. The reason goes into the
  // result card and no save dialog opens.
  if (rangeError_) {
    result_ = ProcessResult{false, t("document_tools.page_range_invalid", QStringLiteral("Page range is invalid")), rangeError_, std::nullopt,
                            std::nullopt};
    scheduleUpdate();
    co_return;
  }
  // Taken before the dialog and the wait, since the page may be destroyed during either.
  const auto alive = this->alive();
  if (!outputPath_ && !selectOutputPath()) {
    co_return;
  }
  if (!alive) {
    co_return;
  }
  // Set after the path is settled, so a cancelled dialog has no busy state to undo.
  processing_ = true;
  scheduleUpdate();
  QList<qint64> pages;
  for (const int p : selected_) {
    pages.append(p);
  }
  // Sorts the copy, so the output follows the order of the document while selected_ keeps its own:
  // 7, 2 is written as 2, 7.
  std::sort(pages.begin(), pages.end());
  // Copied because the user can clear outputPath_ while the extraction is running, and the path is
  // needed again afterwards.
  const QString requested = *outputPath_;
  try {
    const PdfResult r = co_await PdfService::instance().extractPages(*filePath_, requested, pages);
    if (!alive) {
      co_return;
    }
    processing_ = false;
    // The path and count reported by the service win over the requested ones, which serve as a
    // fallback when it reports none.
    const QString written = r.outputPath.value_or(requested);
    const QString count = QString::number(r.pageCount.value_or(pages.size()));
    // Three outcomes follow: failure without an output path, full success, and a file written with
    // warnings.
    if (!r.success) {
      result_ = ProcessResult{false, t("document_tools.extract_failed", QStringLiteral("Extraction failed")),
                              pdfFailureWithNextStep(r), std::nullopt, std::nullopt};
    } else if (!r.hasWarnings()) {
      result_ = ProcessResult{true, t("document_tools.extract_complete", QStringLiteral("Extraction complete")),
                              t("document_tools.extract_complete_detail", QStringLiteral("Extracted {count} pages to {path}"),
                                {{QStringLiteral("count"), count}, {QStringLiteral("path"), QFileInfo(written).fileName()}}),
                              written, std::nullopt};
    } else {
      // The success flag is false so that the card does not pass for a complete run, yet the path
      // is set and the file can still be opened. At most three warnings are quoted: of five, the
      // first three are joined and the others left out.
      result_ = ProcessResult{false, t("document_tools.extract_partially_complete", QStringLiteral("Partial extraction complete")),
                              t("document_tools.extract_warning_detail", QStringLiteral("Extracted {count} pages to {file}. Note: {warning}"),
                                {{QStringLiteral("count"), count},
                                 {QStringLiteral("file"), QFileInfo(written).fileName()},
                                 {QStringLiteral("warning"), r.warnings.mid(0, 3).join(QStringLiteral("；"))}}),
                              written, std::nullopt};
    }
    scheduleUpdate();
    if (auto* fb = feedback()) {
      if (r.success && r.hasWarnings()) {
        fb->warning(t("document_tools.extract_partially_complete", QStringLiteral("Partial extraction complete")));
      } else if (r.success) {
        fb->success(t("document_tools.extract_complete", QStringLiteral("Extraction complete")));
      }
      // A failure is said once, by the result banner with its next step: no bar repeats it.
    }
  } catch (...) {
    // An exception can also arrive after the page is gone, so this test comes before any member is
    // touched.
    if (!alive) {
      co_return;
    }
    // Without this reset the page would stay busy and refuse further starts.
    processing_ = false;
    result_ = ProcessResult{false, t("document_tools.extract_failed", QStringLiteral("Extraction failed")),
                            failureWithNextStep(std::current_exception()), std::nullopt, std::nullopt};
    scheduleUpdate();
  }
}

// Derives the widgets from the fields and changes none of the page's state, so handlers need only
// set their fields and schedule it. The range text is the exception: it is written where the
// selection changes, because setting it has side effects.
void PDFExtractPage::render() {
  appBar()->setTitle(t("document_tools.extract_pages", QStringLiteral("Extract Pages")), t("document_tools.back", QStringLiteral("Back")));
  const QString reselect = t("document_tools.reselect", QStringLiteral("Reselect"));
  reselect_->setToolTip(reselect.toHtmlEscaped());
  reselect_->setAccessibleName(reselect);
  reselect_->setVisible(filePath_.has_value());
  // Index 0 is the drop zone and 1 the loaded view, in the order the constructor added them.
  fileSide_->setCurrentIndex(filePath_ ? 1 : 0);
  dropZone_->setTexts(t("document_tools.select_pdf_to_extract", QStringLiteral("Select a PDF file to extract pages from")),
                      t("document_tools.click_or_drop_file", QStringLiteral("Click to select or drag a file here")));
  fileName_->setText(filePath_ ? QFileInfo(*filePath_).fileName() : QString());
  // A load problem takes the place of the page count, and the last argument marks the chip
  // accordingly.
  setPagesChip(pagesChip_, loadProblem_ ? problemText(*loadProblem_)
                                        : t("document_tools.page_count_value", QStringLiteral("{count} pages"),
                                            {{QStringLiteral("count"), QString::number(pageCount_)}}),
               loadProblem_.has_value());
  selectedChip_->setVisible(!selected_.isEmpty());
  selectedChip_->setText(t("document_tools.selected_pages", QStringLiteral("{count} pages selected"),
                           {{QStringLiteral("count"), QString::number(selected_.size())}}));
  previewTitle_->setText(t("document_tools.select_pages_to_extract", QStringLiteral("Select pages to extract")));
  // Without the first test a document with no pages would count as fully selected, as 0 equals 0,
  // and the button would offer to deselect.
  const bool all = pageCount_ > 0 && selected_.size() == pageCount_;
  selectAll_->setText(all ? t("document_tools.deselect_all", QStringLiteral("Deselect all")) : t("document_tools.select_all", QStringLiteral("Select all")));
  setThemedIcon(selectAll_, all ? QStringLiteral("deselect") : QStringLiteral("select_all"), IconTone::primary, 16);
  loadingRow_->setVisible(thumbnails_.loading());
  // The progress is a fraction: 0.375 sets the bar to 375 of 1000, and the text below shows 37 per
  // cent, as the cast cuts off the rest.
  loadingBar_->setValue(static_cast<int>(thumbnails_.progress() * 1000));
  loadingText_->setText(t("document_tools.loading_preview", QStringLiteral("Loading preview... {percent}%"),
                          {{QStringLiteral("percent"), QString::number(static_cast<int>(thumbnails_.progress() * 100))}}));
  grid_->setAccessibleName(previewTitle_->text());
  resultCard_->setVisible(result_.has_value());
  if (result_) {
    // Left empty when the result has no output path, so the card gets no action for a file that
    // was not written.
    std::function<void()> open;
    std::function<void()> folder;
    if (result_->outputPath) {
      // The path is captured by value, because result_ can be reset or replaced while the card
      // still holds the action.
      open = [p = *result_->outputPath] { (void)core::file::FileUtilsService::instance().openFile(p); };
      folder = [this, p = *result_->outputPath] { (void)core::feedback::revealInFolder(this, p); };
    }
    resultCard_->setResult(result_->success, result_->title, result_->message.value_or(QString()), open, folder);
  }
  optionsTitle_->setText(t("document_tools.extract_options", QStringLiteral("Extract options")));
  rangeCard_->setTitle(t("document_tools.page_range", QStringLiteral("Page Range")));
  rangeCard_->setTooltip(t("document_tools.page_range_hint", QStringLiteral("Click pages on the left or enter page ranges")));
  rangeField_->setPlaceholderText(t("document_tools.page_range_example", QStringLiteral("For example: 1-5, 8, 10-15")));
  rangeField_->setAccessibleName(rangeCard_->title());
  // With no pages there is no upper bound to name, so a general hint on commas replaces the valid
  // range.
  rangeNote_->setText(pageCount_ < 1 ? t("document_tools.comma_separated_hint", QStringLiteral("Use commas to separate multiple ranges"))
                                     : t("document_tools.valid_range", QStringLiteral("Valid range: 1-{max}, comma separated"),
                                         {{QStringLiteral("max"), QString::number(pageCount_)}}));
  rangeErrorLabel_->setVisible(rangeError_.has_value());
  rangeErrorLabel_->setText(rangeError_.value_or(QString()));
  quickCard_->setTitle(t("document_tools.quick_select", QStringLiteral("Quick select")));
  // The order of the rows has to match the Quick values the chips were connected with, or a label
  // would stand on the wrong choice.
  const char* chipKeys[][2] = {{"document_tools.odd_pages", "Odd pages"},
                               {"document_tools.even_pages", "Even pages"},
                               {"document_tools.first_5_pages", "First 5 pages"},
                               {"document_tools.last_5_pages", "Last 5 pages"}};
  for (int i = 0; i < chips_.size(); ++i) {
    chips_[i]->setText(t(chipKeys[i][0], QString::fromLatin1(chipKeys[i][1])));
    chips_[i]->setEnabled(pageCount_ >= 1);
  }
  outputCard_->setTitle(t("document_tools.output_settings", QStringLiteral("Output settings")));
  outputTile_->setTexts(t("document_tools.select_save_location", QStringLiteral("Select save location")),
                        t("document_tools.save_location", QStringLiteral("Save location")), t("document_tools.clear", QStringLiteral("Clear")));
  outputTile_->setFolder(outputPath_);
  banner_->setVisible(filePath_.has_value() && !selected_.isEmpty());
  // What will be written: a selected page that cannot be read is left out.
  const auto readable = std::count_if(selected_.cbegin(), selected_.cend(),
                                      [this](int page) { return !unreadable_.contains(page); });
  // With five pages selected, one of them unreadable, the banner announces 4, while the chip above
  // still counts 5 selected.
  bannerText_->setText(t("document_tools.extract_page_count", QStringLiteral("Extract {count} pages to a new PDF file"),
                         {{QStringLiteral("count"), QString::number(readable)}}));
  progress_->setVisible(processing_);
  progress_->setState(0, t("document_tools.extracting", QStringLiteral("Extracting...")), false);
  // The last argument repeats the first conditions of startExtract. A range error does not enter
  // here: the click goes through and the result card explains it.
  start_->setState(processing_ ? t("document_tools.extracting", QStringLiteral("Extracting..."))
                               : t("document_tools.extract_pages_btn", QStringLiteral("Extract Pages")),
                   QStringLiteral("content_cut"), processing_, filePath_.has_value() && !selected_.isEmpty());
}

}  // namespace features::document_tools
