/*
 * Gathers PNG and JPEG files, lets the user order them and choose the output, and has the PDF
 * service write them into one document. Handlers change the member state and call
 * scheduleUpdate(), after which render() brings the widgets in line with it. Added files are
 * inspected on a worker thread; the results are stored by path and are used both for the cards and
 * for refusing a start. Rebuilding the cards is tied to its own flag, since it replaces widgets,
 * and a busy flag keeps a second conversion from starting.
 */
#include "features/tools/document/presentation/pages/images_to_pdf_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/async/worker.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/entry_list_view.h"
#include "features/tools/document/presentation/widgets/option_card.h"
#include "features/tools/document/presentation/widgets/pdf_tool_layout.h"
#include "features/tools/document/services/pdf_engine.h"
#include "features/tools/document/services/pdf_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

using core::debug::MCPDebugKeys;

// The page-size field: the app's text-field frame with the theme's expand icon for its arrow.
class PageSizeComboBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  // The base class paints the frame and text first, so the icon lands on top. Its painter is
  // finished by then, which matters because a widget takes one active painter at a time.
  void paintEvent(QPaintEvent* event) override {
    QComboBox::paintEvent(event);
    QPainter p(this);
    // A 20 pixel square, centred vertically and ending 10 pixels before the right edge. In a field
    // of 200 by 40 it covers x 170 to 190 and y 10 to 30, inside the 32 pixels the style sheet
    // reserves for the drop-down.
    const QRectF arrow(width() - 30, (height() - 20) / 2.0, 20, 20);
    core::theme::MaterialIcons::paint(p, arrow, QStringLiteral("expand_more"), iconToneColor(this, IconTone::variant));
  }
};

// Entries are lower case and without a dot, the form in which isSupportedImagePath() compares. The
// drop zone and the file dialog get the same list, so what they offer and what is accepted stay in
// step.
const QStringList& imageExtensions() {
  static const QStringList list{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
  return list;
}

}  // namespace

// Units change at 1024 and 1048576 bytes: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1572864
// gives "1.5 MB". MB is the largest unit. Rounding comes after the unit is chosen, so 1048575
// reads "1024.0 KB". QString::number ignores the locale, so the decimal sign is a point in every
// language.
QString ImageFile::formatSize(qint64 bytes) {
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes >= 1048576) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  }
  return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString ImageFile::formattedSize() const { return formatSize(size); }

// Judges by the name and by being an existing file: "scan.v2.PNG" passes, a folder named "x.png"
// does not. Whether the content can be read is found out later by inspect().
bool isSupportedImagePath(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && info.isFile() && imageExtensions().contains(info.suffix().toLower());
}

// Builds both views once and leaves nearly all wording to render(), so a new language needs no new
// widgets. The clear button, the drop zone and the list report to the same few methods, which
// keeps the rules for adding and removing in one place.
ImagesToPdfPage::ImagesToPdfPage(QWidget* parent) : DocumentToolPage(QStringLiteral("images_to_pdf"), parent) {
  clear_ = dtIconButton(appBar(), QStringLiteral("images_to_pdf_clear"), QStringLiteral("clear_all"));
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
  bannerRow->addWidget(dtIconLabel(banner, QStringLiteral("picture_as_pdf"), IconTone::secondary, 36));
  auto* bannerTexts = new QVBoxLayout();
  bannerTitle_ = dtLabel(banner, core::theme::TextRole::titleMedium);
  bannerTitle_->setWordWrap(true);
  bannerDesc_ = dtLabel(banner, core::theme::TextRole::bodySmall, "secondary");
  bannerDesc_->setWordWrap(true);
  bannerTexts->addWidget(bannerTitle_);
  bannerTexts->addWidget(bannerDesc_);
  bannerRow->addLayout(bannerTexts, 1);
  emptyColumn->addWidget(banner);
  dropZone_ = new DocumentDropZone(QStringLiteral("images_to_pdf_drop_zone"), QStringLiteral("add_photo_alternate"),
                                   imageExtensions(), empty);
  dropZone_->setAccent(DocumentDropZone::Accent::secondary);
  connect(dropZone_, &DocumentDropZone::tapped, this, [this] { selectFiles(); });
  connect(dropZone_, &DocumentDropZone::filesDropped, this, [this](const QStringList& paths) { addFiles(paths); });
  emptyColumn->addWidget(dropZone_, 1);
  // Being added first gives the empty view index 0, and the panes added at the end get index 1.
  // render() selects by these numbers, so the order of the two calls matters.
  stack_->addWidget(empty);

  const PdfToolPanes panes = makePdfToolPanes(stack_, QStringLiteral("images_to_pdf"));
  auto* header = new QHBoxLayout();
  countBadge_ = dtLabel(panes.primary, core::theme::TextRole::labelLarge, "primary");
  addButton_ = new QPushButton(panes.primary);
  addButton_->setObjectName(QStringLiteral("images_to_pdf_add"));
  setThemedIcon(addButton_, QStringLiteral("add"), IconTone::primary, 18);
  connect(addButton_, &QPushButton::clicked, this, [this] { selectFiles(); });
  header->addWidget(dtIconLabel(panes.primary, QStringLiteral("image"), IconTone::primary, 18));
  header->addWidget(countBadge_);
  header->addStretch(1);
  header->addWidget(addButton_);
  panes.primaryColumn->addLayout(header);
  panes.primaryColumn->addWidget(dtDivider(panes.primary));
  panes.primaryColumn->addWidget(infoBox(panes.primary, QStringLiteral("info_outline"), &hint_));
  list_ = new EntryListView(QStringLiteral("images_to_pdf_list"), panes.primary);
  // The list reports a move by positions; reorder() repeats it on imageFiles_, whose order decides
  // the page order.
  connect(list_, &EntryListView::reordered, this, [this](int from, int to) { reorder(from, to); });
  connect(list_, &EntryListView::filesDropped, this, [this](const QStringList& paths) { addFiles(paths); });
  panes.primaryColumn->addWidget(list_, 1);
  setupSettings(panes);
  stack_->addWidget(panes.layout);
  body()->addWidget(stack_, 1);
}

// Has to run within the constructor, since render() and resizeEvent() use the widgets made here
// without checking them for null. The order of the addWidget() calls is the order of the cards
// from top to bottom.
void ImagesToPdfPage::setupSettings(const PdfToolPanes& panes) {
  QWidget* panel = panes.settings->parentWidget();
  panes.settings->addWidget(settingsHeading(panel, QStringLiteral("tune"), &settingsTitle_));

  auto* nameBox = new QWidget;
  auto* nameColumn = new QVBoxLayout(nameBox);
  nameColumn->setContentsMargins(Insets::none);
  auto* nameRow = new QHBoxLayout();
  outputName_ = new QLineEdit(nameBox);
  outputName_->setObjectName(MCPDebugKeys::documentToolField(QStringLiteral("images_to_pdf"), QStringLiteral("output_name")));
  // The same word is passed to normalizeFileName() as the default name in startConvert().
  outputName_->setText(QStringLiteral("images"));  // visible-text-ok: default file name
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

  folderTile_ = new OutputFolderTile(MCPDebugKeys::documentToolAction(QStringLiteral("images_to_pdf"), QStringLiteral("pick_output_dir")));
  connect(folderTile_, &OutputFolderTile::tapped, this, [this] { selectOutputDirectory(); });
  // Without a folder the next start asks for one again.
  connect(folderTile_, &OutputFolderTile::cleared, this, [this] {
    outputDirectory_.reset();
    scheduleUpdate();
  });
  dirCard_ = new OptionCard(QStringLiteral("folder_open"), folderTile_, panel);
  panes.settings->addWidget(dirCard_);

  pageSizeBox_ = new PageSizeComboBox;
  pageSizeBox_->setObjectName(QStringLiteral("images_to_pdf_page_size"));
  // The field's own frame is the app's; the arrow's box would draw a second one inside it.
  pageSizeBox_->setStyleSheet(QStringLiteral("QComboBox::drop-down { border: none; background: transparent; width: 32px; }"
                                             " QComboBox::down-arrow { image: none; width: 0px; }"));
  // The paper names are the same in every language.
  pageSizeBox_->addItem(QStringLiteral("A4 (210 × 297 mm)"));      // visible-text-ok: paper size
  // The row number is cast to PdfImagePageSize below, so the items have to keep the order of that
  // enum.
  pageSizeBox_->addItem(QStringLiteral("Letter (8.5 × 11 in)"));   // visible-text-ok: paper size
  pageSizeBox_->addItem(QStringLiteral("A3 (297 × 420 mm)"));      // visible-text-ok: paper size
  pageSizeBox_->addItem(QStringLiteral("A5 (148 × 210 mm)"));      // visible-text-ok: paper size
  // Connected after the items are added, because the first item added to an empty box already
  // changes the index from -1 to 0. The clamp turns -1, which means no selection, into row 0, so
  // the cast stays within the four rows.
  connect(pageSizeBox_, &QComboBox::currentIndexChanged, this,
          [this](int i) { setPageSize(static_cast<PdfImagePageSize>(std::clamp(i, 0, 3))); });
  sizeCard_ = new OptionCard(QStringLiteral("aspect_ratio"), pageSizeBox_, panel);
  panes.settings->addWidget(sizeCard_);

  auto* fitBox = new QWidget;
  auto* fitColumn = new QVBoxLayout(fitBox);
  fitColumn->setContentsMargins(Insets::none);
  fitSwitch_ = new QCheckBox(fitBox);
  fitSwitch_->setObjectName(QStringLiteral("images_to_pdf_fit"));
  // Set before the connection below, so the initial state does not call setFitToPage().
  fitSwitch_->setChecked(true);
  connect(fitSwitch_, &QCheckBox::toggled, this, [this](bool on) { setFitToPage(on); });
  fitSubtitle_ = dtLabel(fitBox, core::theme::TextRole::bodySmall, "secondary");
  fitSubtitle_->setWordWrap(true);
  fitColumn->addWidget(fitSwitch_);
  fitColumn->addWidget(fitSubtitle_);
  scaleCard_ = new OptionCard(QStringLiteral("fit_screen"), fitBox, panel);
  panes.settings->addWidget(scaleCard_);

  stats_ = new StatisticsBox(3, panel);
  panes.settings->addWidget(stats_);
  panes.settings->addStretch(1);

  start_ = new ToolStartButton(MCPDebugKeys::documentToolAction(QStringLiteral("images_to_pdf"), QStringLiteral("start")));
  // The returned task is dropped on purpose: a QCoro task starts running when it is called, and
  // startConvert() reports its own results and errors.
  connect(start_, &QPushButton::clicked, this, [this] { (void)startConvert(); });
  panes.bottom->addWidget(start_);
}

// Stores the choice and asks for an update; render() then moves the box when the call did not come
// from it.
void ImagesToPdfPage::setPageSize(PdfImagePageSize size) {
  pageSize_ = size;
  scheduleUpdate();
}

void ImagesToPdfPage::setFitToPage(bool on) {
  fitToPage_ = on;
  scheduleUpdate();
}

// A cancelled dialog gives an empty list and leaves the files as they are.
void ImagesToPdfPage::selectFiles() {
  const QStringList picked = dialogs()->openFiles(this, t("document_tools.add_images", QStringLiteral("添加图片")), imageExtensions(), true);
  if (!picked.isEmpty()) {
    addFiles(picked);
  }
}

// Unsupported paths are counted and the rest become entries, even when a path is already listed,
// so one picture can fill several pages. Given a.png, a.png, b.txt and c.jpg, with the images
// present, three entries are added, one file is reported as skipped, and a.png and c.jpg are
// inspected once each.
void ImagesToPdfPage::addFiles(const QStringList& paths) {
  int skipped = 0;
  QList<ImageFile> added;
  for (const QString& path : paths) {
    if (!isSupportedImagePath(path)) {
      ++skipped;
      continue;
    }
    const QFileInfo info(path);
    // The id identifies the entry, not the file, and stays with it through moves and removals. The
    // size is read once here and is not refreshed if the file changes on disk.
    added.append({nextId_++, info.fileName(), path, info.size()});
  }
  // One warning covers the whole batch, so dropping a folder's worth of wrong files does not
  // produce a message for each.
  if (skipped > 0) {
    if (auto* fb = feedback()) {
      fb->warning(t("document_tools.images_skipped_unsupported_lite",
                    QStringLiteral("已跳过 {count} 个不支持的图片文件，Lite 仅支持 PNG、JPG、JPEG"),
                    {{QStringLiteral("count"), QString::number(skipped)}}));
    }
  }
  if (!added.isEmpty()) {
    imageFiles_.append(added);
    cardsDirty_ = true;
    scheduleUpdate();
    QStringList fresh;
    for (const auto& f : added) {
      if (!fresh.contains(f.path)) fresh.append(f.path);
    }
    (void)inspect(fresh);
  }
}

// The paths are taken by value because the coroutine goes on after its caller has returned; a
// reference to the caller's local list would dangle after the wait.
QCoro::Task<> ImagesToPdfPage::inspect(QStringList paths) {
  const auto alive = this->alive();
  // Marks these paths as belonging to the newest run, so that an older run still under way can
  // tell its result for them is out of date.
  const quint64 run = ++inspectionRun_;
  for (const QString& path : paths) inspecting_.insert(path, run);
  // Decoding happens off the interface thread. The lambda has its own copy of the paths and
  // touches no member, so it can finish after the page is gone. Results come back in the order of
  // the paths, which the loop below relies on when it pairs them by index.
  const auto looks = co_await core::async::runOnWorker([paths] {
    QList<pdf_engine::PdfImageInspection> out;
    for (const QString& path : paths) out.append(pdf_engine::inspectPdfImage(path, 96));
    return out;
  });
  // The page may have been destroyed during the wait, and from here on its members are used.
  if (!alive) {
    co_return;
  }
  QStringList refused;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QString& path = paths.at(i);
    // Skips a path that a newer run has taken over. If run 1 looks at a.png and b.png and run 2
    // then starts on a.png, run 1 stores b.png alone and leaves a.png to run 2, whichever finishes
    // first.
    if (inspecting_.value(path) != run) continue;
    inspecting_.remove(path);
    inspections_.insert(path, {looks.at(i).thumbnail, looks.at(i).problem});
    if (looks.at(i).problem) refused.append(problemText(*looks.at(i).problem));
  }
  // The cards were built before these results existed, so they need rebuilding to show thumbnails
  // and problems.
  cardsDirty_ = true;
  scheduleUpdate();
  if (!refused.isEmpty()) {
    if (auto* fb = feedback()) fb->warning(unusableFilesText(refused));
  }
}

// An empty result covers two cases: the file was found usable, or its inspection has not finished.
// startConvert() therefore does not wait for inspections still running.
std::optional<PdfProblem> ImagesToPdfPage::problemOf(const ImageFile& file) const {
  const auto it = inspections_.constFind(file.path);
  return it == inspections_.cend() ? std::nullopt : it->problem;
}

// Removes by id, so when a picture is listed twice the other entry stays.
void ImagesToPdfPage::removeFile(quint64 id) {
  imageFiles_.removeIf([id](const ImageFile& f) { return f.id == id; });
  cardsDirty_ = true;
  scheduleUpdate();
}

// Empties the list alone; the folder, name and page options are kept for the next batch. The
// following render() switches back to the drop zone.
void ImagesToPdfPage::clearFiles() {
  imageFiles_.clear();
  cardsDirty_ = true;
  scheduleUpdate();
}

void ImagesToPdfPage::reorder(int oldIndex, int newIndex) {
  reorderEntries(imageFiles_, oldIndex, newIndex);
  // A drag or a keyboard move has already moved the cards; they stay, and so does the focus.
  QList<quint64> order;
  for (const auto& f : imageFiles_) order.append(f.id);
  // Compares what the list shows with the new order. If both read 2, 1, 3 the existing cards are
  // kept; if they differ, as when the move did not start in the list, the cards are rebuilt.
  if (list_->ids() != order) cardsDirty_ = true;
  scheduleUpdate();
}

// Cancelling the dialog keeps the folder chosen earlier.
void ImagesToPdfPage::selectOutputDirectory() {
  if (const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("选择输出文件夹")))) {
    outputDirectory_ = *folder;
    scheduleUpdate();
  }
}

// Adds the sizes recorded when the files were added, so a picture listed twice counts twice. An
// empty list gives "0 B".
QString ImagesToPdfPage::totalSizeFormatted() const {
  qint64 total = 0;
  for (const auto& f : imageFiles_) {
    total += f.size;
  }
  return ImageFile::formatSize(total);
}

// Checks the list, makes sure there is a folder, waits for the service and reports the outcome.
// The busy flag is raised before the folder dialog opens, so another start during the dialog or
// the conversion returns at once. Every later way out with the page still alive lowers it again;
// otherwise the page could not convert a second time.
QCoro::Task<> ImagesToPdfPage::startConvert() {
  if (imageFiles_.isEmpty() || processing_) {
    co_return;
  }
  // A page of a cut or unreadable picture is never written; the list already names them.
  QStringList unusable;
  // One unusable file stops the whole run, before a folder is asked for. An entry listed twice is
  // named twice.
  for (const auto& f : imageFiles_) {
    if (const auto problem = problemOf(f)) unusable.append(problemText(*problem));
  }
  if (!unusable.isEmpty()) {
    if (auto* fb = feedback()) fb->warning(unusableFilesText(unusable));
    co_return;
  }
  const auto alive = this->alive();
  processing_ = true;
  scheduleUpdate();
  try {
    if (!outputDirectory_) {
      // The dialog lets events run while it is open, so the page can be gone when it returns; that
      // is checked before the members are touched.
      const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("选择输出文件夹")));
      if (!alive) {
        co_return;
      }
      if (!folder) {
        processing_ = false;
        scheduleUpdate();
        co_return;
      }
      // Remembered for later runs, which then skip the dialog until the folder is cleared.
      outputDirectory_ = *folder;
    }
    const QString name = core::file::LiteOutputFileTarget::normalizeFileName(QStringLiteral("pdf"), QStringLiteral("images"),
                                                                              outputName_->text());
    const QString outputPath = QDir(*outputDirectory_).filePath(name);
    // The order of the entries becomes the order of the paths. Working from this list means that
    // adding, removing or moving cards during the conversion does not affect the run.
    QStringList paths;
    for (const auto& f : imageFiles_) {
      paths.append(f.path);
    }
    // Stands in for the page count if the result has none. It is taken before the wait, so
    // removing one of three files meanwhile still reports 3.
    const qint64 count = paths.size();
    const PdfResult result = co_await PdfService::instance().imagesToPdf(fitToPage_, paths, outputPath, pageSize_);
    if (!alive) {
      co_return;
    }
    // Lowered before the outcome is examined, so success and both kinds of failure leave the page
    // ready for another start.
    processing_ = false;
    scheduleUpdate();
    if (auto* fb = feedback()) {
      // The file name is taken from the result when it has one, as the file may have been written
      // under another name than the one asked for.
      if (result.success) {
        fb->success(t("document_tools.pdf_created_success_with_file", QStringLiteral("PDF 创建成功，共 {count} 页：{file}"),
                      {{QStringLiteral("count"), QString::number(result.pageCount.value_or(count))},
                       {QStringLiteral("file"), QFileInfo(result.outputPath.value_or(outputPath)).fileName()}}));
      } else if (result.problem) {
        // A failure with a known problem passes the problem along with the text; the branch below
        // has just a text to show.
        postFileFailure(t("document_tools.convert_failed", QStringLiteral("转换失败：{error}"),
                          {{QStringLiteral("error"), problemText(*result.problem)}}),
                        *result.problem);
      } else {
        fb->localError(t("document_tools.convert_failed", QStringLiteral("转换失败：{error}"),
                    {{QStringLiteral("error"), pdfFailureText(result)}}));
      }
    }
  } catch (...) {
    // An exception can also arrive after the page is destroyed, so this check comes before any
    // member is used. Everything is caught here because the click handler dropped the task and
    // nobody else would see the error.
    if (!alive) {
      co_return;
    }
    const QString message = failureText(std::current_exception());
    processing_ = false;
    scheduleUpdate();
    postFailure(t("document_tools.error_occurred", QStringLiteral("发生错误: {error}"), {{QStringLiteral("error"), message}}),
                std::current_exception());
  }
}

// A card is a snapshot of its file and of the inspection so far. It does not follow later changes;
// those set cardsDirty_, and render() then builds new cards.
QWidget* ImagesToPdfPage::buildCard(const ImageFile& file) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("images_to_pdf_card"));
  styleAsTintedBox(card, 10);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Insets::all(Spacing::md));
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(dtIconLabel(card, QStringLiteral("drag_indicator"), IconTone::variant, 20));
  auto* thumb = new QLabel(card);
  thumb->setFixedSize(48, 48);
  // A path without a result yields a default Inspection, so the card shows the muted icon until
  // the inspection is done. The icon turns to the error tone when there is a problem and no
  // thumbnail.
  const Inspection look = inspections_.value(file.path);
  const QImage& image = look.thumbnail;
  if (!image.isNull()) {
    // Scales until the shorter side is 48 and cuts the square from the top left corner. An image
    // of 96 by 64 becomes 72 by 48, and its right 24 columns are dropped.
    const QImage square = image.scaled(48, 48, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                              .copy(QRect(0, 0, 48, 48));
    // The pixmap is made here on the interface thread; the worker hands over a QImage, which may
    // be used on other threads.
    thumb->setPixmap(QPixmap::fromImage(square));
    thumb->setStyleSheet(QStringLiteral("border-radius: 8px;"));
  } else {
    setThemedIcon(thumb, QStringLiteral("image"), look.problem ? IconTone::error : IconTone::muted, 48);
  }
  row->addWidget(thumb);
  auto* texts = new QVBoxLayout();
  auto* name = dtPlainLabel(card, core::theme::TextRole::bodyMedium);
  name->setText(file.name);
  name->setStyleSheet(QStringLiteral("font-weight: 500;"));
  auto* size = dtLabel(card, core::theme::TextRole::labelSmall, look.problem ? "error" : "secondary");
  size->setObjectName(QStringLiteral("images_to_pdf_facts"));
  // Wrapping is turned on for a problem, whose text can be longer than the bare size.
  size->setWordWrap(look.problem.has_value());
  // A file the PDF cannot take says why.
  core::widgets::setPlainText(size, look.problem ? file.formattedSize() + QStringLiteral("  ·  ") + problemText(*look.problem)
                                                 : file.formattedSize());
  texts->addWidget(name);
  texts->addWidget(size);
  row->addLayout(texts, 1);
  auto* remove = dtIconButton(card, QStringLiteral("images_to_pdf_delete_") + QString::number(file.id), QStringLiteral("close"));
  const QString del = t("document_tools.delete", QStringLiteral("删除"));
  // Qt tooltips interpret text that looks like HTML, hence the escaping. The accessible name is
  // plain text and takes the words as they are, with the file name added to tell the buttons
  // apart.
  remove->setToolTip(del.toHtmlEscaped());
  remove->setAccessibleName(del + QLatin1Char(' ') + file.name);
  // Captures a copy of the id, since the reference to the file would dangle once the list changes.
  connect(remove, &QToolButton::clicked, this, [this, id = file.id] { removeFile(id); });
  row->addWidget(remove);
  card->setMinimumHeight(64);
  return card;
}

// Either reason is enough for the compact form: a narrow page, or a statistics box under 300
// pixels on a wider one.
void ImagesToPdfPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  stats_->setCompact(core::layout::AppBoxConstraintsX::isCompact(event->size().width()) ||
                     stats_->width() < 300);
}

// Brings the widgets in line with the member state and the current language, and can run any
// number of times. The typed output name is left alone, as it lives in its field until
// startConvert() reads it.
void ImagesToPdfPage::render() {
  appBar()->setTitle(t("document_tools.images_to_pdf", QStringLiteral("图片转 PDF")), t("document_tools.back", QStringLiteral("返回")));
  const QString clear = t("document_tools.clear", QStringLiteral("清空"));
  clear_->setToolTip(clear.toHtmlEscaped());
  clear_->setAccessibleName(clear);
  clear_->setVisible(!imageFiles_.isEmpty());
  stack_->setCurrentIndex(imageFiles_.isEmpty() ? 0 : 1);
  bannerTitle_->setText(t("document_tools.images_to_pdf", QStringLiteral("图片转 PDF")));
  bannerDesc_->setText(t("document_tools.images_to_pdf_desc", QStringLiteral("将多张图片合并为单个 PDF 文档，支持自定义页面设置")));
  dropZone_->setTexts(t("document_tools.add_images_to_convert", QStringLiteral("添加要转换的图片")),
                      t("document_tools.images_format_hint_lite", QStringLiteral("Lite 支持 PNG、JPG、JPEG")));
  // Fills the current number of files into a text, so the badge and the statistics rows cannot
  // disagree within one pass.
  const auto count = [this](const char* key, const QString& fallback) {
    return t(key, fallback, {{QStringLiteral("count"), QString::number(imageFiles_.size())}});
  };
  countBadge_->setText(count("document_tools.image_count", QStringLiteral("{count} 张图片")));
  addButton_->setText(t("document_tools.add_images", QStringLiteral("添加图片")));
  hint_->setText(t("document_tools.drag_to_reorder_images", QStringLiteral("拖拽图片卡片可调整顺序，也可以继续拖入更多图片")));
  list_->setAccessibleName(countBadge_->text());
  // New cards lose the focus and any drag in progress, so they are built just when the files,
  // their order or their inspections changed, not for every option.
  if (cardsDirty_) {
    cardsDirty_ = false;
    // The id travels with its card, which lets reorder() compare the order shown with the order of
    // the files.
    QList<std::pair<quint64, QWidget*>> cards;
    for (const auto& f : imageFiles_) {
      cards.append({f.id, buildCard(f)});
    }
    list_->setCards(cards);
  }
  settingsTitle_->setText(t("document_tools.conversion_settings", QStringLiteral("转换设置")));
  nameCard_->setTitle(t("document_tools.output_filename", QStringLiteral("输出文件名")));
  outputName_->setPlaceholderText(t("document_tools.input_filename_hint", QStringLiteral("输入文件名")));
  outputName_->setAccessibleName(t("document_tools.output_filename", QStringLiteral("输出文件名")));
  nameNote_->setText(t("document_tools.safe_output_hint", QStringLiteral("文件已存在时会自动重命名，不会覆盖原文件")));
  dirCard_->setTitle(t("document_tools.output_dir", QStringLiteral("输出目录")));
  folderTile_->setTexts(t("document_tools.select_output_folder", QStringLiteral("选择输出文件夹")),
                        t("document_tools.output_dir", QStringLiteral("输出目录")), t("document_tools.clear", QStringLiteral("清除")));
  folderTile_->setFolder(outputDirectory_);
  sizeCard_->setTitle(t("document_tools.page_size", QStringLiteral("页面大小")));
  core::widgets::setComboBoxTitle(pageSizeBox_, t("document_tools.page_size", QStringLiteral("页面大小")));
  // They differ when the size was set from outside the box. Moving the box then calls
  // setPageSize() with the same value, and the next pass finds nothing left to change.
  if (pageSizeBox_->currentIndex() != static_cast<int>(pageSize_)) {
    pageSizeBox_->setCurrentIndex(static_cast<int>(pageSize_));
  }
  scaleCard_->setTitle(t("document_tools.image_scaling", QStringLiteral("图片缩放")));
  fitSwitch_->setText(t("document_tools.fit_to_page", QStringLiteral("适应页面大小")));
  // toggled is sent on a real change alone, so setting the state it already has does not start
  // another update.
  fitSwitch_->setChecked(fitToPage_);
  fitSubtitle_->setText(t("document_tools.image_scales_to_fit", QStringLiteral("图片将缩放以适应页面")));
  stats_->setRow(0, t("document_tools.image_count_label", QStringLiteral("图片数量")),
                 count("document_tools.image_count", QStringLiteral("{count} 张图片")));
  stats_->setRow(1, t("document_tools.total_size", QStringLiteral("总大小")), totalSizeFormatted());
  // The estimate is one page per entry, hence the same number as in the first row.
  stats_->setRow(2, t("document_tools.estimated_pages", QStringLiteral("预计页数")),
                 count("document_tools.page_count_value", QStringLiteral("{count} 页")));
  // The label and the busy state both come from processing_, so each change of that flag needs a
  // scheduleUpdate() to show up here.
  start_->setState(processing_ ? t("document_tools.converting", QStringLiteral("转换中..."))
                               : t("document_tools.generate_pdf", QStringLiteral("生成 PDF")),
                   QStringLiteral("picture_as_pdf"), processing_, true);
}

}  // namespace features::document_tools
