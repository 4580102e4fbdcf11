/*
 * Collects the settings for turning a PDF into images, runs the conversion through the gateway and
 * shows the outcome on the same page. The constructor builds the widgets without most of their
 * texts; user input goes to small setters that store a value and call scheduleUpdate(), and
 * render() writes the stored state back into the widgets. convert() is the one long path: it
 * checks the settings, marks the run as active, waits on the gateway and leaves either
 * outputFiles_ or failure_ filled. Both are emptied when a run starts or another PDF is set, so
 * the results panel speaks of one run at most. When the node agent is lost during a run, a watch
 * waits for its return and then offers convert() again.
 */
#include "features/tools/document/presentation/pages/node_agent/pdf_to_images_page.h"

#include "core/connection/connection_providers.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/node_agent_return.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/widgets/local_run_check.h"
#include "features/tools/document/services/pdf_service.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

using core::debug::MCPDebugKeys;

// A whole page number that fits the request's signed 32-bit field; anything else is no number.
std::optional<int> pdfImagePageNumber(const QString& text) {
  bool ok = false;
  // Parsed as 64 bits first, so that 3000000000 is read whole and then turned down by the range
  // test, and the cast below never narrows a value. Text too long even for 64 bits, empty text and
  // letters leave ok false.
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok || n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min()) return std::nullopt;
  return static_cast<int>(n);
}

QLabel* pdfImagesHeading(QWidget* parent) {
  auto* label = dtLabel(parent, core::theme::TextRole::titleSmall);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  return label;
}

}  // namespace

// Splits at commas, then each piece at its dash, and gives up on the whole text at the first bad
// piece, so a caller never gets part of a selection. Ranges stay in the order typed, with overlaps
// and repeats kept: "5,1-3,2" gives 5–5, 1–3 and 2–2. An empty list and none are different
// answers, so callers must test the optional and not the list's size.
std::optional<QList<PdfPageRange>> parsePdfImagePages(const QString& text) {
  QList<PdfPageRange> ranges;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return ranges;
  for (const QString& rawPiece : trimmed.split(QLatin1Char(','))) {
    const QString piece = rawPiece.trimmed();
    // A doubled or trailing comma leaves an empty piece, so "1,,3" and "1," are both rejected
    // rather than read as "1,3" and "1".
    if (piece.isEmpty()) return std::nullopt;
    // A minus sign is a separator here: "-5" becomes an empty part and "5", and the empty part is
    // no number. "1-2-3" gives three parts and falls to the last branch.
    const QStringList parts = piece.split(QLatin1Char('-'));
    PdfPageRange range;
    if (parts.size() == 1) {
      const auto page = pdfImagePageNumber(parts[0]);
      if (!page || *page < 1) return std::nullopt;
      range = {.start = *page, .end = *page};
    } else if (parts.size() == 2) {
      const auto first = pdfImagePageNumber(parts[0]);
      const auto last = pdfImagePageNumber(parts[1]);
      // Equal ends are allowed, so "4-4" is page 4 alone, while a reversed range such as "5-3" is
      // refused and not swapped.
      if (!first || !last || *first < 1 || *last < *first) return std::nullopt;
      range = {.start = *first, .end = *last};
    } else {
      return std::nullopt;
    }
    ranges.append(range);
  }
  return ranges;
}

// Builds the widget tree once and connects it; headings, button texts and values are filled in by
// render(). The gateway is kept as a reference, so it must outlive the page and any conversion
// still using it.
PdfToImagesPage::PdfToImagesPage(DocumentOperations& gateway, QWidget* parent)
    : DocumentToolPage(QStringLiteral("pdf_to_images"), parent), gateway_(gateway) {
  const QString tool = QStringLiteral("pdf_to_images");
  auto* scroll = new QScrollArea(this);
  // The content follows the width of the viewport, which lets the wrapped texts reflow; with the
  // horizontal bar off, the page scrolls only up and down.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::xxl);
  column->setSpacing(Spacing::xlPlus);

  auto* header = new QFrame(content);
  header->setObjectName(QStringLiteral("pdf_to_images_header"));
  styleAsTintedBox(header, 16);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(18, 16, 18, 16);
  headerRow->setSpacing(Spacing::xl);
  headerRow->addWidget(dtIconLabel(header, QStringLiteral("image"), IconTone::primary, 36), 0, Qt::AlignTop);
  auto* headerTexts = new QVBoxLayout();
  headerTitle_ = dtLabel(header, core::theme::TextRole::titleMedium);
  headerTitle_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  headerDescription_ = dtLabel(header, core::theme::TextRole::bodyMedium, "secondary");
  headerDescription_->setWordWrap(true);
  headerTexts->addWidget(headerTitle_);
  headerTexts->addWidget(headerDescription_);
  headerRow->addLayout(headerTexts, 1);
  column->addWidget(header);

  // Kept as a member because resizeEvent() turns this layout between a row and a column.
  columns_ = new QBoxLayout(QBoxLayout::LeftToRight);
  columns_->setSpacing(Spacing::xxl);
  auto* settings = new QWidget(content);
  auto* s = new QVBoxLayout(settings);
  s->setContentsMargins(Insets::none);
  s->setSpacing(Spacing::mdPlus);
  inputHeading_ = pdfImagesHeading(settings);
  s->addWidget(inputHeading_);
  pickButton_ = new QPushButton(settings);
  pickButton_->setObjectName(MCPDebugKeys::documentToolAction(tool, QStringLiteral("pick_file")));
  setThemedIcon(pickButton_, QStringLiteral("upload_file"), IconTone::primary, 18);
  connect(pickButton_, &QPushButton::clicked, this, [this] { pickPdf(); });
  s->addWidget(pickButton_, 0, Qt::AlignLeft);
  inputPath_ = dtPlainLabel(settings, core::theme::TextRole::bodySmall, "secondary");
  s->addWidget(inputPath_);
  auto* folderBox = new QFrame(settings);
  folderBox->setObjectName(QStringLiteral("pdf_to_images_output"));
  styleAsTintedBox(folderBox, 12);
  auto* folderRow = new QHBoxLayout(folderBox);
  folderRow->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::mdPlus, Spacing::mdPlus);
  folderRow->addWidget(dtIconLabel(folderBox, QStringLiteral("folder"), IconTone::variant, 22));
  auto* folderTexts = new QVBoxLayout();
  folderHeading_ = dtLabel(folderBox, core::theme::TextRole::labelMedium, "secondary");
  folderPath_ = dtPlainLabel(folderBox, core::theme::TextRole::bodyMedium);
  folderTexts->addWidget(folderHeading_);
  folderTexts->addWidget(folderPath_);
  folderRow->addLayout(folderTexts, 1);
  folderButton_ = new QPushButton(folderBox);
  folderButton_->setObjectName(MCPDebugKeys::documentToolAction(tool, QStringLiteral("pick_output_dir")));
  core::theme::setVariant(folderButton_, "variant", "tonal");
  connect(folderButton_, &QPushButton::clicked, this, [this] { pickOutputDir(); });
  folderRow->addWidget(folderButton_);
  s->addWidget(folderBox);
  formatHeading_ = pdfImagesHeading(settings);
  s->addWidget(formatHeading_);
  auto* formatRow = new QHBoxLayout();
  formatRow->setSpacing(Spacing::none);
  formats_ = new QButtonGroup(this);
  // Exclusive, so checking one format unchecks the other; render() relies on this and only ever
  // checks a button.
  formats_->setExclusive(true);
  // Ids follow the order of the labels: 0 is PNG and 1 is JPG. The click handler below and the
  // lookup in render() use these numbers, so a change of order or a new format must be made in all
  // three places.
  int id = 0;
  for (const char* label : {"PNG", "JPG"}) {
    auto* segment = new QPushButton(core::widgets::escapeMnemonics(QString::fromLatin1(label)), settings);
    segment->setObjectName(MCPDebugKeys::documentToolField(tool, QStringLiteral("format")) + QLatin1Char('_') +
                           QString::fromLatin1(label).toLower());
    segment->setCheckable(true);
    segment->setMinimumHeight(40);
    core::theme::setVariant(segment, "variant", "chip");
    core::widgets::setAccessibleRole(segment, QAccessible::RadioButton);
    formats_->addButton(segment, id++);
    formatRow->addWidget(segment, 1);
  }
  // idClicked comes from a user's click and not from setChecked(), so render() can check a segment
  // without calling setFormat() again.
  connect(formats_, &QButtonGroup::idClicked, this,
          [this](int which) { setFormat(which == 1 ? QStringLiteral("jpg") : QStringLiteral("png")); });
  s->addLayout(formatRow);
  auto* dpiRow = new QHBoxLayout();
  dpiHeading_ = pdfImagesHeading(settings);
  dpiValue_ = dtLabel(settings, core::theme::TextRole::labelLarge, "primary");
  dpiRow->addWidget(dpiHeading_, 1);
  dpiRow->addWidget(dpiValue_);
  s->addLayout(dpiRow);
  dpiSlider_ = new QSlider(Qt::Horizontal, settings);
  dpiSlider_->setObjectName(MCPDebugKeys::documentToolField(tool, QStringLiteral("dpi")));
  // 72 to 300 in 19 steps of 12; the first value, 150, lies between two steps until moved.
  dpiSlider_->setRange(0, 19);
  dpiSlider_->setPageStep(1);
  connect(dpiSlider_, &QSlider::valueChanged, this, [this](int step) {
    // valueChanged also fires when render() moves the slider itself. Without this test, showing
    // the initial 150 would put the handle on step 7 and write 72 + 7 * 12 = 156 back as the
    // resolution. The property is set only around that one call.
    if (dpiSlider_->property("pdfImagesSync").toBool()) return;
    setResolution(72 + step * 12);
  });
  s->addWidget(dpiSlider_);
  pagesHeading_ = pdfImagesHeading(settings);
  s->addWidget(pagesHeading_);
  pagesField_ = new QLineEdit(settings);
  pagesField_->setObjectName(MCPDebugKeys::documentToolField(tool, QStringLiteral("pages")));
  pagesField_->setMinimumHeight(40);
  // textEdited reports typing only, so the setText() in render() does not come back through
  // setPageSelection().
  connect(pagesField_, &QLineEdit::textEdited, this, [this](const QString& text) { setPageSelection(text); });
  s->addWidget(pagesField_);
  s->addStretch(1);
  columns_->addWidget(settings, 1);
  results_ = new QWidget(content);
  auto* r = new QVBoxLayout(results_);
  r->setContentsMargins(Insets::none);
  r->setSpacing(Spacing::md);
  // results_ has to be assigned before this call, because buildResults() uses it as the parent of
  // what it makes.
  buildResults(r);
  columns_->addWidget(results_, 1);
  column->addLayout(columns_);

  convertButton_ = new ToolStartButton(MCPDebugKeys::documentToolAction(tool, QStringLiteral("convert")), content);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle. Nobody waits for it here, so convert() has to report its own failures.
  connect(convertButton_, &QPushButton::clicked, this, [this] { (void)convert(); });
  column->addWidget(convertButton_);
  column->addStretch(1);
  scroll->setWidget(content);
  body()->addWidget(scroll, 1);
}

// Defined here, where the watch type is complete; the header only forward-declares it, and the
// unique_ptr member needs the full type to delete it.
PdfToImagesPage::~PdfToImagesPage() = default;

// Without a feedback service the message is dropped and the caller carries on as usual.
void PdfToImagesPage::warn(const QString& message) {
  if (auto* fb = feedback()) fb->warning(message);
}

void PdfToImagesPage::pickPdf() {
  const QStringList picked = dialogs()->openFiles(this, t("document_tools.select_pdf_file", QStringLiteral("选择 PDF 文件")),
                                                  {QStringLiteral("pdf")}, false);
  // A dialog closed without a choice leaves the current PDF, its results and any failure
  // untouched.
  if (!picked.isEmpty() && !picked.first().isEmpty()) setInput(picked.first());
}

void PdfToImagesPage::pickOutputDir() {
  if (const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("选择输出目录")))) {
    setOutputFolder(*folder);
  }
}

void PdfToImagesPage::setInput(const QString& path) {
  input_ = path;
  // The PDF's own folder is only a first suggestion: "/a/x.pdf" sets "/a", and a later "/b/y.pdf"
  // keeps "/a", as does a folder the user chose before picking a PDF.
  if (!outputFolder_) outputFolder_ = QFileInfo(path).absolutePath();
  outputFiles_.clear();
  // The results panel is about the new PDF now: an older run's failure, and its offer, go.
  failure_.reset();
  returnWatch_.reset();
  scheduleUpdate();
}

// Unlike setInput(), this keeps the listed images and the last failure; so do the setters for
// format, resolution and pages. Those results still belong to the same PDF.
void PdfToImagesPage::setOutputFolder(const QString& folder) {
  outputFolder_ = folder;
  scheduleUpdate();
}

void PdfToImagesPage::setFormat(const QString& format) {
  format_ = format;
  scheduleUpdate();
}

// Stores the value as given. The slider passes only its own steps, from 72 to 300, while the
// starting 150 or a value set by code may lie between them.
void PdfToImagesPage::setResolution(int dpi) {
  dpi_ = dpi;
  scheduleUpdate();
}

// Keeps the raw text, unfinished or not. It is parsed only in convert(), so a half-typed "1-"
// brings no warning while the user is still typing.
void PdfToImagesPage::setPageSelection(const QString& text) {
  pageText_ = text;
  scheduleUpdate();
}

// Runs one conversion from the stored settings. The checks before converting_ is set only warn and
// return, so they leave the previous results in view. After that point a live page always reaches
// converting_ = false, either in the early return for missing pages or in the last lines.
QCoro::Task<> PdfToImagesPage::convert() {
  // Turns away a second start while one run is waiting, whether it comes from the start button,
  // the run-again button or the action in a message.
  if (converting_) co_return;
  if (!input_) {
    warn(t("document_tools.select_pdf_first", QStringLiteral("请先选择 PDF 文件")));
    co_return;
  }
  if (!outputFolder_) {
    warn(t("document_tools.select_output_folder_first", QStringLiteral("请先选择输出目录")));
    co_return;
  }
  const auto ranges = parsePdfImagePages(pageText_);
  if (!ranges) {
    warn(t("document_tools.page_range_invalid", QStringLiteral("页码范围格式不正确")));
    co_return;
  }
  // Taken before the first co_await, because the page may be destroyed while this coroutine is
  // suspended. The token and the other locals live in the coroutine's own frame; members may be
  // touched after a wait only once the token has been tested.
  const auto alive = this->alive();
  // Set before anything is awaited, so that no second call can slip in while this one is
  // suspended.
  converting_ = true;
  outputFiles_.clear();
  failure_.reset();
  returnWatch_.reset();
  scheduleUpdate();
  // A copy of what this run uses. The user may choose another folder afterwards, and the failure
  // text must still name the one the run was started with.
  const RunFailure ranOn{.reason = {}, .input = *input_, .folder = *outputFolder_};
  try {
    // A local cause is said before the node agent is asked.
    if (auto unreadable = unreadableInput(*input_)) throw *unreadable;
    // Thrown into the catch block below, so a local problem is stored and shown in the same way as
    // an exception from the gateway.
    if (auto unwritable = unwritableFolder(*outputFolder_)) throw *unwritable;
    // Pages the PDF does not have are said here, with its page count, rather than as the node
    // agent's general refusal of the request.
    if (const auto pages = co_await pdfPagesWhenBeyond(*input_, *ranges)) {
      if (!alive) co_return;
      failure_ = ranOn;
      failure_->reason = t("document_tools.page_range_beyond_pdf",
                           QStringLiteral("页码范围超出了这个 PDF 的页数：它共有 {count} 页。请修改页码范围后再试。"),
                           {{QStringLiteral("count"), QString::number(*pages)}});
      // This return skips the shared ending, so it has to end the run itself; otherwise render()
      // would keep the controls disabled and convert() would refuse every later start.
      converting_ = false;
      scheduleUpdate();
      co_return;
    }
    if (!alive) co_return;
    const auto response = co_await gateway_.pdfToImages(*input_, *outputFolder_, format_, dpi_, *ranges);
    if (!alive) co_return;
    // An answer without an exception still has three outcomes: refused, successful without files,
    // and successful with files. Only the last fills outputFiles_; the other two fill failure_.
    if (!response.success) {
      failure_ = ranOn;
      failure_->reason = response.errorMessage.value_or(QString());
      // A refusal with its reason stands in the results panel, said once there; without one the
      // panel has only its title, and the bar says what failed with its id.
      if (!response.errorMessage) {
        if (auto* fb = feedback()) fb->error(t("document_tools.pdf_to_images_failed", QStringLiteral("PDF 转图片失败")));
      }
    } else if (response.files.isEmpty()) {
      // Whatever the answer says, a run that wrote no image did nothing the user asked for.
      failure_ = ranOn;
      failure_->kind = RunFailure::Kind::nothingWritten;
      failure_->reason = t("document_tools.pdf_to_images_nothing_written_reason",
                           QStringLiteral("本地服务没有写出任何图片，请检查页码范围是否在文档的页数之内。"));
      warn(t("document_tools.pdf_to_images_nothing_written", QStringLiteral("PDF 转图片没有生成任何图片")));
    } else {
      // The list was emptied when the run began, so the count in the message below is that of this
      // run alone.
      outputFiles_.append(response.files);
      if (auto* fb = feedback()) {
        fb->success(t("document_tools.pdf_to_images_success", QStringLiteral("PDF 转图片完成，共 {count} 张"),
                      {{QStringLiteral("count"), QString::number(outputFiles_.size())}}));
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    // The exception may arrive after a wait as well, so the page is tested here before failure_ or
    // any other member is used.
    if (!alive) co_return;
    failure_ = ranOn;
    failure_->reason = failureText(error);
    postFailure(t("document_tools.pdf_to_images_failed_with_error", QStringLiteral("PDF 转图片失败: {error}"),
                  {{QStringLiteral("error"), failureText(error)}}),
                error);
    // Only a lost node agent gets the offer; other errors stay as plain failures. failure_ is
    // already set at this point, which the watch's callback needs, since it rewrites that entry
    // and does nothing without one.
    if (core::services::lostNodeAgent(error)) offerRunAgainWhenBack();
  }
  converting_ = false;
  scheduleUpdate();
}

// Compares the highest page asked for with the number of leaves. For a PDF of 10 leaves, "1-3,12"
// gives 12 and the answer is 10, while "1-3,5" gives none. It is static and takes its arguments by
// value, so it uses nothing of the page while it waits.
QCoro::Task<std::optional<qint64>> PdfToImagesPage::pdfPagesWhenBeyond(QString input, QList<PdfPageRange> ranges) {
  int last = 0;
  for (const PdfPageRange& range : ranges) last = std::max({last, range.start, range.end});
  // Parsed pages start at 1, so 0 means there were no ranges: all pages are wanted, none can be
  // out of reach, and the PDF need not be read.
  if (last == 0) co_return std::nullopt;
  // A PDF this side cannot read is left to the node agent, which says what it finds.
  const PdfResult info = co_await PdfService::instance().getInfo(input);
  // Pages are numbered by the document's leaves, those that cannot be read among them.
  if (!info.success || !info.pageCount || last <= info.leafCount()) co_return std::nullopt;
  co_return info.leafCount();
}

void PdfToImagesPage::offerRunAgainWhenBack() {
  auto* container = scope();
  auto* connector = container != nullptr ? container->read(core::connection::nodeAgentConnectorProvider) : nullptr;
  // Without a scope or a connector there is nothing to watch; the failure simply stays as
  // convert() stored it.
  if (connector == nullptr) return;
  // The page's watch: it ends with the page, with the next run and with another PDF.
  returnWatch_ = std::make_unique<core::services::NodeAgentReturnWatch>(*connector, [this] {
    returnWatch_.reset();
    if (!failure_ || converting_) return;
    // The connection failure is over: what stays is a run of unknown outcome that may run again.
    failure_->kind = RunFailure::Kind::interrupted;
    failure_->reason = t("document_tools.pdf_to_images_interrupted_reason",
                         QStringLiteral("本地处理服务曾断开，结果未知。服务已恢复，可以重新运行。"));
    scheduleUpdate();
    if (auto* fb = feedback()) {
      fb->warning(t("document_tools.pdf_to_images_interrupted",
                    QStringLiteral("PDF 转图片已中断：本地处理服务曾断开，结果未知。服务已恢复，可以重新运行。")),
                  core::feedback::FeedbackAction{t("document_tools.run_again", QStringLiteral("重新运行")),
                                                 [token = alive(), this] {
                                                   // The message can still be on screen after the page
                                                   // is gone. The token must be tested first, since
                                                   // reading converting_ goes through this.
                                                   if (token && !converting_) (void)convert();
                                                 }});
    }
  });
}

// Uses the new width from the event: 948 leaves 900 and puts settings and results side by side,
// while 947 stacks them.
void PdfToImagesPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  // Side by side once the width inside the page margins reaches 900.
  columns_->setDirection(event->size().width() - 48 >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Puts three alternatives into one column: the hint for an empty page, the failure box, and the
// list with its heading. render() picks between them from outputFiles_ and failure_.
void PdfToImagesPage::buildResults(QVBoxLayout* list) {
  emptyBox_ = new QFrame(results_);
  emptyBox_->setObjectName(QStringLiteral("pdf_to_images_empty"));
  styleAsTintedBox(emptyBox_, 12);
  emptyBox_->setMinimumHeight(180);
  auto* c = new QVBoxLayout(emptyBox_);
  c->addStretch(1);
  c->addWidget(dtIconLabel(emptyBox_, QStringLiteral("image_search"), IconTone::variant, 36), 0, Qt::AlignHCenter);
  emptyText_ = dtLabel(emptyBox_, core::theme::TextRole::bodyMedium, "secondary");
  emptyText_->setAlignment(Qt::AlignCenter);
  c->addWidget(emptyText_);
  c->addStretch(1);
  list->addWidget(emptyBox_);
  // A failed run stays in view until the next one, where its images would have been listed.
  failureBox_ = new QFrame(results_);
  failureBox_->setObjectName(QStringLiteral("pdf_to_images_failure"));
  styleAsTintedBox(failureBox_, 12);
  failureBox_->setMinimumHeight(180);
  auto* f = new QVBoxLayout(failureBox_);
  f->setSpacing(Spacing::sm);
  f->addStretch(1);
  f->addWidget(dtIconLabel(failureBox_, QStringLiteral("error_outline"), IconTone::error, 36), 0, Qt::AlignHCenter);
  failureTitle_ = dtLabel(failureBox_, core::theme::TextRole::titleSmall, "error");
  failureTitle_->setObjectName(QStringLiteral("pdf_to_images_failure_title"));
  failureTitle_->setAlignment(Qt::AlignCenter);
  f->addWidget(failureTitle_);
  // The node agent's own reason, of any length: its start, and the rest on asking.
  failureReason_ = new core::widgets::OutsideTextLabel(failureBox_);
  core::theme::setTextRole(failureReason_->label(), core::theme::TextRole::bodyMedium);
  failureReason_->label()->setAlignment(Qt::AlignCenter);
  f->addWidget(failureReason_);
  failureSubject_ = dtPlainLabel(failureBox_, core::theme::TextRole::bodySmall, "secondary");
  failureSubject_->setAlignment(Qt::AlignCenter);
  f->addWidget(failureSubject_);
  runAgainButton_ = new QPushButton(failureBox_);
  runAgainButton_->setObjectName(
      MCPDebugKeys::documentToolAction(QStringLiteral("pdf_to_images"), QStringLiteral("run_again")));
  core::theme::setVariant(runAgainButton_, "variant", "tonal");
  setThemedIcon(runAgainButton_, QStringLiteral("refresh"), IconTone::primary, 18);
  connect(runAgainButton_, &QPushButton::clicked, this, [this] { (void)convert(); });
  f->addSpacing(Spacing::sm);
  f->addWidget(runAgainButton_, 0, Qt::AlignHCenter);
  f->addStretch(1);
  failureBox_->hide();
  // What went wrong is the run's result: a bar shown meanwhile does not cover it.
  core::widgets::keepSnackBarsClearOf(failureBox_);
  list->addWidget(failureBox_);
  outputsHeading_ = pdfImagesHeading(results_);
  list->addWidget(outputsHeading_);
  // A PDF of many pages gives as many images: a view paints only the rows in sight.
  outputs_ = new core::widgets::KeyedListModel<QString>(
      [](const QString& file) { return file; },
      [this](const QString& file, int role) -> QVariant {
        // Rows are computed from the path on request. The display text has two lines, the file
        // name and then the full path; the accessible text joins the same two with a comma.
        switch (role) {
          case Qt::DisplayRole:
            return QFileInfo(file).fileName() + QLatin1Char('\n') + file;
          case Qt::AccessibleTextRole:
            return QFileInfo(file).fileName() + QStringLiteral(", ") + file;
          case Qt::ToolTipRole:
            // A tooltip may treat its text as rich text, so the path is escaped to keep a "<" in a
            // file name from being read as a tag.
            return file.toHtmlEscaped();
          case Qt::DecorationRole:
            return core::theme::MaterialIcons::icon(QStringLiteral("image"), iconToneColor(this, IconTone::primary), 20);
          default:
            return {};
        }
      },
      this);
  outputsView_ = new QListView(results_);
  outputsView_->setObjectName(QStringLiteral("pdf_to_images_outputs"));
  outputsView_->setModel(outputs_);
  // Lets the view measure one row and use that size for all, which holds because every row has the
  // same two-line text and icon size. A row of another height would break this.
  outputsView_->setUniformItemSizes(true);
  outputsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  outputsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Long paths lose their middle, so the start of the path and the file name at its end stay
  // readable.
  outputsView_->setTextElideMode(Qt::ElideMiddle);
  outputsView_->setIconSize(QSize(20, 20));
  outputsView_->setSpacing(Spacing::xxs);
  outputsView_->setMinimumHeight(280);
  list->addWidget(outputsView_, 1);
  list->addStretch(0);
}

// Writes the whole state into the widgets and may run any number of times, so nothing here may
// change the state or trigger a setter. While a run is active it disables the inputs that feed it.
void PdfToImagesPage::render() {
  appBar()->setTitle(t("document_tools.pdf_to_images", QStringLiteral("PDF 转图片")), t("document_tools.back", QStringLiteral("返回")));
  headerTitle_->setText(t("document_tools.pdf_to_images_header", QStringLiteral("按页渲染 PDF")));
  headerDescription_->setText(t("document_tools.pdf_to_images_desc", QStringLiteral("输出 PNG 或 JPG 图片，适合归档、预览和后续图片处理。")));
  inputHeading_->setText(t("document_tools.input_file", QStringLiteral("输入文件")));
  const QString pick = t("document_tools.select_pdf_file", QStringLiteral("选择 PDF"));
  pickButton_->setText(pick);
  pickButton_->setAccessibleName(pick);
  pickButton_->setEnabled(!converting_);
  inputPath_->setVisible(input_.has_value());
  core::widgets::setPlainText(inputPath_, input_.value_or(QString()));
  folderHeading_->setText(t("document_tools.output_dir", QStringLiteral("输出目录")));
  core::widgets::setPlainText(folderPath_, outputFolder_ ? *outputFolder_
                                                         : t("document_tools.output_dir_not_selected", QStringLiteral("未选择输出目录")));
  const QString choose = t("document_tools.select", QStringLiteral("选择"));
  folderButton_->setText(choose);
  // Built from the heading's text, so the heading must be set first. The button's own label only
  // says "select", which does not tell a screen reader user what is selected.
  folderButton_->setAccessibleName(folderHeading_->text() + QStringLiteral(": ") + choose);
  folderButton_->setEnabled(!converting_);
  formatHeading_->setText(t("document_tools.output_format", QStringLiteral("输出格式")));
  formats_->button(format_ == QLatin1String("jpg") ? 1 : 0)->setChecked(true);
  for (auto* b : formats_->buttons()) b->setEnabled(!converting_);
  dpiHeading_->setText(t("document_tools.image_dpi", QStringLiteral("分辨率")));
  core::widgets::setPlainText(dpiValue_, QString::number(dpi_) + QStringLiteral(" DPI"));
  dpiSlider_->setProperty("pdfImagesSync", true);
  // Moves the handle to the nearest step: 150 gives 78 / 12 = 6.5, rounded to 7, the place of 156.
  // The label beside it still shows the exact dpi_, and that is the value sent.
  dpiSlider_->setValue(static_cast<int>(std::lround((dpi_ - 72) / 12.0)));
  dpiSlider_->setProperty("pdfImagesSync", false);
  dpiSlider_->setAccessibleName(dpiHeading_->text());
  dpiSlider_->setEnabled(!converting_);
  pagesHeading_->setText(t("document_tools.page_range", QStringLiteral("页码范围")));
  pagesField_->setPlaceholderText(t("document_tools.pdf_to_images_page_hint", QStringLiteral("留空表示全部，例如 1-3,5")));
  pagesField_->setAccessibleName(pagesHeading_->text());
  pagesField_->setEnabled(!converting_);
  // setText() moves the cursor to the end, so it is called only when the field differs from the
  // stored text; otherwise typing in the middle would be disturbed by each update.
  if (pagesField_->text() != pageText_) pagesField_->setText(pageText_);

  emptyText_->setText(t("document_tools.pdf_to_images_empty_result", QStringLiteral("转换结果会显示在这里")));
  outputsHeading_->setText(t("document_tools.output_files", QStringLiteral("输出文件")));
  outputsView_->setAccessibleName(outputsHeading_->text());
  // convert() clears both the list and the failure when it starts, so this hint is also what shows
  // during a run.
  emptyBox_->setVisible(outputFiles_.isEmpty() && !failure_);
  failureBox_->setVisible(failure_.has_value());
  if (failure_) {
    // There is no default case: a new Kind needs a title here, or the label would keep the text of
    // an earlier failure.
    switch (failure_->kind) {
      case RunFailure::Kind::failed:
        failureTitle_->setText(t("document_tools.pdf_to_images_failed", QStringLiteral("PDF 转图片失败")));
        break;
      case RunFailure::Kind::nothingWritten:
        failureTitle_->setText(t("document_tools.pdf_to_images_nothing_written_title", QStringLiteral("没有生成图片")));
        break;
      case RunFailure::Kind::interrupted:
        failureTitle_->setText(t("document_tools.pdf_to_images_interrupted_title", QStringLiteral("PDF 转图片已中断")));
        break;
    }
    const QString again = t("document_tools.run_again", QStringLiteral("重新运行"));
    runAgainButton_->setText(again);
    runAgainButton_->setAccessibleName(again);
    // Only an interrupted run gets its own button. After the other failures the user starts again
    // with the main button, usually after changing a setting.
    runAgainButton_->setVisible(failure_->kind == RunFailure::Kind::interrupted);
    runAgainButton_->setEnabled(!converting_);
    failureReason_->setText(failure_->reason);
    failureReason_->setVisible(!failure_->reason.isEmpty());
    // Names the file and folder stored with the failure, not the current settings, which may have
    // changed since.
    core::widgets::setPlainText(failureSubject_,
                                t("document_tools.pdf_to_images_failed_run", QStringLiteral("{file}，输出到 {folder}"),
                                  {{QStringLiteral("file"), QFileInfo(failure_->input).fileName()},
                                   {QStringLiteral("folder"), failure_->folder}}));
  }
  outputsHeading_->setVisible(!outputFiles_.isEmpty());
  outputsView_->setVisible(!outputFiles_.isEmpty());
  outputs_->setItems(outputFiles_);
  convertButton_->setState(converting_ ? t("document_tools.converting", QStringLiteral("转换中..."))
                                       : t("document_tools.convert", QStringLiteral("开始转换")),
                           QStringLiteral("image"), converting_, true);
}

}  // namespace features::document_tools
