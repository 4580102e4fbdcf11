/*
 * Turns the processing state of a knowledge base file into display texts and into the widgets of
 * its detail view. The first half is plain functions from domain values and a Texts to strings,
 * stage views and small decisions; they create no widgets. The second half, in detail_ui, calls
 * them while it builds rows, badges, notices and cards under the parent it is given. Colours
 * travel as functions of a widget instead of fixed values, so they can be worked out again when
 * the theme changes. Texts are fixed when a widget is built, so a change of language needs new
 * widgets. The label rows also watch their own width and move the same child widgets between a
 * one-line and a stacked layout.
 */
#include "features/knowledge/bases/presentation/kb_file_detail_parts.h"

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using S = FileProcessingStatus;

// A number goes into a text as a ready string. QString::number writes plain digits without
// grouping, so 12000 shows as 12000 in each language.
QVariant n(qint64 v) { return QVariant(QString::number(v)); }

}  // namespace

// The result is empty when no scope is found for the context. The functions here hand such an
// empty Texts on to ui::tr, each time with a fallback text beside the key.
Texts textsAt(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  return scope != nullptr ? scope->read(core::i18n::effectiveI18nProvider) : std::nullopt;
}

// Takes a fraction, not a percentage, and keeps one decimal: 0.8734 becomes 87.3%. The OCR
// confidences use this form, where a tenth can matter against the threshold.
QString formatPercent(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'); }

// Also takes a fraction, but rounds to a whole number, with halves going away from zero: 0.875 is
// 87.5 and becomes 88%.
QString wholePercent(double fraction) {
  return QString::number(static_cast<qint64>(std::llround(fraction * 100.0))) + QLatin1Char('%');
}

// Reads the effective status instead of a single stage's. Failed leaves the switch by break, so a
// value outside the four cases also gets the failed text; the other status switches here fall back
// to pending or neutral.
QString fileStatusText(const KBFile& file, const Texts& texts) {
  switch (file.effectiveStatus()) {
    case S::pending: return ui::tr(texts, "kb.file.status_text.pending", "Pending");
    case S::processing: return ui::tr(texts, "kb.file.status_text.processing", "Processing");
    case S::completed: return ui::tr(texts, "kb.file.status_text.completed", "Completed");
    case S::failed: break;
  }
  return ui::tr(texts, "kb.file.status_text.failed", "处理失败");
}

// The check for files that need no OCR comes before the switch, so it wins over whatever ocrStatus
// says. Otherwise a status of pending would be shown for work that will not come.
QString ocrProgressText(const FileProcessingSummary& s, const Texts& texts) {
  if (s.needsNoOcr()) return ui::tr(texts, "kb.file.ocr_progress.no_need", "已完成 (无需OCR)");
  switch (s.ocrStatus) {
    case S::completed:
      return ui::tr(texts, "kb.file.ocr_progress.completed", "已完成 ({pages} 页)", {{QStringLiteral("pages"), n(s.ocrPagesDone)}});
    case S::processing:
      return ui::tr(texts, "kb.file.ocr_progress.processing", "{done} / {total} 页",
                    {{QStringLiteral("done"), n(s.ocrPagesDone)}, {QStringLiteral("total"), n(s.ocrPagesTotal)}});
    case S::failed: return ui::tr(texts, "kb.file.progress.failed", "Failed");
    case S::pending: break;
  }
  return ui::tr(texts, "kb.file.progress.pending", "Pending");
}

// Pending has two wordings. With chunksTotal at 12 the text names the 12 waiting chunks; with 0
// there is no count to give yet and the plain pending text is used.
QString embeddingProgressText(const FileProcessingSummary& s, const Texts& texts) {
  switch (s.embeddingStatus) {
    case S::completed:
      return ui::tr(texts, "kb.file.embedding_progress.completed", "已完成 ({chunks} 块)",
                    {{QStringLiteral("chunks"), n(s.chunksDone)}});
    case S::processing:
      return ui::tr(texts, "kb.file.embedding_progress.processing", "处理中 {done} / {total} 块",
                    {{QStringLiteral("done"), n(s.chunksDone)}, {QStringLiteral("total"), n(s.chunksTotal)}});
    case S::failed: return ui::tr(texts, "kb.file.progress.failed", "Failed");
    case S::pending: break;
  }
  if (s.chunksTotal < 1) return ui::tr(texts, "kb.file.progress.pending", "Pending");
  return ui::tr(texts, "kb.file.embedding_progress.pending", "待处理 ({chunks} 块)", {{QStringLiteral("chunks"), n(s.chunksTotal)}});
}

// Picks the unit by size: below 1000 the milliseconds are shown as they are, from 60000 on it is
// minutes, and between them seconds, both with one decimal. So 850 stays 850 milliseconds, 1500
// gives 1.5 seconds and 90000 gives 1.5 minutes.
QString formattedDuration(qint64 ms, const Texts& texts) {
  if (ms < 1000) return ui::tr(texts, "kb.file.duration.milliseconds", "{value} 毫秒", {{QStringLiteral("value"), n(ms)}});
  if (ms >= 60000) {
    return ui::tr(texts, "kb.file.duration.minutes", "{value} 分钟",
                  {{QStringLiteral("value"), QVariant(QString::number(static_cast<double>(ms) / 60000.0, 'f', 1))}});
  }
  return ui::tr(texts, "kb.file.duration.seconds", "{value} 秒",
                {{QStringLiteral("value"), QVariant(QString::number(static_cast<double>(ms) / 1000.0, 'f', 1))}});
}

// Shortened for display, so the result must not be used to compare files. QString::left returns
// the whole string when it has fewer than 16 characters.
QString shortSha256(const QString& sha256) { return sha256.left(16) + QStringLiteral("..."); }

// Builds status, text and progress of the recognition stage from one of two sources: the summary
// while no detail is there, else the detail alone. The two are not mixed, so text and bar can't
// contradict each other by coming from different snapshots.
StageView ocrStage(const FileProcessingSummary& s, const std::optional<OCRProcessingDetail>& detail, const Texts& texts) {
  if (!detail) {
    // A file without need for OCR is presented as completed with a full bar, whatever its stored
    // status and progress. A completed stage also gets 1.0 here instead of the summary's own
    // progress.
    const bool noNeed = s.needsNoOcr();
    return {noNeed ? S::completed : s.ocrStatus, ocrProgressText(s, texts),
            noNeed || s.ocrStatus == S::completed ? 1.0 : s.ocrProgress};
  }
  const auto& d = *detail;
  // The detail has no flag for this, so it is read from three fields together: no pages in total,
  // none done and still pending. With pagesTotal at 5 the same status means that work is waiting.
  const bool noNeed = d.pagesTotal == 0 && d.pagesDone == 0 && d.status == S::pending;
  QString text;
  if (noNeed) {
    text = ui::tr(texts, "kb.file.ocr.completed_no_need", "无需识别");
  } else if (d.status == S::completed) {
    text = ui::tr(texts, "kb.file.ocr.completed_pages", "已完成（{pages} 页）", {{QStringLiteral("pages"), n(d.pagesDone)}});
  } else if (d.status == S::processing) {
    text = ui::tr(texts, "kb.file.ocr.processing", "识别中 {done}/{total} 页",
                  {{QStringLiteral("done"), n(d.pagesDone)}, {QStringLiteral("total"), n(d.pagesTotal)}});
  } else if (!d.errorMessage.isEmpty()) {
    text = ui::tr(texts, "kb.file.status.failed", "处理失败");
  } else {
    text = ui::tr(texts, "kb.file.status.pending", "待处理");
  }
  // The status must be replaced together with the text and the progress. Passing d.status on for a
  // file that needs no OCR would pair a finished text with a pending state.
  return {noNeed ? S::completed : d.status, text, noNeed ? 1.0 : d.progress};
}

// Works like ocrStage, with the summary as the stand-by until a detail exists. There is no skipped
// case here, so status and progress pass through unchanged; 4 of 20 chunks in processing reads
// 4/20 beside the progress the detail reports.
StageView embeddingStage(const FileProcessingSummary& s, const std::optional<EmbeddingProcessingDetail>& detail,
                         const Texts& texts) {
  if (!detail) return {s.embeddingStatus, embeddingProgressText(s, texts), s.embeddingProgress};
  const auto& d = *detail;
  QString text;
  if (d.status == S::completed) {
    text = ui::tr(texts, "kb.file.embedding.completed", "已完成（{chunks} 块）", {{QStringLiteral("chunks"), n(d.chunksDone)}});
  } else if (d.status == S::processing) {
    text = ui::tr(texts, "kb.file.embedding.processing", "向量化中 {done}/{total} 块",
                  {{QStringLiteral("done"), n(d.chunksDone)}, {QStringLiteral("total"), n(d.chunksTotal)}});
  } else if (!d.errorMessage.isEmpty()) {
    text = ui::tr(texts, "kb.file.status.failed", "处理失败");
  } else if (d.chunksTotal < 1) {
    // Without a chunk count the text stays general, the same split that embeddingProgressText
    // makes for the summary.
    text = ui::tr(texts, "kb.file.status.pending", "待处理");
  } else {
    text = ui::tr(texts, "kb.file.embedding.pending", "待处理（{chunks} 块）", {{QStringLiteral("chunks"), n(d.chunksTotal)}});
  }
  return {d.status, text, d.progress};
}

// Only 1 and 2 have a name. For other numbers, 0 included, the result is empty, so a caller must
// check it before showing an engine.
std::optional<QString> ocrEngineName(int ocrType, const Texts& texts) {
  if (ocrType == 1) return ui::tr(texts, "kb.file_detail.ocr_engine.local", "本地 OCR");
  if (ocrType == 2) return ui::tr(texts, "kb.file_detail.ocr_engine.vlm", "VLM");
  return std::nullopt;
}

// Unspecified, and a value outside the enum, end in the unknown text after the switch. Without a
// default branch, a compiler can still warn when a new state is added and not handled here.
QString indexStateLabel(DerivedIndexSyncState state, const Texts& texts) {
  using D = DerivedIndexSyncState;
  switch (state) {
    case D::pending: return ui::tr(texts, "kb.index.state.pending", "等待建立");
    case D::ready: return ui::tr(texts, "kb.index.state.ready", "已就绪");
    case D::repairRequired: return ui::tr(texts, "kb.index.state.repair_required", "需要修复");
    case D::suspended: return ui::tr(texts, "kb.index.state.suspended", "已暂停");
    case D::notRequired: return ui::tr(texts, "kb.index.state.not_required", "无需建立");
    case D::unspecified: break;
  }
  return ui::tr(texts, "kb.index.state.unspecified", "未知");
}

// Empty means that there is no reason to show: fileIndexDiagnosticSection then leaves out the
// whole row. A new code needs its own case, or it takes the same silent path as none.
std::optional<QString> indexFailureLabel(DerivedIndexFailureCode code, const Texts& texts) {
  using F = DerivedIndexFailureCode;
  switch (code) {
    case F::none: return std::nullopt;
    case F::textIndexWrite: return ui::tr(texts, "kb.index.failure.text_index_write", "文本索引写入失败");
    case F::vectorIndexWrite: return ui::tr(texts, "kb.index.failure.vector_index_write", "向量索引写入失败");
    case F::cancelled: return ui::tr(texts, "kb.index.failure.cancelled", "索引任务已取消");
    case F::sourceChanged: return ui::tr(texts, "kb.index.failure.source_changed", "源文件已变化");
    case F::missingFacts: return ui::tr(texts, "kb.index.failure.missing_facts", "缺少处理结果");
    case F::generationChanged: return ui::tr(texts, "kb.index.failure.generation_changed", "索引批次已更新");
    case F::stateUnknown: return ui::tr(texts, "kb.index.failure.state_unknown", "索引状态未知");
    case F::manifestMismatch: return ui::tr(texts, "kb.index.failure.manifest_mismatch", "索引清单不一致");
    case F::chunkConfigChanged: return ui::tr(texts, "kb.index.failure.chunk_config_changed", "分块配置已变更");
    case F::pluginVersionChanged: return ui::tr(texts, "kb.index.failure.plugin_version_changed", "处理插件版本已变更");
    case F::embeddingIdentityChanged:
      return ui::tr(texts, "kb.index.failure.embedding_identity_changed", "嵌入模型已变更");
    case F::analysisIdentityChanged:
      return ui::tr(texts, "kb.index.failure.analysis_identity_changed", "分析配置已变更");
  }
  return std::nullopt;
}

// Reduces the states of two indexes to one notice, and the order of the checks is the priority.
// With the text index suspended and the vector index in need of repair the answer is repair, since
// the first test looks at both indexes before suspension is considered.
IndexNotice indexNoticeFor(const FileIndexDiagnostic& d) {
  using D = DerivedIndexSyncState;
  if (d.textIndexState == D::repairRequired || d.vectorIndexState == D::repairRequired) return IndexNotice::repair;
  if (d.textIndexState == D::suspended || d.vectorIndexState == D::suspended) return IndexNotice::suspended;
  return IndexNotice::none;
}

// One non-empty field is enough. This guards chunkIdentityMatches: with nothing recorded on either
// side, a false there would be drawn as a mismatch although nothing was compared.
bool chunkIdentityKnown(const FileIndexDiagnostic& d) {
  return !d.expectedChunkConfigHash.isEmpty() || !d.actualChunkIdentityHash.isEmpty() || !d.chunkSourceSha256.isEmpty();
}

// The same guard for embeddingIdentityMatches, over the provider and model fields of the expected
// and the actual side.
bool embeddingIdentityKnown(const FileIndexDiagnostic& d) {
  return !d.expectedEmbeddingProviderId.isEmpty() || !d.expectedEmbeddingModelKey.isEmpty() ||
         !d.expectedEmbeddingModelName.isEmpty() || !d.actualEmbeddingProviderId.isEmpty() ||
         !d.actualEmbeddingModelName.isEmpty();
}

namespace detail_ui {

namespace {

using ColorOf = std::function<QColor(const QWidget*)>;

// A colour at an alpha out of 255, of a colour that follows the theme.
ColorOf tint(ColorOf color, int alpha) {
  // The base colour is asked for at each call and not stored, so the tint follows the theme as the
  // base does. The alpha runs to 255: 26 is about a tenth, 61 about a quarter.
  return [color = std::move(color), alpha](const QWidget* w) { return ui::withAlpha(color(w), alpha); };
}

QLabel* colouredLabel(const QString& text, TextRole role, int weight, QWidget* parent, ColorOf color) {
  auto* l = new QLabel(text, parent);
  // QLabel guesses the format by default and would render a text that looks like HTML. Plain text
  // shows it as written.
  l->setTextFormat(Qt::PlainText);
  setWeightedRole(l, role, weight);
  core::widgets::pageTint(l, std::move(color));
  return l;
}

QColor schemeOnSurfaceVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// Unassessed and unspecified share the secondary colour, so only a real assessment is drawn as
// success or warning.
QColor ocrQualityColor(const QWidget* w, OCRQualityState state) {
  switch (state) {
    case OCRQualityState::passed: return toQColor(ThemeContextX::statusVisual(w).success);
    case OCRQualityState::lowConfidence: return toQColor(ThemeContextX::statusVisual(w).warning);
    default: break;
  }
  return toQColor(ThemeContextX::scheme(w).secondary);
}

// Must cover the same states as indexStateLabel, because indexStateRow puts both into one pill.
// Unspecified gets the outline colour.
QColor indexStateColor(const QWidget* w, DerivedIndexSyncState state) {
  const auto& s = ThemeContextX::scheme(w);
  switch (state) {
    case DerivedIndexSyncState::pending: return toQColor(s.secondary);
    case DerivedIndexSyncState::ready: return toQColor(s.primary);
    case DerivedIndexSyncState::repairRequired: return toQColor(s.error);
    case DerivedIndexSyncState::suspended: return toQColor(s.tertiary);
    case DerivedIndexSyncState::notRequired: return toQColor(s.onSurfaceVariant);
    case DerivedIndexSyncState::unspecified: break;
  }
  return toQColor(s.outline);
}

// Fill, border, icon and text derive from the one colour passed in, the first two as tints of it,
// so a badge needs no further colours from its caller.
QWidget* qualityBadge(const QString& iconName, const QString& text, ColorOf color, QWidget* parent) {
  auto* badge = new QFrame(parent);
  // A bare frame tells a screen reader nothing about itself. The role here and the accessible name
  // below let the badge be read as one text.
  core::widgets::setAccessibleRole(badge, QAccessible::StaticText);
  core::widgets::styleBox(badge, QStringLiteral("kb_quality_badge"), tint(color, 26), tint(color, 61), 1, 10);
  // Keeps the badge at the width of its content; it may get narrower but does not stretch with
  // spare room.
  badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(8, 3, 8, 3);
  row->setSpacing(Spacing::xs);
  row->addWidget(core::widgets::pageIcon(iconName, 13, color, badge));
  row->addWidget(colouredLabel(text, TextRole::labelSmall, 600, badge, color));
  badge->setAccessibleName(text);
  return badge;
}

QWidget* qualityMetric(const QString& label, const QString& value, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::RichText);
  core::theme::setTextRole(l, TextRole::bodySmall);
  // The colours are written into the HTML, so a new theme needs the whole text built again. This
  // callback is the one place that sets the text. The single call of arg with four values fills
  // the places in one pass, so a percent sign followed by a digit in a value is not taken for
  // another place.
  core::theme::onThemeChange(l, [l, label, value] {
    // plain-text-ok: both outside pieces are escaped, the colours are the theme's
    l->setText(QStringLiteral("<span style=\"color:%1\">%2 </span><b style=\"color:%3\">%4</b>")
                   .arg(schemeOnSurfaceVariant(l).name(), label.toHtmlEscaped(), ui::onSurface(l).name(), value.toHtmlEscaped()));
  });
  l->setAccessibleName(label + QLatin1Char(' ') + value);
  return l;
}

QWidget* indexStateRow(const QString& label, DerivedIndexSyncState state, int indexed, int expected, const Texts& texts,
                       QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(Insets::none);
  l->setSpacing(Spacing::lg);
  // The stretch goes to the label, which pushes the count and the pill to the right edge, so they
  // end at the same edge in both index rows.
  l->addWidget(ui::label(label, TextRole::bodyMedium, row), 1);
  l->addWidget(ui::label(ui::tr(texts, "kb.index.indexed_count", "已索引 {indexed}/{expected}",
                                {{QStringLiteral("indexed"), n(indexed)}, {QStringLiteral("expected"), n(expected)}}),
                         TextRole::bodySmall, row, "muted"));
  // The state is captured by value, since the colour may be asked for long after this function has
  // returned. The pill's fill reuses the same function at alpha 31.
  const ColorOf color = [state](const QWidget* w) { return indexStateColor(w, state); };
  auto* pill = ui::pill(indexStateLabel(state, texts), row, color, [color](const QWidget* w) { return ui::withAlpha(color(w), 31); }, 10);
  core::theme::setTextRole(pill, TextRole::labelMedium);
  l->addWidget(pill);
  return row;
}

// The flag alone decides icon, colour and word, so the result does not hang on colour alone. The
// caller must first make sure that an identity is known, because false here always reads as a
// mismatch.
QWidget* identityStatus(const QString& label, bool matches, const Texts& texts, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(Insets::none);
  l->setSpacing(Spacing::xs);
  const ColorOf color = [matches](const QWidget* c) { return matches ? ui::primary(c) : toQColor(ThemeContextX::scheme(c).error); };
  l->addWidget(core::widgets::pageIcon(matches ? QStringLiteral("check_circle") : QStringLiteral("error_outline"), 18,
                                       color, w));
  l->addWidget(ui::label(label + QStringLiteral(": "), TextRole::bodySmall, w));
  l->addWidget(colouredLabel(matches ? ui::tr(texts, "kb.index.identity_match", "一致")
                                     : ui::tr(texts, "kb.index.identity_mismatch", "不一致"),
                             TextRole::bodySmall, 600, w, color));
  w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return w;
}

QWidget* diagnosticNotice(const QString& iconName, const QString& text, ColorOf color, QWidget* parent) {
  auto* box = new QFrame(parent);
  // The border width is 0, so the border colour is left empty.
  core::widgets::styleBox(box, QStringLiteral("kb_index_notice"), tint(color, 20), {}, 0, 8);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::all(Spacing::lg));
  row->setSpacing(Spacing::md);
  // Top alignment keeps the icon beside the first line when the text wraps to several.
  row->addWidget(core::widgets::pageIcon(iconName, 20, color, box), 0, Qt::AlignTop);
  auto* l = ui::label(text, TextRole::bodySmall, box);
  l->setWordWrap(true);
  row->addWidget(l, 1, Qt::AlignTop);
  return box;
}

QWidget* diagnosticDetailRow(const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(Insets::none);
  l->setSpacing(Spacing::none);
  auto* name = ui::label(label, TextRole::bodySmall, row, "muted");
  // A fixed width makes the values of consecutive rows start in one column; a longer label wraps
  // within it.
  name->setFixedWidth(112);
  name->setWordWrap(true);
  l->addWidget(name, 0, Qt::AlignTop);
  auto* v = ui::label(value, TextRole::bodySmall, row);
  v->setWordWrap(true);
  // Batch ids and technical errors are shown through this row, and the selection lets the user
  // copy them.
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->addWidget(v, 1, Qt::AlignTop);
  return row;
}

}  // namespace

// Takes the role's font and overrides its weight. It is built again on a theme change, since
// family and size come from the theme and the text scale; a font set once would keep the old ones.
// On Qt's scale 600 is DemiBold and 700 is Bold.
void setWeightedRole(QWidget* widget, TextRole role, int weight) {
  core::theme::onThemeChange(widget, [widget, role, weight] {
    QFont f = core::theme::fontFor(ThemeContextX::theme(widget), role, ThemeContextX::textScale(widget));
    f.setWeight(static_cast<QFont::Weight>(weight));
    widget->setFont(f);
  });
}

// Pending, and a value outside the enum, get the neutral colour. StatusRow asks for it through a
// function, so the chip can take the new theme's colour later.
QColor statusColor(const QWidget* context, FileProcessingStatus status) {
  const auto& v = ThemeContextX::statusVisual(context);
  switch (status) {
    case S::processing: return toQColor(v.info);
    case S::completed: return toQColor(v.success);
    case S::failed: return toQColor(v.error);
    case S::pending: break;
  }
  return toQColor(v.neutral);
}

// Makes the label but does not place it. Placing runs through arrange, which the derived class
// supplies, and a virtual call from this constructor would not reach it. Each derived constructor
// therefore ends with relayout(false), after its own widgets exist.
DetailRow::DetailRow(const QString& label, QWidget* parent) : QWidget(parent) {
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(Insets::none);
  grid_->setHorizontalSpacing(Spacing::none);
  grid_->setVerticalSpacing(Spacing::xxs);
  label_ = ui::label(label, TextRole::bodySmall, this, "muted");
}

// Switches between label and value side by side (wide) and the value below the label (narrow). The
// base places the label and sets the stretch, then arrange places the value.
void DetailRow::relayout(bool wide) {
  // Resizing calls this very often, so an unchanged mode returns at once. The arranged_ flag lets
  // the first call through even when its mode equals the initial value of wide_.
  if (arranged_ && wide == wide_) return;
  arranged_ = true;
  wide_ = wide;
  // The same widgets change cells; none is made again.
  for (auto* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) grid_->removeWidget(w);
  if (wide) {
    label_->setFixedWidth(kLabelColumn);
    grid_->addWidget(label_, 0, 0, Qt::AlignVCenter);
  } else {
    // setFixedWidth sets both the minimum and the maximum, so both must be released here. With one
    // left over, the label would stay bound to the width of the wide layout.
    label_->setMinimumWidth(0);
    label_->setMaximumWidth(QWIDGETSIZE_MAX);
    grid_->addWidget(label_, 0, 0);
  }
  // Both columns are set each time because the grid remembers stretch factors. In the narrow
  // layout label and value share column 0, and it has to take the full width.
  grid_->setColumnStretch(0, wide ? 0 : 1);
  grid_->setColumnStretch(1, wide ? 1 : 0);
  arrange(grid_, wide);
}

void DetailRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The mode depends on the row's own width, not on the window's. A width of exactly kWideRowFrom
  // already counts as wide.
  relayout(event->size().width() >= kWideRowFrom);
}

// Holds the value in two widgets from the start: a single elided line for the wide layout and a
// wrapping, selectable label for the narrow one. A switch then changes visibility and cells and
// creates nothing.
InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent) : DetailRow(label, parent), value_(value) {
  line_ = new core::widgets::ElidedText(value, this);
  line_->setMaxLines(1);
  line_->setTextRole(TextRole::bodySmall);
  line_->setAccessibleName(label + QLatin1Char(' ') + value);
  selectable_ = ui::label(value, TextRole::bodySmall, this);
  selectable_->setWordWrap(true);
  selectable_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Comes last because it calls arrange, which uses both value widgets.
  relayout(false);
}

// Follows wide_, so it names the same widget that arrange made visible last.
QWidget* InfoRow::shownValue() const { return wide_ ? static_cast<QWidget*>(line_) : selectable_; }

void InfoRow::arrange(QGridLayout* grid, bool wide) {
  // The value widget that is not in use is out of the grid but still a child of the row. Unless
  // hidden, it would be drawn over the others at its last position.
  line_->setVisible(wide);
  selectable_->setVisible(!wide);
  if (wide) {
    grid->addWidget(line_, 0, 1);
  } else {
    grid->addWidget(selectable_, 1, 0);
  }
}

// The status sets the chip's colour and the text is given separately, so a stage can show its own
// wording in the colour of its state.
StatusRow::StatusRow(const QString& label, FileProcessingStatus status, const QString& text, QWidget* parent)
    : DetailRow(label, parent), status_(status) {
  const ColorOf color = [status](const QWidget* w) { return statusColor(w, status); };
  chip_ = ui::pill(text, this, color, [color](const QWidget* w) { return ui::withAlpha(color(w), 26); }, 8);
  chip_->setObjectName(QStringLiteral("kb_file_detail_status_chip"));
  relayout(false);
}

void StatusRow::arrange(QGridLayout* grid, bool wide) {
  if (wide) {
    // The left alignment keeps the chip at its natural width; without it the cell would stretch
    // the chip across the column.
    grid->addWidget(chip_, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
  } else {
    grid->addWidget(chip_, 1, 0, Qt::AlignLeft);
  }
}

// A bar with its percentage, which in a wide row is indented to stand under the value column of
// the detail rows.
ProgressRow::ProgressRow(double value, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
  row->setSpacing(Spacing::md);
  indent_ = new QWidget(this);
  // Narrower than the label column by 8, because the row's spacing is added after the indent.
  // While hidden, the indent takes no room and no spacing, so the bar starts at the left edge.
  indent_->setFixedWidth(kLabelColumn - 8);
  indent_->hide();
  row->addWidget(indent_);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 1000);
  // The bar counts in thousandths to move more finely than whole percents: 0.375 sets it to 375,
  // while the label beside it rounds to 38%. The clamp keeps the bar's value within its range.
  bar->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 1000)));
  core::widgets::styleTrackBar(bar, 6);
  percent_ = ui::label(wholePercent(value), TextRole::labelSmall, this, "muted");
  bar->setAccessibleName(percent_->text());
  row->addWidget(bar, 1);
  row->addWidget(percent_);
}

QString ProgressRow::percentText() const { return percent_->text(); }

void ProgressRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = event->size().width() >= kWideRowFrom;
  // Acts only when the width crosses the limit, since showing or hiding the indent makes the
  // layout run again.
  if (wide == indented_) return;
  indented_ = wide;
  indent_->setVisible(wide);
}

// Returns the box to be placed by the caller and hands out through rows the layout to fill. The
// pointer is written without a check, so it must not be null.
QWidget* section(const QString& title, QWidget* parent, QVBoxLayout** rows) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* heading = new QLabel(title, box);
  heading->setTextFormat(Qt::PlainText);
  setWeightedRole(heading, TextRole::titleSmall, 700);
  column->addWidget(heading);
  *rows = new QVBoxLayout;
  (*rows)->setSpacing(Spacing::sm);
  // The rows layout was made without a parent; this call gives it to the column, so it is deleted
  // with the box.
  column->addLayout(*rows);
  return box;
}

// Each finding is tested on its own, so one file can carry several badges, which wrap when the
// width runs out.
QWidget* fileQualityBadges(const FileQualityDiagnostic& d, const Texts& texts, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("kb_file_quality_badges"));
  auto* wrap = new core::widgets::WrapLayout(box, 8, 4);
  wrap->setContentsMargins(Insets::none);
  // Without a finding the caller still gets a valid, empty widget and needs no null check, unlike
  // with ocrQualitySummary.
  if (!d.hasIssue()) return box;
  const auto warning = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); };
  // A group of one has no duplicate in it. A size of 3 gives a badge with ×3.
  if (d.duplicateGroupSize > 1) {
    wrap->addWidget(qualityBadge(QStringLiteral("content_copy"),
                                 ui::tr(texts, "kb.quality.duplicate_content", "重复内容 ×{count}",
                                        {{QStringLiteral("count"), n(d.duplicateGroupSize)}}),
                                 warning, box));
  }
  if (d.emptyContent) {
    wrap->addWidget(qualityBadge(QStringLiteral("notes"), ui::tr(texts, "kb.quality.empty_content", "内容为空"),
                                 [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, box));
  }
  if (d.ocrQualityState == OCRQualityState::lowConfidence) {
    wrap->addWidget(qualityBadge(QStringLiteral("document_scanner"),
                                 ui::tr(texts, "kb.quality.low_confidence_ocr", "{count} 页识别置信度低",
                                        {{QStringLiteral("count"), n(d.ocrLowConfidencePageCount)}}),
                                 warning, box));
  }
  return box;
}

QWidget* ocrQualitySummary(const OCRProcessingDetail& d, const Texts& texts, QWidget* parent) {
  // Null means that there is nothing to show, so the caller must test the result before adding it
  // to a layout.
  if (d.qualityState == OCRQualityState::unspecified) return nullptr;
  const OCRQualityState state = d.qualityState;
  const ColorOf color = [state](const QWidget* w) { return ocrQualityColor(w, state); };
  auto* box = new QFrame(parent);
  core::widgets::styleBox(box, QStringLiteral("kb_ocr_quality_summary"), tint(color, 20), tint(color, 56), 1, 8);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::md);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  head->addWidget(core::widgets::pageIcon(QStringLiteral("fact_check"), 16, color, box));
  QString heading;
  if (state == OCRQualityState::unassessed) heading = ui::tr(texts, "kb.ocr_quality.unassessed", "尚未评估识别质量");
  if (state == OCRQualityState::passed) heading = ui::tr(texts, "kb.ocr_quality.passed", "识别质量良好");
  if (state == OCRQualityState::lowConfidence) heading = ui::tr(texts, "kb.ocr_quality.low_confidence", "部分页面识别置信度低");
  auto* title = colouredLabel(heading, TextRole::labelLarge, 700, box, color);
  title->setWordWrap(true);
  head->addWidget(title, 1);
  column->addLayout(head);
  // Without an assessment the figures below would be read as real measurements, so a sentence
  // takes their place and the function returns early.
  if (state == OCRQualityState::unassessed) {
    auto* l = ui::label(ui::tr(texts, "kb.ocr_quality.unassessed_description", "本次识别没有给出置信度，暂时无法判断识别质量。"),
                        TextRole::bodySmall, box);
    l->setWordWrap(true);
    column->addWidget(l);
    return box;
  }
  auto* metrics = new QWidget(box);
  auto* wrap = new core::widgets::WrapLayout(metrics, 16, 8);
  wrap->setContentsMargins(Insets::none);
  wrap->addWidget(qualityMetric(ui::tr(texts, "kb.ocr_quality.assessed_pages", "已评估页数"), QString::number(d.assessedPageCount), metrics));
  wrap->addWidget(qualityMetric(ui::tr(texts, "kb.ocr_quality.low_pages", "低置信度页"), QString::number(d.lowConfidencePageCount), metrics));
  // The confidences are fractions, so an average of 0.914 shows as 91.4%; the two page counts
  // before it are shown as plain numbers.
  wrap->addWidget(qualityMetric(ui::tr(texts, "kb.ocr_quality.average", "平均置信度"), formatPercent(d.averageConfidence), metrics));
  wrap->addWidget(qualityMetric(ui::tr(texts, "kb.ocr_quality.minimum", "最低置信度"), formatPercent(d.minimumConfidence), metrics));
  wrap->addWidget(qualityMetric(ui::tr(texts, "kb.ocr_quality.threshold", "置信度阈值"), formatPercent(d.confidenceThreshold), metrics));
  column->addWidget(metrics);
  return box;
}

// Builds the card from top to bottom: the notice if one applies, both index rows, the identities,
// then batch, failure reason and technical error as far as they hold something. The two index rows
// are always there.
QWidget* fileIndexDiagnosticSection(const FileIndexDiagnostic& d, const Texts& texts, QWidget* parent) {
  auto* card = new QFrame(parent);
  core::widgets::styleBox(
      card, QStringLiteral("kb_file_index_diagnostic"), [](const QWidget*) { return QColor(Qt::transparent); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 12);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::xl));
  // The column has no spacing of its own, so the gap passed to add is the exact distance above
  // each part.
  column->setSpacing(Spacing::none);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  head->addWidget(core::widgets::pageIcon(QStringLiteral("health_and_safety"), 20, ui::primary, card));
  auto* title = new QLabel(ui::tr(texts, "kb.file_detail.section.index_health", "索引状态"), card);
  title->setTextFormat(Qt::PlainText);
  setWeightedRole(title, TextRole::titleMedium, 600);
  head->addWidget(title, 1);
  column->addLayout(head);
  const auto add = [column](int gap, QWidget* w) {
    column->addSpacing(gap);
    column->addWidget(w);
  };
  switch (indexNoticeFor(d)) {
    case IndexNotice::repair:
      add(12, diagnosticNotice(QStringLiteral("build_circle"), ui::tr(texts, "kb.index.repair_notice", "该文件的索引与当前数据不一致，需要修复后才能完整检索。"),
                               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).error); }, card));
      // add puts in the gap first and the widget after it, so the last item is the notice itself.
      // Taking the item before it would give the spacer, whose widget() is null.
      column->itemAt(column->count() - 1)->widget()->setObjectName(QStringLiteral("kb_index_repair_notice"));
      break;
    case IndexNotice::suspended:
      add(12, diagnosticNotice(QStringLiteral("pause_circle"), ui::tr(texts, "kb.index.suspended_notice", "该文件的索引已暂停，恢复后会继续建立。"),
                               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); }, card));
      column->itemAt(column->count() - 1)->widget()->setObjectName(QStringLiteral("kb_index_suspended_notice"));
      break;
    case IndexNotice::none: break;
  }
  // Both indexes are measured against the same expectedChunkCount. With 40 chunks expected, the
  // text row can read 40/40 while the vector row is still at 25/40.
  add(12, indexStateRow(ui::tr(texts, "kb.index.text", "文本索引"), d.textIndexState, d.textIndexedCount, d.expectedChunkCount, texts, card));
  add(8, indexStateRow(ui::tr(texts, "kb.index.vector", "向量索引"), d.vectorIndexState, d.vectorIndexedCount, d.expectedChunkCount, texts, card));
  const bool chunkKnown = chunkIdentityKnown(d);
  const bool embeddingKnown = embeddingIdentityKnown(d);
  // The divider belongs to the identities and is drawn only with at least one of them, so the card
  // does not show a line with nothing under it.
  if (chunkKnown || embeddingKnown) {
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    core::theme::setVariant(divider, "surface", "divider");
    divider->setFixedHeight(1);
    column->addSpacing(12);
    column->addWidget(divider);
    auto* identities = new QWidget(card);
    identities->setObjectName(QStringLiteral("kb_index_identities"));
    auto* wrap = new core::widgets::WrapLayout(identities, 16, 8);
    wrap->setContentsMargins(Insets::none);
    if (chunkKnown) {
      wrap->addWidget(identityStatus(ui::tr(texts, "kb.index.chunk_identity", "分块配置"), d.chunkIdentityMatches, texts, identities));
    }
    if (embeddingKnown) {
      wrap->addWidget(identityStatus(ui::tr(texts, "kb.index.embedding_identity", "嵌入模型"), d.embeddingIdentityMatches, texts, identities));
    }
    add(11, identities);
  }
  if (!d.generationBatchId.isEmpty()) {
    add(12, diagnosticDetailRow(ui::tr(texts, "kb.index.generation", "索引批次"), d.generationBatchId, card));
  }
  // The optional decides on the row: for the code none it is empty, and no row is created.
  if (const auto failure = indexFailureLabel(d.failureCode, texts)) {
    auto* row = diagnosticDetailRow(ui::tr(texts, "kb.index.failure_reason", "失败原因"), *failure, card);
    row->setObjectName(QStringLiteral("kb_index_failure_reason"));
    add(8, row);
  }
  // Independent of the failure reason above: the message is shown as it came, even when the code
  // gives no label.
  if (!d.errorMessage.isEmpty()) {
    auto* row = diagnosticDetailRow(ui::tr(texts, "kb.index.technical_error", "技术错误"), d.errorMessage, card);
    row->setObjectName(QStringLiteral("kb_index_technical_error"));
    add(8, row);
  }
  return card;
}

}  // namespace detail_ui
}  // namespace features::knowledge_base
