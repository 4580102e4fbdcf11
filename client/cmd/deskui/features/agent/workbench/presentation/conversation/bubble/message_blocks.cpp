/*
 * Turns failures, cancellations, web results and knowledge references into widget blocks, with
 * helpers for their labels, keys and colours. The constructors lay out the widgets, leave
 * translated labels empty, and register a followTexts callback that writes the words, so text can
 * change later without a rebuild. The two list blocks also adapt to their width: they start in the
 * wide form, and resizeEvent calls applyCompact, which acts only when the form flips. Whether web
 * results are open is kept in a shared store under a key made from the result, so a replacement
 * section finds it again.
 */
#include "features/agent/workbench/presentation/conversation/bubble/message_blocks.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/i18n/i18n_providers.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/failure_texts.h"
#include "features/agent/workbench/presentation/conversation/web_link.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;
using core::theme::withOpacity;

// Needs at least one provider peer and both route ids in the one accepted form: algorithm version
// 1, key epoch 1 and a digest of exactly 32 bytes. One absent id, or a digest of 31 bytes, makes
// the file count as not remote.
bool isRemoteReferenceFile(const ReferenceFile& file) {
  const auto sealed = [](const std::optional<P2PRouteId>& id) {
    return id && id->algorithmVersion == 1 && id->keyEpoch == 1 && id->digest.size() == 32;
  };
  return !file.providerPeerIds.isEmpty() && sealed(file.knowledgeBaseRouteId) && sealed(file.fileContentRouteId);
}

// Rounds to the nearest whole number, halves away from zero: 0.876 gives "88". The value is not
// clamped, so a score above 1 reads as more than 100.
QString referenceScorePercent(double score) { return QString::number(std::lround(score * 100)); }

QString webSearchProviderLabel(const QWidget* context, const QString& provider) {
  // The search engines' own names; the wire's enumeration names never reach the screen.
  static const QHash<QString, QString> names{
      {QStringLiteral("WEB_SEARCH_PROVIDER_BING"), QStringLiteral("Bing")},              // visible-text-ok: product name
      {QStringLiteral("WEB_SEARCH_PROVIDER_BRAVE"), QStringLiteral("Brave")},            // visible-text-ok: product name
      {QStringLiteral("WEB_SEARCH_PROVIDER_TAVILY"), QStringLiteral("Tavily")},          // visible-text-ok: product name
      {QStringLiteral("WEB_SEARCH_PROVIDER_DUCKDUCKGO"), QStringLiteral("DuckDuckGo")},  // visible-text-ok: product name
  };
  if (const auto known = names.constFind(provider); known != names.constEnd()) {
    return *known;
  }
  // Only the custom engine's label is translated, so it stays out of the static table, which is
  // filled once and would keep the first language. An unknown provider yields an empty string, and
  // the header then leaves the engine out.
  if (provider == QLatin1String("WEB_SEARCH_PROVIDER_CUSTOM")) {
    return text(context, "llm.web_search.provider.custom", "自定义搜索");
  }
  return {};
}

// Five Bing results in 320 ms give "web-search-WEB_SEARCH_PROVIDER_BING-5-320". Equal provider,
// count and time give the same key, which is how a rebuilt section finds its earlier state;
// changing the format makes stored states unreachable.
QString webSearchStorageKey(const WebSearchResult& result) {
  return QStringLiteral("web-search-%1-%2-%3")
      .arg(result.provider, QString::number(result.results.size()), QString::number(result.tookMs));
}

namespace {

// A rounded, tinted box; its children are laid out by the caller.
QWidget* tintedBox(QWidget* parent, const QColor& fill, const QColor& border, int radius, const char* name) {
  // The style is bound to the object name, so children do not inherit the fill and border. The
  // name must therefore work as a style sheet id, and renaming the box later would lose its look.
  auto* box = new QWidget(parent);
  box->setObjectName(QString::fromLatin1(name));
  // A plain QWidget needs this attribute to paint a style sheet background.
  box->setAttribute(Qt::WA_StyledBackground, true);
  box->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
                         .arg(QString::fromLatin1(name), css(fill), css(border))
                         .arg(radius));
  return box;
}

// Both pointers refer to string literals, which live as long as the program, so the struct can be
// returned and copied freely.
struct CancellationText {
  const char* key;
  const char* fallback;
};

// There is no default case, so a compiler can warn when a new reason lacks a text. The unspecified
// reason, or a value outside the enum, ends at the general text below the switch.
CancellationText cancellationText(RunCancellationReason reason) {
  switch (reason) {
    case RunCancellationReason::userRequested: return {"llm.run.cancelled.user_requested", "Run stopped by the user"};
    case RunCancellationReason::approvalRejected:
      return {"llm.run.cancelled.approval_rejected", "Run stopped because an action was rejected"};
    case RunCancellationReason::approvalCancelled:
      return {"llm.run.cancelled.approval_cancelled", "Run stopped while awaiting approval"};
    case RunCancellationReason::budgetDeclined:
      return {"llm.run.cancelled.budget_declined", "Run stopped because the cost request was declined"};
    case RunCancellationReason::dataProcessingDeclined:
      return {"llm.run.cancelled.data_processing_declined", "Run stopped because remote data processing was declined"};
    case RunCancellationReason::superseded: return {"llm.run.cancelled.superseded", "Run was replaced by a newer request"};
    case RunCancellationReason::unspecified: break;
  }
  return {"llm.run.cancelled.unspecified", "Run cancelled"};
}

// A box that reports clicks (the web result tiles).
class ClickableBox final : public QWidget {
 public:
  // An empty callback gives an inert box: no hand cursor, no keyboard focus, and both event
  // handlers below skip the call.
  explicit ClickableBox(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
    if (onClick_) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release and only while the pointer is still inside, so a press can be abandoned by
    // dragging off the box.
    if (onClick_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (onClick_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
      onClick_();
      return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that a parent can handle
    // them.
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

ErrorBlock::ErrorBlock(const std::optional<AgentFailureInfo>& failure, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), failure_(failure) {
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);
  // Fill and border share one colour, so the box shows no visible outline.
  auto* box = tintedBox(this, toQColor(status.errorBackground), toQColor(status.errorBackground), 6, "llm_error_block");
  outer->addWidget(box);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Spacing::mdPlus, Spacing::sm, Spacing::sm, Spacing::sm);
  row->setSpacing(Spacing::sm);
  row->addWidget(iconLabel("error_outline", 14, toQColor(status.error), box), 0, Qt::AlignTop);
  message_ = textLabel(QString(), 12, toQColor(status.errorText), 400, box);
  message_->setObjectName(QStringLiteral("llm_stream_failure_message"));
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(message_, 1);
  // All three conditions must hold, otherwise retry_ stays null; a retryable failure without a
  // callback shows only its message. retranslate() checks the pointer for this reason.
  if (failure && failure->retryable && onRetry) {
    retry_ = iconButton("refresh", QString(), toQColor(status.error), 16, 24, box);
    retry_->setObjectName(QStringLiteral("llm_stream_failure_retry"));
    // The button is the connection's context and the callback is copied into it, so both go away
    // with the button.
    QObject::connect(retry_, &QToolButton::clicked, retry_, [onRetry] { onRetry(); });
    row->addWidget(retry_, 0, Qt::AlignTop);
  }
  // Registered last, when message_ and retry_ have their final values, because the callback uses
  // both.
  core::i18n::followTexts(this, [this](const auto&) { retranslate(); });
}

// Works from the stored failure_ rather than from the text on screen, so the message can be formed
// anew in another language.
void ErrorBlock::retranslate() {
  const QString shown = localizedStreamFailureMessage(this, failure_);
  // Set only when it reads otherwise: setting the text drops a selection in it.
  if (message_->text() != shown) message_->setText(shown);
  message_->setAccessibleName(shown);
  if (retry_) {
    const QString tip = text(this, "common.retry", "重试");
    core::widgets::setPlainToolTip(retry_, tip);
    retry_->setAccessibleName(tip);
  }
}

CancellationBlock::CancellationBlock(RunCancellationReason reason, QWidget* parent) : QWidget(parent), reason_(reason) {
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const QColor neutral = toQColor(status.neutral);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);
  // Fill and border come from the same neutral colour, at 8 and 24 percent opacity.
  auto* box = tintedBox(this, toQColor(withOpacity(status.neutral, 0.08)), toQColor(withOpacity(status.neutral, 0.24)), 8,
                        "llm_cancellation_block");
  outer->addWidget(box, 0, Qt::AlignLeft);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::sm));
  row->setSpacing(Spacing::sm);
  row->addWidget(iconLabel("cancel_outlined", 16, neutral, box));
  label_ = textLabel(QString(), 12, neutral, 500, box);
  // With the box aligned left and the label on one line, the box is only as wide as its content.
  label_->setWordWrap(false);
  row->addWidget(label_);
  core::i18n::followTexts(this, [this](const auto&) {
    // Looked up on each call from reason_, so no translated text has to be stored.
    const auto t = cancellationText(reason_);
    label_->setText(text(this, t.key, t.fallback));
  });
}

namespace {

// The width below which the results are laid out compact: bigger line caps, no open icon.
constexpr int kCompactWidth = 600;

// Sets font, colour and width policy but no line cap, despite the name; applyCompact() sets the
// cap, so labels made here must be put in a Tile. The colour is captured by value and does not
// follow a later theme change.
core::widgets::ElidedText* cappedText(const QString& content, int px, const QColor& color, int weight, bool underline,
                                       QWidget* parent) {
  auto* label = new core::widgets::ElidedText(content, parent);
  QFont font = label->font();
  font.setPixelSize(px);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setUnderline(underline);
  label->setFont(font);
  label->setColorOf([color](const QWidget*) { return color; });
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return label;
}

}  // namespace

// The order matters: the tiles must be in tiles_ before applyCompact() runs, and the header gets
// its stored state before its signal is connected.
WebSearchResultsSection::WebSearchResultsSection(const WebSearchResult& result, ExpansionStore store,
                                                 std::function<void(const QUrl&)> opener, QWidget* parent)
    : QWidget(parent), result_(result), key_(webSearchStorageKey(result)), store_(std::move(store)) {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QColor secondary = toQColor(scheme.secondary);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);
  column->setSpacing(Spacing::xs);

  auto* header = new QToolButton(this);
  header_ = header;
  header->setObjectName(QStringLiteral("llm_web_search_header"));
  header->setCheckable(true);
  header->setAutoRaise(true);
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setCursor(Qt::PointingHandCursor);
  QFont hf = header->font();
  hf.setPixelSize(12);
  hf.setWeight(QFont::DemiBold);
  header->setFont(hf);
  header->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("travel_explore"), secondary, 16));
  header->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;padding:2px 4px;}").arg(css(secondary)));
  column->addWidget(header, 0, Qt::AlignLeft);

  body_ = new QWidget(this);
  auto* tiles = new QVBoxLayout(body_);
  tiles->setContentsMargins(Insets::none);
  tiles->setSpacing(Spacing::sm);
  const QColor tileFill = toQColor(withOpacity(scheme.secondaryContainer, 0.35));
  for (int i = 0; i < result.results.size(); ++i) {
    const WebSearchResultItem& item = result.results[i];
    const auto url = openableWebUrl(item.url);
    std::function<void()> open;
    // A tile opens something only when the address passes openableWebUrl and an opener was given.
    // The URL is copied into the closure because the optional ends with this loop pass.
    if (url && opener) open = [opener, u = *url] { opener(u); };
    auto* tile = new ClickableBox(open, body_);
    tile->setObjectName(QStringLiteral("llm_web_result_%1").arg(i + 1));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    // Numbers start at 1, so item 0 is styled as "#llm_web_result_1". The selector must match the
    // object name set above, or the tile loses its fill.
    tile->setStyleSheet(QStringLiteral("#llm_web_result_%1{background:%2;border-radius:6px;}").arg(i + 1).arg(css(tileFill)));
    // Only a tile that can be opened is announced as a link with a press action; the others read
    // as plain text.
    if (open) {
      core::widgets::setAccessiblePress(tile, open, QAccessible::Link);
    } else {
      core::widgets::setAccessibleRole(tile, QAccessible::StaticText);
    }
    // A result without a title shows its address in the title's place. The separate address line
    // further down is then left out, so the same address does not appear twice.
    const QString shownTitle = item.title.isEmpty() ? item.url : item.title;
    tile->setAccessibleName(shownTitle);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
    row->setSpacing(Spacing::md);
    Tile parts;
    parts.number = textLabel(QString::number(i + 1), 10, toQColor(scheme.onSecondaryContainer), 600, tile);
    parts.number->setAlignment(Qt::AlignCenter);
    parts.number->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:4px;")
                                    .arg(css(scheme.onSecondaryContainer), css(scheme.secondaryContainer)));
    row->addWidget(parts.number, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    parts.title = cappedText(shownTitle, 12, secondary, 600, true, tile);
    parts.title->setObjectName(QStringLiteral("llm_web_result_title"));
    texts->addWidget(parts.title);
    if (!item.url.isEmpty() && !item.title.isEmpty()) {
      parts.url = cappedText(item.url, 10, toQColor(scheme.onSurfaceVariant), 400, false, tile);
      parts.url->setObjectName(QStringLiteral("llm_web_result_url"));
      texts->addWidget(parts.url);
    }
    if (!item.snippet.isEmpty()) {
      parts.snippet = cappedText(item.snippet, 11, toQColor(withOpacity(scheme.onSurface, 0.7)), 400, false, tile);
      parts.snippet->setObjectName(QStringLiteral("llm_web_result_snippet"));
      texts->addWidget(parts.snippet);
    }
    row->addLayout(texts, 1);
    if (!item.url.isEmpty()) {
      parts.openIcon = iconLabel("open_in_new", 14, secondary, tile);
      parts.openIcon->setObjectName(QStringLiteral("llm_web_result_open_icon"));
      row->addWidget(parts.openIcon, 0, Qt::AlignTop);
    }
    // Stored once the pointers are final. url, snippet and openIcon stay null when the item lacks
    // them, and applyCompact() tests for that.
    tiles_.append(parts);
    tiles->addWidget(tile);
  }
  column->addWidget(body_);
  // Wide until the section knows its own width; a holder's width at construction says nothing.
  applyCompact(false);
  // Without a store, or without an entry for this key, the section starts collapsed.
  const bool expanded = store_ && store_->value(key_, false);
  // Done before toggled is connected, so restoring the state neither writes to the store nor asks
  // the ancestors for a new layout.
  header->setChecked(expanded);
  body_->setVisible(expanded);
  QObject::connect(header, &QToolButton::toggled, this, [this](bool on) { setExpanded(on); });
  core::i18n::followTexts(this, [this](const auto&) { retranslate(); });
}

void WebSearchResultsSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The comparison is strict: 599 pixels is compact, 600 is wide.
  applyCompact(width() < kCompactWidth);
}

void WebSearchResultsSection::applyCompact(bool compact) {
  // An empty compactApplied_ means that no form has been applied yet, so the constructor's call
  // with false still does its work. Later resizes that stay on the same side of the limit stop
  // here and leave the layout alone.
  if (compactApplied_ && *compactApplied_ == compact) return;
  compactApplied_ = compact;
  const int badge = compact ? 18 : 20;
  for (const Tile& t : tiles_) {
    t.number->setFixedSize(badge, badge);
    // Narrow tiles get more lines because each line holds less: a title goes from 2 to 4 lines, a
    // snippet from 4 to 6.
    t.title->setMaxLines(compact ? 4 : 2);
    if (t.url) t.url->setMaxLines(compact ? 4 : 2);
    if (t.snippet) t.snippet->setMaxLines(compact ? 6 : 4);
    if (t.openIcon) t.openIcon->setVisible(!compact);
  }
}

void WebSearchResultsSection::retranslate() {
  QString line = text(this, "llm.web_search.references", "网络搜索引用 ({count})",
                      {{QStringLiteral("count"), result_.results.size()}});
  // The header grows by the parts that are known. With the fallback text, five Bing results in 320
  // ms read "网络搜索引用 (5)  ·  Bing  ·  320ms"; an unnamed engine or a time of 0 drops its part along
  // with the separator.
  if (const QString provider = webSearchProviderLabel(this, result_.provider); !provider.isEmpty()) {
    line += QStringLiteral("  ·  ") + provider;
  }
  if (result_.tookMs > 0) line += QStringLiteral("  ·  %1ms").arg(result_.tookMs);  // visible-text-ok: unit symbol
  header_->setText(line);
  // Read as shown: the engine and the time are part of what the header says.
  header_->setAccessibleName(line);
}

void WebSearchResultsSection::setExpanded(bool expanded) {
  // The store is shared, so a section built later with the same key opens in the state written
  // here.
  if (store_) store_->insert(key_, expanded);
  body_->setVisible(expanded);
  // The row's height changes: the timeline measures it again.
  updateGeometry();
  // Goes up through every ancestor, since a single updateGeometry() call concerns only the layout
  // that holds the widget itself.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) w->updateGeometry();
}

RAGReferencesWidget::RAGReferencesWidget(const QList<ReferenceChunk>& references,
                                         const ReferenceFileActionFactory& fileAction, QWidget* parent)
    : QWidget(parent), references_(references) {
  // An empty list leaves the widget bare. No text callback is registered, which matters because
  // title_ is still null; a resize does no harm, as rows_ and hints_ are empty.
  if (references.isEmpty()) return;
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QColor outline = toQColor(scheme.outline);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
  auto* card = tintedBox(this, toQColor(withOpacity(scheme.surfaceContainerHighest, 0.5)),
                         toQColor(withOpacity(scheme.outlineVariant, 0.5)), 10, "llm_references_card");
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Spacing::mdPlus, Spacing::md, Spacing::mdPlus, Spacing::xxs);
  column->setSpacing(Spacing::sm);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(Spacing::sm);
  titleRow->addWidget(iconLabel("format_quote", 16, outline, card));
  title_ = textLabel(QString(), 12, outline, 700, card);
  titleRow->addWidget(title_, 1);
  column->addLayout(titleRow);
  for (int i = 0; i < references.size(); ++i) {
    const ReferenceChunk& chunk = references[i];
    const QString name = QStringLiteral("llm_reference_row_%1").arg(i + 1);
    // The temporary byte array lives until the call returns, and tintedBox copies the name into a
    // QString, so the pointer is not kept.
    auto* row = tintedBox(card, toQColor(scheme.surface), toQColor(scheme.surface), 8, name.toLatin1().constData());
    core::widgets::setAccessibleRole(row, QAccessible::ListItem);
    row->setAccessibleName(chunk.title);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
    auto* icon = iconLabel("description", 16, toQColor(scheme.onPrimaryContainer), row);
    icon->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;padding:2px;").arg(css(scheme.primaryContainer)));
    line->addWidget(icon, 0, Qt::AlignTop);
    rows_.append({line, icon});
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    texts->addWidget(textLabel(chunk.title, 13, toQColor(scheme.onSurface), 500, row));
    if (!chunk.content.isEmpty()) {
      // Runs of whitespace and line breaks are collapsed first, so they do not use up the limit.
      // An excerpt of 321 characters is cut to 320 plus the ellipsis, while one of exactly 320
      // stays whole.
      QString excerpt = chunk.content.simplified();
      if (excerpt.size() > 320) excerpt = excerpt.left(320) + QStringLiteral("…");
      texts->addWidget(textLabel(excerpt, 11, toQColor(scheme.onSurfaceVariant), 400, row));
    }
    auto* chips = new QWidget(row);
    auto* wrap = new core::widgets::WrapLayout(chips, 6, 4);
    wrap->setContentsMargins(Insets::none);
    // Captures this pass's chips and wrap by reference, so it must not be kept beyond the pass. It
    // returns the label so that the score chip can be filled in later.
    const auto chip = [&](const QString& value) {
      auto* c = textLabel(value, 10, outline, 400, chips);
      c->setWordWrap(false);
      c->setMaximumWidth(180);
      c->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:4px;padding:1px 6px;")
                           .arg(css(outline), css(scheme.surfaceContainerHighest)));
      wrap->addWidget(c);
      return c;
    };
    if (!chunk.source.isEmpty()) chip(chunk.source);
    // Stores the zero-based index into references_, unlike the row names, which start at 1. The
    // chip stays empty until retranslate() writes it; a score of 0 or less gets no chip.
    if (chunk.score > 0) scores_.append({i, chip(QString())});
    if (wrap->count() > 0) texts->addWidget(chips);
    line->addLayout(texts, 1);
    if (chunk.file && isRemoteReferenceFile(*chunk.file) && fileAction) {
      // The factory may return null, and the row then has neither an action nor the open hint. The
      // hint is for files that are not remote, or for when no factory was given.
      if (QWidget* action = fileAction(*chunk.file, row)) line->addWidget(action, 0, Qt::AlignTop);
    } else {
      auto* hint = iconLabel("open_in_new", 16, outline, row);
      hints_.append(hint);
      line->addWidget(hint, 0, Qt::AlignTop);
    }
    column->addWidget(row);
  }
  // Has to follow the loop, because it sets the spacing and icon size on the rows collected there.
  applyCompact(false);
  core::i18n::followTexts(this, [this](const auto&) { retranslate(); });
}

void RAGReferencesWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Uses the same limit as the web results, measured on this widget's own width.
  applyCompact(width() < kCompactWidth);
}

void RAGReferencesWidget::applyCompact(bool compact) {
  if (compactApplied_ && *compactApplied_ == compact) return;
  compactApplied_ = compact;
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  for (const auto& [line, icon] : rows_) {
    // The constructor sets no spacing on the row lines, so it comes from here: 4 when compact, 8
    // when wide.
    line->setSpacing(compact ? 4 : 8);
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("description"), compact ? 14 : 16,
                                      toQColor(scheme.onPrimaryContainer));
  }
  for (QWidget* hint : hints_) hint->setVisible(!compact);
}

void RAGReferencesWidget::retranslate() {
  title_->setText(text(this, "rag.references", "引用来源 ({count})", {{QStringLiteral("count"), references_.size()}}));
  // Rows without a score have no entry, so the stored index, not the position in scores_, leads to
  // the chunk. A chunk scored 0.873 shows 87 in its chip.
  for (const auto& [index, chip] : scores_) {
    chip->setText(text(this, "rag.score", "相关度 {score}%",
                       {{QStringLiteral("score"), referenceScorePercent(references_[index].score)}}));
  }
  const QString open = text(this, "rag.open_reference", "打开引用来源");
  for (QWidget* hint : hints_) core::widgets::setPlainToolTip(hint, open);
}

}  // namespace features::agent::conversation
