/*
 * Shows the processing detail of one knowledge-base file and sends feedback on its graph evidence.
 * The dialog first draws what the list row already knows, then fetches the detail and draws again.
 * Every change of state (loading, error, detail, feedback in flight, language) ends in refresh,
 * which compares each section's data with what it last showed and rebuilds only sections that
 * differ. Both network calls are coroutines that may outlive the widget, so they check for it
 * after each wait. The title row and action buttons are created here but live in the surrounding
 * dialog frame.
 */
#include "features/knowledge/bases/presentation/kb_file_detail_dialog.h"

#include "core/feedback/caught_failure.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/value_slot.h"
#include "features/knowledge/bases/presentation/categories/category_label_helper.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <tuple>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using detail_ui::InfoRow;
using detail_ui::ProgressRow;
using detail_ui::StatusRow;

// Plain digits without group separators, also used for both halves of "3/10" texts.
QString detailNum(qint64 v) { return QString::number(v); }

// A box in one of the status colour sets, with an optional leading icon.
QFrame* notice(const QString& name, const QString& iconName, const QString& text, bool warning, QWidget* parent) {
  // The warning flag picks one whole colour set, for background, border, text and icon alike;
  // false means the error set.
  auto* box = new QFrame(parent);
  box->setObjectName(name);
  core::theme::onThemeChange(box, [box, warning] {
    const auto& v = ThemeContextX::statusVisual(box);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }"
                                      "#%1 QLabel { color: %4; }")
                           .arg(box->objectName(), ui::css(toQColor(warning ? v.warningBackground : v.errorBackground)),
                                ui::css(toQColor(warning ? v.warningBorder : v.errorBorder)),
                                ui::css(toQColor(warning ? v.warningText : v.errorText))));
  });
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::md);
  // The error section passes no icon name and gets the bare text.
  if (!iconName.isEmpty()) {
    row->addWidget(core::widgets::pageIcon(
                       iconName, 18,
                       [warning](const QWidget* w) {
                         // Looked up at paint level from the icon's own theme, so the icon follows
                         // the box when the theme changes.
                         const auto& v = ThemeContextX::statusVisual(w);
                         return toQColor(warning ? v.warning : v.error);
                       },
                       box),
                   0, Qt::AlignTop);
  }
  auto* l = ui::label(text, TextRole::bodySmall, box);
  l->setWordWrap(true);
  // Lets the user mark and copy the message.
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(l, 1);
  return box;
}

// Returned without a parent. The dialog frame takes the button over; until then the destructor of
// KBFileDetailDialog is responsible for it.
QPushButton* action(const QString& name, const QString& text, const QString& iconName) {
  auto* b = new QPushButton(core::widgets::escapeMnemonics(text));
  b->setObjectName(name);
  core::theme::setVariant(b, "variant", "text");
  if (!iconName.isEmpty()) ui::setButtonIcon(b, iconName, ui::primary);
  return b;
}

}  // namespace

// One slot per section, each kept while what it shows stays equal: a change (the detail's answer,
// a feedback sent) makes again only the sections it touches, so the others, their focus and the
// scroll stay.
struct KBFileDetailDialog::Sections {
  using Lang = int;
  // All slots share one parent. Their order on screen comes from the layout in the constructor,
  // not from the order here.
  explicit Sections(QWidget* parent)
      : notice(parent), basic(parent), processing(parent), quality(parent), index(parent), ocr(parent), embedding(parent),
        evidence(parent), failure(parent), categories(parent) {}
  // The only key without a language: the text is already translated, so a change of language
  // changes the key itself.
  core::widgets::ValueSlot<QString> notice;
  // In order: formatted size, MIME type, path and full SHA-256.
  core::widgets::ValueSlot<std::tuple<QString, QString, QString, QString, Lang>> basic;
  core::widgets::ValueSlot<std::tuple<FileProcessingStatus, QString, Lang>> processing;
  core::widgets::ValueSlot<std::tuple<FileQualityDiagnostic, Lang>> quality;
  core::widgets::ValueSlot<std::tuple<FileIndexDiagnostic, Lang>> index;
  // The summary is part of the key next to the detail, because the stage rows are built from the
  // summary until a detail arrives. The embedding slot works the same way.
  core::widgets::ValueSlot<std::tuple<FileProcessingSummary, std::optional<OCRProcessingDetail>, Lang>> ocr;
  core::widgets::ValueSlot<std::tuple<FileProcessingSummary, std::optional<EmbeddingProcessingDetail>, Lang>> embedding;
  // Feedback in flight is left out on purpose of this key: sending one must not rebuild the tiles
  // and lose focus. showSubmitting updates the buttons instead.
  core::widgets::ValueSlot<std::tuple<QList<KGEntityEvidence>, QList<KGRelationEvidence>, Lang>> evidence;
  core::widgets::ValueSlot<std::tuple<QString, Lang>> failure;
  core::widgets::ValueSlot<std::tuple<QStringList, Lang>> categories;
};

// Only builds and draws from the list row; it starts no request. Whoever creates the dialog must
// call fetchDetail, as showKBFileDetailDialog does once the frame is open.
KBFileDetailDialog::KBFileDetailDialog(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file,
                                       QWidget* parent)
    : ConsumerWidget(parent), gateway_(std::move(gateway)), knowledgeBaseId_(std::move(knowledgeBaseId)), file_(std::move(file)) {
  setObjectName(QStringLiteral("kb_file_detail"));
  const Texts texts = textsAt(parent);

  titleRow_ = new QWidget(this);
  titleRow_->setObjectName(QStringLiteral("kb_file_detail_title"));
  auto* title = new QHBoxLayout(titleRow_);
  title->setContentsMargins(Insets::none);
  title->setSpacing(Spacing::lg);
  // A drawn stand-in for the file's emoji, which not every desktop has a font for.
  title->addWidget(core::widgets::pageIcon(fileIconName(file_), 24, ui::primary, titleRow_));
  auto* name = new core::widgets::ElidedText(file_.fileName, titleRow_);
  name->setObjectName(QStringLiteral("kb_file_detail_name"));
  name->setMaxLines(1);
  name->setTextRole(TextRole::titleLarge);
  // The visible name may be elided, so assistive tools get the whole one.
  name->setAccessibleName(file_.fileName);
  title->addWidget(name, 1);
  titleRing_ = new core::widgets::ProgressRing(20, false, titleRow_);
  titleRing_->setObjectName(QStringLiteral("kb_file_detail_loading"));
  core::widgets::setAccessibleRole(titleRing_, QAccessible::Animation);
  titleRing_->setAccessibleName(ui::tr(texts, "kb.file_detail.loading", "正在读取处理详情…"));
  title->addWidget(titleRing_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("kb_file_detail_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget;
  body_ = new QVBoxLayout(inner);
  body_->setContentsMargins(Spacing::none, Spacing::none, Spacing::md, Spacing::none);
  content_ = new QWidget(inner);
  content_->setObjectName(QStringLiteral("kb_file_detail_content"));
  auto* sectionColumn = new QVBoxLayout(content_);
  sectionColumn->setContentsMargins(Insets::none);
  sectionColumn->setSpacing(Spacing::xlPlus);
  // Must exist before the refresh at the end of this constructor, which dereferences it.
  sections_ = std::make_unique<Sections>(content_);
  // This list fixes the order of the sections from top to bottom. The holders stay in place while
  // their contents come and go, so a section that appears late still lands in its own position.
  for (auto* holder : {sections_->notice.holder(), sections_->basic.holder(), sections_->processing.holder(),
                       sections_->quality.holder(), sections_->index.holder(), sections_->ocr.holder(),
                       sections_->embedding.holder(), sections_->evidence.holder(), sections_->failure.holder(),
                       sections_->categories.holder()}) {
    sectionColumn->addWidget(holder);
  }
  body_->addWidget(content_);
  // Takes the spare height, so a few short sections stay at the top instead of spreading out.
  body_->addStretch(1);
  scroll->setWidget(inner);
  column->addWidget(scroll);

  chunks_ = action(QStringLiteral("kb_file_detail_view_chunks"), ui::tr(texts, "kb.file_detail.view_chunks", "查看分块"),
                   QStringLiteral("segment"));
  // No index: the viewer is opened for the file as a whole, not for the chunk of an evidence tile.
  connect(chunks_, &QPushButton::clicked, this, [this] { openChunkViewer(std::nullopt); });
  reload_ = action(QStringLiteral("kb_file_detail_reload"), ui::tr(texts, "common.refresh", "刷新"), QStringLiteral("refresh"));
  connect(reload_, &QPushButton::clicked, this, &KBFileDetailDialog::reload);
  close_ = action(QStringLiteral("kb_file_detail_close"), ui::tr(texts, "common.close", "关闭"), QString());
  connect(close_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  refresh();
}

KBFileDetailDialog::~KBFileDetailDialog() {
  // The actions live in the dialog frame; without one they belong to nobody.
  for (QPushButton* b : {chunks_, reload_, close_}) {
    // A button with a parent is deleted by that parent, so deleting it here as well would free it
    // twice.
    if (b != nullptr && b->parent() == nullptr) delete b;
  }
}

// The fetched record replaces the list row once there is one. The reference points into detail_ or
// file_ and must not be held across a later answer, which overwrites detail_.
const KBFile& KBFileDetailDialog::shownFile() const { return detail_ ? detail_->file : file_; }

bool KBFileDetailDialog::isFeedbackSubmitting(KGQualityFeedbackTargetKind kind, const QString& targetId) const {
  return submitting_.contains(feedbackKey(kind, targetId));
}

// The old detail stays, so its sections remain visible during the new request. The loading flag is
// set before the fetch because fetchDetail draws first, which hides this button and prevents a
// second click.
void KBFileDetailDialog::reload() {
  loading_ = true;
  error_.reset();
  (void)fetchDetail();
}

QCoro::Task<void> KBFileDetailDialog::fetchDetail() {
  // Closing the dialog deletes the widget while the request may still run. The guard, and the
  // copies below it, keep the coroutine from depending on this across the wait.
  QPointer<KBFileDetailDialog> self(this);
  auto gateway = gateway_;
  const QString fileRecordId = file_.fileRecordId;
  const QString knowledgeBaseId = knowledgeBaseId_;
  // Runs before the first wait, so the ring shows at once and a notice cleared by reload
  // disappears.
  refresh();
  std::optional<FileProcessingDetailResult> detail;
  std::optional<QString> error;
  try {
    detail = co_await gateway->getFileProcessingDetail(fileRecordId, knowledgeBaseId);
  } catch (...) {
    // Kept as text and handled after the try block, so success and failure both pass the same
    // check that the widget still exists.
    error = core::services::publicErrorMessage(std::current_exception());
  }
  // Must come before any member is touched: after the wait this may already be gone.
  if (!self) co_return;
  loading_ = false;
  if (error) {
    // A failure leaves detail_ alone. The notice then stands above the list row's data, or above
    // the previous detail after a failed reload.
    error_ = error;
  } else {
    detail_ = std::move(detail);
  }
  refresh();
}

// Sends one judgement and reports the outcome as a message. The evidence itself is not fetched
// again, so the tiles look the same afterwards.
QCoro::Task<void> KBFileDetailDialog::submitFeedback(KGQualityFeedbackTargetKind kind, QString targetId, double score,
                                                     QString reason) {
  const QString key = feedbackKey(kind, targetId);
  // The buttons are off while their target is in flight; a second call for it sends nothing either.
  if (submitting_.contains(key)) co_return;
  QPointer<KBFileDetailDialog> self(this);
  auto gateway = gateway_;
  // Entered before the wait: this makes the check above catch a second click on the same target,
  // while feedback for other targets can run at the same time.
  submitting_.insert(key);
  // The evidence key has not changed, so this only switches the target's buttons off.
  refresh();
  std::optional<QString> error;
  std::exception_ptr failure;
  try {
    co_await gateway->submitKGQualityFeedback(kind, targetId, score, reason);
  } catch (...) {
    // Both forms are needed later: the exception for the failure report and its public text for
    // the translated sentence.
    failure = std::current_exception();
    error = core::services::publicErrorMessage(failure);
  }
  if (!self) co_return;
  // Without a scope there is no message, but the steps below still run and release the buttons.
  if (auto* container = core::state::findScope(this)) {
    const Texts texts = container->read(core::i18n::effectiveI18nProvider);
    auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
    if (error) {
      core::feedback::postFailure(
          feedback, core::feedback::publicFailureTold(failure, ui::tr(texts, "kb.knowledge_graph.feedback_failed", "反馈提交失败：{error}",
                                                                      {{QStringLiteral("error"), QVariant(*error)}})));
    } else {
      feedback.success(ui::tr(texts, "kb.knowledge_graph.feedback_recorded", "已记录你的反馈"));
    }
  }
  // Done after success and failure alike, so a failed judgement can be sent again. Without it the
  // target's buttons would stay off for as long as the dialog lives.
  submitting_.remove(key);
  refresh();
}

// Passes the shown file, so the viewer gets the fetched record when there is one. The task is not
// awaited, and this dialog stays open beneath the viewer.
void KBFileDetailDialog::openChunkViewer(std::optional<int> chunkIndex) {
  (void)showKBChunkViewerDialog(this, knowledgeBaseId_, shownFile(), chunkIndex);
}

void KBFileDetailDialog::updateView() {
  // Watching, not just reading, makes this method run again when the language changes.
  const Texts texts = watch(core::i18n::effectiveI18nProvider);
  // The buttons and the title ring lie outside the section slots, so they are translated by hand
  // here. The sections follow through the language in their keys.
  chunks_->setText(ui::tr(texts, "kb.file_detail.view_chunks", "查看分块"));
  reload_->setText(ui::tr(texts, "common.refresh", "刷新"));
  close_->setText(ui::tr(texts, "common.close", "关闭"));
  titleRing_->setAccessibleName(ui::tr(texts, "kb.file_detail.loading", "正在读取处理详情…"));
  refresh();
}

// Unlike quality, index and evidence, both stages are shown even before the detail arrives, with
// numbers from the summary. Once a stage has its detail, its rows come from that.
void KBFileDetailDialog::showStages(const Texts& texts, int language) {
  const auto& s = shownFile().processingSummary;
  const auto ocrDetail = detail_ ? detail_->ocrDetail : std::nullopt;
  const auto embeddingDetail = detail_ ? detail_->embeddingDetail : std::nullopt;
  const QString statusLabel = ui::tr(texts, "kb.file_detail.status", "状态");
  const QString pagesLabel = ui::tr(texts, "kb.file_detail.pages", "页数");
  const QString chunksLabel = ui::tr(texts, "kb.file_detail.chunks", "分块");
  const QString tokensLabel = ui::tr(texts, "kb.file_detail.tokens", "词元");
  const QString providerLabel = ui::tr(texts, "kb.file_detail.provider", "提供方");
  const QString durationLabel = ui::tr(texts, "kb.file_detail.duration", "耗时");
  const QString errorLabel = ui::tr(texts, "kb.file_detail.error", "错误");

  (void)sections_->ocr.show(std::tuple(s, ocrDetail, language), [&](const auto&, QWidget* holder) {
    // Filled in by detail_ui::section with the layout that takes the rows. The section widget is
    // what the slot receives, and the rows are its children.
    QVBoxLayout* rows = nullptr;
    auto* ocr = detail_ui::section(ui::tr(texts, "kb.file_detail.section.ocr", "文字识别"), holder, &rows);
    ocr->setObjectName(QStringLiteral("kb_file_detail_ocr"));
    const StageView ocrView = ocrStage(s, ocrDetail, texts);
    rows->addWidget(new StatusRow(statusLabel, ocrView.status, ocrView.text, ocr));
    rows->addWidget(new ProgressRow(ocrView.progress, ocr));
    // Decided per stage: an answer may carry a detail for one stage and not for the other. With 3
    // of 10 pages done in the summary the row reads "3/10".
    if (!ocrDetail) {
      rows->addWidget(new InfoRow(pagesLabel, detailNum(s.ocrPagesDone) + QLatin1Char('/') + detailNum(s.ocrPagesTotal), ocr));
    } else {
      const auto& d = *ocrDetail;
      rows->addWidget(new InfoRow(pagesLabel, detailNum(d.pagesDone) + QLatin1Char('/') + detailNum(d.pagesTotal), ocr));
      // Some types have no name to show; their row is left out.
      if (const auto engine = ocrEngineName(d.ocrType, texts)) {
        auto* row = new InfoRow(ui::tr(texts, "kb.file_detail.ocr_engine", "识别引擎"), *engine, ocr);
        row->setObjectName(QStringLiteral("kb_file_detail_ocr_engine"));
        rows->addWidget(row);
      }
      if (!d.provider.isEmpty()) rows->addWidget(new InfoRow(providerLabel, d.provider, ocr));
      if (!d.model.isEmpty()) rows->addWidget(new InfoRow(ui::tr(texts, "kb.file_detail.model", "Model"), d.model, ocr));
      // Null when there is no quality to sum up, and then the extra gap is left out too.
      if (auto* quality = detail_ui::ocrQualitySummary(d, texts, ocr)) {
        rows->addSpacing(2);
        rows->addWidget(quality);
      }
      // A duration of 0 is treated as not known and gets no row.
      if (d.durationMs > 0) rows->addWidget(new InfoRow(durationLabel, formattedDuration(d.durationMs, texts), ocr));
      if (!d.errorMessage.isEmpty()) rows->addWidget(new InfoRow(errorLabel, d.errorMessage, ocr));
    }
    return ocr;
  });

  (void)sections_->embedding.show(std::tuple(s, embeddingDetail, language), [&](const auto&, QWidget* holder) {
    QVBoxLayout* rows = nullptr;
    auto* embedding = detail_ui::section(ui::tr(texts, "kb.file_detail.section.embedding", "向量化"), holder, &rows);
    embedding->setObjectName(QStringLiteral("kb_file_detail_embedding"));
    const StageView embeddingView = embeddingStage(s, embeddingDetail, texts);
    rows->addWidget(new StatusRow(statusLabel, embeddingView.status, embeddingView.text, embedding));
    rows->addWidget(new ProgressRow(embeddingView.progress, embedding));
    // The tokens are a plain total, with no done part, in the summary as in the detail.
    if (!embeddingDetail) {
      rows->addWidget(new InfoRow(chunksLabel, detailNum(s.chunksDone) + QLatin1Char('/') + detailNum(s.chunksTotal), embedding));
      rows->addWidget(new InfoRow(tokensLabel, detailNum(s.tokensTotal), embedding));
    } else {
      const auto& d = *embeddingDetail;
      rows->addWidget(new InfoRow(chunksLabel, detailNum(d.chunksDone) + QLatin1Char('/') + detailNum(d.chunksTotal), embedding));
      rows->addWidget(new InfoRow(tokensLabel, detailNum(d.tokensTotal), embedding));
      if (!d.embedProvider.isEmpty()) rows->addWidget(new InfoRow(providerLabel, d.embedProvider, embedding));
      if (!d.embedModel.isEmpty()) {
        rows->addWidget(new InfoRow(ui::tr(texts, "kb.file_detail.model", "Model"), d.embedModel, embedding));
      }
      // A dimension of 0 means none was reported, so the row would only mislead.
      if (d.embedDimension > 0) {
        rows->addWidget(
            new InfoRow(ui::tr(texts, "kb.file_detail.dimensions", "Dimensions"), detailNum(d.embedDimension), embedding));
      }
      if (d.durationMs > 0) rows->addWidget(new InfoRow(durationLabel, formattedDuration(d.durationMs, texts), embedding));
      if (!d.errorMessage.isEmpty()) rows->addWidget(new InfoRow(errorLabel, d.errorMessage, embedding));
    }
    return embedding;
  });
}

// Brings the widget in line with the current state and may be called at any time after the slots
// exist; with nothing changed, the sections stay as they are. The conditional ones receive nullopt
// when there is nothing to show.
void KBFileDetailDialog::refresh() {
  const Texts texts = textsAt(this);
  // Part of nearly every key, so that a new language rebuilds sections whose data is unchanged. -1
  // marks that no texts were found.
  const int language = texts ? static_cast<int>(texts->language()) : -1;
  titleRing_->setVisible(loading_);
  // The ring and the two buttons take turns: neither a reload nor the chunk viewer can be started
  // from here while a load runs.
  chunks_->setVisible(!loading_);
  reload_->setVisible(!loading_);
  const KBFile& f = shownFile();
  auto& sections = *sections_;

  // Appears together with the sections below, not in their place, since the list row still has
  // something to tell.
  const auto partial = error_ ? std::optional(ui::tr(texts, "kb.file_detail.partial_load",
                                                     "处理详情未能读取，以下为列表中的信息：{error}",
                                                     {{QStringLiteral("error"), QVariant(*error_)}}))
                              : std::nullopt;
  (void)sections.notice.show(partial, [](const QString& text, QWidget* holder) -> QWidget* {
    return notice(QStringLiteral("kb_file_detail_error"), QStringLiteral("warning_amber"), text, true, holder);
  });

  (void)sections.basic.show(std::tuple(f.formattedSize(), f.mimeType, f.filePath, f.fileSha256, language),
                            [&](const auto&, QWidget* holder) {
                              QVBoxLayout* rows = nullptr;
                              auto* basic = detail_ui::section(
                                  ui::tr(texts, "kb.file_detail.section.basic_info", "基本信息"), holder, &rows);
                              basic->setObjectName(QStringLiteral("kb_file_detail_basic"));
                              rows->addWidget(new InfoRow(ui::tr(texts, "kb.file_detail.file_size", "大小"), f.formattedSize(), basic));
                              rows->addWidget(new InfoRow(ui::tr(texts, "kb.file_detail.mime_type", "类型"), f.mimeType, basic));
                              // Path and hash are left out when empty, while size and type always
                              // have a row.
                              if (!f.filePath.isEmpty()) {
                                rows->addWidget(new InfoRow(ui::tr(texts, "kb.file_detail.file_path", "路径"), f.filePath, basic));
                              }
                              // Only the row shows the short form. The key holds the full hash, so
                              // a change past the visible part still counts as a change.
                              if (!f.fileSha256.isEmpty()) {
                                rows->addWidget(new InfoRow(ui::tr(texts, "kb.file_detail.sha256", "SHA256"),
                                                            shortSha256(f.fileSha256), basic));
                              }
                              return basic;
                            });

  (void)sections.processing.show(
      std::tuple(f.effectiveStatus(), fileStatusText(f, texts), language), [&](const auto& shown, QWidget* holder) {
        QVBoxLayout* rows = nullptr;
        auto* processing =
            detail_ui::section(ui::tr(texts, "kb.file_detail.section.processing_status", "处理进度"), holder, &rows);
        processing->setObjectName(QStringLiteral("kb_file_detail_processing"));
        // Read from the slot's value, so the row shows exactly what was compared: first the
        // status, then its text.
        rows->addWidget(new StatusRow(ui::tr(texts, "kb.file_detail.overall_status", "整体状态"), std::get<0>(shown),
                                      std::get<1>(shown), processing));
        return processing;
      });

  (void)sections.quality.show(f.qualityDiagnostic.hasIssue() ? std::optional(std::tuple(f.qualityDiagnostic, language))
                                                             : std::nullopt,
                              [&](const auto& shown, QWidget* holder) {
                                QVBoxLayout* rows = nullptr;
                                auto* quality = detail_ui::section(ui::tr(texts, "kb.quality.section", "质量提示"), holder, &rows);
                                quality->setObjectName(QStringLiteral("kb_file_detail_quality"));
                                rows->addWidget(detail_ui::fileQualityBadges(std::get<0>(shown), texts, quality));
                                return quality;
                              });

  (void)sections.index.show(detail_ && detail_->indexDiagnostic
                                ? std::optional(std::tuple(*detail_->indexDiagnostic, language))
                                : std::nullopt,
                            [&](const auto& shown, QWidget* holder) {
                              return detail_ui::fileIndexDiagnosticSection(std::get<0>(shown), texts, holder);
                            });

  showStages(texts, language);

  // Either list is enough; kgEvidenceSection leaves out the heading of an empty one. Testing here
  // also means it is not called with both empty, where it would return null.
  const bool evidence = detail_ && (!detail_->kgEntities.isEmpty() || !detail_->kgRelations.isEmpty());
  (void)sections.evidence.show(
      evidence ? std::optional(std::tuple(detail_->kgEntities, detail_->kgRelations, language)) : std::nullopt,
      [&](const auto& shown, QWidget* holder) {
        // The submit and open callbacks are copied into click handlers that outlast this refresh,
        // so they hold a guarded pointer instead of references to locals.
        QPointer<KBFileDetailDialog> self(this);
        KGEvidenceCallbacks callbacks;
        // A bare this is enough here: feedbackButtons asks while the section is being built and
        // does not store the callback.
        callbacks.isFeedbackSubmitting = [this](KGQualityFeedbackTargetKind kind, const QString& id) {
          return isFeedbackSubmitting(kind, id);
        };
        callbacks.onSubmitFeedback = [self](KGQualityFeedbackTargetKind kind, QString id, double score, QString reason) {
          if (self) (void)self->submitFeedback(kind, id, score, std::move(reason));
        };
        callbacks.onOpenChunk = [self](std::optional<int> index) {
          if (self) self->openChunkViewer(index);
        };
        return kgEvidenceSection(std::get<0>(shown), std::get<1>(shown), callbacks, texts, holder);
      });
  // Has to follow the evidence slot, because it works on the buttons now on screen. A rebuilt
  // section has asked for its state already; a kept one learns of a sent or finished feedback only
  // here.
  showSubmitting();

  (void)sections.failure.show(
      f.errorMessage.isEmpty() ? std::nullopt : std::optional(std::tuple(f.errorMessage, language)),
      [&](const auto& shown, QWidget* holder) {
        QVBoxLayout* rows = nullptr;
        auto* error = detail_ui::section(ui::tr(texts, "kb.file_detail.section.error_info", "错误信息"), holder, &rows);
        error->setObjectName(QStringLiteral("kb_file_detail_error_info"));
        // No icon and the error colours, since this is the file's own failure, unlike the warning
        // about a detail that could not be read.
        rows->addWidget(notice(QStringLiteral("kb_file_detail_error_box"), QString(), std::get<0>(shown), false, error));
        return error;
      });

  (void)sections.categories.show(
      f.labels.isEmpty() ? std::nullopt : std::optional(std::tuple(f.labels, language)), [&](const auto& shown, QWidget* holder) {
        QVBoxLayout* rows = nullptr;
        auto* categories =
            detail_ui::section(ui::tr(texts, "kb.file_detail.section.file_category", "文件分类"), holder, &rows);
        categories->setObjectName(QStringLiteral("kb_file_detail_categories"));
        // Built with the dialog as context, then moved under the section that shows it.
        auto* tags = CategoryLabelHelper::buildMediumTagList(this, std::get<0>(shown), texts);
        tags->setParent(categories);
        rows->addWidget(tags);
        return categories;
      });
}

// A feedback in flight holds its target's two buttons; the section itself stays.
void KBFileDetailDialog::showSubmitting() {
  // Null while the file has no evidence on show.
  QWidget* section = sections_->evidence.block();
  if (section == nullptr) return;
  const QString confirm = QStringLiteral("kg-quality-feedback-confirm-");
  const QString reject = QStringLiteral("kg-quality-feedback-reject-");
  for (auto* button : section->findChildren<QToolButton*>()) {
    const QString name = button->objectName();
    // The length of the matching prefix, or -1 for other buttons in the section, such as the one
    // that opens a chunk.
    const qsizetype prefix = name.startsWith(confirm) ? confirm.size() : name.startsWith(reject) ? reject.size() : -1;
    if (prefix < 0) continue;
    const QString target = name.mid(prefix);
    // Splits at the first dash only: "kg-quality-feedback-reject-entity-e-7" leaves "entity-e-7",
    // the dash is at 6, and the key becomes "entity:e-7", equal to what feedbackKey builds.
    const qsizetype dash = target.indexOf(QLatin1Char('-'));
    if (dash < 0) continue;
    const QString key = target.left(dash) + QLatin1Char(':') + target.mid(dash + 1);
    // Sets both states, so the same pass also switches buttons on again once their key has been
    // removed.
    button->setEnabled(!submitting_.contains(key));
  }
}

// Opens the dialog and finishes when it is closed. Without a scope around the context there is no
// gateway to read, and the call ends with nothing shown.
QCoro::Task<void> showKBFileDetailDialog(QWidget* context, QString knowledgeBaseId, KBFile file) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  // Taken before the file is moved into the form below.
  const QString title = file.fileName;
  // The context is the parent only during construction, so that the form can look up its texts
  // there. It is then detached, because the dialog frame becomes its home.
  auto* form = new KBFileDetailDialog(container->read(kbFileGatewayProvider), knowledgeBaseId, std::move(file), context);
  form->setParent(nullptr);
  // A fixed size keeps the dialog from jumping when sections arrive with the detail; longer
  // content scrolls inside.
  form->setFixedSize(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)),
                     core::widgets::responsiveDialogMaxHeight(context, 260, 620));
  core::widgets::ResponsiveDialog::Options o;
  // The frame places the title row and the buttons, while the form keeps its pointers to them and
  // goes on updating their text and visibility.
  o.title = form->titleRow();
  o.content = form;
  o.actions = {form->chunksButton(), form->reloadButton(), form->closeButton()};
  o.semanticLabel = title;
  o.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_file_detail_dialog"));
  // The dialog deletes itself on closing, and the form with it, possibly in the middle of a
  // request; the guards in fetchDetail and submitFeedback exist for this.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The detached form no longer reaches the scope through the context, so the dialog must share
  // it. Feedback messages and texts are looked up that way.
  core::widgets::shareScope(dialog, context);
  QObject::connect(form, &KBFileDetailDialog::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  // Returns at once, unlike exec, so the request below starts with the dialog already showing the
  // list row's data.
  dialog->open();
  (void)form->fetchDetail();
  // The fetch is not awaited; the caller waits for the dialog alone, even if it is closed before
  // the answer.
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
