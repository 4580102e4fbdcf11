#include "features/knowledge/bases/presentation/ingest_timeline_banner.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

const char* const kStageIcons[] = {"upload_file", "search", "article", "memory", "storage", "task_alt"};
const char* const kStageNames[] = {"pending", "scanning", "parsing", "embedding", "indexing", "completed"};

QColor statusColor(const QWidget* w, IngestStatus status) {
  const auto& v = ThemeContextX::statusVisual(w);
  const auto& s = ThemeContextX::scheme(w);
  switch (status) {
    case IngestStatus::scanning: return toQColor(v.info);
    case IngestStatus::parsing: return toQColor(v.warning);
    case IngestStatus::embedding: return toQColor(s.tertiary);
    case IngestStatus::indexing: return toQColor(s.secondary);
    case IngestStatus::completed: return toQColor(v.success);
    case IngestStatus::failed: return toQColor(v.error);
    case IngestStatus::pending:
    case IngestStatus::cancelled: break;
  }
  return toQColor(v.neutral);
}

bool showsProgress(IngestStatus status) { return status < IngestStatus::completed; }

QProgressBar* bar(double fraction, int height, QWidget* parent, std::function<QColor(const QWidget*)> color) {
  auto* b = new QProgressBar(parent);
  b->setRange(0, 1000);
  b->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
  b->setTextVisible(false);
  b->setFixedHeight(height);
  core::theme::onThemeChange(b, [b, color, height] {
    const QColor track = toQColor(ThemeContextX::scheme(b).surfaceContainerHighest);
    b->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                         .arg(ui::css(track), ui::css(color(b)))
                         .arg(height / 2));
  });
  return b;
}

// One file of the batch: its dot, name, status chip, failure text and bar.
QWidget* fileEntry(const ActiveFileStatus& file, const Texts& texts, QWidget* parent) {
  auto* entry = new QWidget(parent);
  entry->setObjectName(QStringLiteral("kb_ingest_file_") + file.fileRecordId);
  auto* row = new QHBoxLayout(entry);
  row->setContentsMargins(Spacing::none, Spacing::xxs, Spacing::none, Spacing::md);
  row->setSpacing(Spacing::lg);
  const IngestStatus status = file.status;
  QString dotIcon = QStringLiteral("radio_button_unchecked");
  if (status == IngestStatus::completed) dotIcon = QStringLiteral("check_circle");
  if (status == IngestStatus::failed || status == IngestStatus::cancelled) dotIcon = QStringLiteral("cancel");
  if (status > IngestStatus::pending && status < IngestStatus::completed) dotIcon = QStringLiteral("sync");
  row->addWidget(core::widgets::pageIcon(
                     dotIcon, 16,
                     [status](const QWidget* w) {
                       return status == IngestStatus::pending ? toQColor(ThemeContextX::scheme(w).outlineVariant)
                              : status > IngestStatus::pending && status < IngestStatus::completed
                                  ? ui::primary(w)
                                  : statusColor(w, status);
                     },
                     entry),
                 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(Spacing::xxs);
  auto* name = ui::label(file.fileName, TextRole::bodySmall, entry);
  column->addWidget(name);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::md);
  chips->addWidget(ui::pill(statusLabel(ingestStatusName(status), texts), entry,
                            [status](const QWidget* w) { return statusColor(w, status); },
                            [status](const QWidget* w) { return ui::withAlpha(statusColor(w, status), 25); }, 4));
  const auto failure = fileFailureText(file, texts);
  if (!failure.text.isEmpty()) {
    auto* reason = ui::label(failure.text, TextRole::labelSmall, entry, "error");
    core::widgets::setPlainToolTip(reason, failure.tooltip);
    chips->addWidget(reason, 1);
  } else {
    chips->addStretch(1);
  }
  column->addLayout(chips);
  if (showsProgress(status)) {
    column->addSpacing(4);
    column->addWidget(bar(file.progressPercent / 100.0, 3, entry, [status](const QWidget* w) { return statusColor(w, status); }));
  }
  row->addLayout(column, 1);
  return entry;
}

}  // namespace

FileFailureText fileFailureText(const ActiveFileStatus& file, const Texts& texts) {
  static const char* const reasons[][2] = {
      {nullptr, nullptr},
      {"kb.document_failure.empty_file", "文件为空"},
      {"kb.document_failure.corrupt_file", "文件已损坏"},
      {"kb.document_failure.encrypted_file", "文件已加密"},
      {"kb.document_failure.unsupported_format", "不支持的格式"},
      {"kb.document_failure.no_extractable_content", "没有可提取的内容"},
  };
  const int reason = static_cast<int>(file.documentFailureReason);
  if (reason == 0) return {file.errorMessage, QString()};
  return {ui::tr(texts, reasons[reason][0], reasons[reason][1]), file.errorMessage};
}

bool bannerShowsCard(const IngestBatchProgress& p) {
  return p.pendingCount > 0 || p.processingCount > 0 || p.failedCount > 0 || p.cancelledCount > 0;
}

PipelineTimeline::PipelineTimeline(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("kb_ingest_pipeline"));
  setMinimumHeight(58);
  core::theme::onThemeChange(this, [this] { update(); });
}

void PipelineTimeline::setSnapshot(const PipelineSnapshot& snapshot, const Texts& texts) {
  snapshot_ = snapshot;
  labels_.clear();
  for (const char* name : kStageNames) labels_.append(statusLabel(QString::fromLatin1(name), texts));
  update();
}

void PipelineTimeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  const QColor primaryColor = toQColor(s.primary);
  const QColor muted = toQColor(s.outlineVariant);
  const QColor outlineColor = toQColor(s.outline);
  const double column = width() / 6.0;
  const double cy = 11;
  for (int i = 0; i < 6; ++i) {
    const double cx = column * i + column / 2;
    const auto state = snapshot_[i];
    // The connectors: towards the previous stage in primary once it is done, onwards once this one is.
    if (i > 0) {
      p.setPen(QPen(snapshot_[i - 1] == StageStatus::done ? primaryColor : muted, 2));
      p.drawLine(QPointF(column * i, cy), QPointF(cx - 13, cy));
    }
    if (i < 5) {
      p.setPen(QPen(state == StageStatus::done ? primaryColor : muted, 2));
      p.drawLine(QPointF(cx + 13, cy), QPointF(column * (i + 1), cy));
    }
    const QRectF dot(cx - 11, cy - 11, 22, 22);
    if (state == StageStatus::done) {
      p.setPen(Qt::NoPen);
      p.setBrush(primaryColor);
      p.drawEllipse(dot);
      core::theme::MaterialIcons::paint(p, dot.adjusted(4, 4, -4, -4), QStringLiteral("check"), toQColor(s.onPrimary));
    } else if (state == StageStatus::active) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(muted, 2));
      p.drawEllipse(dot.adjusted(1, 1, -1, -1));
      p.setPen(QPen(primaryColor, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(dot.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
      core::theme::MaterialIcons::paint(p, dot.adjusted(5, 5, -5, -5), QString::fromLatin1(kStageIcons[i]), primaryColor);
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(muted, 1.5));
      p.drawEllipse(dot.adjusted(1, 1, -1, -1));
      core::theme::MaterialIcons::paint(p, dot.adjusted(5, 5, -5, -5), QString::fromLatin1(kStageIcons[i]), outlineColor);
    }
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(state == StageStatus::active);
    p.setFont(f);
    p.setPen(state == StageStatus::active ? primaryColor : state == StageStatus::done ? toQColor(s.onSurface) : outlineColor);
    p.drawText(QRectF(column * i + 2, cy + 15, column - 4, 28), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               labels_.value(i));
  }
}

IngestTimelineBanner::IngestTimelineBanner(QString knowledgeBaseId, QWidget* parent)
    : ConsumerWidget(parent), knowledgeBaseId_(std::move(knowledgeBaseId)) {
  setObjectName(QStringLiteral("kb_ingest_banner"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
}

void IngestTimelineBanner::clear() {
  submitting_ = nullptr;
  submittingRow_ = nullptr;
  if (content_ != nullptr) {
    root_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
}

void IngestTimelineBanner::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  if (const auto sent = watch(importSubmissionProvider(knowledgeBaseId_))) {
    showSubmitting(*sent, texts);
    return;
  }
  const auto value = watch(ingestProgressProvider(knowledgeBaseId_));
  if (const auto* progress = value.valuePtr(); progress != nullptr && !value.hasError()) {
    if (bannerShowsCard(*progress)) {
      showCard(*progress, texts);
    } else {
      clear();
    }
  } else if (value.hasError()) {
    showError(texts);
  } else {
    clear();
  }
}

void IngestTimelineBanner::showSubmitting(int sent, const Texts& texts) {
  // Updated in place: a long folder reports every message it sends.
  if (submitting_ != nullptr && content_ == submittingRow_) {
    submitting_->setText(ui::tr(texts, "kb.ingest.submitting", "正在提交文件路径：已发送 {count} 个",
                                {{QStringLiteral("count"), QVariant(QString::number(sent))}}));
    return;
  }
  clear();
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("kb_ingest_submitting"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Spacing::xxl, Spacing::md, Spacing::xxl, Spacing::xs);
  layout->setSpacing(Spacing::md);
  layout->addWidget(new core::widgets::ProgressRing(16, false, row));
  submitting_ = ui::label(ui::tr(texts, "kb.ingest.submitting", "正在提交文件路径：已发送 {count} 个",
                                 {{QStringLiteral("count"), QVariant(QString::number(sent))}}),
                          TextRole::bodySmall, row, "secondary");
  submitting_->setObjectName(QStringLiteral("kb_ingest_submitting_text"));
  layout->addWidget(submitting_, 1);
  content_ = submittingRow_ = row;
  root_->addWidget(row);
}

void IngestTimelineBanner::showError(const Texts& texts) {
  clear();
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("kb_ingest_progress_error"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::xs));
  layout->setSpacing(Spacing::sm);
  layout->addWidget(core::widgets::pageIcon(
      QStringLiteral("warning_amber"), 16,
      [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); }, row));
  auto* text = ui::label(ui::tr(texts, "kb.ingest.progress_error", "无法获取处理进度，请检查服务连接"), TextRole::bodySmall, row);
  core::theme::onThemeChange(text, [text] {
    text->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(toQColor(ThemeContextX::statusVisual(text).warningText))));
  });
  layout->addWidget(text, 1);
  content_ = row;
  root_->addWidget(row);
}

void IngestTimelineBanner::showCard(const IngestBatchProgress& progress, const Texts& texts) {
  clear();
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("kb_ingest_card"));
  core::theme::setVariant(card, "surface", "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  column->setSpacing(Spacing::mdPlus);

  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  QString title;
  if (progress.isActive()) {
    header->addWidget(new core::widgets::ProgressRing(18, false, card));
    title = ui::tr(texts, "kb.ingest.processing_title", "文档导入处理中");
  } else if (progress.failedCount < 1) {
    header->addWidget(core::widgets::pageIcon(
        QStringLiteral("cancel"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outline); },
        card));
    title = ui::tr(texts, "kb.ingest.cancelled_title", "文档导入已取消");
  } else {
    header->addWidget(core::widgets::pageIcon(
        QStringLiteral("error"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).error); }, card));
    title = ui::tr(texts, "kb.ingest.failed_title", "文档导入部分失败");
  }
  auto* titleLabel = ui::label(title, TextRole::titleSmall, card);
  titleLabel->setObjectName(QStringLiteral("kb_ingest_title"));
  header->addWidget(titleLabel, 1);
  auto* percent = ui::label(QStringLiteral("%1%").arg(qRound(progress.progressPercent)), TextRole::titleSmall, card);
  percent->setObjectName(QStringLiteral("kb_ingest_percent"));
  header->addWidget(percent);
  column->addLayout(header);

  if (progress.isActive()) {
    auto* timeline = new PipelineTimeline(card);
    timeline->setSnapshot(computePipelineSnapshot(progress), texts);
    column->addWidget(timeline);
  }
  column->addWidget(bar(progress.progressPercent / 100.0, 6, card, ui::primary));

  auto* counts = new QHBoxLayout;
  counts->setSpacing(Spacing::xl);
  const auto badge = [&](const char* iconName, const QString& name, int count, ChipTone tone, bool neutral) {
    auto* b = new QWidget(card);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(Insets::none);
    l->setSpacing(3);
    const auto color = [tone, neutral](const QWidget* w) {
      return neutral ? toQColor(ThemeContextX::statusVisual(w).neutral) : ui::toneColor(w, tone);
    };
    l->addWidget(core::widgets::pageIcon(QString::fromLatin1(iconName), 14, color, b));
    auto* t = ui::label(statusLabel(name, texts) + QLatin1Char(' ') + QString::number(count), TextRole::labelSmall, b);
    core::theme::onThemeChange(t, [t, color] { t->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(color(t)))); });
    l->addWidget(t);
    counts->addWidget(b);
  };
  badge("schedule", QStringLiteral("pending"), progress.pendingCount, ChipTone::none, true);
  badge("sync", QStringLiteral("processing"), progress.processingCount, ChipTone::info, false);
  badge("check_circle", QStringLiteral("completed"), progress.completedCount, ChipTone::success, false);
  if (progress.failedCount > 0) badge("error", QStringLiteral("failed"), progress.failedCount, ChipTone::statusError, false);
  if (progress.cancelledCount > 0) badge("block", QStringLiteral("cancelled"), progress.cancelledCount, ChipTone::none, true);
  counts->addStretch(1);
  column->addLayout(counts);

  if (!progress.activeFiles.isEmpty()) {
    auto* toggle = new QPushButton(card);
    toggle->setObjectName(QStringLiteral("kb_ingest_details_toggle"));
    core::theme::setVariant(toggle, "variant", "text");
    toggle->setText(expanded_ ? ui::tr(texts, "kb.ingest.hide_files", "收起文件详情")
                              : ui::tr(texts, "kb.ingest.show_files", "查看处理中的文件 ({count})",
                                       {{QStringLiteral("count"), QVariant(QString::number(progress.activeFiles.size()))}}));
    ui::setButtonIcon(toggle, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), ui::primary);
    const IngestBatchProgress copy = progress;
    connect(toggle, &QPushButton::clicked, this, [this, copy, texts] {
      expanded_ = !expanded_;
      showCard(copy, texts);
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    if (expanded_) {
      for (const auto& file : progress.activeFiles) column->addWidget(fileEntry(file, texts, card));
    }
  }

  auto* footer = new QHBoxLayout;
  // The task monitor shows this base's tasks one by one.
  auto* details = new QPushButton(ui::tr(texts, "kb.ingest.view_details", "查看详细任务"), card);
  details->setObjectName(QStringLiteral("kb_ingest_view_details"));
  core::theme::setVariant(details, "variant", "text");
  ui::setButtonIcon(details, QStringLiteral("monitor"), ui::primary);
  connect(details, &QPushButton::clicked, this, [this] {
    for (const QWidget* at = this; at != nullptr; at = at->parentWidget()) {
      if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
        shell->router()->go(QStringLiteral("/task-monitor?knowledgeBaseId=") +
                            QString::fromUtf8(QUrl::toPercentEncoding(knowledgeBaseId_)));
        return;
      }
    }
  });
  footer->addWidget(details);
  footer->addStretch(1);
  column->addLayout(footer);
  // Offered for any running batch, also one started before this session: the stream follows the
  // base's running batch when no id is known, and so does the cancel.
  if (progress.isActive()) {
    auto* cancel = new QPushButton(ui::tr(texts, "kb.ingest.cancel_action", "取消导入"), card);
    cancel->setObjectName(QStringLiteral("knowledge-ingest-cancel"));
    core::theme::setVariant(cancel, "variant", "text");
    ui::setButtonIcon(cancel, cancelling_ ? QStringLiteral("hourglass_top") : QStringLiteral("stop_circle"),
                      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).error); });
    cancel->setEnabled(!cancelling_);
    connect(cancel, &QPushButton::clicked, this, [this] { (void)cancelBatch(); });
    footer->addWidget(cancel);
  }
  auto* wrap = new QWidget(this);
  auto* margins = new QVBoxLayout(wrap);
  margins->setContentsMargins(Spacing::xxl, Spacing::lg, Spacing::xxl, Spacing::xs);
  margins->addWidget(card);
  content_ = wrap;
  root_->addWidget(wrap);
}

QString cancelOutcomeText(const CancelIngestBatchResult& result, const Texts& texts) {
  switch (result.outcome) {
    case CancelIngestBatchOutcome::cancelled:
    case CancelIngestBatchOutcome::alreadyTerminal:
      if (result.repairRequired) return ui::tr(texts, "kb.ingest.cancel_repair_required", "导入已取消，索引清理将在后台修复");
      return result.outcome == CancelIngestBatchOutcome::cancelled
                 ? ui::tr(texts, "kb.ingest.cancel_success", "已取消 {count} 个任务",
                          {{QStringLiteral("count"), QVariant(QString::number(result.cancelledTaskCount))}})
                 : ui::tr(texts, "kb.ingest.cancel_already_terminal", "导入批次已结束");
    case CancelIngestBatchOutcome::notFound: return ui::tr(texts, "kb.ingest.cancel_not_found", "未找到当前导入批次");
    case CancelIngestBatchOutcome::serviceUnavailable: return ui::tr(texts, "kb.ingest.cancel_unavailable", "导入服务暂不可用");
    case CancelIngestBatchOutcome::invalidArgument:
    case CancelIngestBatchOutcome::failed: break;
  }
  return ui::tr(texts, "kb.ingest.cancel_failed", "取消导入失败，请稍后重试");
}

QCoro::Task<void> IngestTimelineBanner::cancelBatch() {
  auto* container = scope();
  if (container == nullptr || cancelling_) co_return;
  QPointer<IngestTimelineBanner> self(this);
  const QString kbId = knowledgeBaseId_;
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto* dialog = core::widgets::AppDialog::confirm(
      this, ui::tr(texts, "kb.ingest.cancel_confirm_title", "取消当前导入？"),
      ui::tr(texts, "kb.ingest.cancel_confirm_message", "将停止当前批次中尚未完成的文件处理，已完成的文件不受影响。"),
      ui::tr(texts, "kb.ingest.cancel_confirm_action", "确认取消"),
      {.cancelLabel = ui::tr(texts, "common.cancel", "返回"), .confirmKey = QStringLiteral("knowledge-ingest-cancel-confirm")});
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  if (!self || self->scope() != container || answer != std::optional<bool>(true) || self->cancelling_) co_return;
  // The batch this session submitted, or none: then the node agent's running batch of the base,
  // as the progress stream follows it.
  const QString batchId = container->read(activeIngestBatchIdProvider(kbId)).value_or(QString());
  self->cancelling_ = true;
  self->scheduleUpdate();
  std::optional<CancelIngestBatchResult> result;
  std::exception_ptr failure;
  try {
    result = co_await container->read(kbIngestGatewayProvider)->cancelIngestBatch(batchId, kbId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || self->scope() != container) co_return;
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    feedback.error(core::services::publicErrorMessage(failure), ui::tr(texts, "kb.ingest.cancel_failed", "取消导入失败"));
  } else if (result->outcome == CancelIngestBatchOutcome::cancelled ||
             result->outcome == CancelIngestBatchOutcome::alreadyTerminal) {
    container->invalidate(ingestProgressProvider(kbId));
    container->invalidate(kbFileListProvider(kbId));
    feedback.success(cancelOutcomeText(*result, texts));
  } else {
    feedback.error(cancelOutcomeText(*result, texts));
  }
  self->cancelling_ = false;
  self->scheduleUpdate();
}

}  // namespace features::knowledge_base
