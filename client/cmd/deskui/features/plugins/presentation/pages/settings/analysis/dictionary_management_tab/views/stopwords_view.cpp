/*
 * Lists the stopwords of one language as chips and offers search, adding, removal and import.
 * Words from the watched provider land in all_, are narrowed by query_ in applyFilter and go to a
 * model that groups them into rows, which a delegate paints and tests for clicks on the close
 * marks. Typing in the search field filters the words already held, without asking the provider
 * again. Removals and additions go out through the tab's operation notifier and leave all_
 * untouched; the list changes when the provider delivers new words. updateView must run before the
 * controls have captions, as the constructor creates them empty.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/stopwords_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/settings_page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Height and gap together make the row height that sizeHint reports, 30 + 8 = 38; chipBoxes
// centres the chip in it, which leaves 4 pixels above and 4 below.
constexpr int kStopwordChipHeight = 30;
constexpr int kStopwordChipGap = 8;
constexpr int kStopwordCloseSize = 16;

}  // namespace

// Keeps the order of words and any duplicates. The match may sit anywhere in a word: "he" finds
// "the" and "other" but not "He".
QStringList filterStopwords(const QStringList& words, const QString& query) {
  if (query.isEmpty()) {
    return words;
  }
  QStringList shown;
  for (const auto& word : words) {
    if (word.contains(query, Qt::CaseSensitive)) {
      shown.append(word);
    }
  }
  return shown;
}

// The row count and the content of the rows may both change, so the whole model is reset and
// indexes taken earlier become invalid.
void StopwordRowModel::setWords(QStringList words) {
  beginResetModel();
  words_ = std::move(words);
  endResetModel();
}

int StopwordRowModel::rowCount(const QModelIndex& parent) const {
  // A flat list: the rows themselves have no children.
  if (parent.isValid()) {
    return 0;
  }
  // Rounds up so that a last, partly filled row counts: 9 words give (9 + 3) / 4 = 3 rows, 8 give
  // 2 and none give 0.
  return static_cast<int>((words_.size() + kStopwordsPerRow - 1) / kStopwordsPerRow);
}

QStringList StopwordRowModel::rowWords(int row) const {
  // mid() stops at the end of the list, so the last row may be shorter: with 9 words, row 2 starts
  // at word 8 and holds one.
  return words_.mid(static_cast<qsizetype>(row) * kStopwordsPerRow, kStopwordsPerRow);
}

QVariant StopwordRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  // The chips are only painted, so this joined text is what a screen reader gets for a row.
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return rowWords(index.row()).join(QStringLiteral("  "));
  }
  // The delegate reads the words separately through this role, for painting as well as for finding
  // the clicked word.
  if (role == Qt::UserRole) {
    return rowWords(index.row());
  }
  return {};
}

StopwordChipDelegate::StopwordChipDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

// The one source of chip geometry for paint and editorEvent, so a click lands where the mark was
// drawn. Width is shared out for a full row even when count is smaller, which keeps the chips of a
// short last row in line with the columns above.
QList<StopwordChipDelegate::ChipBox> StopwordChipDelegate::chipBoxes(const QRect& row, int count) const {
  QList<ChipBox> boxes;
  // A row 632 wide gives (632 - 3 * 8) / 4 = 152 per chip, with chips at 0, 160, 320 and 480.
  // Below 264 pixels the minimum of 60 takes over and the chips run past the row's right edge.
  const int width = std::max(60, (row.width() - (kStopwordsPerRow - 1) * kStopwordChipGap) / kStopwordsPerRow);
  for (int i = 0; i < count; ++i) {
    ChipBox box;
    box.chip = QRect(row.left() + i * (width + kStopwordChipGap), row.top() + (row.height() - kStopwordChipHeight) / 2,
                     width, kStopwordChipHeight);
    // For a chip at x 0 and 152 wide, right() is 151, so the mark starts at 127 and covers 127 to
    // 142.
    box.close = QRect(box.chip.right() - kStopwordCloseSize - 8, box.chip.center().y() - kStopwordCloseSize / 2,
                      kStopwordCloseSize, kStopwordCloseSize);
    boxes.append(box);
  }
  return boxes;
}

void StopwordChipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QStringList words = index.data(Qt::UserRole).toStringList();
  const auto boxes = chipBoxes(option.rect, static_cast<int>(words.size()));
  const auto& s = ThemeContextX::scheme(view_);
  // The view paints its rows with a shared painter, so pen, font and render hint are put back at
  // the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QFont font = view_->font();
  painter->setFont(font);
  for (int i = 0; i < boxes.size(); ++i) {
    QPainterPath path;
    // Moving the path in by half a pixel centres the one-pixel outline on whole pixels, inside the
    // chip's box.
    path.addRoundedRect(QRectF(boxes[i].chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(path, toQColor(s.surfaceContainerHigh));
    painter->setPen(QPen(toQColor(s.outlineVariant), 1));
    painter->drawPath(path);
    painter->setPen(toQColor(s.onSurface));
    // Leaves 12 pixels on the left and 30 on the right for the close mark; a 152 wide chip has 110
    // for its word, and longer words are elided.
    const QRect textRect = boxes[i].chip.adjusted(12, 0, -(kStopwordCloseSize + 14), 0);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(words[i], Qt::ElideRight, textRect.width()));
    core::theme::MaterialIcons::paint(*painter, boxes[i].close, QStringLiteral("close"), toQColor(s.onSurfaceVariant));
  }
  painter->restore();
}

// The same for every row, as the list's uniform item sizes require.
QSize StopwordChipDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {kStopwordsPerRow * 120, kStopwordChipHeight + kStopwordChipGap};
}

// Turns a release on a close mark into removeRequested. The view passes mouse events here even
// with its edit triggers switched off. Other events, and releases elsewhere in the row, return
// false and stay with the view's normal handling.
bool StopwordChipDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) {
    return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QStringList words = index.data(Qt::UserRole).toStringList();
  const auto boxes = chipBoxes(option.rect, static_cast<int>(words.size()));
  for (int i = 0; i < boxes.size(); ++i) {
    // The target reaches 4 pixels beyond the mark on each side, 24 by 24 instead of 16 by 16. It
    // stays inside the chip, so neighbouring targets cannot overlap.
    if (boxes[i].close.adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) {
      emit removeRequested(words[i]);
      return true;
    }
  }
  return false;
}

StopwordsView::StopwordsView(QString language, QWidget* parent) : ConsumerWidget(parent), language_(std::move(language)) {
  setObjectName(QStringLiteral("analysis_stopwords_view"));
  // Two pages: status_ for the loading rows or the failure line, content_ for the words.
  // updateView picks the one to show.
  pages_ = new QStackedLayout(this);
  status_ = new DictionarySlot(this);
  pages_->addWidget(status_);
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* top = new QHBoxLayout;
  top->setSpacing(Spacing::md);
  search_ = new QLineEdit(content_);
  search_->setObjectName(QStringLiteral("analysis_stopwords_search"));

  top->addWidget(search_, 1);
  // Both buttons start without a caption; updateView sets it, so that it follows a change of
  // language.
  auto* add = core::widgets::pageButton(QString(), "filled", content_, QStringLiteral("add"));
  add->setObjectName(QStringLiteral("analysis_stopwords_add"));
  auto* import = core::widgets::pageButton(QString(), "tonal", content_, QStringLiteral("upload"));
  import->setObjectName(QStringLiteral("analysis_stopwords_import"));
  top->addWidget(add);
  top->addWidget(import);
  column->addLayout(top);
  // The shown count takes a muted colour of its own: markup of ours, the texts escaped.
  count_ = core::widgets::settings_parts::richTextLabel(content_, TextRole::bodySmall, "secondary");
  count_->setWordWrap(false);
  count_->setObjectName(QStringLiteral("analysis_stopwords_count"));
  column->addWidget(count_);
  emptyText_ = core::widgets::pageLabel(QString(), TextRole::bodyMedium, content_, "muted");
  emptyText_->setObjectName(QStringLiteral("analysis_stopwords_empty"));
  emptyText_->setAlignment(Qt::AlignCenter);
  column->addWidget(emptyText_, 1);
  model_ = new StopwordRowModel(this);
  list_ = new QListView(content_);
  list_->setObjectName(QStringLiteral("analysis_stopwords_list"));
  list_->setModel(model_);
  // Lets the list measure one row instead of all, which matters for long word lists.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Lets the surface behind the list show through between the chips.
  list_->viewport()->setAutoFillBackground(false);
  auto* delegate = new StopwordChipDelegate(list_);
  list_->setItemDelegate(delegate);
  column->addWidget(list_, 1);
  pages_->addWidget(content_);
  connect(delegate, &StopwordChipDelegate::removeRequested, this, &StopwordsView::removeWord);
  // Filters at once on each change of the text; query_ is kept so that words arriving later are
  // filtered the same way.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    applyFilter();
  });
  connect(add, &QPushButton::clicked, this, &StopwordsView::showAddDialog);
  connect(import, &QPushButton::clicked, this, &StopwordsView::showImportDialog);
  add_ = add;
  import_ = import;
}

// Switches to another language's words; the search text stays in force.
void StopwordsView::setLanguage(const QString& language) {
  if (language == language_) {
    return;
  }
  language_ = language;
  // Forgets what was shown, so the next update takes the new language's words or status afresh.
  // scheduleUpdate is needed because language_ is a plain member that nothing watches.
  shownKind_ = -1;
  scheduleUpdate();
}

// Runs for a change of the interface language as well as of the words, so captions are refreshed
// first and the words follow. shownKind_ holds what is on display: 0 the words, 1 the failure
// line, 2 the placeholder rows, -1 nothing yet.
void StopwordsView::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  add_->setText(dictText(this, "plugin_manager.dictionary.add", "添加"));
  add_->setAccessibleName(add_->text());
  import_->setText(dictText(this, "plugin_manager.dictionary.import", "Import"));
  import_->setAccessibleName(import_->text());
  search_->setPlaceholderText(dictText(this, "plugin_manager.dictionary.search_stopwords", "搜索停用词..."));
  search_->setAccessibleName(search_->placeholderText());
  // Done on the first update, not in the constructor, because it takes the translated placeholder;
  // the flag keeps later updates from decorating the field again.
  if (!searchDecorated_) {
    searchDecorated_ = true;
    core::widgets::decorateSearchField(search_, search_->placeholderText());
  }
  list_->setAccessibleName(dictText(this, "plugin_manager.dictionary.stopword_list", "停用词列表"));
  const auto words = watch(stopwordsProvider(language_));
  const AsyncKind kind = asyncKindOf(words);
  // Checked before hasValue, so an error replaces the list even if the state still carries words.
  if (kind == AsyncKind::error) {
    // The status widget is built on entering the state and not again on each update that finds it
    // unchanged.
    if (shownKind_ != 1) {
      status_->set(dictionaryLoadFailed(this));
    }
    shownKind_ = 1;
    pages_->setCurrentWidget(status_);
    return;
  }
  if (!words.hasValue()) {
    if (shownKind_ != 2) {
      status_->set(dictionaryPlaceholderRows());
    }
    shownKind_ = 2;
    pages_->setCurrentWidget(status_);
    return;
  }
  pages_->setCurrentWidget(content_);
  // The words are the same, but the count and the empty line may need new translations, so the
  // filter still runs.
  if (shownKind_ == 0 && all_ == words.requireValue()) {
    applyFilter();
    return;
  }
  shownKind_ = 0;
  all_ = words.requireValue();
  applyFilter();
}

// Brings the count line, the empty line and the chips in step with all_ and query_. Called for new
// words, new search text and new translations.
void StopwordsView::applyFilter() {
  QStringList shown = filterStopwords(all_, query_);
  // The label renders markup, so the translated text is escaped before the span is added. With 9
  // words of which 2 match, the line reads "共 9 个停用词 (显示 2 个)".
  QString line = dictText(this, "plugin_manager.dictionary.stopword_total", "共 {count} 个停用词",
                          {{QStringLiteral("count"), static_cast<int>(all_.size())}})
                     .toHtmlEscaped();
  if (!query_.isEmpty()) {
    // Colour and text go into one arg() call, so a % marker in the translated text is not taken
    // for a placeholder.
    line += QStringLiteral("<span style=\"color:%1\">%2</span>")
                .arg(toQColor(ThemeContextX::semantic(this).textMuted).name(),
                     dictText(this, "plugin_manager.dictionary.stopword_shown", " (显示 {count} 个)",
                              {{QStringLiteral("count"), static_cast<int>(shown.size())}})
                         .toHtmlEscaped());
  }
  count_->setText(line);
  const bool none = shown.isEmpty();
  if (none) {
    core::widgets::setPlainText(
        emptyText_, query_.isEmpty() ? dictText(this, "plugin_manager.dictionary.no_stopwords", "暂无停用词")
                                     : dictText(this, "plugin_manager.dictionary.no_matching_stopwords", "未找到匹配的停用词"));
  }
  // Exactly one of the two is visible, and it takes the remaining height.
  emptyText_->setVisible(none);
  list_->setVisible(!none);
  // A reset makes the list drop its state and lay out anew, so it is skipped when the visible
  // words are the same, as after a mere change of translation.
  if (model_->words() != shown) {
    model_->setWords(std::move(shown));
  }
}

void StopwordsView::removeWord(const QString& word) {
  // Outside a scope there is no notifier and the click does nothing.
  if (auto* ops = dictionaryOperations(this)) {
    auto task = ops->removeStopwords(language_, {word});
    (void)task;
  }
}

// Opens the form with the draft kept in addText_, so text survives a dialog closed by a click
// outside.
void StopwordsView::showAddDialog() {
  const auto [content, column] = dictionaryFormBody(8);
  auto field = labelledText(dictText(this, "plugin_manager.dictionary.stopword", "停用词"), addText_,
                            QStringLiteral("analysis_stopwords_add_input"), 3,
                            dictText(this, "plugin_manager.dictionary.stopword_hint", "多个词用空格分隔"));
  column->addWidget(field.box);
  QPointer<StopwordsView> self(this);
  // Saves the draft on each edit, since the field goes away with the dialog.
  connect(field.edit, &QPlainTextEdit::textChanged, this, [self, edit = field.edit] {
    if (self) {
      self->addText_ = edit->toPlainText();
    }
  });
  auto* cancel = dictionaryCancelButton(this);
  // "取消" clears what was typed; a click outside keeps it for the next opening.
  connect(cancel, &QPushButton::clicked, this, [self] {
    if (self) {
      self->addText_.clear();
    }
  });
  auto* add = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.add", "添加"),
                                      QStringLiteral("analysis_stopwords_add_confirm"));
  openDictionaryForm(
      this, dictText(this, "plugin_manager.dictionary.add_stopwords", "添加停用词"), content, add,
      QStringLiteral("analysis_stopwords_add_dialog"),
      [this, edit = field.edit]() -> DictionaryFormSend {
        // The field is read here, while the dialog exists; the returned function carries its own
        // copy of the words.
        const QStringList words = splitWhitespaceWords(edit->toPlainText());
        if (words.isEmpty()) {
          core::feedback::showWarning(this, dictText(this, "plugin_manager.dictionary.stopword_required", "请输入停用词"));
          // Nothing to send: the dialog closes after the warning. A draft of mere spaces stays in
          // addText_, which is cleared further down only when words are sent.
          return {};
        }
        return [this, words] {
          addText_.clear();
          if (auto* ops = dictionaryOperations(this)) {
            // language_ is read when the words are sent, so they go to the language the view has
            // at that moment.
            auto task = ops->addStopwords(language_, words);
            (void)task;
          }
        };
      },
      false, cancel);
}

void StopwordsView::showImportDialog() {
  const auto [content, column] = dictionaryFormBody(8);
  auto* file = new DictionaryFileBox(this, content);
  column->addWidget(file);
  column->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.stopword_import_note", "格式：txt，每行一个停用词（# 开头为注释）。"),
                            TextRole::bodySmall, content, "secondary", true));
  auto* import = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.import", "Import"),
                                         QStringLiteral("analysis_stopwords_import_confirm"));
  // The language is passed as a function, not a value, so the import uses the one the view has
  // when it is sent. Without a chosen file the reader warns instead of importing.
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.import_stopwords", "导入停用词"), content, import,
                     QStringLiteral("analysis_stopwords_import_dialog"),
                     dictionaryImportReader(this, file, DictionaryType::stopword, [this] { return language_; }));
}

}  // namespace features::plugin_manager::analysis
