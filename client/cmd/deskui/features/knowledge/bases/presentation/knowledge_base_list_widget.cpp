/*
 * Shows the knowledge bases as a grid of cards, and a skeleton, a failure view or an empty view
 * when there are no cards to show. Each change of the watched list or language runs updateView,
 * which picks one of these views and, for a non-empty list, lets syncCards match the cards to the
 * bases before layOutCards places them. A card holds a copy of its base and hands it back through
 * callbacks for edit and delete, while a tap writes the selection provider. Edits and deletes go
 * to the list notifier, and the cards follow once the list changes.
 */
#include "features/knowledge/bases/presentation/knowledge_base_list_widget.h"

#include "core/async/frame.h"
#include "core/feedback/caught_failure.h"
#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/layout/app_layout_constraints.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QPointer>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Keys are plain ASCII, but the fallbacks are Chinese literals and so must be decoded as UTF-8.
// The args fill placeholders such as {count}.
QString text(const std::optional<core::i18n::I18nService>& texts, const char* key, const char* fallback,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QLabel* label(const QString& value, TextRole role, QWidget* parent, const char* tone = nullptr) {
  auto* l = core::widgets::plainLabel(value, parent);
  core::theme::setTextRole(l, role);
  if (tone != nullptr) core::theme::setVariant(l, "tone", tone);
  return l;
}

// An icon label whose colour follows the theme.
QLabel* icon(const QString& name, int size, QWidget* parent, std::function<QColor(const QWidget*)> color) {
  // The pixmap is set only inside the theme callback, which asks for the colour anew each time.
  // The colour therefore comes in as a function and not as a fixed value.
  auto* l = new QLabel(parent);
  l->setFixedSize(size, size);
  core::theme::onThemeChange(l, [l, name, size, color] { core::theme::MaterialIcons::setOn(l, name, size, color(l)); });
  return l;
}

QColor outline(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outline); }
QColor primary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }
QColor success(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); }

QLabel* chip(const QString& value, QWidget* parent) {
  auto* c = label(value, TextRole::labelSmall, parent);
  core::theme::setVariant(c, "variant", "chip");
  return c;
}

}  // namespace

// Builds the widgets once with empty texts; setBase fills them and decides which ones show. A tap
// can come from the accessible press, the mouse or the keyboard, and all three end in the same
// signal.
KnowledgeBaseCard::KnowledgeBaseCard(std::function<void(const KnowledgeBase&)> onDelete,
                                     std::function<void(const KnowledgeBase&)> onEdit, QWidget* parent)
    : QFrame(parent), onDelete_(std::move(onDelete)), onEdit_(std::move(onEdit)) {
  core::theme::setVariant(this, "surface", "card");
  core::widgets::setAccessiblePress(this, [this] { emit tapped(); });
  setCursor(Qt::PointingHandCursor);
  // keyPressEvent needs the focus to reach the card, by Tab as well as by click.
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(176);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::lg, Spacing::lgPlus);
  column->setSpacing(Spacing::mdPlus);
  setupHeader(column);
  description_ = label(QString(), TextRole::bodyMedium, this, "secondary");
  description_->setWordWrap(true);
  // Caps the description at two lines plus 4 pixels: a line spacing of 20 gives 44. Longer text is
  // cut off, so one wordy base does not stretch its whole row.
  description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 2 + 4);
  column->addWidget(description_);
  setupLabels(column);
  column->addStretch(1);
  setupStatistics(column);
}

// Text of the chip that stands for the labels beyond the first three: 5 labels give "+2", while 3
// or fewer give an empty string, which setBase takes as a sign to hide the chip.
QString KnowledgeBaseCard::moreLabelsText(qsizetype labelCount) {
  return labelCount > 3 ? QStringLiteral("+%1").arg(labelCount - 3) : QString();
}

void KnowledgeBaseCard::setupHeader(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  // Both folder icons are created side by side, and setBase shows just one of them depending on
  // hasIndex.
  indexed_ = icon(QStringLiteral("folder"), 32, this, primary);
  unindexed_ = icon(QStringLiteral("folder_outlined"), 32, this, outline);
  row->addWidget(indexed_, 0, Qt::AlignTop);
  row->addWidget(unindexed_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(Spacing::md);
  name_ = label(QString(), TextRole::titleMedium, this);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  // Names are free text, so markup inside one must appear as typed and not be rendered.
  name_->setTextFormat(Qt::PlainText);
  nameRow->addWidget(name_, 1);
  defaultBadge_ = chip(QString(), this);
  nameRow->addWidget(defaultBadge_);
  texts->addLayout(nameRow);
  built_ = new QWidget(this);
  // Icon and text share the parent built_, so hiding that one widget removes the whole line.
  auto* built = new QHBoxLayout(built_);
  built->setContentsMargins(Insets::none);
  built->setSpacing(Spacing::xs);
  built->addWidget(icon(QStringLiteral("check_circle"), 14, built_, success));
  builtText_ = label(QString(), TextRole::labelSmall, built_);
  // A local copy lets the theme callback capture the label itself and not the card.
  auto* builtText = builtText_;
  core::theme::onThemeChange(builtText, [builtText] {
    builtText->setStyleSheet(QStringLiteral("color: %1;").arg(success(builtText).name()));
  });
  built->addWidget(builtText_);
  built->addStretch(1);
  texts->addWidget(built_);
  row->addLayout(texts, 1);

  more_ = new QToolButton(this);
  core::theme::setVariant(more_, "variant", "icon");
  auto* more = more_;
  core::theme::onThemeChange(more, [more] { more->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"), outline(more), 20)); });
  auto* menu = new QMenu(more);
  edit_ = menu->addAction(QString());
  // Reads kb_ when the action fires, not when it is connected. A card reused for newer data thus
  // passes on the base from its latest setBase.
  connect(edit_, &QAction::triggered, this, [this] {
    if (onEdit_) onEdit_(kb_);
  });
  remove_ = menu->addAction(QString());
  connect(remove_, &QAction::triggered, this, [this] {
    if (onDelete_) onDelete_(kb_);
  });
  // popup returns at once, unlike exec, and opens the menu at the lower left corner of the button.
  connect(more, &QToolButton::clicked, menu, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
  row->addWidget(more, 0, Qt::AlignTop);
  column->addLayout(row);
}

void KnowledgeBaseCard::setupLabels(QVBoxLayout* column) {
  labels_ = new QWidget(this);
  auto* row = new QHBoxLayout(labels_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  // Three chips for labels and a fourth for the "+n" rest. setBase relies on this split: indexes 0
  // to 2 are labels and index 3 is the rest.
  for (int i = 0; i < 4; ++i) {
    labelChips_.append(chip(QString(), labels_));
    row->addWidget(labelChips_.constLast());
  }
  row->addStretch(1);
  column->addWidget(labels_);
}

void KnowledgeBaseCard::setupStatistics(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::sm);
  // Builds one icon and value pair. The box comes back so that both can be hidden together, and
  // the label so that its text can be set.
  const auto stat = [&](const QString& iconName) {
    auto* box = new QWidget(this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(Insets::none);
    line->setSpacing(Spacing::sm);
    line->addWidget(icon(iconName, 16, box, outline));
    auto* value = label(QString(), TextRole::bodySmall, box, "secondary");
    line->addWidget(value);
    line->addSpacing(8);
    row->addWidget(box);
    return std::pair{box, value};
  };
  std::tie(documents_, documentsText_) = stat(QStringLiteral("description"));
  std::tie(size_, sizeText_) = stat(QStringLiteral("storage"));
  std::tie(created_, createdText_) = stat(QStringLiteral("schedule"));
  row->addStretch(1);
  globe_ = icon(QStringLiteral("public"), 18, this, primary);
  row->addWidget(globe_);
  column->addLayout(row);
}

namespace {

// Skips the write when the label already shows the value, so that a refresh with unchanged data
// causes no new layout or repaint.
void setTextIfChanged(QLabel* label, const QString& value) {
  if (label->text() != value) core::widgets::setPlainText(label, value);
}

}  // namespace

// Runs on new and on reused cards, so each visible part must be set in both directions. A part
// that is only ever shown would keep the state of the previous data.
void KnowledgeBaseCard::setBase(const KnowledgeBase& kb, const std::optional<core::i18n::I18nService>& texts) {
  kb_ = kb;
  texts_ = texts;
  const QString slug = core::debug::MCPDebugKeys::slug(kb.id);
  // The object names of the card, its button and its actions all derive from the id, so comparing
  // the card's own name is enough to tell whether the set is current.
  if (objectName() != QStringLiteral("knowledge_card_") + slug) {
    setObjectName(QStringLiteral("knowledge_card_") + slug);
    more_->setObjectName(core::debug::MCPDebugKeys::knowledgeActions(kb.id));
    edit_->setObjectName(QStringLiteral("knowledge_edit_action_") + slug);
    remove_->setObjectName(core::debug::MCPDebugKeys::knowledgeDeleteAction(kb.id));
  }
  if (accessibleName() != kb.name) setAccessibleName(kb.name);
  indexed_->setVisible(kb.hasIndex);
  unindexed_->setVisible(!kb.hasIndex);
  setTextIfChanged(name_, kb.name);
  defaultBadge_->setVisible(kb.isDefault);
  setTextIfChanged(defaultBadge_, text(texts_, "kb.default_badge", "默认"));
  built_->setVisible(kb.hasIndex);
  setTextIfChanged(builtText_, text(texts_, "kb.index_built", "索引已构建"));
  const QString actions = text(texts_, "kb.card.actions", "更多操作");
  if (more_->accessibleName() != actions) {
    more_->setAccessibleName(actions);
    core::widgets::setPlainToolTip(more_, actions);
  }
  edit_->setText(text(texts_, "kb.action.edit", "编辑"));
  remove_->setText(text(texts_, "common.delete", "删除"));

  setTextIfChanged(description_, kb.description.isEmpty() ? text(texts_, "kb.no_description", "暂无描述") : kb.description);
  // The placeholder for a missing description is muted. The tone is read back from the widget's
  // property, so the style is reapplied only when it really changes.
  const char* tone = kb.description.isEmpty() ? "muted" : "secondary";
  if (description_->property("tone").toString() != QLatin1String(tone)) core::theme::setVariant(description_, "tone", tone);

  labels_->setVisible(!kb.labels.isEmpty());
  const QString more = moreLabelsText(kb.labels.size());
  // With 5 labels, chips 0 to 2 show the first three and chip 3 shows "+2". With 2 labels,
  // value(2) is past the end and yields an empty string, and chips 2 and 3 are hidden.
  for (int i = 0; i < labelChips_.size(); ++i) {
    const QString value = i < 3 ? kb.labels.value(i) : more;
    labelChips_[i]->setVisible(i < 3 ? i < kb.labels.size() : !more.isEmpty());
    setTextIfChanged(labelChips_[i], value);
  }

  documents_->setVisible(kb.documentCount > 0);
  setTextIfChanged(documentsText_, text(texts_, "kb.card.documents", "{count} 文档",
                                        {{QStringLiteral("count"), QVariant(QString::number(kb.documentCount))}}));
  size_->setVisible(kb.totalSizeBytes > 0);
  setTextIfChanged(sizeText_, kb.formattedSize());
  // The creation date stands in only when there is neither a document count nor a size to show. A
  // base with 3 documents and 0 bytes shows just the count.
  created_->setVisible(kb.documentCount <= 0 && kb.totalSizeBytes <= 0);
  // Month and day without padding or year: 5 March becomes "3/5".
  const QString date = QStringLiteral("%1/%2").arg(kb.createdAt.date().month()).arg(kb.createdAt.date().day());
  setTextIfChanged(createdText_, text(texts_, "kb.card.created", "{date} 创建", {{QStringLiteral("date"), QVariant(date)}}));
  globe_->setVisible(kb.enableNetworkSharing);
  const QString shared = text(texts_, "kb.card.network_shared", "已开启网络共享");
  if (globe_->toolTip() != shared) core::widgets::setPlainToolTip(globe_, shared);
}

// Stacks three alternatives in one column: the holder for skeleton and failure, the empty view,
// and the scrolled grid. The last two start hidden until updateView has a loaded value.
KnowledgeBaseListWidget::KnowledgeBaseListWidget(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("knowledge_base_list"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  state_.emplace(this);
  root_->addWidget(state_->holder());
  auto* create = new QPushButton;
  create->setObjectName(QStringLiteral("knowledge_create_empty"));
  core::theme::setVariant(create, "variant", "filled");
  connect(create, &QPushButton::clicked, this, [this] {
    // The callback is optional; without one the button does nothing.
    if (onCreate_) onCreate_();
  });
  createEmpty_ = create;
  empty_ = new core::widgets::EmptyState(QStringLiteral("folder_open"), QString(), QString(), create, this);
  empty_->setObjectName(QStringLiteral("knowledge_list_empty"));
  empty_->hide();
  root_->addWidget(empty_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("knowledge_list_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // Lets the body follow the width of the viewport, which the column stretches in layOutCards then
  // divide among the cards.
  scroll_->setWidgetResizable(true);
  auto* body = new QWidget;
  grid_ = new QGridLayout(body);
  grid_->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::xl);
  grid_->setSpacing(Spacing::xl);
  scroll_->setWidget(body);
  scroll_->hide();
  root_->addWidget(scroll_);
}

// Watching both providers brings this method back when either changes. While the value is not
// loaded it returns before syncCards, so the existing cards stay hidden in memory and are reused
// when data arrives.
void KnowledgeBaseListWidget::updateView() {
  const auto value = watch(knowledgeBaseListProvider);
  texts_ = watch(core::i18n::effectiveI18nProvider);
  // The language is part of the state key, because the failure view gets its texts when it is
  // built and has to be built again in another language. Without texts, -1 stands in for the
  // language.
  const int language = texts_ ? static_cast<int>(texts_->language()) : -1;
  // Data that is still marked as loading does not count as loaded, so a reload of that kind shows
  // the skeleton.
  const bool loaded = value.kind() == core::state::AsyncValue<QList<KnowledgeBase>>::Kind::Data && !value.isLoading();
  std::optional<StateKey> state;
  // Loading is tested before the error: a value that carries an old error while a retry runs shows
  // the skeleton and not the failure.
  if (!loaded && value.isLoading()) {
    state = StateKey{StateKind::loading, language};
  } else if (!loaded && value.error()) {
    state = StateKey{StateKind::failed, language};
  }
  // The skeleton and the failure are a change of structure: made when their kind comes.
  (void)state_->show(state, [this, &value](const StateKey& key, QWidget*) {
    return key.kind == StateKind::loading ? buildSkeleton() : buildError(*value.error());
  });
  // requireValue is reached only when loaded is true; the order of the operands matters.
  const bool empty = loaded && value.requireValue().isEmpty();
  empty_->setVisible(empty);
  scroll_->setVisible(loaded && !empty);
  if (!loaded) return;
  if (empty) {
    createEmpty_->setText(text(texts_, "kb.empty.create_action", "创建第一个知识库"));
    empty_->setTexts(text(texts_, "kb.empty", "暂无知识库"),
                     text(texts_, "kb.empty.create_hint", "先创建一个知识库，然后即可选择文件或文件夹导入。"));
  }
  syncCards(value.requireValue());
}

// Matches cards to bases by key. Known keys keep their card, new keys get a new one, and whatever
// is left in byKey_ afterwards belongs to bases that are gone. Reuse keeps the focus and any open
// menu of a card across refreshes.
void KnowledgeBaseListWidget::syncCards(const QList<KnowledgeBase>& bases) {
  QStringList given;
  given.reserve(bases.size());
  for (const auto& kb : bases) given.append(kb.id);
  // The hash holds one card per key, so the ids go through uniqueRowKeys first. The result is read
  // by the same index as bases.
  const QStringList keys = core::widgets::uniqueRowKeys(given);
  QHash<QString, QPointer<KnowledgeBaseCard>> next;
  QList<KnowledgeBaseCard*> ordered;
  for (qsizetype i = 0; i < bases.size(); ++i) {
    // take also removes the entry, which is what leaves only the departed cards for the loop
    // below. The pointer is null for an unknown key and for a card that has already been
    // destroyed.
    KnowledgeBaseCard* card = byKey_.take(keys[i]).data();
    if (card == nullptr) {
      card = new KnowledgeBaseCard([this](const KnowledgeBase& kb) { confirmDelete(kb); },
                                   [this](const KnowledgeBase& kb) { openEdit(kb); }, scroll_->widget());
      // Asks the card for its base at the moment of the tap, so the selection gets the latest data
      // and not what the card was created with.
      connect(card, &KnowledgeBaseCard::tapped, this, [this, card] {
        if (auto* s = scope()) s->read(selectedKnowledgeBaseProvider.notifier()).setState(card->knowledgeBase());
      });
    }
    card->setBase(bases[i], texts_);
    next.insert(keys[i], card);
    ordered.append(card);
  }
  // A card that held the focus and goes hands it to the card now in its place.
  KnowledgeBaseCard* focusTo = nullptr;
  for (auto it = byKey_.begin(); it != byKey_.end(); ++it) {
    KnowledgeBaseCard* gone = it.value().data();
    if (gone == nullptr) continue;
    // Covers focus on the card itself and on a child such as its action button.
    if (gone->isAncestorOf(QApplication::focusWidget()) || gone->hasFocus()) {
      // cards_ still holds the old order here, so it must not be replaced before this loop. If B
      // goes from A, B, C, index 1 now leads to C; if C goes, index 2 is clamped to 1 and leads to
      // B.
      const auto at = cards_.indexOf(gone);
      if (!ordered.isEmpty()) focusTo = ordered.value(std::min<qsizetype>(at, ordered.size() - 1));
    }
    grid_->removeWidget(gone);
    // The card lives on until the event loop deletes it. Without its object name it can no longer
    // be found under the id of a base that may soon have another card.
    gone->setObjectName(QString());
    gone->hide();
    gone->deleteLater();
  }
  byKey_ = std::move(next);
  if (ordered != cards_) {
    cards_ = std::move(ordered);
    // A changed set or order needs a new layout even at the same width. Zero equals no real column
    // count, so it gets past the early return in layOutCards.
    columns_ = 0;
  }
  layOutCards();
  // Comes last, because hiding the old card makes Qt move the focus elsewhere, and this call has
  // to win.
  if (focusTo != nullptr) focusTo->setFocus();
}

QWidget* KnowledgeBaseListWidget::buildSkeleton() {
  auto* area = new QWidget;
  auto* grid = new QGridLayout(area);
  grid->setSpacing(Spacing::xl);
  // The same column rule as in layOutCards, so the placeholders sit where the cards will appear.
  const int columns = core::layout::AppLayoutConstraints::gridCrossAxisCount(std::max(width(), 320));
  for (int i = 0; i < 6; ++i) grid->addWidget(new core::widgets::ShimmerGridCard, i / columns, i % columns);
  // Six cards in 3 columns fill rows 0 and 1, so row 2 takes the spare height and keeps them at
  // the top.
  grid->setRowStretch(grid->rowCount(), 1);
  return new core::widgets::ShimmerLoading(area);
}

// Tries the access block first and falls back to a general failure view with a retry button. Both
// retries invalidate the list provider, which this widget watches.
QWidget* KnowledgeBaseListWidget::buildError(const core::state::AsyncError& error) {
  // Signed out, no right to the space, or no node agent: the page says so and offers a retry.
  if (auto* s = scope()) {
    const auto block = core::access::AccessBlock::fromError(error.exception, text(texts_, "kb.page_title", "知识库"),
                                                            s->read(features::identity::activeSpaceIdProvider));
    if (block) {
      QPointer<KnowledgeBaseListWidget> self(this);
      auto* view =
          new core::access::PermissionBlockedView(*block, core::async::bindFrame(
                                                              [](auto self) -> QCoro::Task<void> {
                                                                // The widget may be destroyed before the retry runs,
                                                                // so both the guarded pointer and its scope are
                                                                // checked.
                                                                if (self && self->scope())
                                                                  self->scope()->invalidate(knowledgeBaseListProvider);
                                                                co_return;
                                                              },
                                                              self));
      view->setObjectName(QStringLiteral("knowledge_list_access_block"));
      return view;
    }
  }
  auto* retry = new QPushButton(text(texts_, "common.retry", "重试"));
  retry->setObjectName(QStringLiteral("knowledge_list_retry"));
  core::theme::setVariant(retry, "variant", "filled");
  connect(retry, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->invalidate(knowledgeBaseListProvider);
  });
  // The public failure texts exist in Chinese only: outside Chinese the list says what failed in
  // the table's language instead.
  const bool chinese = !texts_ || texts_->language() == core::i18n::LANGUAGE_ZH_CN;
  // A text from pagingFailureText takes precedence; the public message or the translated hint is
  // used only when there is none.
  const QString detail = core::paging::pagingFailureText(texts_, error.exception)
                             .value_or(chinese ? core::services::publicErrorMessage(error.exception)
                                               : text(texts_, "kb.list.load_failed_hint", "知识库列表未能读取，请稍后重试。"));
  auto* view = new core::widgets::EmptyState(QStringLiteral("error_outline"), text(texts_, "common.load_failed", "加载失败"),
                                              detail, retry);
  view->setObjectName(QStringLiteral("knowledge_list_error"));
  return view;
}

// Called after each sync and on each resize. It does nothing while the column count stays the
// same, so dragging the window edge moves cards only when a column is gained or lost.
void KnowledgeBaseListWidget::layOutCards() {
  const int columns = core::layout::AppLayoutConstraints::gridCrossAxisCount(std::max(width(), 320));
  if (columns == columns_) return;
  columns_ = columns;
  for (auto* card : std::as_const(cards_)) grid_->removeWidget(card);
  // Fills row by row: with 3 columns, the card at index 4 lands in row 1, column 1.
  for (int i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_[i], i / columns, i % columns);
  // Columns no longer in use must go back to 0. After a change from 3 to 2 columns, column 2 would
  // otherwise still claim a share of the width.
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
  // Only the row after the last card stretches, also when the list grew or shrank.
  for (int r = 0; r < grid_->rowCount(); ++r) grid_->setRowStretch(r, 0);
  // The division rounds up to the number of rows in use: 5 cards in 3 columns give (5 + 2) / 3 =
  // 2, so row 2, the first free one, stretches. QGridLayout does not reduce its row count when
  // cards go, hence the reset of all rows before.
  grid_->setRowStretch(static_cast<int>((cards_.size() + columns - 1) / columns), 1);
}

void KnowledgeBaseListWidget::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  layOutCards();
}

void KnowledgeBaseListWidget::openEdit(const KnowledgeBase& kb) {
  auto* container = scope();
  if (container == nullptr) return;
  // kb refers to the card's own copy, which can change or vanish while the dialog is open, so the
  // id is copied for the later update.
  const QString id = kb.id;
  (void)showKnowledgeBaseFormDialog(
      this, kb,
      core::async::bindFrame(
          [](auto container, auto id, KnowledgeBaseChanges values) -> QCoro::Task<void> {
            (void)co_await container->read(knowledgeBaseListProvider.notifier()).updateKnowledgeBase(id, values);
          },
          container, id));
}

void KnowledgeBaseCard::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the card, so dragging off it before letting go cancels the tap.
  // Left clicks on the action button are handled by the button and do not arrive here.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
  QFrame::mouseReleaseEvent(event);
}

void KnowledgeBaseCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit tapped();
    // The key is used up here. Other keys go to the base class, which lets them travel on to the
    // parent, for example for scrolling.
    return;
  }
  QFrame::keyPressEvent(event);
}

// Deletes only after the user has typed the name of the base. The dialog answers later, so the
// callback holds a guarded pointer and copies of id and name, not the reference.
void KnowledgeBaseListWidget::confirmDelete(const KnowledgeBase& kb) {
  using core::debug::MCPDebugKeys;
  const core::i18n::I18nArgs name{{QStringLiteral("name"), QVariant(kb.name)}};
  core::widgets::AppDialog::NamedDangerOptions options;
  options.cancelKey = MCPDebugKeys::knowledgeDeleteCancel(kb.id);
  options.confirmKey = MCPDebugKeys::knowledgeDeleteConfirm(kb.id);
  QPointer<KnowledgeBaseListWidget> self(this);
  const QString id = kb.id;
  core::widgets::AppDialog::confirmNamedDanger(
      this, text(texts_, "kb.delete.title", "确认删除"),
      text(texts_, "kb.delete.message", "确定要删除知识库「{name}」吗？\n此操作将删除所有相关文件和索引，不可恢复。", name),
      kb.name, text(texts_, "common.type_name_to_confirm", "输入“{name}”以确认", name),
      MCPDebugKeys::knowledgeDeleteNameInput(kb.id), options,
      [self, id, name = kb.name](std::optional<bool> confirmed) {
        // An empty answer and false both mean no; only an explicit true goes on.
        if (!self || confirmed != true) return;
        auto* container = self->scope();
        if (container == nullptr) return;
        auto& selected = container->read(selectedKnowledgeBaseProvider.notifier());
        // Clears the selection before the delete starts, so nothing stays selected that is about
        // to go. A different selected base is left alone, and a failed delete does not bring the
        // selection back.
        if (const auto current = selected.state(); current && current->id == id) selected.setState(std::nullopt);
        // Not awaited. A failure leaves the card in place (the notifier keeps the list as it was)
        // and says so: with the detail closed, the base would otherwise look deleted.
        // The arguments live in the coroutine's frame: the closure is gone at its first await.
        auto task = [](core::state::ProviderContainer* container, QString id, QString name) -> QCoro::Task<void> {
          // Nobody awaits this task, so an exception has to be caught here to be reported at all.
          try {
            co_await container->read(knowledgeBaseListProvider.notifier()).deleteKnowledgeBase(id);
          } catch (...) {
            const auto failure = std::current_exception();
            static const core::log::TaggedLogger log(QStringLiteral("KnowledgeBaseList"));
            // The log gets the failure itself with the id, while the user sees only the public
            // message.
            log.e(QStringLiteral("删除知识库失败: id=") + id, core::log::LogError::of(failure));
            const QString cause = core::services::publicErrorMessage(failure);
            // Works from the container alone, including the translation, because the list widget
            // may be gone by the time the delete fails.
            core::feedback::postFailure(
                container->read(core::feedback::appFeedbackProvider.notifier()),
                core::feedback::publicFailureTold(
                    failure, core::i18n::tr(container, QStringLiteral("kb.delete.failed"),
                                            QStringLiteral("删除知识库「{name}」失败：{error}"),
                                            {{QStringLiteral("name"), QVariant(name)}, {QStringLiteral("error"), QVariant(cause)}})));
          }
        };
        (void)task(container, id, name);
      });
}

}  // namespace features::knowledge_base
