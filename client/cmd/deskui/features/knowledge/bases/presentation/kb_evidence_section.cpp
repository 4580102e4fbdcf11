/*
 * Builds the knowledge-graph evidence of one file as a column of tiles, and holds the text rules
 * behind their provenance chips. The section builder walks entities, then relations, turns each
 * record into a main line and a meta line, and hands them to one shared tile builder that adds
 * chips, buttons and the frame. Nothing is stored between calls: clicks go out through copies of
 * the caller's callbacks. The feedback buttons carry their kind and target id in the object name,
 * and the detail dialog reads those names to switch them on and off, so both sides must keep the
 * same format.
 */
#include "features/knowledge/bases/presentation/kb_evidence_section.h"

#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge/bases/presentation/kb_file_detail_parts.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using Kind = KGQualityFeedbackTargetKind;

// In pixels. It caps the chip widget and, less its padding, the text that is cut to fit inside it.
constexpr int kChipMaxWidth = 200;

// Whole percent without the sign, which the meta templates add: 0.873 gives "87", and 0.875 gives
// "88" because llround takes halves away from zero. Nothing is clamped, so 1.2 would read "120".
QString confidenceText(double confidence) { return QString::number(std::llround(confidence * 100.0)); }

// Text cut after the given number of lines. Without a colour function the widget keeps its default
// ink.
core::widgets::ElidedText* line(const QString& text, TextRole role, int lines, QWidget* parent,
                                core::widgets::ElidedText::ColorOf color = {}) {
  auto* l = new core::widgets::ElidedText(text, parent);
  l->setMaxLines(lines);
  l->setTextRole(role);
  if (color) l->setColorOf(std::move(color));
  return l;
}

// Handed over as a function, not as a finished colour, so the ink is looked up from the widget's
// own theme when it is needed.
QColor outlineColor(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outline); }

QColor iconInk(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// Null when the source yields no chips, which lets the tile leave out the gap above them as well.
QWidget* sourceChips(const AnalysisEvidenceSource& source, const Texts& texts, QWidget* parent) {
  const QStringList chips = evidenceSourceChips(source, texts);
  if (chips.isEmpty()) return nullptr;
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("kb_evidence_source_chips"));
  auto* wrap = new core::widgets::WrapLayout(box, 4, 4);
  wrap->setContentsMargins(Insets::none);
  for (const auto& text : chips) {
    auto* chip = ui::label(text, TextRole::labelSmall, box);
    // Maximum makes the size hint the upper limit, so a short chip does not stretch across the
    // row.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A long label is cut, so that a tile keeps its buttons in a narrow dialog.
    chip->setMaximumWidth(kChipMaxWidth);
    // The label may show a cut text, so the tooltip carries the whole one.
    core::widgets::setPlainToolTip(chip, text);
    // The lambda holds the full text, so a later theme or font change cuts from the original and
    // not from an already shortened label.
    core::theme::onThemeChange(chip, [chip, text] {
      const auto& scheme = ThemeContextX::scheme(chip);
      chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 6px;")
                              .arg(ui::css(toQColor(scheme.onSurfaceVariant)),
                                   ui::css(ui::withAlpha(toQColor(scheme.surfaceContainerHighest), 179))));
      // The style above pads 6 px on each side. 200 - 14 leaves 186 px of text, and 186 + 12 = 198
      // stays within the chip's maximum, so the ellipsis is not clipped.
      chip->setText(chip->fontMetrics().elidedText(text, Qt::ElideRight, kChipMaxWidth - 14));
    });
    wrap->addWidget(chip);
  }
  return box;
}

// One confirm and one reject button for a target; both off while its feedback is being sent.
QWidget* feedbackButtons(Kind kind, const QString& id, const KGEvidenceCallbacks& callbacks, const Texts& texts,
                         QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  // Asked once, while the buttons are built; an unset callback counts as not busy. Later changes
  // reach existing buttons through the dialog, which finds them by name.
  const bool busy = callbacks.isFeedbackSubmitting && callbacks.isFeedbackSubmitting(kind, id);
  // For entity "e-7" the confirm button is named "kg-quality-feedback-confirm-entity-e-7". The
  // dialog splits at the first dash after the prefix, so an id may contain dashes but a kind name
  // may not.
  const QString suffix = feedbackKindName(kind) + QLatin1Char('-') + id;
  auto* confirm = core::widgets::themedIconButton(box, QStringLiteral("kg-quality-feedback-confirm-") + suffix,
                                                  QStringLiteral("thumb_up_off_alt"), core::theme::IconSize::md, iconInk);
  core::widgets::setTipAndName(confirm, ui::tr(texts, "kb.knowledge_graph.confirm", "确认正确"));
  auto* reject = core::widgets::themedIconButton(box, QStringLiteral("kg-quality-feedback-reject-") + suffix,
                                                 QStringLiteral("thumb_down_off_alt"), core::theme::IconSize::md, iconInk);
  core::widgets::setTipAndName(reject, ui::tr(texts, "kb.knowledge_graph.reject", "标记不准确"));
  // Only a rejection uses this reason; a confirmation sends "confirmed" for both kinds.
  const QString wrong = kind == Kind::entity ? QStringLiteral("wrong_entity") : QStringLiteral("wrong_relation");
  // Copied because the callbacks arrive by reference and the click handlers outlive this call.
  const auto submit = callbacks.onSubmitFeedback;
  for (auto* b : {confirm, reject}) {
    b->setEnabled(!busy);
    const bool good = b == confirm;
    // Confirm sends score 1.0 and reject -1.0. With the box as context object, the connection ends
    // when the tile is destroyed.
    QObject::connect(b, &QToolButton::clicked, box, [submit, kind, id, good, wrong] {
      if (submit) submit(kind, id, good ? 1.0 : -1.0, good ? QStringLiteral("confirmed") : wrong);
    });
    row->addWidget(b);
  }
  return box;
}

// The frame of every tile: the texts on the left, the buttons on the right.
QWidget* evidenceContainer(const QString& name, QWidget* texts, QWidget* buttons, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  core::theme::onThemeChange(frame, [frame] {
    // The selector names this one frame, so the border does not spread to the labels and buttons
    // inside it.
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                             .arg(frame->objectName(), ui::css(toQColor(ThemeContextX::semantic(frame).divider))));
  });
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(Insets::all(Spacing::md));
  row->setSpacing(Spacing::md);
  // Both widgets arrive without a parent; from here the frame owns them and deletes them with
  // itself.
  texts->setParent(frame);
  buttons->setParent(frame);
  // The texts take all spare width. The buttons keep their own size and stay at the top when chips
  // or evidence make the tile taller.
  row->addWidget(texts, 1);
  row->addWidget(buttons, 0, Qt::AlignTop);
  return frame;
}

// One tile for either kind. The texts and the buttons are built as two parentless widgets, which
// evidenceContainer then adopts. The target id is what feedback is sent for, while the chunk index
// only serves the open button.
QWidget* tile(const QString& name, const QString& main, const QString& meta, const AnalysisEvidenceSource& source,
              const QString& evidence, int chunkIndex, const QString& chunkButtonName, Kind kind, const QString& targetId,
              const KGEvidenceCallbacks& callbacks, const Texts& texts, QWidget* parent) {
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(Insets::none);
  l->setSpacing(Spacing::none);
  l->addWidget(line(main, TextRole::bodyMedium, 1, column));
  l->addSpacing(2);
  l->addWidget(line(meta, TextRole::bodySmall, 1, column, outlineColor));
  if (auto* chips = sourceChips(source, texts, column)) {
    l->addSpacing(4);
    l->addWidget(chips);
  }
  // Entities pass an empty text here, so only relation tiles can show this quote, in at most two
  // lines.
  if (!evidence.isEmpty()) {
    l->addSpacing(2);
    l->addWidget(line(evidence, TextRole::bodySmall, 2, column));
  }
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  auto* open = core::widgets::themedIconButton(buttons, chunkButtonName, QStringLiteral("segment"), core::theme::IconSize::md,
                                               iconInk);
  core::widgets::setTipAndName(open, ui::tr(texts, "kb.knowledge_graph.open_chunk", "查看来源分块"));
  // A copy for the click handler, for the same reason as the feedback callback: the reference ends
  // with the build.
  const auto openChunk = callbacks.onOpenChunk;
  // The index becomes a filled optional, so a tile names its own chunk. The dialog's general
  // button passes nullopt through the same viewer call instead.
  QObject::connect(open, &QToolButton::clicked, buttons, [openChunk, chunkIndex] {
    if (openChunk) openChunk(chunkIndex);
  });
  row->addWidget(open);
  row->addWidget(feedbackButtons(kind, targetId, callbacks, texts, buttons));
  return evidenceContainer(name, column, buttons, parent);
}

// The count follows in brackets, as in "实体 (3)".
QLabel* subheading(const QString& label, qsizetype count, QWidget* parent) {
  return ui::label(label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'), TextRole::labelLarge, parent);
}

}  // namespace

// A fixed word, never translated, since object names and feedback keys are built from it. Every
// kind other than entity reads "relation".
QString feedbackKindName(KGQualityFeedbackTargetKind kind) {
  return kind == Kind::entity ? QStringLiteral("entity") : QStringLiteral("relation");
}

// Entity "e-7" gives "entity:e-7". The dialog keeps these keys for feedback in flight and rebuilds
// them from button names, so a change of format here must be made there too.
QString feedbackKey(KGQualityFeedbackTargetKind kind, const QString& targetId) {
  return feedbackKindName(kind) + QLatin1Char(':') + targetId;
}

// The model and prompt versions, the config hash and the peer and node ids are not looked at: a
// source with nothing but those counts as empty and shows no chips.
bool evidenceSourceIsEmpty(const AnalysisEvidenceSource& s) {
  return s.sourceChannel.isEmpty() && s.sourceLabel.isEmpty() && s.engine.isEmpty() && s.provider.isEmpty() &&
         s.modelId.isEmpty() && s.modelName.isEmpty() && s.analysisAssetFingerprint.isEmpty() && s.extractor.isEmpty();
}

// A label sent with the source wins over the channel. An unknown channel gives an empty text,
// which evidenceSourceChips drops.
QString displaySourceLabel(const AnalysisEvidenceSource& s, const Texts& texts) {
  if (!s.sourceLabel.isEmpty()) return s.sourceLabel;
  if (s.sourceChannel == QLatin1String("lan")) return ui::tr(texts, "kb.knowledge_graph.source.lan", "局域网共享设备复用");
  if (s.sourceChannel == QLatin1String("p2p")) return ui::tr(texts, "kb.knowledge_graph.source.p2p", "沃岚共享网络设备复用");
  if (s.sourceChannel == QLatin1String("local")) return ui::tr(texts, "kb.knowledge_graph.source.local", "本机计算");
  return {};
}

// The model's name is preferred to its id. Provider "p" with only the id "m1" gives "p / m1", the
// provider alone gives "p", and nothing known gives an empty text.
QString displayModel(const AnalysisEvidenceSource& s) {
  const QString model = !s.modelName.isEmpty() ? s.modelName : s.modelId;
  if (!s.provider.isEmpty() && !model.isEmpty()) return s.provider + QStringLiteral(" / ") + model;
  return !model.isEmpty() ? model : s.provider;
}

// An empty engine falls through to the last label like an unknown one, so a source known only by
// its extractor still gets an engine chip.
QString analysisEngineLabel(const QString& engine, const Texts& texts) {
  if (engine == QLatin1String("spacy")) return ui::tr(texts, "kb.analysis.local_basic", "本地基础分析");
  if (engine == QLatin1String("ai")) return ui::tr(texts, "kb.analysis.ai_deep", "AI 深度分析");
  if (engine == QLatin1String("disabled")) return ui::tr(texts, "kb.analysis.method.disabled", "增强分析关闭");
  return ui::tr(texts, "kb.analysis.method.unknown", "其他分析方式");
}

// Trimmed before the cut, so leading blanks do not use up the 12 characters; a shorter text comes
// back whole. Hashes as well as peer and node ids go through here.
QString shortFingerprint(const QString& text) { return text.trimmed().left(12); }

QStringList evidenceSourceChips(const AnalysisEvidenceSource& s, const Texts& texts) {
  if (evidenceSourceIsEmpty(s)) return {};
  const auto prefixed = [&texts](const char* key, const char* fallback, const QString& value) {
    return ui::tr(texts, key, fallback, {{QStringLiteral("value"), QVariant(value)}});
  };
  // The label may be empty at this point and is filtered out at the end. Channel "lan", engine
  // "spacy" and model id "m1" start the list with the LAN label, the local analysis label and
  // "m1".
  QStringList out{displaySourceLabel(s, texts), analysisEngineLabel(s.engine, texts)};
  if (const QString model = displayModel(s); !model.isEmpty()) out << model;
  if (!s.extractor.isEmpty()) out << s.extractor;
  if (!s.modelVersion.isEmpty()) out << prefixed("kb.knowledge_graph.chip.version", "ver {value}", s.modelVersion);
  if (!s.promptVersion.isEmpty()) out << prefixed("kb.knowledge_graph.chip.prompt", "prompt {value}", s.promptVersion);
  if (!s.analysisAssetFingerprint.isEmpty()) {
    out << prefixed("kb.knowledge_graph.chip.asset", "asset {value}", shortFingerprint(s.analysisAssetFingerprint));
  }
  if (!s.engineConfigHash.isEmpty()) {
    out << prefixed("kb.knowledge_graph.chip.config", "config {value}", shortFingerprint(s.engineConfigHash));
  }
  // At most one of the two origins is shown; the node id counts only when there is no peer id.
  if (!s.producerPeerId.isEmpty()) {
    out << prefixed("kb.knowledge_graph.chip.peer", "peer {value}", shortFingerprint(s.producerPeerId));
  } else if (!s.producerNodeId.isEmpty()) {
    out << prefixed("kb.knowledge_graph.chip.node", "node {value}", shortFingerprint(s.producerNodeId));
  }
  // Removes the empty label of an unknown channel, and fields that hold only blanks, which the
  // isEmpty checks above let through.
  out.removeIf([](const QString& t) { return t.trimmed().isEmpty(); });
  return out;
}

// The caller must allow for null. Otherwise the box belongs to the parent, and a heading with its
// count appears only for a list that has entries.
QWidget* kgEvidenceSection(const QList<KGEntityEvidence>& entities, const QList<KGRelationEvidence>& relations,
                           const KGEvidenceCallbacks& callbacks, const Texts& texts, QWidget* parent) {
  if (entities.isEmpty() && relations.isEmpty()) return nullptr;
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("kb-file-kg-evidence-section"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* heading = new QLabel(ui::tr(texts, "kb.knowledge_graph.title", "知识网络证据"), box);
  heading->setTextFormat(Qt::PlainText);
  detail_ui::setWeightedRole(heading, TextRole::titleSmall, 700);
  column->addWidget(heading);
  column->addSpacing(8);
  if (!entities.isEmpty()) {
    column->addWidget(subheading(ui::tr(texts, "kb.knowledge_graph.entities", "实体"), entities.size(), box));
    column->addSpacing(4);
    for (const auto& e : entities) {
      const QString meta = ui::tr(texts, "kb.knowledge_graph.meta.entity", "{type} · chunk {chunk} · {confidence}%",
                                  {{QStringLiteral("type"), QVariant(e.entityType)},
                                   {QStringLiteral("chunk"), QVariant(QString::number(e.chunkIndex))},
                                   {QStringLiteral("confidence"), QVariant(confidenceText(e.confidence))}});
      // The text as found in the file comes first, the normalized one only in its place. The open
      // button is named by mention, but the tile and its feedback by entity: two mentions of one
      // entity share a target, so their feedback buttons go off together.
      column->addWidget(tile(QStringLiteral("kb-file-kg-entity-") + e.entityId, e.surfaceText.isEmpty() ? e.normalizedText : e.surfaceText,
                             meta, e.source, {}, e.chunkIndex, QStringLiteral("kb-file-kg-open-chunk-entity-") + e.mentionId,
                             Kind::entity, e.entityId, callbacks, texts, box));
      column->addSpacing(8);
    }
  }
  if (!relations.isEmpty()) {
    // Adds to the 8 px left after the last entity tile, so 20 px part the two groups.
    if (!entities.isEmpty()) column->addSpacing(12);
    column->addWidget(subheading(ui::tr(texts, "kb.knowledge_graph.relations", "关系"), relations.size(), box));
    column->addSpacing(4);
    for (const auto& r : relations) {
      // The normalized predicate stands in when the original wording is missing, so the arrow line
      // keeps its middle part.
      const QString predicate = r.predicate.isEmpty() ? r.predicateNormalized : r.predicate;
      const QString main = r.subjectName + QStringLiteral(" → ") + predicate + QStringLiteral(" → ") + r.objectName;
      const QString meta = ui::tr(texts, "kb.knowledge_graph.meta.relation", "chunk {chunk} · {confidence}%",
                                  {{QStringLiteral("chunk"), QVariant(QString::number(r.chunkIndex))},
                                   {QStringLiteral("confidence"), QVariant(confidenceText(r.confidence))}});
      column->addWidget(tile(QStringLiteral("kb-file-kg-relation-") + r.relationId, main, meta, r.source, r.evidenceText,
                             r.chunkIndex, QStringLiteral("kb-file-kg-open-chunk-relation-") + r.relationId, Kind::relation,
                             r.relationId, callbacks, texts, box));
      column->addSpacing(8);
    }
  }
  return box;
}

}  // namespace features::knowledge_base
