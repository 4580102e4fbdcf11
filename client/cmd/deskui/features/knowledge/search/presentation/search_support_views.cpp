/*
 * Turns a search hit and its execution details into small widgets, and supplies the labels, icons
 * and colours they share. Text is taken when a widget is built, though two setters can replace it
 * later. Colours are passed around as functions that the onThemeChange callbacks evaluate, so a
 * widget can be recoloured without being rebuilt. The callbacks hold copies of values and pointers
 * to widgets, not references into the result, because they run after the constructor's arguments
 * may be gone. Translations are looked up through a widget, mostly the parent during construction,
 * so the parent passed in decides the context used.
 */
#include "features/knowledge/search/presentation/search_support_views.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"

#include <QBoxLayout>
#include <QFontMetrics>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::search {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Keys are plain ASCII, but the fallbacks hold Chinese literals in UTF-8, so the two need
// different conversions; reading a fallback as Latin-1 would garble it.
QString t(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Works on its own copy, so the caller's colour keeps its opacity. The range is 0 to 255: an alpha
// of 22 is about 9 percent opaque.
QColor alpha(QColor color, int a) {
  color.setAlpha(a);
  return color;
}

// Spells out the alpha for style sheets. QColor::name() gives only #rrggbb by default, so a
// translucent tint written with it would come out solid.
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A tertiary value of 0 counts as not set, and the secondary colour stands in for it.
QColor tertiaryOf(const QWidget* context) {
  const auto& s = ThemeContextX::scheme(context);
  return toQColor(s.tertiary != 0 ? s.tertiary : s.secondary);
}

// Takes a function instead of a colour because the icon is drawn into a pixmap, which a style
// sheet cannot recolour; the callback asks for the current colour and draws it again. The fixed
// size reserves the icon's place in the layout whatever the pixmap holds.
QLabel* iconLabel(QWidget* parent, const QString& icon, int size, std::function<QColor()> color) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  core::theme::onThemeChange(label, [label, icon, size, color] {
    // The pixel ratio is read on each redraw, so the pixmap is made for the screen the label is on
    // at that moment.
    label->setPixmap(core::theme::MaterialIcons::pixmap(icon, size, color(), label->devicePixelRatioF()));
  });
  return label;
}

// Kinds that name an entity share one colour. The switch has no default label, so a compiler with
// switch warnings can point out a kind added later; until it is handled, that kind gets the
// secondary colour, as unknown does.
QColor reasonColor(const QWidget* context, SearchHitReasonKind kind) {
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (kind) {
    case SearchHitReasonKind::keyword:
      return toQColor(s.outline);
    case SearchHitReasonKind::entity:
    case SearchHitReasonKind::alias:
    case SearchHitReasonKind::kgEntity:
      return toQColor(status.success);
    case SearchHitReasonKind::kgRelation:
      return tertiaryOf(context);
    case SearchHitReasonKind::chapter:
      return toQColor(s.primary);
    case SearchHitReasonKind::rerank:
      return toQColor(status.warning);
    case SearchHitReasonKind::unknown:
      break;
  }
  return toQColor(s.secondary);
}

// A small tinted chip; hovering shows the tooltip when there is one.
QFrame* reasonChip(QWidget* parent, const QString& icon, const QString& label, std::function<QColor()> color,
                   const QString& tooltip) {
  auto* chip = new QFrame(parent);
  chip->setObjectName(QStringLiteral("search_reason_chip"));
  // The chip stops at 260 pixels and its text is elided at 230 below, which leaves 30 for the
  // icon, the margins and the spacing. Change the two numbers together.
  chip->setMaximumWidth(260);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::md, Spacing::xxs);
  row->setSpacing(Spacing::xs);
  row->addWidget(iconLabel(chip, icon, 13, color));
  auto* text = core::widgets::plainLabel(label, chip);
  core::theme::setTextRole(text, TextRole::labelSmall);
  row->addWidget(text, 1);
  if (!tooltip.isEmpty()) core::widgets::setPlainToolTip(chip, tooltip);
  core::theme::onThemeChange(chip, [chip, text, color] {
    const auto c = color();
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would also draw the border and tint around the icon and the text inside the chip.
    chip->setStyleSheet(QStringLiteral("QFrame#search_reason_chip { background: %1; border: 1px solid %2; border-radius: 6px; }")
                            .arg(rgba(alpha(c, 22)), rgba(alpha(c, 70))));
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent; border: none;").arg(c.name()));
    const QFontMetrics metrics(text->font());
    text->setText(metrics.elidedText(text->text(), Qt::ElideRight, 230));
  });
  return chip;
}

}  // namespace

// Builds rich text from the marked and unmarked spans that parseMarkTags returns. Each span is
// escaped before any tag is added, so the only markup in the output is what this function writes:
// a span holding a<b comes out as a&lt;b and is displayed as typed.
QString highlightHtml(const QString& text, const QColor& highlight) {
  QString html;
  const auto mark = QStringLiteral("<span style=\"color:%1; background-color:%2; font-weight:600;\">")
                        .arg(highlight.name(), rgba(alpha(highlight, 40)));
  for (const auto& span : parseMarkTags(text)) {
    auto escaped = span.text.toHtmlEscaped();
    // Has to follow the escaping, or the inserted break would be escaped too and appear as text.
    // Without the replacement, HTML would collapse the newline into a space.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html += span.marked ? mark + escaped + QStringLiteral("</span>") : escaped;
  }
  return html;
}

// A maxLines of 0 means no height limit; a positive value caps the label at about that many lines.
HighlightText::HighlightText(QString text, int maxLines, double lineHeight, QWidget* parent)
    : QLabel(parent), text_(std::move(text)), maxLines_(maxLines), lineHeight_(lineHeight) {
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  // Only the unlimited form lets the user select text. With no text interaction, QLabel ignores
  // mouse presses, so they go on to the widget that contains it.
  setTextInteractionFlags(maxLines_ == 0 ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
  setAccessibleName(QString());
  core::theme::onThemeChange(this, [this] { apply(); });
}

// Rebuilds the whole HTML because the highlight colour is written into it. The line height becomes
// a percentage, so 1.5 gives 150%. The hit's text goes in with the last arg call; put in earlier,
// a %2 inside it would be taken for a placeholder.
void HighlightText::apply() {
  const auto primary = toQColor(ThemeContextX::scheme(this).primary);
  setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
              .arg(static_cast<int>(lineHeight_ * 100))
              .arg(highlightHtml(text_, primary)));
  // The limit is a height, so text beyond it is clipped without an ellipsis. With a line spacing
  // of 20, a line height of 1.5 and 3 lines, the maximum is 90 + 2 = 92 pixels.
  if (maxLines_ > 0) {
    const QFontMetrics metrics(font());
    setMaximumHeight(static_cast<int>(metrics.lineSpacing() * lineHeight_ * maxLines_) + 2);
  }
}

// An unknown source, or a value outside the listed ones, leaves the switch and gets the last
// label, so the result always comes from a translation lookup.
QString searchSourceLabel(const QWidget* context, SearchResultSource source) {
  switch (source) {
    case SearchResultSource::local:
      return t(context, "search.source_local", "本地");
    case SearchResultSource::lan:
      return t(context, "search.source_lan", "LAN");
    case SearchResultSource::dht:
      return t(context, "search.source_dht", "沃岚共享网络");
    case SearchResultSource::unknown:
      break;
  }
  return t(context, "search.source_unknown", "未知");
}

QString searchReasonLabel(const QWidget* context, SearchHitReasonKind kind) {
  switch (kind) {
    case SearchHitReasonKind::keyword:
      return t(context, "search.reason.keyword", "关键词");
    case SearchHitReasonKind::entity:
      return t(context, "search.reason.entity", "实体");
    case SearchHitReasonKind::alias:
      return t(context, "search.reason.alias", "别名");
    case SearchHitReasonKind::kgEntity:
      return t(context, "search.reason.kg_entity", "KG 实体");
    case SearchHitReasonKind::kgRelation:
      return t(context, "search.reason.kg_relation", "KG 关系");
    case SearchHitReasonKind::chapter:
      return t(context, "search.reason.chapter", "章节");
    case SearchHitReasonKind::rerank:
      // Uses the short key; the plain search.reason.rerank key labels the row in ReasonDetails
      // that shows the rerank score.
      return t(context, "search.reason.rerank_short", "重排");
    case SearchHitReasonKind::unknown:
      break;
  }
  return t(context, "search.reason.unknown", "其他");
}

// Expects a lower-case extension without its dot, since the comparison is exact: "pdf" finds the
// first row, while "PDF" and ".pdf" get the generic file icon and grey.
FileTypeLook fileTypeOf(const QString& extension) {
  // Built once, on the first call, and then shared. The colours are opaque ARGB constants, so
  // unlike the rest of the palette here they stay the same in every theme.
  static const struct {
    QStringList extensions;
    const char* icon;
    QRgb color;
  } table[] = {
      {{"pdf"}, "picture_as_pdf", 0xFFD32F2F},
      {{"doc", "docx"}, "article", 0xFF1976D2},
      {{"xls", "xlsx"}, "table_chart", 0xFF388E3C},
      {{"ppt", "pptx"}, "slideshow", 0xFFF57C00},
      {{"md", "txt"}, "text_snippet", 0xFF546E7A},
      {{"jpg", "jpeg", "png", "gif", "webp"}, "image", 0xFF8E24AA},
      {{"mp3", "wav", "flac"}, "audio_file", 0xFF757575},
      {{"mp4", "mkv", "avi"}, "video_file", 0xFF757575},
      {{"zip", "rar", "7z", "tar"}, "folder_zip", 0xFF757575},
      {{"html", "htm"}, "language", 0xFF757575},
      {{"json", "xml", "yaml", "yml"}, "data_object", 0xFF757575},
  };
  for (const auto& row : table) {
    if (row.extensions.contains(extension)) return {QString::fromLatin1(row.icon), QColor::fromRgba(row.color)};
  }
  return {QStringLiteral("insert_drive_file"), QColor::fromRgba(0xFF757575)};
}

// Both limits are inclusive: 0.8 gives success, 0.79 and 0.5 give warning, and 0.49 gives neutral.
// A NaN fails both comparisons and is neutral as well.
QColor scoreColor(const QWidget* context, double score) {
  const auto& status = ThemeContextX::statusVisual(context);
  if (score >= 0.8) return toQColor(status.success);
  if (score >= 0.5) return toQColor(status.warning);
  return toQColor(status.neutral);
}

SourceBadge::SourceBadge(SearchResultSource source, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("search_source_badge"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 1, 6, 1);
  row->setSpacing(3);
  const auto icon = source == SearchResultSource::local ? QStringLiteral("computer")
                    : source == SearchResultSource::lan ? QStringLiteral("lan")
                    : source == SearchResultSource::dht ? QStringLiteral("public")
                                                        : QStringLiteral("help");
  // One function serves the icon, the text and the tinted frame, so the three stay in the same
  // colour. It captures the source by value because it is called again long after the constructor
  // has returned.
  auto color = [this, source] {
    const auto& s = ThemeContextX::scheme(this);
    switch (source) {
      case SearchResultSource::local:
        return toQColor(ThemeContextX::statusVisual(this).success);
      case SearchResultSource::lan:
        return toQColor(s.primary);
      case SearchResultSource::dht:
        return tertiaryOf(this);
      case SearchResultSource::unknown:
        break;
    }
    return toQColor(s.outline);
  };
  row->addWidget(iconLabel(this, icon, 11, color));
  // The text is looked up once, through the parent. The callback below restyles this label but
  // does not translate it again.
  auto* label = core::widgets::plainLabel(searchSourceLabel(parent, source), this);
  row->addWidget(label);
  core::theme::onThemeChange(this, [this, label, color] {
    const auto c = color();
    setStyleSheet(QStringLiteral("QFrame#search_source_badge { background: %1; border: 1px solid %2; border-radius: 4px; }")
                      .arg(rgba(alpha(c, 20)), rgba(alpha(c, 60))));
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10pt; font-weight: 600; background: transparent; border: none;").arg(c.name()));
  });
}

// Joins the messages into one line and drops repeats. Duplicates are judged on the finished
// translation, so two messages that differ only in a provider the wording does not mention appear
// once. With no messages the result is an empty string.
QString DegradationBanner::text(const QWidget* context, const SearchExecutionInfo& execution) {
  QStringList texts;
  for (const auto& m : degradationMessages(execution)) {
    // A message without a provider id still needs something to fill the placeholder, so a generic
    // phrase takes its place.
    const auto provider = m.providerId.isEmpty() ? t(context, "search.degradation.provider_default", "当前模型") : m.providerId;
    const auto line = core::i18n::tr(context, m.key, m.fallback, {{QStringLiteral("provider"), provider}});
    if (!texts.contains(line)) texts.append(line);
  }
  return texts.join(QStringLiteral(" · "));
}

DegradationBanner::DegradationBanner(SearchExecutionInfo execution, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("search_degradation"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  row->setSpacing(Spacing::md);
  row->addWidget(iconLabel(this, QStringLiteral("info"), 16,
                           [this] { return toQColor(ThemeContextX::scheme(this).onTertiaryContainer); }),
                 0, Qt::AlignTop);
  auto* label = new QLabel(text(parent, execution), this);
  // Kept as a member so that setExecution can change the text without rebuilding the banner.
  label_ = label;
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  core::theme::setTextRole(label, TextRole::bodySmall);
  row->addWidget(label, 1);
  setAccessibleName(label->text());
  core::theme::onThemeChange(this, [this, label] {
    const auto& s = ThemeContextX::scheme(this);
    setStyleSheet(QStringLiteral("QFrame#search_degradation { background: %1; border-radius: 8px; }")
                      .arg(toQColor(s.tertiaryContainer).name()));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(toQColor(s.onTertiaryContainer).name()));
  });
}

// Updates the banner in place. It compares the finished line and not the execution, so a new
// execution that reads the same leaves the label untouched. The label and the accessible name must
// change together, or a screen reader would announce the old message.
void DegradationBanner::setExecution(const SearchExecutionInfo& execution) {
  const auto line = text(this, execution);
  if (label_->text() == line) return;
  core::widgets::setPlainText(label_, line);
  setAccessibleName(line);
}

// Makes one chip for each entry of reasonSummaryChips, in the order given. The switch supplies
// only icon, colour and wording; which reasons appear is decided by that function.
ReasonSummary::ReasonSummary(const SearchResult& result, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("search_reason_summary"));
  auto* wrap = new core::widgets::WrapLayout(this, 4, 4);
  wrap->setContentsMargins(Insets::none);
  const auto chips = reasonSummaryChips(result);
  for (const auto& chip : chips) {
    switch (chip.kind) {
      case ReasonChip::Kind::section:
        wrap->addWidget(reasonChip(this, QStringLiteral("account_tree"), chip.label,
                                   [this] { return toQColor(ThemeContextX::scheme(this).primary); }, chip.tooltip));
        break;
      case ReasonChip::Kind::entities:
        wrap->addWidget(reasonChip(this, QStringLiteral("hub"), chip.label,
                                   [this] { return toQColor(ThemeContextX::statusVisual(this).success); }, chip.tooltip));
        break;
      case ReasonChip::Kind::rerank:
        // The score is formatted before it enters the translation, so each language can place it
        // freely while the digits match those in ReasonDetails. The wording already carries the
        // number, so there is no tooltip.
        wrap->addWidget(reasonChip(this, QStringLiteral("leaderboard"),
                                   t(parent, "search.reason.rerank_score", "重排 {score}",
                                     {{QStringLiteral("score"), formatReasonScore(chip.score)}}),
                                   [this] { return toQColor(ThemeContextX::statusVisual(this).warning); }, {}));
        break;
      case ReasonChip::Kind::other:
        wrap->addWidget(reasonChip(this, QStringLiteral("ads_click"), searchReasonLabel(parent, chip.reasonKind),
                                   [this] { return toQColor(ThemeContextX::scheme(this).secondary); }, {}));
        break;
    }
  }
  // Layouts skip hidden widgets, so a hit without chips leaves no gap. Qt opens a parentless
  // widget as a window when it is made visible, so the summary has to be given a parent.
  setVisible(!chips.isEmpty());
}

ReasonDetails::ReasonDetails(const SearchResult& result, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("search_reason_details"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  // Leaves an empty, hidden widget, so callers can add the details for any hit without checking
  // for evidence first.
  if (!result.hasStructuredEvidence()) {
    setVisible(false);
    return;
  }
  auto* heading = new QLabel(t(parent, "search.reason.title", "命中依据"), this);
  core::theme::setTextRole(heading, TextRole::titleSmall);
  column->addWidget(heading);
  // Captures by reference, which holds only because it is called within this constructor; the
  // colour function inside it runs later and therefore captures just this. The fixed name width
  // lines the values up in a column.
  const auto evidenceRow = [&](const QString& icon, const QString& label, const QString& value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::sm);
    row->addWidget(iconLabel(this, icon, 14, [this] { return toQColor(ThemeContextX::scheme(this).outline); }), 0, Qt::AlignTop);
    auto* name = core::widgets::plainLabel(label, this);
    name->setFixedWidth(72);
    core::theme::setVariant(name, "tone", "muted");
    core::theme::setTextRole(name, TextRole::bodySmall);
    row->addWidget(name, 0, Qt::AlignTop);
    auto* text = new QLabel(value, this);
    // QLabel guesses the format by default and would render a value that looks like HTML, so plain
    // text is set explicitly.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::theme::setTextRole(text, TextRole::bodySmall);
    row->addWidget(text, 1);
    column->addLayout(row);
  };
  const auto section = result.sectionPath();
  if (!section.isEmpty()) evidenceRow(QStringLiteral("account_tree"), t(parent, "search.reason.section", "来源章节"), section);
  const auto entities = result.relatedEntities();
  if (!entities.isEmpty()) {
    evidenceRow(QStringLiteral("hub"), t(parent, "search.reason.entities", "关联实体"), entities.join(QStringLiteral("、")));
  }
  // Tests whether a score exists, not its size, so a rerank score of 0 still gets a row. The tiles
  // below differ: they leave out a score of 0 or less.
  if (const auto rerank = result.rerankScore()) {
    evidenceRow(QStringLiteral("leaderboard"), t(parent, "search.reason.rerank", "重排分数"), formatReasonScore(*rerank));
  }
  if (!result.reasons.isEmpty()) column->addSpacing(8);
  for (const auto& reason : result.reasons) {
    auto* tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("search_reason_tile"));
    auto* inner = new QVBoxLayout(tile);
    inner->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::sm));
    inner->setSpacing(Spacing::xxs);
    auto* head = new QHBoxLayout;
    auto* kind = core::widgets::plainLabel(searchReasonLabel(parent, reason.kind), tile);
    head->addWidget(kind);
    if (reason.score > 0) {
      auto* score = core::widgets::plainLabel(formatReasonScore(reason.score), tile);
      core::theme::setVariant(score, "tone", "muted");
      core::theme::setTextRole(score, TextRole::labelSmall);
      head->addWidget(score);
    }
    head->addStretch(1);
    inner->addLayout(head);
    // Stays null when the reason has no evidence text, which is why the theme callback checks it
    // before styling.
    auto* evidence = static_cast<QLabel*>(nullptr);
    // Goes over pointers so that the address can tell which of the two texts is being added. Blank
    // ones are skipped, and a reason with neither still gets a tile with its kind.
    for (const auto* text : {&reason.value, &reason.evidence}) {
      if (text->trimmed().isEmpty()) continue;
      auto* label = new QLabel(*text, tile);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      core::theme::setTextRole(label, TextRole::bodySmall);
      if (text == &reason.evidence) evidence = label;
      inner->addWidget(label);
    }
    // Copied because reason refers into the caller's result, which need not exist any more when
    // the theme changes.
    const auto k = reason.kind;
    core::theme::onThemeChange(tile, [this, tile, kind, evidence, k] {
      const auto c = reasonColor(this, k);
      const auto& s = ThemeContextX::scheme(this);
      tile->setStyleSheet(QStringLiteral("QFrame#search_reason_tile { background: %1; border-left: 3px solid %2; border-radius: 4px; }")
                              .arg(rgba(alpha(toQColor(s.onSurface), 10)), c.name()));
      kind->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(c.name()));
      if (evidence) evidence->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(s.onSurfaceVariant).name()));
    });
    column->addWidget(tile);
  }
}

// The labels are created without a parent. The column takes over the row, and Qt gives the labels
// to the widget that the column is installed on, at once or when it is installed, so the column
// must end up on a widget for them to be freed with it.
void addDetailRow(QVBoxLayout* column, const QString& label, const QString& value) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::md);
  auto* name = core::widgets::plainLabel(label);
  name->setFixedWidth(60);
  core::theme::setVariant(name, "tone", "muted");
  core::theme::setTextRole(name, TextRole::bodySmall);
  row->addWidget(name, 0, Qt::AlignTop);
  auto* text = new QLabel(value);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(text, TextRole::bodySmall);
  row->addWidget(text, 1);
  column->addLayout(row);
}

QuickTip::QuickTip(const QString& icon, const QString& title, const QString& description, QWidget* parent)
    : QFrame(parent) {
  core::theme::setVariant(this, "surface", "card");
  setFixedWidth(200);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::lgPlus));
  column->setSpacing(Spacing::sm);
  column->addWidget(iconLabel(this, icon, 32, [this] { return toQColor(ThemeContextX::scheme(this).primary); }), 0,
                    Qt::AlignHCenter);
  title_ = core::widgets::plainLabel(title, this);
  core::theme::setTextRole(title_, TextRole::titleSmall);
  title_->setAlignment(Qt::AlignCenter);
  column->addWidget(title_);
  description_ = core::widgets::plainLabel(description, this);
  core::theme::setTextRole(description_, TextRole::bodySmall);
  core::theme::setVariant(description_, "tone", "muted");
  description_->setAlignment(Qt::AlignCenter);
  description_->setWordWrap(true);
  column->addWidget(description_);
}

// Changes the texts in the existing labels, so their roles, alignment and wrapping stay as the
// constructor set them.
void QuickTip::setTexts(const QString& title, const QString& description) {
  title_->setText(title);
  description_->setText(description);
}

SearchControlGroup::SearchControlGroup(const QString& label, QWidget* control, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  auto* name = core::widgets::plainLabel(label, this);
  core::theme::setTextRole(name, TextRole::labelMedium);
  core::theme::setVariant(name, "tone", "muted");
  name->setStyleSheet(QStringLiteral("font-weight: 600;"));
  column->addWidget(name);
  // Adding the control to the layout makes this group its parent, so the group deletes it from
  // then on, whoever created it.
  column->addWidget(control);
}

}  // namespace features::search
