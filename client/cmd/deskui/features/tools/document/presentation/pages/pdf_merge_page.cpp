/*
 * Keeps an ordered list of PDFs, each with an optional page range, and joins them into one new
 * file. The file dialog and a drop both end in appendFile, which asks the PDF service about a file
 * and gives its entry an id. Cards refer to entries by that id, because positions change. Changes
 * that cards must show set cardsDirty_ before scheduleUpdate, and render rebuilds the cards only
 * then. startMerge takes the entries in their present order, holds processing_ during the run and
 * reports the outcome as a message.
 */
#include "features/tools/document/presentation/pages/pdf_merge_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/file_utils_service.h"
#include "core/file/safe_output_file.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/tools/document/presentation/pages/images_to_pdf_page.h"
#include "features/tools/document/presentation/pages/pdf_page_tools.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/entry_list_view.h"
#include "features/tools/document/presentation/widgets/option_card.h"
#include "features/tools/document/presentation/widgets/pdf_tool_layout.h"
#include "features/tools/document/services/pdf_service.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {
using core::debug::MCPDebugKeys;
}

// Uses the same formatter as the total, so that single sizes and their sum read alike.
QString PDFFile::formattedSize() const { return ImageFile::formatSize(size); }

// Builds two views in one stack: an introduction with a drop zone for an empty list, and the card
// list with its settings. Both exist from the start, so render can switch between them without
// creating or destroying either.
PDFMergePage::PDFMergePage(QWidget* parent) : DocumentToolPage(QStringLiteral("merge_pdf"), parent) {
  clear_ = dtIconButton(appBar(), QStringLiteral("merge_pdf_clear"), QStringLiteral("clear_all"));
  connect(clear_, &QToolButton::clicked, this, [this] { clearFiles(); });
  appBar()->addAction(clear_);

  stack_ = new QStackedWidget(this);
  auto* empty = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setContentsMargins(Insets::all(Spacing::xxl));
  emptyColumn->setSpacing(Spacing::xl);
  auto* banner = new QFrame(empty);
  banner->setProperty("surface", QStringLiteral("card"));
  auto* bannerRow = new QHBoxLayout(banner);
  bannerRow->setContentsMargins(18, 14, 18, 14);
  bannerRow->addWidget(dtIconLabel(banner, QStringLiteral("merge_type"), IconTone::primary, 36));
  auto* bannerTexts = new QVBoxLayout();
  bannerTitle_ = dtLabel(banner, core::theme::TextRole::titleMedium);
  bannerDesc_ = dtLabel(banner, core::theme::TextRole::bodySmall, "secondary");
  bannerDesc_->setWordWrap(true);
  bannerTexts->addWidget(bannerTitle_);
  bannerTexts->addWidget(bannerDesc_);
  bannerRow->addLayout(bannerTexts, 1);
  emptyColumn->addWidget(banner);
  dropZone_ = new DocumentDropZone(QStringLiteral("merge_pdf_drop_zone"), QStringLiteral("merge_type"), {QStringLiteral("pdf")}, empty);
  connect(dropZone_, &DocumentDropZone::tapped, this, [this] { (void)selectFiles(); });
  // The returned task is dropped on purpose: a QCoro task starts at the call and finishes by
  // itself.
  connect(dropZone_, &DocumentDropZone::filesDropped, this, [this](const QStringList& paths) { (void)addFilesFromPaths(paths); });
  emptyColumn->addWidget(dropZone_, 1);
  // Index 0, the view for an empty list; the working view added at the end of the constructor is
  // index 1. render relies on these numbers.
  stack_->addWidget(empty);

  const PdfToolPanes panes = makePdfToolPanes(stack_, QStringLiteral("merge_pdf"));
  auto* header = new QHBoxLayout();
  countBadge_ = dtLabel(panes.primary, core::theme::TextRole::labelLarge, "primary");
  addButton_ = new QPushButton(panes.primary);
  addButton_->setObjectName(QStringLiteral("merge_pdf_add"));
  setThemedIcon(addButton_, QStringLiteral("add"), IconTone::primary, 18);
  connect(addButton_, &QPushButton::clicked, this, [this] { (void)selectFiles(); });
  header->addWidget(dtIconLabel(panes.primary, QStringLiteral("picture_as_pdf"), IconTone::primary, 18));
  header->addWidget(countBadge_);
  header->addStretch(1);
  header->addWidget(addButton_);
  panes.primaryColumn->addLayout(header);
  panes.primaryColumn->addWidget(dtDivider(panes.primary));
  panes.primaryColumn->addWidget(infoBox(panes.primary, QStringLiteral("info_outline"), &hint_));
  list_ = new EntryListView(QStringLiteral("merge_pdf_list"), panes.primary);
  // The view reports a move by its positions, and reorder repeats it in files_, which decides the
  // merge order.
  connect(list_, &EntryListView::reordered, this, [this](int from, int to) { reorder(from, to); });
  panes.primaryColumn->addWidget(list_, 1);
  setupSettings(panes);
  stack_->addWidget(panes.layout);
  body()->addWidget(stack_, 1);
}

// Creates the fields and tiles of the settings pane that render fills later, so it has to run
// before the first render.
void PDFMergePage::setupSettings(const PdfToolPanes& panes) {
  QWidget* panel = panes.settings->parentWidget();
  panes.settings->addWidget(settingsHeading(panel, QStringLiteral("tune"), &settingsTitle_));
  auto* nameBox = new QWidget;
  auto* nameColumn = new QVBoxLayout(nameBox);
  nameColumn->setContentsMargins(Insets::none);
  auto* nameRow = new QHBoxLayout();
  outputName_ = new QLineEdit(nameBox);
  outputName_->setObjectName(MCPDebugKeys::documentToolField(QStringLiteral("merge_pdf"), QStringLiteral("output_name")));
  // Set once here and not in render, which would otherwise overwrite what the user typed.
  // startMerge reads the field directly.
  outputName_->setText(QStringLiteral("merged"));  // visible-text-ok: default file name
  nameRow->addWidget(outputName_, 1);
  auto* suffix = dtLabel(nameBox, core::theme::TextRole::bodyMedium, "secondary");
  suffix->setText(QStringLiteral(".pdf"));  // visible-text-ok: file extension
  nameRow->addWidget(suffix);
  nameColumn->addLayout(nameRow);
  nameNote_ = dtLabel(nameBox, core::theme::TextRole::bodySmall, "muted");
  nameNote_->setWordWrap(true);
  nameColumn->addWidget(nameNote_);
  nameCard_ = new OptionCard(QStringLiteral("drive_file_rename_outline"), nameBox, panel);
  panes.settings->addWidget(nameCard_);
  folderTile_ = new OutputFolderTile(MCPDebugKeys::documentToolAction(QStringLiteral("merge_pdf"), QStringLiteral("pick_output_dir")));
  connect(folderTile_, &OutputFolderTile::tapped, this, [this] { selectOutputDirectory(); });
  // With the folder cleared, the next merge asks for one again.
  connect(folderTile_, &OutputFolderTile::cleared, this, [this] {
    outputDirectory_.reset();
    scheduleUpdate();
  });
  dirCard_ = new OptionCard(QStringLiteral("folder_open"), folderTile_, panel);
  panes.settings->addWidget(dirCard_);
  // The three rows are filled in render under the indexes 0 to 2.
  stats_ = new StatisticsBox(3, panel);
  panes.settings->addWidget(stats_);
  panes.settings->addStretch(1);
  start_ = new ToolStartButton(MCPDebugKeys::documentToolAction(QStringLiteral("merge_pdf"), QStringLiteral("start")));
  connect(start_, &QPushButton::clicked, this, [this] { (void)startMerge(); });
  panes.bottom->addWidget(start_);
}

// Asks the service about one file and then adds it to the end of the list. A file with a problem
// is added as well: its card shows the reason, and startMerge refuses to run until it is removed.
// Path and name are value parameters because the coroutine outlives the caller's arguments.
QCoro::Task<> PDFMergePage::appendFile(QString path, QString name, qint64 size) {
  const auto alive = this->alive();
  const PdfResult info = co_await PdfService::instance().getInfo(path);
  // The page can be closed during the wait, so no member may be touched before this test.
  if (!alive) {
    co_return;
  }
  const auto problem = loadedPdfProblem(info, path);
  // The id comes from a counter that clearFiles does not reset, so a dialog or card left from a
  // removed entry cannot hit a new one. The same path may be added twice; the two entries then
  // have separate ids and ranges. The empty optional means that no page range is set.
  files_.append({nextId_++, name, path, size, info.pageCount.value_or(0), std::nullopt, problem});
  cardsDirty_ = true;
  scheduleUpdate();
  // A problem rules out the notice on unreadable pages, so a file gives at most one warning.
  if (problem) {
    if (auto* fb = feedback()) fb->warning(problemText(*problem));
  } else if (info.hasWarnings()) {
    // Its count is of the pages it really holds: those that are no page are named.
    if (auto* fb = feedback()) fb->warning(unreadablePagesNotice(name, info.unreadablePages));
  }
}

// Adds the picked files one after another. Waiting for each before starting the next keeps the
// picked order; running them at once would order them by the speed of the answers. A cancelled
// dialog yields an empty list and the loop does nothing.
QCoro::Task<> PDFMergePage::selectFiles() {
  const auto alive = this->alive();
  const QStringList picked =
      dialogs()->openFiles(this, t("document_tools.select_pdfs_to_merge", QStringLiteral("Select PDF Files to Merge")),
                           {QStringLiteral("pdf")}, true);
  for (const QString& path : picked) {
    // Tested before each file, as the page may have gone during the dialog or while the previous
    // file was read.
    if (!alive) {
      co_return;
    }
    const QFileInfo info(path);
    co_await appendFile(path, info.fileName(), info.size());
  }
}

// The same sequence for dropped paths. The list is a value parameter, since the loop still walks
// it after the signal that delivered it has returned.
QCoro::Task<> PDFMergePage::addFilesFromPaths(QStringList paths) {
  const auto alive = this->alive();
  for (const QString& path : paths) {
    if (!alive) {
      co_return;
    }
    const QFileInfo info(path);
    // A drop can contain folders or paths that no longer exist. These are skipped without a
    // message and the rest is still added.
    if (!info.exists() || !info.isFile()) {
      continue;
    }
    co_await appendFile(path, info.fileName(), info.size());
  }
}

// Finds the entry by id, so a card keeps removing its own file after others have moved. An unknown
// id removes nothing. The card itself goes away when render replaces the set.
void PDFMergePage::removeFile(quint64 id) {
  files_.removeIf([id](const PDFFile& f) { return f.id == id; });
  cardsDirty_ = true;
  scheduleUpdate();
}

// Emptying the list also makes render switch back to the introduction. Output name and folder are
// kept.
void PDFMergePage::clearFiles() {
  files_.clear();
  cardsDirty_ = true;
  scheduleUpdate();
}

// Applies a move from the view to files_. With the ids 1, 2, 3, moving the first entry down one
// place gives 2, 1, 3; if the view already shows that order, its cards are kept.
void PDFMergePage::reorder(int oldIndex, int newIndex) {
  reorderEntries(files_, oldIndex, newIndex);
  // A drag or a keyboard move has already moved the cards; they stay, and so does the focus.
  QList<quint64> order;
  for (const auto& f : files_) order.append(f.id);
  // Only a mismatch between view and list calls for new cards. Rebuilding after an ordinary move
  // would destroy the card that has the focus and break off a series of keyboard moves.
  if (list_->ids() != order) cardsDirty_ = true;
  scheduleUpdate();
}

// Stores the range as text; it is turned into ranges only when the merge starts. An unknown id
// changes nothing.
void PDFMergePage::setPageRange(quint64 id, const QString& text) {
  const QString trimmed = core::utils::trimmed(text);
  for (auto& f : files_) {
    if (f.id == id) {
      // Blank input means no range: spaces alone clear it and the card shows All Pages again,
      // while " 1-3 " is kept as 1-3.
      f.pageRange = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
      // The range is part of the card's text, so the card has to be built again.
      cardsDirty_ = true;
      scheduleUpdate();
      return;
    }
  }
}

void PDFMergePage::openRangeDialog(quint64 id) {
  const auto it = std::find_if(files_.cbegin(), files_.cend(), [id](const PDFFile& f) { return f.id == id; });
  if (it == files_.cend()) {
    return;
  }
  // A copy, because the dialog runs its own event loop, in which files_ can change and leave the
  // iterator invalid.
  const PDFFile file = *it;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  auto* fileLine = dtPlainLabel(content, core::theme::TextRole::bodyMedium);
  fileLine->setText(t("document_tools.file_label", QStringLiteral("File: {name}"), {{QStringLiteral("name"), file.name}}));
  fileLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* pagesLine = dtLabel(content, core::theme::TextRole::bodySmall, "secondary");
  pagesLine->setText(t("document_tools.total_pages_label", QStringLiteral("Total Pages: {count}"),
                       {{QStringLiteral("count"), QString::number(file.pageCount)}}));
  auto* label = dtLabel(content, core::theme::TextRole::labelMedium);
  label->setText(t("document_tools.page_range", QStringLiteral("Page Range")));
  auto* field = new QLineEdit(content);
  field->setObjectName(QStringLiteral("merge_pdf_range_field"));
  field->setPlaceholderText(t("document_tools.page_range_hint", QStringLiteral("Click pages on the left to select, or enter page ranges")));
  field->setAccessibleName(label->text());
  // Starts from the present range, so accepting without a change keeps it.
  field->setText(file.pageRange.value_or(QString()));
  column->addWidget(fileLine);
  column->addWidget(pagesLine);
  column->addSpacing(8);
  column->addWidget(label);
  column->addWidget(field);
  auto* cancel = new QPushButton(t("document_tools.cancel", QStringLiteral("Cancel")));
  cancel->setObjectName(QStringLiteral("merge_pdf_range_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* ok = new QPushButton(t("document_tools.ok", QStringLiteral("OK")));
  ok->setObjectName(QStringLiteral("merge_pdf_range_ok"));
  ok->setProperty("variant", QStringLiteral("filled"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("filter_list"),
                                                t("document_tools.set_page_range", QStringLiteral("Set Page Range")));
  options.content = content;
  options.actions = {cancel, ok};
  options.barrierDismissible = true;
  core::widgets::ResponsiveDialog dialog(this, options);
  dialog.setObjectName(QStringLiteral("merge_pdf_range_dialog"));
  core::widgets::shareScope(&dialog, this);
  connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(QDialog::Rejected); });
  connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(QDialog::Accepted); });
  field->setFocus();
  const QPointer<PDFMergePage> self(this);
  if (dialog.exec() == QDialog::Accepted && self) {
    // Looks the entry up again by id, so nothing happens if it was removed in the meantime. An
    // emptied field takes the range away.
    setPageRange(id, field->text());
  }
}

void PDFMergePage::selectOutputDirectory() {
  // Cancelling yields no folder and keeps the one chosen before.
  if (const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("Select Output Folder")))) {
    outputDirectory_ = *folder;
    scheduleUpdate();
  }
}

// Adds up the page counts of the whole files as read on loading. A file without a count adds 0, so
// counts of 10, 0 and 4 give 14.
qint64 PDFMergePage::totalPages() const {
  qint64 total = 0;
  for (const auto& f : files_) {
    total += f.pageCount;
  }
  return total;
}

// Sums the bytes first and formats once at the end, so the rounding of single sizes does not add
// up.
QString PDFMergePage::totalSizeFormatted() const {
  qint64 total = 0;
  for (const auto& f : files_) {
    total += f.size;
  }
  return ImageFile::formatSize(total);
}

// Runs one merge: refuses unusable files, settles the output folder, then hands the entries to the
// service in list order and reports the outcome. Each way out after processing_ is set either
// clears it or finds the page gone.
QCoro::Task<> PDFMergePage::startMerge() {
  // A second start during a merge, or while its folder dialog is open, ends here.
  if (files_.isEmpty() || processing_) {
    co_return;
  }
  // A file the list already marks would only fail the merge once it is running.
  QStringList unusable;
  for (const auto& f : files_) {
    if (f.problem) unusable.append(problemText(*f.problem));
  }
  // The unusable files are collected first and named in one warning, so the user can remove them
  // together instead of meeting them one by one.
  if (!unusable.isEmpty()) {
    if (auto* fb = feedback()) fb->warning(unusableFilesText(unusable));
    co_return;
  }
  const auto alive = this->alive();
  // Set before the folder dialog, whose event loop could otherwise let another start through.
  processing_ = true;
  scheduleUpdate();
  try {
    if (!outputDirectory_) {
      const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("Select Output Folder")));
      // The dialog may outlast the page, so this comes before outputDirectory_ or processing_ is
      // touched.
      if (!alive) {
        co_return;
      }
      // Cancelling the dialog is no failure: the busy state is taken back and no message appears.
      if (!folder) {
        processing_ = false;
        scheduleUpdate();
        co_return;
      }
      // Remembered, so the next merge goes to the same folder without asking.
      outputDirectory_ = *folder;
    }
    // The typed name is not used as it stands: the target is built from it together with the pdf
    // extension and the name merged.
    const auto target = core::file::LiteOutputFileTarget::fromFileName(QStringLiteral("pdf"), QStringLiteral("merged"),
                                                                        *outputDirectory_, outputName_->text());
    const QString outputPath = target.expectedPath();
    QList<PdfMergeInput> inputs;
    for (const auto& f : files_) {
      // An entry without a range passes an empty list, the case its card shows as All Pages. The
      // parsing sits inside the try, so an exception from it is reported like one from the merge.
      inputs.append({f.path, f.pageRange ? PageRange::parse(*f.pageRange) : QList<PageRange>{}});
    }
    const PdfResult result = co_await PdfService::instance().mergeInputs(inputs, {}, outputPath);
    if (!alive) {
      co_return;
    }
    // Cleared before the outcome is sorted out, so the page is usable again even when there is no
    // feedback object to report to.
    processing_ = false;
    scheduleUpdate();
    if (auto* fb = feedback()) {
      if (result.success && result.hasWarnings()) {
        // Pages that were no pages were left out: the count is of those written, and they are named.
        fb->warning(t("document_tools.merge_success_with_warning", QStringLiteral("合并完成，共 {count} 页：{file}；{warning}"),
                      {{QStringLiteral("count"), QString::number(result.pageCount.value_or(0))},
                       {QStringLiteral("file"), QFileInfo(result.outputPath.value_or(outputPath)).fileName()},
                       {QStringLiteral("warning"), result.warnings.mid(0, 3).join(QStringLiteral("；"))}}));
      } else if (result.success) {
        fb->success(t("document_tools.merge_success_with_file", QStringLiteral("Merge successful, {count} page(s): {file}"),
                      {{QStringLiteral("count"), QString::number(result.pageCount.value_or(totalPages()))},
                       {QStringLiteral("file"), QFileInfo(result.outputPath.value_or(outputPath)).fileName()}}));
      } else if (result.problem) {
        postFileFailure(t("document_tools.merge_failed", QStringLiteral("Merge failed: {error}"),
                          {{QStringLiteral("error"), problemText(*result.problem)}}),
                        *result.problem);
      } else {
        fb->localError(t("document_tools.merge_failed", QStringLiteral("Merge failed: {error}"),
                    {{QStringLiteral("error"), pdfFailureText(result)}}));
      }
    }
  } catch (...) {
    // Exceptions can arrive after the page is gone too, so this is tested before the message is
    // built and the state reset.
    if (!alive) {
      co_return;
    }
    const QString message = failureText(std::current_exception());
    processing_ = false;
    scheduleUpdate();
    postFailure(t("document_tools.error_occurred", QStringLiteral("Error occurred: {error}"), {{QStringLiteral("error"), message}}),
                std::current_exception());
  }
}

// Builds the card for one entry from its present values; it does not follow later changes, which
// is why those set cardsDirty_. The card has no parent here and render passes it to the list.
// Handlers capture the id or path by value and not the entry, since files_ may move or drop its
// elements while the card lives.
QWidget* PDFMergePage::buildCard(const PDFFile& file) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("merge_pdf_card"));
  styleAsTintedBox(card, 10);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Insets::all(Spacing::md));
  row->setSpacing(Spacing::mdPlus);
  // The drag handle is a button too: its menu and Alt+Up / Alt+Down move the card by keyboard.
  auto* handle = dtIconButton(card, QStringLiteral("merge_pdf_move_") + QString::number(file.id),
                              QStringLiteral("drag_indicator"), IconTone::variant, 20);
  const QString moveText = t("document_tools.move_file", QStringLiteral("Move {file}"), {{QStringLiteral("file"), file.name}});
  handle->setAccessibleName(moveText);
  handle->setToolTip(t("document_tools.move_file_hint", QStringLiteral("Drag, or press Alt+Up / Alt+Down, to move")).toHtmlEscaped());
  // Owned by the handle, so the menu and the connections of its actions go away together with the
  // card.
  auto* moves = new QMenu(handle);
  // Looks the row up at the moment of the move, because cards stay alive when the order changes
  // and a stored row would be out of date.
  const auto moveBy = [this, card](int step) { list_->moveCard(list_->rowOf(card), step); };
  QAction* up = moves->addAction(t("document_tools.move_up", QStringLiteral("Move Up")));
  up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
  connect(up, &QAction::triggered, this, [moveBy] { moveBy(kEntryMoveUp); });
  QAction* down = moves->addAction(t("document_tools.move_down", QStringLiteral("Move Down")));
  down->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
  connect(down, &QAction::triggered, this, [moveBy] { moveBy(kEntryMoveDown); });
  // The limits are worked out each time the menu opens. Of three cards, row 0 cannot move up, and
  // row 2 cannot move down as 2 + 1 is not below 3. A negative row disables both.
  connect(moves, &QMenu::aboutToShow, this, [this, card, up, down] {
    const int at = list_->rowOf(card);
    up->setEnabled(at > 0);
    down->setEnabled(at >= 0 && at + 1 < list_->count());
  });
  // A press (also through the accessibility tree) opens the moves; a menu set on the button would
  // offer a screen reader no press.
  connect(handle, &QToolButton::clicked, moves, [handle, moves] { moves->popup(handle->mapToGlobal(handle->rect().bottomLeft())); });
  row->addWidget(handle);
  row->addWidget(dtIconLabel(card, QStringLiteral("picture_as_pdf"), IconTone::error, 28));
  auto* texts = new QVBoxLayout();
  auto* name = dtPlainLabel(card, core::theme::TextRole::bodyMedium);
  name->setText(file.name);
  auto* facts = dtPlainLabel(card, core::theme::TextRole::labelSmall, file.problem ? "error" : "secondary");
  facts->setObjectName(QStringLiteral("merge_pdf_facts"));
  // A file the merge cannot take says why instead of counting no pages.
  facts->setText(file.formattedSize() + QStringLiteral("  ·  ") +
                 (file.problem ? problemText(*file.problem)
                               : t("document_tools.total_pages_label", QStringLiteral("Total Pages: {count}"),
                                   {{QStringLiteral("count"), QString::number(file.pageCount)}})));
  texts->addWidget(name);
  texts->addWidget(facts);
  row->addLayout(texts, 1);
  auto* range = new QPushButton(card);
  range->setObjectName(QStringLiteral("merge_pdf_range_") + QString::number(file.id));
  core::theme::setVariant(range, "variant", "text");
  // Qt reads an ampersand in a button's text as a shortcut mark, so the user's own text is escaped
  // first.
  range->setText(file.pageRange ? core::widgets::escapeMnemonics(*file.pageRange)
                                : t("document_tools.all_pages", QStringLiteral("All Pages")));
  connect(range, &QPushButton::clicked, this, [this, id = file.id] { openRangeDialog(id); });
  row->addWidget(range);
  auto* preview = dtIconButton(card, QStringLiteral("merge_pdf_preview_") + QString::number(file.id), QStringLiteral("visibility"));
  const QString previewText = t("document_tools.preview", QStringLiteral("Preview"));
  preview->setToolTip(previewText.toHtmlEscaped());
  // The file name is added because the icon buttons of different cards would otherwise sound the
  // same to a screen reader.
  preview->setAccessibleName(previewText + QLatin1Char(' ') + file.name);
  connect(preview, &QToolButton::clicked, this, [path = file.path] { (void)core::file::FileUtilsService::instance().openFile(path); });
  row->addWidget(preview);
  auto* remove = dtIconButton(card, QStringLiteral("merge_pdf_delete_") + QString::number(file.id), QStringLiteral("close"));
  const QString del = t("document_tools.delete", QStringLiteral("Delete"));
  remove->setToolTip(del.toHtmlEscaped());
  remove->setAccessibleName(del + QLatin1Char(' ') + file.name);
  connect(remove, &QToolButton::clicked, this, [this, id = file.id] { removeFile(id); });
  row->addWidget(remove);
  card->setMinimumHeight(60);
  return card;
}

// Brings the widgets in line with the fields. Labels are set on each run, but cards are replaced
// only on demand, as that is costlier and loses their focus.
void PDFMergePage::render() {
  appBar()->setTitle(t("document_tools.pdf_merge", QStringLiteral("PDF Merge")), t("document_tools.back", QStringLiteral("Back")));
  const QString clear = t("document_tools.clear", QStringLiteral("Clear"));
  clear_->setToolTip(clear.toHtmlEscaped());
  clear_->setAccessibleName(clear);
  clear_->setVisible(!files_.isEmpty());
  // The introduction while the list is empty, the working view from the first file on.
  stack_->setCurrentIndex(files_.isEmpty() ? 0 : 1);
  bannerTitle_->setText(t("document_tools.pdf_merge_tool", QStringLiteral("PDF Merge Tool")));
  bannerDesc_->setText(t("document_tools.pdf_merge_desc",
                         QStringLiteral("Merge multiple PDF files into one, with customizable order and page ranges")));
  dropZone_->setTexts(t("document_tools.add_pdfs_to_merge", QStringLiteral("Add PDF Files to Merge")),
                      t("document_tools.add_pdfs_desc", QStringLiteral("Add multiple files, drag to adjust order")));
  countBadge_->setText(t("document_tools.file_count", QStringLiteral("{count} files"),
                         {{QStringLiteral("count"), QString::number(files_.size())}}));
  addButton_->setText(t("document_tools.add_pdf_files", QStringLiteral("Add PDF Files")));
  hint_->setText(t("document_tools.drag_to_reorder", QStringLiteral("Drag file cards to adjust merge order")));
  list_->setAccessibleName(countBadge_->text());
  // Other updates, such as the start of a merge or a new output folder, pass by here and leave the
  // cards alone.
  if (cardsDirty_) {
    cardsDirty_ = false;
    QList<std::pair<quint64, QWidget*>> cards;
    // The cards follow the order of files_ and carry its ids, which reorder later compares with
    // the view.
    for (const auto& f : files_) {
      cards.append({f.id, buildCard(f)});
    }
    list_->setCards(cards);
  }
  settingsTitle_->setText(t("document_tools.merge_settings", QStringLiteral("Merge Settings")));
  nameCard_->setTitle(t("document_tools.output_filename", QStringLiteral("Output Filename")));
  outputName_->setPlaceholderText(t("document_tools.input_filename_hint", QStringLiteral("Enter filename")));
  outputName_->setAccessibleName(t("document_tools.output_filename", QStringLiteral("Output Filename")));
  nameNote_->setText(t("document_tools.safe_output_hint", QStringLiteral("Existing files are renamed automatically and will not be overwritten")));
  dirCard_->setTitle(t("document_tools.output_dir", QStringLiteral("Output Directory")));
  folderTile_->setTexts(t("document_tools.select_output_folder", QStringLiteral("Select Output Folder")),
                        t("document_tools.output_dir", QStringLiteral("Output Directory")), clear);
  // An empty value shows the tile without a chosen folder; startMerge then asks for one.
  folderTile_->setFolder(outputDirectory_);
  stats_->setRow(0, t("document_tools.total_pages", QStringLiteral("Total Pages")),
                 t("document_tools.page_count_value", QStringLiteral("{count} page(s)"),
                   {{QStringLiteral("count"), QString::number(totalPages())}}));
  stats_->setRow(1, t("document_tools.total_size", QStringLiteral("Total Size")), totalSizeFormatted());
  stats_->setRow(2, t("document_tools.estimated_size", QStringLiteral("Estimated Size")), totalSizeFormatted());
  // The last argument can be constant, because this pane is shown only while the list holds a
  // file. startMerge still checks for an empty list itself.
  start_->setState(processing_ ? t("document_tools.merging", QStringLiteral("Merging...")) : t("document_tools.start_merge", QStringLiteral("Start Merge")),
                   QStringLiteral("merge_type"), processing_, true);
}

}  // namespace features::document_tools
