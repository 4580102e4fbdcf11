/*
 * Shows the processing details of one knowledge-base file and, in a second dialog, its text
 * chunks. Both widgets start from the file the caller already has, load through the gateway in
 * coroutines and rebuild their content in refresh() whenever their state changes. The chunk viewer
 * reads pages through a ChunkPager held by shared pointer, so a running read can outlast the
 * viewer. The detail view opens the chunk viewer, either at the start or at the chunk behind a
 * piece of evidence. After a wait the widget coroutines check a QPointer before touching members,
 * because the dialog may have been closed meanwhile.
 */
#include "features/knowledge_base/presentation/kb_file_detail_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/knowledge_base/presentation/kb_ui.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QString t(const QWidget* c, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(c, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Turns the count into a plain digit string first, so 12000 reaches the translated text as
// "12000", with no locale grouping.
QVariant n(qint64 v) { return QVariant(QString::number(v)); }

// Adds a titled card to the column and hands its empty form back through the out parameter.
// Callers reuse one form pointer, so rows added after a call land in the card created last. The
// card's own layout is a QVBoxLayout, which the graph evidence in KBFileDetailDialog::refresh()
// relies on.
QFrame* section(QVBoxLayout* column, const QString& title, QWidget* parent, QFormLayout** form) {
  auto* box = new QFrame(parent);
  core::theme::setVariant(box, "surface", "card");
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(14, 10, 14, 12);
  l->setSpacing(6);
  l->addWidget(ui::label(title, TextRole::titleSmall, box));
  *form = new QFormLayout;
  (*form)->setHorizontalSpacing(16);
  (*form)->setVerticalSpacing(4);
  l->addLayout(*form);
  column->addWidget(box);
  return box;
}

void row(QFormLayout* form, const QString& name, const QString& value, QWidget* parent) {
  auto* v = ui::label(value, TextRole::bodySmall, parent);
  v->setWordWrap(true);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(ui::label(name, TextRole::bodySmall, parent, "secondary"), v);
}

QString processingText(FileProcessingStatus s, const QWidget* c) {
  // Indexed by the numeric value of the status, so the order here must follow the enum's: value 2
  // gives "completed". The name is then translated by statusLabel, with no translations passed
  // when the widget has no scope.
  static const char* const names[] = {"pending", "processing", "completed", "failed"};
  return statusLabel(QString::fromLatin1(names[static_cast<int>(s)]), core::state::findScope(c) != nullptr
                                                                          ? core::state::findScope(c)->read(core::i18n::effectiveI18nProvider)
                                                                          : std::nullopt);
}

QString indexStateText(DerivedIndexSyncState s, const QWidget* c) {
  switch (s) {
    case DerivedIndexSyncState::pending: return t(c, "kb.index_state.pending", "等待建立");
    case DerivedIndexSyncState::ready: return t(c, "kb.index_state.ready", "已就绪");
    case DerivedIndexSyncState::repairRequired: return t(c, "kb.index_state.repair_required", "需要修复");
    case DerivedIndexSyncState::suspended: return t(c, "kb.index_state.suspended", "已暂停");
    case DerivedIndexSyncState::notRequired: return t(c, "kb.index_state.not_required", "无需建立");
    case DerivedIndexSyncState::unspecified: break;
  }
  // Reached by unspecified and by a value outside the enum. The switch has no default, so a
  // compiler can warn when a new state is added without a text.
  return t(c, "kb.index_state.unknown", "未知");
}

}  // namespace

// Takes a fraction, not a percentage: 0.873 gives "87.3%" and 1.0 gives "100.0%".
QString formatPercent(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'); }

// Each half has a fallback: the channel stands in for a missing label, the model id for a missing
// model name. The separator appears only when both halves exist, so a label "A" without a model
// gives "A", and the result is empty when all four fields are.
QString evidenceSourceLabel(const AnalysisEvidenceSource& s) {
  const QString label = !s.sourceLabel.isEmpty() ? s.sourceLabel : s.sourceChannel;
  const QString model = !s.modelName.isEmpty() ? s.modelName : s.modelId;
  if (label.isEmpty()) return model;
  return model.isEmpty() ? label : label + QStringLiteral(" · ") + model;
}

// Fetches one page, appends it and tells the caller whether asking for another makes sense. An
// empty chunk list means the first page, so no token is sent then. If the gateway throws, the
// chunks and the token are still unchanged and the same page can be requested again.
QCoro::Task<bool> ChunkPager::readPage() {
  const std::optional<QString> token = chunks_.isEmpty() ? std::nullopt : nextPageToken_;
  ++requests_;
  // The local copy keeps the gateway alive while the call is suspended.
  auto gateway = gateway_;
  ChunkListResult page = co_await gateway->listFileChunks(knowledgeBaseId_, fileRecordId_, kPageSize, token);
  const bool added = !page.chunks.isEmpty();
  chunks_.append(page.chunks);
  totalCount_ = page.totalCount;
  // A page that adds nothing or repeats its token would never end.
  const bool progressing = added && page.nextPageToken.has_value() && page.nextPageToken != token;
  nextPageToken_ = page.nextPageToken;
  co_return progressing;
}

// Starts again from the first page and reads on until the last loaded chunk index reaches the
// wanted one; without a wanted index it stops after one page. With pages ending at index 49, 99
// and 149, a wanted index of 120 takes three reads. This depends on chunks arriving in ascending
// index order. A call made while another load runs returns at once and changes nothing.
QCoro::Task<void> ChunkPager::loadUntil(std::optional<int> wanted) {
  if (loading_) co_return;
  loading_ = true;
  chunks_.clear();
  nextPageToken_.reset();
  // An error on the first page is kept until the loading flag is cleared, then rethrown; throwing
  // straight away would leave the flag set and block every later load.
  std::exception_ptr firstError;
  bool progressing = false;
  try {
    progressing = co_await readPage();
  } catch (...) {
    firstError = std::current_exception();
  }
  while (!firstError && progressing && wanted && !chunks_.isEmpty() && chunks_.last().chunkIndex < *wanted) {
    bool ok = true;
    try {
      progressing = co_await readPage();
    } catch (...) {
      ok = false;
    }
    // A failure on a later page ends the search quietly: the chunks read so far stay usable, and
    // the caller sees no error even though the wanted chunk may not be among them.
    if (!ok) break;
  }
  loading_ = false;
  if (firstError) std::rethrow_exception(firstError);
}

// Reads one further page, if there is one and no other load is running. An exception is swallowed,
// which leaves the token where it was, so the next scroll near the end tries the same page again.
QCoro::Task<void> ChunkPager::loadMore() {
  if (loading_ || !hasMore()) co_return;
  loading_ = true;
  try {
    (void)co_await readPage();
  } catch (...) {
  }
  loading_ = false;
}

// The pager reads the record id from the file argument before file_ takes that argument over.
// Members are initialised in declaration order, so pager_ has to be declared before file_.
KBChunkViewer::KBChunkViewer(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file,
                             std::optional<int> initialChunkIndex, QWidget* parent)
    : QWidget(parent),
      pager_(std::make_shared<ChunkPager>(std::move(gateway), std::move(knowledgeBaseId), file.fileRecordId)),
      file_(std::move(file)),
      initial_(initialChunkIndex) {
  setObjectName(QStringLiteral("kb_chunk_viewer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  header_ = ui::label(QString(), TextRole::labelLarge, this);
  column->addWidget(header_);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  auto* body = new QWidget;
  rows_ = new QVBoxLayout(body);
  rows_->setContentsMargins(0, 0, 8, 0);
  rows_->setSpacing(8);
  scroll_->setWidget(body);
  column->addWidget(scroll_, 1);
  // Created without a parent, because showKBChunkViewerDialog passes it to the dialog as an action
  // button.
  close_ = new QPushButton(t(parent, "common.close", "关闭"));
  close_->setObjectName(QStringLiteral("kb_chunk_viewer_close"));
  core::theme::setVariant(close_, "variant", "text");
  connect(close_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Loads when less than or exactly 200 pixels remain below the view: with a maximum of 1000,
    // position 750 leaves 250 and does nothing, while 850 leaves 150 and reads a page. The flag is
    // set before the read starts, since scrolling keeps emitting this signal.
    if (loading_ || !pager_->hasMore() || scroll_->verticalScrollBar()->maximum() - value > 200) return;
    loading_ = true;
    QPointer<KBChunkViewer> self(this);
    // The viewer and the pager are passed as parameters, not captured. Parameters are copied into
    // the coroutine frame, whereas captures would belong to the lambda object, which is gone once
    // this handler returns while the read is still suspended.
    auto task = [](QPointer<KBChunkViewer> self, std::shared_ptr<ChunkPager> pager) -> QCoro::Task<void> {
      co_await pager->loadMore();
      if (!self) co_return;
      self->loading_ = false;
      self->refresh();
    };
    (void)task(self, pager_);
  });
}

// Runs the first load, up to the initial chunk if one was given. The result is kept in locals
// until the QPointer shows that the viewer still exists; only then are the members updated and the
// rows rebuilt.
QCoro::Task<void> KBChunkViewer::start() {
  QPointer<KBChunkViewer> self(this);
  auto pager = pager_;
  refresh();
  std::optional<QString> error;
  try {
    co_await pager->loadUntil(initial_);
  } catch (...) {
    error = core::services::publicErrorMessage(std::current_exception());
  }
  if (!self) co_return;
  error_ = error;
  loading_ = false;
  refresh();
}

// Rebuilds the header and every row from the pager's current state, so it can be called after any
// change. The loaded count grows page by page, while the total is what the last page reported.
void KBChunkViewer::refresh() {
  header_->setText(t(this, "kb.chunks.header", "{name} · 共 {total} 个分块，已加载 {loaded} 个",
                     {{QStringLiteral("name"), QVariant(file_.fileName)},
                      {QStringLiteral("total"), n(pager_->totalCount())},
                      {QStringLiteral("loaded"), n(pager_->chunks().size())}}));
  while (rows_->count() > 0) {
    auto* item = rows_->takeAt(0);
    // deleteLater waits for the event loop, so the old row is hidden now to keep it from showing
    // beside the new ones. The stretch at the end has no widget; its layout item is still deleted
    // below.
    if (auto* w = item->widget()) { w->hide(); w->deleteLater(); }
    delete item;
  }
  // The error replaces the list only when nothing was loaded.
  if (error_ && pager_->chunks().isEmpty()) {
    rows_->addWidget(ui::label(*error_, TextRole::bodyMedium, this, "error"));
    rows_->addStretch(1);
    return;
  }
  QWidget* wanted = nullptr;
  for (const auto& chunk : pager_->chunks()) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("kb_chunk_") + QString::number(chunk.chunkIndex));
    core::theme::setVariant(card, "surface", "card");
    const bool highlighted = initial_ && *initial_ == chunk.chunkIndex;
    if (highlighted) {
      core::theme::onThemeChange(card, [card] {
        // The selector names this one card, so the border is not inherited by the labels and the
        // button inside it.
        card->setStyleSheet(QStringLiteral("#%1 { border: 2px solid %2; border-radius: 12px; }")
                                .arg(card->objectName(), ui::css(ui::primary(card))));
      });
      wanted = card;
    }
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(12, 10, 12, 10);
    auto* head = new QHBoxLayout;
    head->addWidget(ui::label(QStringLiteral("#%1").arg(chunk.chunkIndex), TextRole::labelLarge, card, "primary"));
    head->addWidget(ui::label(t(this, "kb.chunks.tokens", "{count} 个词元", {{QStringLiteral("count"), n(chunk.tokenCount)}}),
                              TextRole::labelSmall, card, "muted"));
    head->addStretch(1);
    auto* copy = new QToolButton(card);
    copy->setObjectName(QStringLiteral("kb_chunk_copy_") + QString::number(chunk.chunkIndex));
    copy->setToolTip(t(this, "kb.chunks.copy", "复制分块"));
    copy->setAccessibleName(copy->toolTip());
    core::theme::setVariant(copy, "variant", "icon");
    core::theme::onThemeChange(copy, [copy] {
      copy->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("content_copy"), ui::outline(copy), 16));
    });
    // The handler holds its own copy of the text, as the loop's reference into the pager's list
    // may be invalid by the time of the click.
    const QString text = chunk.chunkText;
    connect(copy, &QToolButton::clicked, this, [text] { QApplication::clipboard()->setText(text); });
    head->addWidget(copy);
    l->addLayout(head);
    auto* body = ui::label(chunk.chunkText, TextRole::bodySmall, card);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(body);
    rows_->addWidget(card);
  }
  // Held back while loading, so a file is not reported as having no chunks before the first answer
  // has arrived.
  if (pager_->chunks().isEmpty() && !loading_) {
    rows_->addWidget(ui::label(t(this, "kb.chunks.empty", "这个文件还没有分块"), TextRole::bodyMedium, this, "muted"));
  }
  rows_->addStretch(1);
  // Done once per viewer: a later page also rebuilds the rows, and scrolling again would pull the
  // reader back to the initial chunk.
  if (wanted != nullptr && !scrolled_) {
    scrolled_ = true;
    QPointer<QWidget> target(wanted);
    // Delayed to the next event loop pass so that the new cards can be laid out first. Another
    // refresh may remove the card before then, hence the guarded pointer; 40 is the vertical
    // margin kept around it.
    QTimer::singleShot(0, this, [this, target] {
      if (target) scroll_->ensureWidgetVisible(target, 0, 40);
    });
  }
}

KBFileDetailDialog::KBFileDetailDialog(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file,
                                       QWidget* parent)
    : QWidget(parent), gateway_(std::move(gateway)), knowledgeBaseId_(std::move(knowledgeBaseId)), file_(std::move(file)) {
  setObjectName(QStringLiteral("kb_file_detail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget;
  body_ = new QVBoxLayout(inner);
  body_->setContentsMargins(0, 0, 8, 0);
  scroll->setWidget(inner);
  column->addWidget(scroll);
  // The three buttons have no parent here; showKBFileDetailDialog hands them to the dialog as its
  // actions.
  close_ = new QPushButton(t(parent, "common.close", "关闭"));
  close_->setObjectName(QStringLiteral("kb_file_detail_close"));
  core::theme::setVariant(close_, "variant", "text");
  connect(close_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  reload_ = new QPushButton(t(parent, "common.refresh", "刷新"));
  reload_->setObjectName(QStringLiteral("kb_file_detail_reload"));
  core::theme::setVariant(reload_, "variant", "text");
  connect(reload_, &QPushButton::clicked, this, [this] { (void)fetchDetail(); });
  chunks_ = new QPushButton(t(parent, "kb.file_detail.view_chunks", "查看分块"));
  chunks_->setObjectName(QStringLiteral("kb_file_detail_view_chunks"));
  core::theme::setVariant(chunks_, "variant", "filled");
  connect(chunks_, &QPushButton::clicked, this, [this] { openChunkViewer(std::nullopt); });
  // Must stay last: refresh() fills body_ and sets the enabled state of reload_, so both have to
  // exist.
  refresh();
}

// The caller's file serves until details have been fetched, then the newer copy inside them. The
// reference is valid until detail_ is replaced, so it must not be kept across a wait.
const KBFile& KBFileDetailDialog::shownFile() const { return detail_ ? detail_->file : file_; }

// Reads the details and redraws before and after. A failure leaves details from an earlier fetch
// in place and sets the error line above them; a new fetch clears that line first.
QCoro::Task<void> KBFileDetailDialog::fetchDetail() {
  QPointer<KBFileDetailDialog> self(this);
  auto gateway = gateway_;
  loading_ = true;
  error_.reset();
  refresh();
  std::optional<FileProcessingDetailResult> detail;
  std::optional<QString> error;
  try {
    detail = co_await gateway->getFileProcessingDetail(file_.fileRecordId, knowledgeBaseId_);
  } catch (...) {
    error = core::services::publicErrorMessage(std::current_exception());
  }
  if (!self) co_return;
  loading_ = false;
  if (detail) detail_ = detail;
  error_ = error;
  refresh();
}

// Sends one judgement on an entity or relation and reports the outcome as a notification. A second
// click on the same target while the first is under way is ignored. When the dialog is closed
// before the answer comes, no notification is shown.
QCoro::Task<void> KBFileDetailDialog::submitFeedback(KGQualityFeedbackTargetKind kind, QString targetId, double score,
                                                     QString reason) {
  // The prefix separates an entity from a relation with the same id: "entity:7" and "relation:7"
  // can be submitted at the same time. refresh() builds the same key to disable the buttons, so
  // both places must change together.
  const QString key = (kind == KGQualityFeedbackTargetKind::entity ? QStringLiteral("entity:") : QStringLiteral("relation:")) + targetId;
  if (submitting_.contains(key)) co_return;
  QPointer<KBFileDetailDialog> self(this);
  auto* container = core::state::findScope(this);
  submitting_.insert(key);
  refresh();
  std::optional<QString> error;
  try {
    co_await gateway_->submitKGQualityFeedback(kind, targetId, score, reason);
  } catch (...) {
    error = core::services::publicErrorMessage(std::current_exception());
  }
  if (!self) co_return;
  if (container != nullptr) {
    const auto texts = container->read(core::i18n::effectiveI18nProvider);
    auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
    if (error) {
      feedback.error(ui::tr(texts, "kb.knowledge_graph.feedback_failed", "反馈提交失败：{error}",
                            {{QStringLiteral("error"), QVariant(*error)}}));
    } else {
      feedback.success(ui::tr(texts, "kb.knowledge_graph.feedback_recorded", "已记录你的反馈"));
    }
  }
  // The key has to go before the redraw, otherwise the new buttons would be created disabled. This
  // happens after a failure too, so the user can try again.
  submitting_.remove(key);
  refresh();
}

void KBFileDetailDialog::openChunkViewer(std::optional<int> chunkIndex) {
  (void)showKBChunkViewerDialog(this, knowledgeBaseId_, shownFile(), chunkIndex);
}

// Replaces the whole content widget with one built from the current state. Sections that depend on
// detail_ are missing until a fetch has succeeded.
void KBFileDetailDialog::refresh() {
  if (content_ != nullptr) {
    body_->removeWidget(content_);
    content_->hide();
    // Deletion is deferred because this can run inside the click handler of a button that belongs
    // to the old content, as when submitFeedback redraws before its first wait. Deleting that
    // button at once would destroy the sender during its own signal.
    content_->deleteLater();
  }
  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  body_->addWidget(content_);
  const KBFile& f = shownFile();
  if (loading_) {
    auto* row = new QHBoxLayout;
    row->addWidget(new core::widgets::ProgressRing(16, false, content_));
    row->addWidget(ui::label(t(this, "kb.file_detail.loading", "正在读取处理详情…"), TextRole::bodySmall, content_, "muted"), 1);
    column->addLayout(row);
  } else if (error_) {
    auto* partial = ui::label(t(this, "kb.file_detail.partial_load", "处理详情未能读取，以下为列表中的信息：{error}",
                                {{QStringLiteral("error"), QVariant(*error_)}}),
                              TextRole::bodySmall, content_, "error");
    partial->setObjectName(QStringLiteral("kb_file_detail_error"));
    partial->setWordWrap(true);
    column->addWidget(partial);
  }
  QFormLayout* form = nullptr;
  section(column, t(this, "kb.file_detail.section.basic_info", "基本信息"), content_, &form);
  row(form, t(this, "kb.file_detail.file_path", "路径"), f.filePath, content_);
  row(form, t(this, "kb.file_detail.file_size", "大小"), f.formattedSize(), content_);
  row(form, t(this, "kb.file_detail.mime_type", "类型"), f.mimeType, content_);
  row(form, t(this, "kb.file_detail.status", "状态"), processingText(f.effectiveStatus(), this), content_);

  if (f.qualityDiagnostic.hasIssue()) {
    section(column, t(this, "kb.file_detail.section.quality", "内容质量"), content_, &form);
    const auto& d = f.qualityDiagnostic;
    // Shown from a group size of 2 upwards: 3 gives "×3", while 0 and 1 add no row.
    if (d.duplicateGroupSize > 1) {
      row(form, t(this, "kb.quality.duplicate_content_label", "重复内容"),
          t(this, "kb.quality.duplicate_content", "重复内容 ×{count}", {{QStringLiteral("count"), n(d.duplicateGroupSize)}}), content_);
    }
    if (d.emptyContent) row(form, t(this, "kb.quality.empty_content", "内容为空"), QStringLiteral("!"), content_);
    if (d.ocrQualityState == OCRQualityState::lowConfidence) {
      row(form, t(this, "kb.quality.low_confidence_ocr_label", "低置信度页"),
          QStringLiteral("%1 / %2").arg(d.ocrLowConfidencePageCount).arg(d.ocrAssessedPageCount), content_);
    }
  }
  const auto& s = f.processingSummary;
  section(column, t(this, "kb.file_detail.section.processing_status", "处理进度"), content_, &form);
  // A file that needs no recognition gets a fixed text in place of a page count; otherwise the
  // status is followed by pages done and total, such as 3/12.
  row(form, t(this, "kb.file_detail.section.ocr", "文字识别"),
      s.needsNoOcr() ? t(this, "kb.file.ocr.completed_no_need", "无需识别")
                     : QStringLiteral("%1 · %2/%3").arg(processingText(s.ocrStatus, this)).arg(s.ocrPagesDone).arg(s.ocrPagesTotal),
      content_);
  row(form, t(this, "kb.file_detail.section.embedding", "向量化"),
      QStringLiteral("%1 · %2").arg(processingText(s.embeddingStatus, this), formatPercent(s.embeddingProgress)), content_);
  row(form, t(this, "kb.file_detail.chunks", "分块"), QStringLiteral("%1/%2").arg(s.chunksDone).arg(s.chunksTotal), content_);
  row(form, t(this, "kb.file_detail.tokens", "词元"), QString::number(s.tokensTotal), content_);

  if (detail_ && detail_->ocrDetail) {
    const auto& o = *detail_->ocrDetail;
    section(column, t(this, "kb.file_detail.ocr_quality", "识别质量"), content_, &form);
    if (!o.provider.isEmpty() || !o.model.isEmpty()) {
      row(form, t(this, "kb.file_detail.ocr_engine", "识别引擎"), o.provider + QLatin1Char(' ') + o.model, content_);
    }
    row(form, t(this, "kb.file_detail.pages", "页数"), QStringLiteral("%1/%2").arg(o.pagesDone).arg(o.pagesTotal), content_);
    // Confidence values are listed only when the state says an assessment took place; for the two
    // excluded states the section ends with the page count.
    if (o.qualityState != OCRQualityState::unspecified && o.qualityState != OCRQualityState::unassessed) {
      row(form, t(this, "kb.ocr_quality.average", "平均置信度"), formatPercent(o.averageConfidence), content_);
      row(form, t(this, "kb.ocr_quality.minimum", "最低置信度"), formatPercent(o.minimumConfidence), content_);
      row(form, t(this, "kb.ocr_quality.threshold", "置信度阈值"), formatPercent(o.confidenceThreshold), content_);
    }
  }
  if (detail_ && detail_->indexDiagnostic) {
    const auto& d = *detail_->indexDiagnostic;
    auto* box = section(column, t(this, "kb.file_detail.section.index_health", "索引状态"), content_, &form);
    box->setObjectName(QStringLiteral("kb_file_index_diagnostic"));
    // Both indexes are measured against the same expected chunk count, so 40/50 here and 50/50
    // below means that only the text index is behind.
    row(form, t(this, "kb.index.text", "文本索引"),
        QStringLiteral("%1 · %2/%3").arg(indexStateText(d.textIndexState, this)).arg(d.textIndexedCount).arg(d.expectedChunkCount),
        content_);
    row(form, t(this, "kb.index.vector", "向量索引"),
        QStringLiteral("%1 · %2/%3").arg(indexStateText(d.vectorIndexState, this)).arg(d.vectorIndexedCount).arg(d.expectedChunkCount),
        content_);
    row(form, t(this, "kb.index.chunk_identity", "分块配置"),
        d.chunkIdentityMatches ? t(this, "kb.index.matches", "一致") : t(this, "kb.index.mismatch", "与知识库配置不一致"), content_);
    row(form, t(this, "kb.index.embedding_identity", "嵌入模型"),
        d.embeddingIdentityMatches ? t(this, "kb.index.matches", "一致") : t(this, "kb.index.mismatch", "与知识库配置不一致"),
        content_);
    if (!d.errorMessage.isEmpty()) row(form, t(this, "kb.file_detail.error", "错误"), d.errorMessage, content_);
  }
  if (detail_ && (!detail_->kgEntities.isEmpty() || !detail_->kgRelations.isEmpty())) {
    auto* box = section(column, t(this, "kb.knowledge_graph.title", "知识图谱证据"), content_, &form);
    box->setObjectName(QStringLiteral("kb_file_graph_evidence"));
    // Evidence lines need a text, a source and three buttons, which a two-column form does not
    // fit. They go straight into the card's layout, below the title and the form that stays empty.
    auto* list = qobject_cast<QVBoxLayout*>(box->layout());
    // Adds one evidence line. It captures by reference because it is called only within this
    // refresh; the click handlers inside it outlive the call and therefore copy the id, kind and
    // chunk index.
    const auto evidence = [&](KGQualityFeedbackTargetKind kind, const QString& id, const QString& text, int chunkIndex,
                              double confidence, const AnalysisEvidenceSource& source) {
      auto* line = new QHBoxLayout;
      auto* label = ui::label(text, TextRole::bodySmall, box);
      label->setWordWrap(true);
      line->addWidget(label, 1);
      line->addWidget(ui::label(formatPercent(confidence) + QStringLiteral(" · ") + evidenceSourceLabel(source),
                                TextRole::labelSmall, box, "muted"));
      const QString key = (kind == KGQualityFeedbackTargetKind::entity ? QStringLiteral("entity:") : QStringLiteral("relation:")) + id;
      const bool busy = submitting_.contains(key);
      auto* chunk = new QToolButton(box);
      chunk->setObjectName(QStringLiteral("kb_evidence_chunk_") + id);
      chunk->setText(QStringLiteral("#%1").arg(chunkIndex));
      chunk->setToolTip(t(this, "kb.knowledge_graph.open_chunk", "查看来源分块"));
      chunk->setAccessibleName(chunk->toolTip());
      connect(chunk, &QToolButton::clicked, this, [this, chunkIndex] { openChunkViewer(chunkIndex); });
      line->addWidget(chunk);
      // Builds the confirm button first, then the reject button. Both are disabled while feedback
      // for this target is pending, and only for this target.
      for (const bool good : {true, false}) {
        auto* b = new QToolButton(box);
        b->setObjectName((good ? QStringLiteral("kb_evidence_confirm_") : QStringLiteral("kb_evidence_reject_")) + id);
        b->setToolTip(good ? t(this, "kb.knowledge_graph.confirm", "正确") : t(this, "kb.knowledge_graph.reject", "有误"));
        b->setAccessibleName(b->toolTip());
        b->setEnabled(!busy);
        core::theme::setVariant(b, "variant", "icon");
        core::theme::onThemeChange(b, [b, good] {
          b->setIcon(core::theme::MaterialIcons::icon(good ? QStringLiteral("thumb_up_off_alt") : QStringLiteral("thumb_down_off_alt"),
                                                      ui::outline(b), 16));
        });
        // Confirming sends a score of 1.0 and rejecting 0.0, each with its fixed reason string.
        connect(b, &QToolButton::clicked, this, [this, kind, id, good] {
          (void)submitFeedback(kind, id, good ? 1.0 : 0.0, good ? QStringLiteral("confirmed") : QStringLiteral("rejected"));
        });
        line->addWidget(b);
      }
      list->addLayout(line);
    };
    for (const auto& e : detail_->kgEntities) {
      // An entity reads as its text with the type in brackets, for example "Berlin  [city]".
      evidence(KGQualityFeedbackTargetKind::entity, e.entityId, e.surfaceText + QStringLiteral("  [") + e.entityType + QLatin1Char(']'),
               e.chunkIndex, e.confidence, e.source);
    }
    for (const auto& r : detail_->kgRelations) {
      // A relation reads as an arrow from subject to object, for example "Alice —knows→ Bob".
      evidence(KGQualityFeedbackTargetKind::relation, r.relationId,
               r.subjectName + QStringLiteral(" —") + r.predicate + QStringLiteral("→ ") + r.objectName, r.chunkIndex,
               r.confidence, r.source);
    }
  }
  if (!f.errorMessage.isEmpty()) {
    section(column, t(this, "kb.file_detail.section.error_info", "错误信息"), content_, &form);
    row(form, t(this, "kb.file_detail.error", "错误"), f.errorMessage, content_);
  }
  column->addStretch(1);
  // Disabled during a fetch, so the button cannot start a second one that overlaps it.
  reload_->setEnabled(!loading_);
}

// Opens the detail dialog and completes when it is closed. Without a state scope around the
// context there is no gateway to read, and it returns without showing anything.
QCoro::Task<void> showKBFileDetailDialog(QWidget* context, QString knowledgeBaseId, KBFile file) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  // Title and icon are taken from the file before it is moved into the form below.
  const QString title = file.fileName;
  const QString iconName = fileIconName(file);
  // The context is the parent during construction so that the constructor's translations can find
  // the scope through it. The form is then detached, ready to become the dialog's content.
  auto* form = new KBFileDetailDialog(container->read(kbFileGatewayProvider), knowledgeBaseId, std::move(file), context);
  form->setParent(nullptr);
  form->setFixedSize(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)), 520);
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(iconName, title);
  o.content = form;
  o.actions = {form->closeButton(), form->reloadButton(), form->chunksButton()};
  o.semanticLabel = title;
  o.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_file_detail_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The form now lives in the dialog, so its own lookups of translations and feedback need the
  // scope to be reachable from there.
  core::widgets::shareScope(dialog, context);
  QObject::connect(form, &KBFileDetailDialog::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  (void)form->fetchDetail();
  co_await core::widgets::dialogFinished(dialog);
}

// Works like the detail dialog above, with the viewer as content. An initial chunk index makes the
// viewer load as far as that chunk, frame it and scroll to it; without one it opens on the first
// page.
QCoro::Task<void> showKBChunkViewerDialog(QWidget* context, QString knowledgeBaseId, KBFile file,
                                          std::optional<int> initialChunkIndex) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  const QString title = file.fileName;
  auto* viewer = new KBChunkViewer(container->read(kbFileGatewayProvider), knowledgeBaseId, std::move(file), initialChunkIndex, context);
  viewer->setParent(nullptr);
  viewer->setFixedSize(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)), 520);
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(QStringLiteral("view_agenda"), title);
  o.content = viewer;
  o.actions = {viewer->closeButton()};
  o.semanticLabel = title;
  o.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_chunk_viewer_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(viewer, &KBChunkViewer::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  // Opened before start(), so the dialog is already visible while the chunks load. The task is not
  // awaited: closing the dialog ends the wait below even if the load is still running.
  dialog->open();
  (void)viewer->start();
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
