/*
 * Builds the widgets that present knowledge search hits: a card per hit, a detail dialog for local
 * or LAN hits, and the list that holds the cards with its header and bottom row.
 * SearchResultList::setState() is the entry point: it stores the state, lets cards_ match cards to
 * hits by SearchResultCard::keyOf(), then refreshes header and bottom from that stored state.
 * Activating a card records a click and opens the dialog through openSearchResultDetail(), which
 * branches on the hit's source. Local hits are shown from data they already carry, while LAN hits
 * are fetched through a provider keyed by authority and hit. Opening a folder goes through
 * searchPathRevealerProvider for both card and dialog.
 */
#include "features/knowledge/search/presentation/search_result_views.h"

#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/knowledge/search/domain/search_click_reporter.h"
#include "features/knowledge/search/presentation/search_support_views.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::search {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Keys are decoded as Latin-1 but fallbacks as UTF-8, because many fallbacks here hold Chinese
// text that Latin-1 decoding would garble.
QString t(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Takes the colour as a function rather than a value, so the pixmap is redrawn with the current
// scheme's colour each time the theme callback runs. A QColor captured once would keep the old
// theme's tint.
QLabel* icon(QWidget* parent, const QString& name, int size, std::function<QColor()> color) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  core::theme::onThemeChange(label, [label, name, size, color] {
    label->setPixmap(core::theme::MaterialIcons::pixmap(name, size, color(), label->devicePixelRatioF()));
  });
  return label;
}

// Forces plain text because callers pass file paths and sizes. QLabel's default format detects
// rich text, so a path containing something like <b> would otherwise be rendered as markup.
QLabel* muted(const QString& text, QWidget* parent, TextRole role = TextRole::bodySmall) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(label, role);
  core::theme::setVariant(label, "tone", "muted");
  return label;
}

// Shared by the card title, its accessible name and the local dialog, so a hit without a file name
// gets the same placeholder in all of them.
QString fileTitle(const QWidget* context, const SearchResult& r) {
  return r.fileName.isEmpty() ? t(context, "search.unknown_file", "未知文件") : r.fileName;
}

// Used by both the card and the local dialog title. It only builds the button; each caller
// connects its own click handler, since the two differ in click recording and error feedback.
QToolButton* revealButton(QWidget* parent, const QString& tooltip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("search_reveal_in_file_manager"));
  core::widgets::setPlainToolTip(button, tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  core::theme::onThemeChange(button, [button] {
    button->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"),
                                                     toQColor(ThemeContextX::scheme(button).onSurfaceVariant), 18));
  });
  return button;
}

// Wraps title and content in a closable dialog. Both arrive without a parent and are handed over
// through the options. The dialog deletes itself on close, so the returned pointer is valid only
// until then. The caller still has to call open().
core::widgets::ResponsiveDialog* makeDialog(QWidget* context, QWidget* title, QWidget* content, const QString& name,
                                            const QString& label) {
  auto* close = new QPushButton(t(context, "common.close", "关闭"));
  close->setObjectName(name + QStringLiteral("_close"));
  close->setProperty("variant", QStringLiteral("text"));
  // Without this, a push button inside a QDialog is an auto-default button, and pressing Enter
  // could close the dialog.
  close->setAutoDefault(false);
  core::widgets::ResponsiveDialog::Options o;
  o.title = title;
  o.content = content;
  o.actions = {close};
  o.scrollable = true;
  o.barrierDismissible = true;
  o.semanticLabel = label;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(name);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // LanResultDialogContent looks up a scope and watches providers from inside the dialog, so the
  // dialog has to be tied to the context's scope before it opens.
  core::widgets::shareScope(dialog, context);
  // reject() ends in QDialog::done(), which also deletes the dialog because WA_DeleteOnClose is
  // set.
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  return dialog;
}

// Builds the body of the local dialog purely from the hit, with no fetch. Unlike the card, which
// stops at three segments, it lists every segment. The returned widget has no parent; makeDialog()
// passes it on to the dialog.
QWidget* localDetailContent(QWidget* context, const SearchResult& r) {
  auto* content = new QWidget;
  content->setMinimumWidth(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)) - 48);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  // Path and size get a row only when they are non-empty, while source and relevance are added for
  // every hit.
  if (!r.sourcePath.isEmpty()) addDetailRow(column, t(context, "search.detail.path", "路径"), r.sourcePath);
  const auto size = r.fileSizeFormatted();
  if (!size.isEmpty()) addDetailRow(column, t(context, "search.detail.size", "大小"), size);
  addDetailRow(column, t(context, "search.detail.source", "来源"), searchSourceLabel(context, r.source));
  addDetailRow(column, t(context, "search.detail.relevance", "相关度"), r.scorePercent());
  // The test is for the presence of a rerank score, not its value, so a score of 0 still gets a
  // row.
  if (const auto rerank = r.rerankScore()) {
    addDetailRow(column, t(context, "search.detail.rerank", "重排"), formatReasonScore(*rerank));
  }
  const auto divider = [content] {
    auto* line = new QFrame(content);
    line->setFixedHeight(1);
    core::theme::setVariant(line, "surface", "divider");
    return line;
  };
  column->addWidget(divider());
  column->addWidget(new ReasonDetails(r, context));
  // The second divider separates the evidence from the segments. Without structured evidence it is
  // left out, so two lines do not end up next to each other.
  if (r.hasStructuredEvidence()) column->addWidget(divider());
  auto* heading = new QLabel(t(context, "search.detail.matching_segments", "命中片段"), content);
  core::theme::setTextRole(heading, TextRole::titleSmall);
  column->addWidget(heading);
  for (const auto& segment : r.segments()) {
    auto* text = new HighlightText(segment, 0, 1.7, content);  // plain-text-ok: it escapes what it marks
    text->setObjectName(QStringLiteral("search_detail_segment"));
    core::theme::setTextRole(text, TextRole::bodyMedium);
    column->addWidget(text);
    column->addSpacing(2);
  }
  return content;
}

}  // namespace

QCoro::Task<bool> revealSearchPathSafely(QString path) {
  // The node agent's path is data: only an absolute local path is opened, and only as a URI.
  if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('-'))) co_return false;
  const QFileInfo info(path);
  if (!info.exists()) co_return false;
  const auto folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  co_return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The source check matters as much as the path: a LAN hit may carry a path too, but that path does
// not describe a file on this machine. The card and the dialog use this to decide whether to offer
// the button.
bool canRevealSearchResult(const SearchResult& result) {
  return result.source == SearchResultSource::local && !result.sourcePath.isEmpty();
}

// Repeats the canRevealSearchResult() check so that no caller can pass a LAN path to the revealer.
// Result and revealer are taken by value because the coroutine may still need them after the
// caller has returned.
QCoro::Task<bool> revealLocalSearchResult(SearchResult result, SearchPathRevealer reveal) {
  if (!canRevealSearchResult(result)) co_return false;
  co_return co_await reveal(result.sourcePath);
}

// At most three segments; mid() returns fewer, or an empty list, when the hit has fewer. The
// constructor leaves out the whole highlight panel when the list is empty.
QStringList SearchResultCard::cardSegments(const SearchResult& result) { return result.segments().mid(0, 3); }

// Identity of a card across state updates. The control character between fields keeps them apart,
// so "ab" + "c" and "a" + "bc" give different keys. The LAN slot is empty without a target and
// holds peer and knowledge base otherwise. The score is left out on purpose of matching: a
// rescored hit keeps its card and is updated by show().
QString SearchResultCard::keyOf(const SearchResult& r) {
  const QChar sep(0x1f);
  return QStringList{r.spaceId, r.knowledgeBaseId, r.fileRecordId, r.chunkId,
                     r.lanTarget ? r.lanTarget->peerNodeId + sep + r.lanTarget->knowledgeBaseId : QString(),
                     QString::number(static_cast<int>(r.source)), r.impressionId}
      .join(sep);
}

// Updates an existing card in place with a hit that has the same key. Only title, accessible name
// and score are rewritten; the rest of the layout was built by the constructor. Replacing result_
// also changes what later clicks record and what the dialog shows.
void SearchResultCard::show(const SearchResult& result, const std::optional<core::services::ProfileIdentityScope>& identityScope,
                            const std::optional<SearchAuthority>& authority) {
  // Identity and authority are stored before the equality check, so an unchanged hit still picks
  // up a new identity for click records and a new authority for LAN details.
  identityScope_ = identityScope;
  authority_ = authority;
  if (result == result_) return;
  // Has to be worked out before result_ is overwritten, or the two scores would be equal and the
  // badge would keep its old colour.
  const bool rescored = result.score != result_.score;
  result_ = result;
  const auto title = fileTitle(parentWidget(), result_);
  if (name_->text() != title) name_->setText(title);
  setAccessibleName(title);
  score_->setText(result_.scorePercent());
  if (rescored) styleScore();
}

// Derives both colours of the score badge from the score: solid for the text, and the same hue at
// alpha 30 of 255, about 12 percent, for the background. Runs on theme changes and when show()
// sees a different score.
void SearchResultCard::styleScore() {
  auto c = scoreColor(score_, result_.score);
  auto bg = c;
  bg.setAlpha(30);
  score_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; padding: 2px 8px; border-radius: 9px; "
                                       "background: rgba(%2,%3,%4,%5);")
                            .arg(c.name()).arg(bg.red()).arg(bg.green()).arg(bg.blue()).arg(bg.alpha()));
}

SearchResultCard::SearchResultCard(SearchResult result, std::optional<core::services::ProfileIdentityScope> identityScope,
                                   std::optional<SearchAuthority> authority, QWidget* parent)
    : QFrame(parent), result_(std::move(result)), identityScope_(std::move(identityScope)), authority_(std::move(authority)) {
  // From here on the code reads result_, because the result parameter has been moved from in the
  // initializer list.
  setObjectName(core::debug::MCPDebugKeys::searchResult(result_.fileRecordId, result_.chunkId));
  core::theme::setVariant(this, "surface", "card");
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Gives assistive technology the same action as a mouse click or the Enter and Space keys.
  core::widgets::setAccessiblePress(this, [this] { activate(); });
  setAccessibleName(fileTitle(parent, result_));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  column->setSpacing(Spacing::md);

  // Header: file type, name with size and source, reveal, score.
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::mdPlus);
  const auto look = fileTypeOf(result_.fileExtension());
  auto* badge = new QLabel(this);
  badge->setFixedSize(36, 36);
  badge->setAlignment(Qt::AlignCenter);
  // The badge background is the file type's own colour at alpha 26 of 255, roughly 10 percent, so
  // the full-strength icon stands out on it.
  QColor tint = look.color;
  tint.setAlpha(26);
  badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 8px;")
                           .arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alpha()));
  core::theme::onThemeChange(badge, [badge, look] {
    badge->setPixmap(core::theme::MaterialIcons::pixmap(look.icon, 20, look.color, badge->devicePixelRatioF()));
  });
  header->addWidget(badge, 0, Qt::AlignTop);

  auto* names = new QVBoxLayout;
  names->setSpacing(Spacing::xxs);
  auto* name = new QLabel(this);
  name_ = name;
  name->setObjectName(QStringLiteral("search_result_file_name"));
  name->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(name, TextRole::titleSmall);
  name->setText(fileTitle(parent, result_));
  name->setMinimumWidth(40);
  // With the Ignored policy the label's size hint does not count, so a long file name is cut off
  // at the available width instead of widening the card. The minimum of 40 keeps it from
  // vanishing.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  names->addWidget(name);
  auto* facts = new QHBoxLayout;
  facts->setSpacing(Spacing::sm);
  const auto size = result_.fileSizeFormatted();
  if (!size.isEmpty()) {
    facts->addWidget(muted(size, this));
    facts->addWidget(muted(QStringLiteral("·"), this));
  }
  facts->addWidget(new SourceBadge(result_.source, parent));
  facts->addStretch(1);
  names->addLayout(facts);
  header->addLayout(names, 1);

  // The button is created only for hits that can be revealed. A left click on it is consumed by
  // the button and does not reach the card's mouseReleaseEvent(), so no dialog opens.
  if (canRevealSearchResult(result_)) {
    auto* reveal = revealButton(this, t(parent, "search.reveal_in_file_manager", "在文件管理器中显示"));
    connect(reveal, &QToolButton::clicked, this, [this] {
      // Checked again at click time because show() may have replaced result_ since the button was
      // made.
      if (!canRevealSearchResult(result_)) return;
      recordClick();
      auto* scope = core::state::findScope(this);
      if (!scope) return;
      const auto revealer = scope->read(searchPathRevealerProvider);
      // The card can be destroyed while the reveal is awaited, for instance when a new search
      // replaces the hits. The QPointer then turns null and the error message is skipped.
      QPointer<SearchResultCard> self(this);
      // The coroutine lambda captures nothing and gets all it needs as parameters. Parameters are
      // copied into the coroutine frame, whereas captures live in the lambda object, which may be
      // gone when the coroutine resumes.
      auto run = core::async::bindFrame(
          [](auto self, auto scope, auto revealer, SearchResult r) -> QCoro::Task<void> {
            const bool opened = co_await revealLocalSearchResult(std::move(r), revealer);
            if (!opened && self) {
              scope->read(core::feedback::appFeedbackProvider.notifier())
                  .error(t(self, "search.cannot_open_folder", "无法打开所在文件夹"));
            }
          },
          self, scope, revealer);
      (void)run(result_);
    });
    header->addWidget(reveal, 0, Qt::AlignTop);
  }

  auto* score = core::widgets::plainLabel(result_.scorePercent(), this);
  // score_ must be set before the theme callback is registered, because styleScore() dereferences
  // it.
  score_ = score;
  score->setObjectName(QStringLiteral("search_result_score"));
  core::theme::setTextRole(score, TextRole::labelSmall);
  core::theme::onThemeChange(score, [this] { styleScore(); });
  header->addWidget(score, 0, Qt::AlignTop);
  column->addLayout(header);

  // Depends only on the path being present, not on the source, so a hit can show a path row and
  // yet have no reveal button.
  if (!result_.sourcePath.isEmpty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::xs);
    row->addWidget(icon(this, QStringLiteral("folder"), 12, [this] { return toQColor(ThemeContextX::scheme(this).outline); }));
    auto* path = muted(result_.sourcePath, this);
    path->setObjectName(QStringLiteral("search_result_path"));
    path->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 11px;"));
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(path, 1);
    column->addLayout(row);
  }

  column->addWidget(new ReasonSummary(result_, parent));
  if (result_.hasStructuredEvidence()) column->addSpacing(2);

  const auto segments = cardSegments(result_);
  if (!segments.isEmpty()) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("search_result_highlights"));
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    inner->setSpacing(Spacing::sm);
    for (int i = 0; i < segments.size(); ++i) {
      if (i > 0) {
        auto* line = new QFrame(panel);
        line->setFixedHeight(1);
        core::theme::setVariant(line, "surface", "divider");
        inner->addWidget(line);
      }
      auto* row = new QHBoxLayout;
      row->setSpacing(Spacing::md);
      auto* bar = new QFrame(panel);
      bar->setFixedSize(3, 40);
      // The marker bars fade with rank. Integer division gives 80 + 60 = 140 for the first
      // segment, 80 + 30 = 110 for the second and 80 + 20 = 100 for the third.
      const int alpha = 80 + 60 / (i + 1);
      core::theme::onThemeChange(bar, [bar, alpha] {
        auto c = toQColor(ThemeContextX::scheme(bar).primary);
        c.setAlpha(alpha);
        bar->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 1px;")
                               .arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()));
      });
      row->addWidget(bar, 0, Qt::AlignTop);
      auto* text = new HighlightText(segments[i], 3, 1.5, panel);  // plain-text-ok: it escapes what it marks
      text->setObjectName(QStringLiteral("search_result_segment"));
      core::theme::setTextRole(text, TextRole::bodySmall);
      row->addWidget(text, 1);
      inner->addLayout(row);
    }
    // The object name in the selector limits the tint to the panel. A bare rule would also reach
    // the dividers, the bars and the labels inside it.
    core::theme::onThemeChange(panel, [panel] {
      auto c = toQColor(ThemeContextX::scheme(panel).primary);
      panel->setStyleSheet(QStringLiteral("QFrame#search_result_highlights { background: rgba(%1,%2,%3,12); border-radius: 8px; }")
                               .arg(c.red()).arg(c.green()).arg(c.blue()));
    });
    column->addWidget(panel);
  }
}

// Activates on release and only if the pointer is still over the card, so a press can be cancelled
// by dragging off it.
void SearchResultCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (rect().contains(event->position().toPoint())) activate();
}

// Enter, keypad Enter and Space act like a click and stop here. Other keys go to the base class,
// which lets them travel on to the parent widgets.
void SearchResultCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    activate();
    return;
  }
  QFrame::keyPressEvent(event);
}

// Common path for mouse, keyboard and accessibility presses. The click is recorded first, and
// independently of whether the dialog's content can be loaded.
void SearchResultCard::activate() {
  recordClick();
  showDetail();
}

// Does nothing without an identity scope or a state scope. Called from activate() and from the
// reveal button, so both count as a click on the hit's impression.
void SearchResultCard::recordClick() {
  if (!identityScope_) return;
  auto* scope = core::state::findScope(this);
  if (!scope) return;
  // Best effort: the outcome is logged by the reporter and never shown.
  (void)scope->read(searchClickReporterProvider)->record(*identityScope_, result_.impressionId);
}

void SearchResultCard::showDetail() { (void)openSearchResultDetail(this, result_, authority_); }

// Opens the dialog with open(), which returns at once instead of blocking, so the caller's event
// handler finishes normally. LAN hits get a content widget that fetches the document; other hits
// are shown from the data in the result.
QWidget* openSearchResultDetail(QWidget* context, const SearchResult& result, const std::optional<SearchAuthority>& authority) {
  const auto look = fileTypeOf(result.fileExtension());
  if (result.source == SearchResultSource::lan) {
    auto* content = new LanResultDialogContent(result, authority);
    auto* dialog = makeDialog(context, core::widgets::dialogTitleRow(QStringLiteral("lan"), t(context, "search.lan.detail", "局域网结果详情")),
                              content, QStringLiteral("search_lan_detail_dialog"), t(context, "search.lan.detail", "局域网结果详情"));
    dialog->open();
    return dialog;
  }
  auto* title = new QWidget;
  auto* row = new QHBoxLayout(title);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  auto* glyph = new QLabel(title);
  glyph->setPixmap(core::theme::MaterialIcons::pixmap(look.icon, 22, look.color, context->devicePixelRatioF()));
  row->addWidget(glyph);
  auto* name = new QLabel(fileTitle(context, result), title);
  name->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(name, TextRole::titleMedium);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(name, 1);
  if (canRevealSearchResult(result)) {
    auto* reveal = revealButton(title, t(context, "search.reveal_in_file_manager", "在文件管理器中显示"));
    auto* scope = core::state::findScope(context);
    // Captures a copy of the result, because the dialog outlives this call and the reference may
    // not.
    QObject::connect(reveal, &QToolButton::clicked, reveal, [scope, result] {
      // From the dialog a failed reveal shows nothing and records no click.
      if (scope) (void)revealLocalSearchResult(result, scope->read(searchPathRevealerProvider));
    });
    row->addWidget(reveal);
  }
  auto* dialog = makeDialog(context, title, localDetailContent(context, result), QStringLiteral("search_result_detail_dialog"),
                            fileTitle(context, result));
  dialog->open();
  return dialog;
}

// Creates every part up front and leaves the choice of what to show to updateView(). Authority and
// hit together form key_, the key under which the detail is fetched, watched and invalidated.
LanResultDialogContent::LanResultDialogContent(SearchResult hit, std::optional<SearchAuthority> authority, QWidget* parent)
    : ConsumerWidget(parent), key_{std::move(authority), std::move(hit)} {
  setObjectName(QStringLiteral("search_lan_detail"));
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(Insets::none);
  body->setSpacing(Spacing::md);
  setMinimumWidth(360);
  setMinimumHeight(120);
  const auto live = [this, body](const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    core::widgets::setAccessibleRole(label, QAccessible::StaticText);
    body->addWidget(label);
    return label;
  };
  loading_ = live("search_lan_detail_loading");
  error_ = live("search_lan_detail_error");
  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("search_lan_detail_retry"));
  retry_->setProperty("variant", QStringLiteral("text"));
  // Retry drops the provider entry for this key. updateView() watches the same entry, so the
  // loading, error and content states follow from there.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->invalidate(lanDetailProvider(key_));
  });
  body->addWidget(retry_, 0, Qt::AlignLeft);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("search_lan_detail_title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  core::theme::setTextRole(title_, TextRole::titleSmall);
  body->addWidget(title_);
  // A peer's document, of any length: laid out only where it shows.
  content_ = new core::widgets::OutsideTextView(this);
  content_->setObjectName(QStringLiteral("search_lan_detail_content"));
  content_->setFrameShape(QFrame::NoFrame);
  content_->setPreferredLines(14);
  core::theme::setTextRole(content_, TextRole::bodyMedium);
  body->addWidget(content_);
  body->addStretch(1);
  // Only the loading line stays visible until updateView() has run.
  for (auto* w : std::initializer_list<QWidget*>{error_, retry_, title_, content_}) w->hide();
}

// Maps the provider's state to exactly one of three views. Loading wins over the rest; an error,
// or no value at all, counts as failed; what remains is shown. requireValue() is therefore reached
// only when a value exists.
void LanResultDialogContent::updateView() {
  const auto detail = watch(lanDetailProvider(key_));
  // Watched even while loading, so that a change of authority runs this again and updates the
  // retry button.
  const auto current = watch(searchAuthorityProvider);
  const bool loading = detail.isLoading();
  const bool failed = !loading && (detail.hasError() || !detail.hasValue());
  const bool shown = !loading && !failed;
  const auto say = [](QLabel* label, const QString& text) {
    core::widgets::setPlainText(label, text);
    label->setAccessibleName(text);
  };
  if (loading) say(loading_, t(this, "search.lan.loading", "正在读取局域网目录…"));
  if (failed) {
    say(error_, t(this, "search.lan.error", "局域网内容暂时不可用"));
    retry_->setText(t(this, "common.retry", "重试"));
    // Retry is possible only while the authority the hit was found under is still the current one.
    // A missing authority also leaves it disabled.
    retry_->setEnabled(key_.authority && key_.authority == current);
  }
  if (shown) {
    title_->setText(core::widgets::textStart(detail.requireValue().title, 300, 2).text);
    content_->setText(detail.requireValue().content);
    content_->setAccessibleName(title_->text());
  }
  loading_->setVisible(loading);
  error_->setVisible(failed);
  retry_->setVisible(failed);
  title_->setVisible(shown);
  content_->setVisible(shown);
  // The dialog is fitted once, on the first shown document. Later reloads leave its size alone.
  // This comes after the visibility changes because hidden widgets take no part in the layout's
  // size.
  if (!shown || fitted_) return;
  fitted_ = true;
  // The dialog was sized for the loading line; let it grow to the fetched text.
  updateGeometry();
  // Fits to the size of the parent's window, or to the dialog's own size if it has no parent. If
  // this widget sits in some other kind of window the cast gives null and nothing is resized.
  if (auto* dialog = qobject_cast<core::widgets::ResponsiveDialog*>(window())) dialog->fitToWindow(dialog->parentWidget() ? dialog->parentWidget()->window()->size() : dialog->size());
}

// Sets up the fixed frame of the list: the header stays above the scroll area, while cards and
// bottom row scroll together. Texts start empty and are filled by the followTexts() callback. The
// cards themselves come later, from setState().
SearchResultList::SearchResultList(QWidget* parent)
    : QWidget(parent), header_(new QVBoxLayout), scroll_(new QScrollArea(this)), cardsLayout_(new QVBoxLayout) {
  setObjectName(QStringLiteral("search_result_list"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  header_->setSpacing(Spacing::md);
  column->addLayout(header_);
  scroll_->setObjectName(QStringLiteral("search_result_scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll_);
  inner->setAutoFillBackground(false);
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(Spacing::none, Spacing::none, Spacing::xs, Spacing::none);
  innerColumn->setSpacing(Spacing::mdPlus);
  innerColumn->addLayout(cardsLayout_);
  cardsLayout_->setSpacing(Spacing::mdPlus);

  // Header: the degradation banner (moved to the top when nothing was found), the bounded
  // notice, the page error, the statistics and the empty state.
  banner_ = new DegradationBanner({}, this);
  bounded_ = muted(QString(), this);
  bounded_->setObjectName(QStringLiteral("search_bounded_notice"));
  bounded_->setWordWrap(true);
  pageError_ = new QWidget(this);
  pageError_->setObjectName(QStringLiteral("search_page_error"));
  auto* errorRow = new QHBoxLayout(pageError_);
  errorRow->setContentsMargins(Insets::none);
  auto* errorText = new QLabel(pageError_);
  errorText->setWordWrap(true);
  core::widgets::setAccessibleRole(pageError_, QAccessible::AlertMessage);
  errorRow->addWidget(errorText, 1);
  auto* retry = new QPushButton(pageError_);
  retry->setObjectName(QStringLiteral("search_page_retry"));
  retry->setProperty("variant", QStringLiteral("text"));
  // Retrying after a failed page starts the search again through the notifier rather than calling
  // loadMore().
  connect(retry, &QPushButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) (void)scope->read(searchResultsProvider.notifier()).search();
  });
  errorRow->addWidget(retry);
  auto* stats = new QFrame(this);
  stats_ = stats;
  stats->setObjectName(QStringLiteral("search_stats"));
  auto* statsRow = new QHBoxLayout(stats);
  statsRow->setContentsMargins(Spacing::xxs, Spacing::xs, Spacing::xxs, Spacing::md);
  statsRow->setSpacing(Spacing::sm);
  statsRow->addWidget(icon(stats, QStringLiteral("description"), 14, [stats] { return toQColor(ThemeContextX::scheme(stats).outline); }));
  count_ = muted(QString(), stats);
  count_->setObjectName(QStringLiteral("search_stats_text"));
  statsRow->addWidget(count_, 1);
  core::theme::onThemeChange(stats, [stats] {
    stats->setStyleSheet(QStringLiteral("QFrame#search_stats { border-bottom: 1px solid %1; }")
                             .arg(toQColor(ThemeContextX::scheme(stats).outlineVariant).name()));
  });
  header_->addWidget(banner_);
  header_->addWidget(bounded_);
  header_->addWidget(pageError_);
  header_->addWidget(stats_);

  // Bottom: the depth limit, loading the next page, room for it, or the end of the list.
  bottom_ = new QWidget(inner);
  bottom_->setObjectName(QStringLiteral("search_bottom"));
  auto* bottomRow = new QHBoxLayout(bottom_);
  bottomRow->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::xl);
  auto* card = new QFrame(bottom_);
  limit_ = card;
  card->setObjectName(QStringLiteral("search_limit_reached"));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  cardRow->addWidget(icon(card, QStringLiteral("warning"), 18, [card] { return toQColor(ThemeContextX::statusVisual(card).warning); }),
                     0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* limitTitle = new QLabel(card);
  auto* limitHint = core::widgets::plainLabel(QString(), card);
  limitHint->setWordWrap(true);
  texts->addWidget(limitTitle);
  texts->addWidget(limitHint);
  cardRow->addLayout(texts, 1);
  core::theme::onThemeChange(card, [card, limitTitle, limitHint] {
    const auto& status = ThemeContextX::statusVisual(card);
    card->setStyleSheet(QStringLiteral("QFrame#search_limit_reached { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(toQColor(status.warningBackground).name(QColor::HexArgb), toQColor(status.warningBorder).name(QColor::HexArgb)));
    limitTitle->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(toQColor(status.warningText).name()));
    limitHint->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.warningText).name()));
  });
  bottomRow->addWidget(card, 1);
  loadingMore_ = new QWidget(bottom_);
  auto* loadingRow = new QHBoxLayout(loadingMore_);
  loadingRow->setContentsMargins(Insets::none);
  loadingRow->addStretch(1);
  auto* bar = new QProgressBar(loadingMore_);
  // An equal minimum and maximum of 0 turns a QProgressBar into a busy indicator without a
  // percentage.
  bar->setRange(0, 0);
  bar->setFixedSize(16, 16);
  bar->setTextVisible(false);
  loadingRow->addWidget(bar);
  auto* loadingText = muted(QString(), loadingMore_);
  loadingText->setObjectName(QStringLiteral("search_loading_more"));
  loadingRow->addWidget(loadingText);
  loadingRow->addStretch(1);
  bottomRow->addWidget(loadingMore_, 1);
  end_ = muted(QString(), bottom_);
  end_->setObjectName(QStringLiteral("search_end_text"));
  bottomRow->addWidget(end_, 0, Qt::AlignHCenter);
  innerColumn->addWidget(bottom_);
  innerColumn->addStretch(1);
  scroll_->setWidget(inner);
  scroll_->viewport()->setAutoFillBackground(false);
  inner->setStyleSheet(QStringLiteral("background: transparent;"));
  column->addWidget(scroll_, 1);

  // Registered after all widgets exist, since the callback uses the local pointers copied here and
  // showHeader() and showBottom() use the members. Those two are called because they build texts
  // of their own, such as the count, which depend on both language and state.
  core::i18n::followTexts(this, [=, this](const auto&) {
    bounded_->setText(t(this, "search.lan.bounded", "结果集有上限，只显示了部分结果"));
    errorText->setText(t(this, "search.lan.page_error", "后续结果加载失败"));
    pageError_->setAccessibleName(errorText->text());
    retry->setText(t(this, "common.retry", "重试"));
    limitTitle->setText(t(this, "search.limit_reached", "已达到显示上限"));
    limitHint->setText(t(this, "search.limit_hint", "最多显示 {count} 条结果，请细化关键词。", {{QStringLiteral("count"), kSearchDepthLimit}}));
    loadingText->setText(t(this, "search.loading_more", "正在加载更多…"));
    showHeader();
    showBottom();
  });
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
  // The distance to the end also changes without scrolling, when cards are added or the window is
  // resized, so the range is followed as well as the value.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScroll(); });
}

// Asks for the next page within 200 pixels of the end. With a maximum of 1000, a value of 750
// leaves 250 and does nothing, while 800 leaves 200 and loads. An empty list is skipped, as there
// is no page to continue from.
void SearchResultList::onScroll() {
  if (state_.results.isEmpty()) return;
  auto* bar = scroll_->verticalScrollBar();
  if (bar->maximum() - bar->value() > 200) return;
  if (auto* scope = core::state::findScope(this)) {
    // The notifier ignores the call while a page loads or when nothing is left.
    (void)scope->read(searchResultsProvider.notifier()).loadMore();
  }
}

void SearchResultList::setState(const SearchState& state) {
  // Stored first because the card callbacks below, showHeader() and showBottom() all read state_
  // rather than the parameter.
  state_ = state;
  const QString emptyTitle = t(this, "search.empty.title", "未找到结果");
  const QString emptyText = t(this, "search.empty.description", "可以更换关键词或缩小知识库范围后重试。");
  if (state_.results.isEmpty() && !empty_) {
    // Made when first needed; a later language comes through setTexts().
    empty_ = new core::widgets::EmptyState(QStringLiteral("search_off"), emptyTitle, emptyText, nullptr, this);
    empty_->setObjectName(QStringLiteral("search_empty"));
    header_->addWidget(empty_, 1);
  } else if (empty_) {
    empty_->setTexts(emptyTitle, emptyText);
  }
  // A further page adds its own cards; the ones already shown stay the same widgets.
  cards_.sync(
      state_.results, [](const SearchResult& r) { return SearchResultCard::keyOf(r); },
      [this](const SearchResult& r) { return new SearchResultCard(r, state_.identityScope, state_.authority, this); },
      [this](SearchResultCard& card, const SearchResult& r) { card.show(r, state_.identityScope, state_.authority); });
  showHeader();
  showBottom();
}

// Depends only on state_ and on empty_ if it exists, so it can be run again at any time, as the
// language callback does.
void SearchResultList::showHeader() {
  const bool degraded = state_.execution && state_.execution->degraded();
  const bool nothing = state_.results.isEmpty();
  if (degraded) static_cast<DegradationBanner*>(banner_)->setExecution(*state_.execution);
  // With nothing found the banner leads; otherwise it follows the statistics.
  if ((header_->indexOf(banner_) == 0) != nothing) {
    // Remove first, then look up the statistics. From the initial order of banner 0, notice 1,
    // error 2, statistics 3, removal moves the statistics to 2 and the banner goes in at 3. An
    // index taken before removal would be one too high.
    header_->removeWidget(banner_);
    header_->insertWidget(nothing ? 0 : header_->indexOf(stats_) + 1, banner_);
  }
  banner_->setVisible(degraded);
  const bool lanScope = state_.execution && state_.execution->effectiveScope == SearchScope::lan;
  // Without hits the notice appears only for a truncated search that is not degraded, as the
  // banner speaks for the degraded case. With hits it appears when truncated, and also for a LAN
  // search with an authority even if nothing is marked as truncated.
  bounded_->setVisible(nothing ? !degraded && state_.truncated : state_.truncated || (state_.authority && lanScope));
  // Concerns later pages only: an error with no hits loaded does not show this row.
  pageError_->setVisible(!nothing && state_.error);
  stats_->setVisible(!nothing);
  if (empty_) empty_->setVisible(nothing);
  scroll_->setVisible(!nothing);
  if (nothing) return;
  const core::i18n::I18nArgs args{{QStringLiteral("loaded"), static_cast<int>(state_.results.size())},
                                  {QStringLiteral("total"), state_.totalCount}};
  // A total below 1 is treated as unknown and left out. With 20 loaded, a total of 0 gives "20
  // files loaded", and 135 gives "20 files loaded (~135 total matches)" in the fallback text.
  count_->setText(state_.totalCount < 1 ? t(this, "search.loaded_count", "{loaded} files loaded", args)
                                        : t(this, "search.loaded_with_total", "{loaded} files loaded (~{total} total matches)", args));
}

// Picks one of four bottom states in order of precedence: depth limit, loading, room for another
// page, end. If the limit is reached while isLoadingMore is still set, only the limit card shows.
void SearchResultList::showBottom() {
  const bool limit = state_.reachedDepthLimit;
  const bool loading = !limit && state_.isLoadingMore;
  const bool room = !limit && !loading && state_.hasMore;
  const bool end = !limit && !loading && !room;
  bottom_->setVisible(!state_.results.isEmpty());
  if (room) {
    // While more pages remain, none of the three children is visible, so a fixed height keeps a
    // blank strip below the last card.
    bottom_->setFixedHeight(24);
  } else {
    // setFixedHeight() sets both minimum and maximum, so both must be released, or the limit card
    // and loading row would be squeezed into 24 pixels.
    bottom_->setMinimumHeight(0);
    bottom_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  limit_->setVisible(limit);
  loadingMore_->setVisible(loading);
  end_->setVisible(end);
  if (end) {
    // A LAN result set is bounded, so its end is worded as a partial result instead of claiming
    // that everything was shown.
    const bool lan = state_.execution && state_.execution->effectiveScope == SearchScope::lan;
    end_->setText(lan ? t(this, "search.lan.bounded", "结果集有上限，只显示了部分结果")
                      : t(this, "search.all_results_shown", "已显示全部结果"));
  }
}

}  // namespace features::search

namespace features::search {

// Card and dialog read the revealer from here instead of calling revealSearchPathSafely()
// directly, so supplying a different function at this one point changes both.
const core::state::Provider<SearchPathRevealer> searchPathRevealerProvider(
    [](core::state::Ref&) -> SearchPathRevealer {
      return [](QString path) { return revealSearchPathSafely(std::move(path)); };
    },
    {.name = "searchPathRevealerProvider"});

}  // namespace features::search
