/*
 * Builds the category management page: a header with an add button above two tabs, one for the
 * local categories and one for review items. The list panel watches the category provider and on
 * each update shows either a loading, failed or empty body or the scrolling tiles. Tiles are
 * matched to categories by key and hand the entry they show back to the panel, which opens the
 * edit dialog or asks before deleting. Dialog answers and the removal arrive later, so the
 * callbacks hold QPointers and check them before touching a widget.
 */
#include "features/classifier_manager/presentation/pages/classifier_management_page.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <functional>
#include <utility>

#include "core/async/frame.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/classifier_manager/presentation/widgets/category_form_dialog.h"
#include "features/classifier_manager/presentation/widgets/classifier_ui.h"
#include "features/classifier_manager/presentation/widgets/review_widgets.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::classifier_manager {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor pageOnSurface(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); }

}  // namespace

// Passing no entry opens the form for a new category. The widget may be destroyed while the dialog
// is open, so the callback checks the QPointer; a form closed without saving shows nothing.
void showAddCategoryDialog(QWidget* context) {
  QPointer<QWidget> self(context);
  showCategoryFormDialog(context, std::nullopt, [self](bool saved) {
    if (saved && self) {
      core::feedback::showSuccess(self, ctext(self, "classifier.addSuccess", "分类添加成功"));
    }
  });
}

// One category's card: made once per category, shown anew on every change of the list. Its menu
// acts on the category it shows now, never on a place in the list.
class CategoryTile final : public QWidget {
 public:
  // Builds the fixed structure with empty texts; show() has to follow before the tile means
  // anything. Both callbacks are called without a check, so they must not be empty.
  CategoryTile(std::function<void(const CategoryEntry&)> onEdit, std::function<void(const CategoryEntry&)> onDelete,
               QWidget* parent)
      : QWidget(parent), onEdit_(std::move(onEdit)), onDelete_(std::move(onDelete)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    card_ = new PageCard(this);
    outer->addWidget(card_);
    auto* tileColumn = new QVBoxLayout(card_);
    tileColumn->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::md, Spacing::lg);
    tileColumn->setSpacing(Spacing::md);
    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::md);
    top->addWidget(pageIcon(QStringLiteral("label"), 20,
                            [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, card_),
                   0, Qt::AlignTop);
    auto* chips = new QWidget(card_);
    auto* wrap = new core::widgets::WrapLayout(chips, 6, 4);
    wrap->setContentsMargins(Insets::none);
    // Binds the keyed chips to the wrap layout, so show() can change the labels without rebuilding
    // the rest of the card.
    chips_.emplace(wrap);
    top->addWidget(chips, 1);
    menuButton_ = pageIconButton(QStringLiteral("more_vert"), QString(), card_);
    auto* menu = new QMenu(menuButton_);
    edit_ = menu->addAction(core::theme::MaterialIcons::icon(QStringLiteral("edit"), pageOnSurface(this), 18), QString());
    edit_->setData(QStringLiteral("edit"));
    remove_ = menu->addAction(
        core::theme::MaterialIcons::icon(QStringLiteral("delete"), toQColor(ThemeContextX::statusVisual(this).error), 18),
        QString());
    remove_->setData(QStringLiteral("delete"));
    auto* button = menuButton_;
    // The menu opens under the button's lower left corner: with a height of 32 the local point (0,
    // 32) is mapped to the screen. popup() returns at once, unlike exec(), so no nested event loop
    // runs here.
    connect(menuButton_, &QToolButton::clicked, menuButton_,
            [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    // The lambdas read entry_ when the action fires, not when they are connected, so they need no
    // reconnecting after show() changes the entry.
    connect(edit_, &QAction::triggered, this, [this] { onEdit_(entry_); });
    connect(remove_, &QAction::triggered, this, [this] { onDelete_(entry_); });
    top->addWidget(menuButton_, 0, Qt::AlignTop);
    tileColumn->addLayout(top);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(Spacing::lg);
    // plain-text-ok: PageChip sets its text as plain text
    model_ = new PageChip(
        QString(), [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondaryContainer); },
        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSecondaryContainer); }, card_, 11);
    meta->addWidget(model_);
    count_ = pageLabel(QString(), TextRole::bodySmall, card_);
    pageTint(count_, pageOnSurface, 0.6);
    meta->addWidget(count_);
    const auto info = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); };
    sharedIcon_ = pageIcon(QStringLiteral("cloud_done"), 14, info, card_);
    meta->addWidget(sharedIcon_);
    shared_ = pageLabel(QString(), TextRole::bodySmall, card_);
    pageTint(shared_, info);
    meta->addWidget(shared_);
    meta->addStretch(1);
    tileColumn->addLayout(meta);
  }

  // Brings an existing tile up to date in place. The index serves only the object names: index 2
  // gives classifier_category_tile_2 and classifier_category_menu_2.
  void show(const CategoryEntry& entry, int index) {
    // Copied, because the tile's menu can be used long after the update that passed this reference
    // has ended.
    entry_ = entry;
    // Named by its place now: a row that moved takes the names of its new place.
    const QString place = QString::number(index);
    if (card_->objectName() != QStringLiteral("classifier_category_tile_") + place) {
      card_->setObjectName(QStringLiteral("classifier_category_tile_") + place);
      menuButton_->setObjectName(QStringLiteral("classifier_category_menu_") + place);
    }
    // Chips are keyed by label code alone, and codes may repeat, hence uniqueRowKeys. A changed
    // label name does not alter the key, so the loop below has to write the text as well.
    QStringList keys;
    for (const auto& label : entry.labels) keys.append(label.code);
    chips_->setKeys(core::widgets::uniqueRowKeys(keys), [](qsizetype) -> QWidget* {
      // plain-text-ok: PageChip sets its text as plain text
      return new PageChip(
          QString(), [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); },
          [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); }, nullptr);
    });
    // Chip i is read together with label i, so this relies on setKeys leaving one chip per label
    // in label order; a surplus chip would index past the end of entry.labels. A label named Poems
    // under parent code A1 reads "A1 / Poems".
    for (qsizetype i = 0; i < chips_->count(); ++i) {
      if (auto* chip = qobject_cast<QLabel*>(chips_->at(i)); chip != nullptr) {
        const QString text = entry.labels.at(i).displayPath();
        if (chip->text() != text) core::widgets::setPlainText(chip, text);
      }
    }
    const QString more = ctext(this, "classifier.more", "更多");
    // Tooltip and accessible name are set together, so comparing one of them is enough to detect a
    // change of language.
    if (menuButton_->accessibleName() != more) {
      menuButton_->setToolTip(more);
      menuButton_->setAccessibleName(more);
    }
    edit_->setText(ctext(this, "classifier.edit", "编辑"));
    remove_->setText(ctext(this, "classifier.delete", "删除"));
    setTextIfChanged(model_, entry.embeddingModel.title());
    // With three sample texts and the fallback wording this reads "3 条示例".
    setTextIfChanged(count_, ctext(this, "classifier.sampleCount", "{count} 条示例",
                                   {{QStringLiteral("count"), static_cast<int>(entry.sampleTexts.size())}}));
    setTextIfChanged(shared_, ctext(this, "classifier.shared", "已共享"));
    // Icon and text are switched together; a hidden widget takes no room in the layout, so an
    // unshared category leaves no gap.
    sharedIcon_->setVisible(entry.shared);
    shared_->setVisible(entry.shared);
  }

 private:
  // Skips labels whose text is unchanged, as show() runs again for tiles whose category stayed the
  // same.
  static void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) core::widgets::setPlainText(label, text);
  }

  std::function<void(const CategoryEntry&)> onEdit_;
  std::function<void(const CategoryEntry&)> onDelete_;
  // Empty until the first show().
  CategoryEntry entry_;
  PageCard* card_ = nullptr;
  // Optional because its layout exists only once the constructor body has run that far.
  std::optional<core::widgets::KeyedRows> chips_;
  QToolButton* menuButton_ = nullptr;
  QAction* edit_ = nullptr;
  QAction* remove_ = nullptr;
  PageChip* model_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* sharedIcon_ = nullptr;
  QLabel* shared_ = nullptr;
};

namespace {

// Builds the key that ties a tile to its category, along the lines of isSameCategory(). Provider
// p, model m and codes a, b give p, 0x1f, m, 0x1f, a, 0x1e, b. The control characters keep the
// parts apart: without them provider ab with model c would equal provider a with model bc. Sharing
// and sample texts stay out of a labelled key, so changing them keeps the tile.
QString categoryRowKey(const CategoryEntry& entry) {
  const QChar unit(0x1f);
  const QString model = entry.embeddingModel.providerId + unit + entry.embeddingModel.modelId;
  if (!entry.labels.isEmpty()) return model + unit + entry.labelCodes().join(QChar(0x1e));
  // Without labels only an equal entry is the same category.
  return QStringLiteral("unlabelled") + unit + model + unit + (entry.shared ? QStringLiteral("1") : QStringLiteral("0")) +
         unit + entry.sampleTexts.join(QChar(0x1e));
}

}  // namespace

// Stacks the holder for the state bodies and the scroll area in one column. The list starts
// hidden, and updateView() reveals it once there are rows.
CategoryListPanel::CategoryListPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("classifier_category_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  state_.emplace(this);
  column->addWidget(state_->holder());
  list_ = new QScrollArea(this);
  list_->setObjectName(QStringLiteral("classifier_category_list"));
  list_->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the width of the viewport, so the chips wrap to the space there is.
  list_->setWidgetResizable(true);
  auto* holder = new QWidget;
  auto* rows = new QVBoxLayout(holder);
  rows->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  rows->setSpacing(Spacing::md);
  tiles_.emplace(rows);
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  rows->addStretch(1);
  list_->setWidget(holder);
  list_->hide();
  column->addWidget(list_, 1);
}

void CategoryListPanel::showEdit(const CategoryEntry& entry) {
  QPointer<CategoryListPanel> self(this);
  showCategoryFormDialog(this, entry, [self](bool saved) {
    if (saved && self) {
      core::feedback::showSuccess(self, ctext(self, "classifier.editSuccess", "分类修改成功"));
    }
  });
}

// Nothing is removed until the dialog reports true. The callback keeps its own copy of the entry,
// since the tile may show another category, or be gone, by the time the user answers.
void CategoryListPanel::confirmDelete(const CategoryEntry& entry) {
  QPointer<CategoryListPanel> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, ctext(this, "classifier.deleteTitle", "删除分类"),
      ctext(this, "classifier.deleteHint", "删除后该分类将从本地索引中移除。若已共享到知识网络，共享数据不受影响。"),
      {.cancelLabel = ctext(this, "common.cancel", "取消"), .confirmLabel = ctext(this, "common.delete", "删除"),
       .confirmKey = QStringLiteral("classifier_delete_confirm")},
      [self, entry](std::optional<bool> confirmed) {
        // A dismissed dialog gives no value, which also differs from true, so it ends here just
        // like a plain no. The scope is checked because the panel may have lost it in the
        // meantime.
        if (!self || confirmed != true || self->scope() == nullptr) {
          return;
        }
        auto& list = self->scope()->read(classifierListProvider.notifier());
        // Captures nothing on purpose: a coroutine lambda's captures live in the lambda object,
        // which is gone once this callback returns, whereas parameters are copied into the
        // coroutine's frame and last across the co_await.
        auto run = [](QPointer<CategoryListPanel> self, ClassifierListNotifier* list, CategoryEntry entry) -> QCoro::Task<> {
          try {
            co_await list->removeCategory(entry.embeddingModel, entry.labelCodes());
          } catch (...) {
            // The task is dropped by its starter, so nobody would see an exception that left it.
            // The failure is logged here and the success message is skipped.
            core::log::Log::e(QStringLiteral("捕获到未处理的异步错误"), core::log::LogError::of(std::current_exception()));
            co_return;
          }
          // Checked again, because the panel may have been destroyed while the removal was
          // awaited.
          if (self) {
            core::feedback::showSuccess(self, ctext(self, "classifier.deleteSuccess", "分类已删除"));
          }
        };
        // The coroutine starts at once and runs to its first suspension. Dropping the task does
        // not cancel it; it finishes on its own.
        auto task = run(self, &list, entry);
        (void)task;
      });
}

// Returns a new body for one of the three states without rows. Any kind other than loading and
// failed falls through to the empty body; updateView() never asks for rows here.
QWidget* CategoryListPanel::makeStateBody(ListKind kind, const core::state::AsyncValue<QList<CategoryEntry>>& list,
                                          const QString& space) {
  if (kind == ListKind::loading) return classifierSkeleton();
  if (kind == ListKind::failed) {
    QPointer<CategoryListPanel> self(this);
    // list.error() is dereferenced without a check, which holds because the failed kind is chosen
    // only when hasError() is true.
    return classifierFailureBody(
        this, list.error()->exception, space,
        {QStringLiteral("error_outline"), ctext(this, "classifier.load_failed", "加载失败"), "error",
         [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); },
         QStringLiteral("classifier_list_error"), QStringLiteral("classifier_list_retry")},
        core::async::bindFrame(
            [](auto self) -> QCoro::Task<void> {
              // Retry does not fetch by itself: it invalidates the provider, and the panel, which
              // watches it, follows the new state.
              if (self && self->scope() != nullptr) {
                self->scope()->invalidate(classifierListProvider);
              }
              co_return;
            },
            self));
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  // One part of the spare height goes above the content and two below it, so the block sits above
  // the middle: 300 spare pixels split into 100 and 200.
  column->addStretch(1);
  auto* icon = pageIcon(QStringLiteral("category"), 64,
                        [](const QWidget* w) {
                          QColor c = pageOnSurface(w);
                          c.setAlphaF(0.3);
                          return c;
                        },
                        body);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = pageLabel(ctext(this, "classifier.emptyTitle", "暂无分类"), TextRole::titleMedium, body);
  title->setAlignment(Qt::AlignCenter);
  pageTint(title, pageOnSurface, 0.5);
  column->addWidget(title);
  auto* hint = pageLabel(ctext(this, "classifier.emptyHint", "添加自定义分类，丰富文本分类能力"), TextRole::bodySmall, body);
  hint->setAlignment(Qt::AlignCenter);
  pageTint(hint, pageOnSurface, 0.4);
  column->addWidget(hint);
  auto* add = pageButton(ctext(this, "classifier.add", "添加分类"), "outlined", body, QStringLiteral("add"));
  add->setObjectName(QStringLiteral("classifier_empty_add_button"));
  // The panel is the dialog's context, not this body: the body belongs to the empty state, which
  // ends when the new category arrives, and the success message still needs a living widget.
  connect(add, &QPushButton::clicked, this, [this] { showAddCategoryDialog(this); });
  column->addWidget(add, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return body;
}

// Watches all three providers before anything can return early, so each of them is followed
// whatever state is shown. The language value itself is unused; watching it makes the tiles fetch
// their texts again.
void CategoryListPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto list = watch(classifierListProvider);
  const QString space = watch(features::identity::activeSpaceIdProvider);
  // A failure shows over an older list; a reload keeps the list it had until its answer lands.
  const ListKind kind = list.hasError()                   ? ListKind::failed
                        : !list.hasValue()                 ? ListKind::loading
                        : list.requireValue().isEmpty()    ? ListKind::empty
                                                           : ListKind::rows;
  // The loading, failed and empty bodies are a change of structure: made when their kind comes.
  (void)state_->show(kind == ListKind::rows ? std::nullopt : std::optional<ListKind>(kind),
                     [this, &list, &space](ListKind shown, QWidget*) { return makeStateBody(shown, list, space); });
  list_->setVisible(kind == ListKind::rows);
  // Leaves the tiles untouched beneath a state body; they are synced the next time there are rows.
  if (kind != ListKind::rows) return;
  QPointer<CategoryListPanel> self(this);
  const auto onEdit = [self](const CategoryEntry& entry) {
    if (self) self->showEdit(entry);
  };
  const auto onDelete = [self](const CategoryEntry& entry) {
    if (self) self->confirmDelete(entry);
  };
  int index = 0;
  // The key decides which tile serves which category, the factory makes tiles for new keys, and
  // the last callback refreshes each one. index counts those refreshes, so three categories are
  // numbered 0, 1 and 2 in the order they are shown.
  tiles_->sync(
      list.requireValue(), categoryRowKey,
      [&](const CategoryEntry&) { return new CategoryTile(onEdit, onDelete, nullptr); },
      [&index](CategoryTile& tile, const CategoryEntry& entry) { tile.show(entry, index++); });
}

ClassifierManagementPage::ClassifierManagementPage(std::optional<QString> reviewId, QWidget* parent)
    : QWidget(parent), reviewId_(std::move(reviewId)) {
  setObjectName(QStringLiteral("classifier_management_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::none);
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  auto* title = pageLabel(QString(), TextRole::titleLarge, this);
  header->addWidget(title);
  header->addStretch(1);
  auto* add = pageButton(QString(), "tonal", this, QStringLiteral("add"));
  add->setObjectName(QStringLiteral("classifier_add_button"));
  header->addWidget(add);
  column->addLayout(header);
  tabs_ = new core::widgets::LazyTabView(this);
  tabs_->setObjectName(QStringLiteral("classifier_tabs"));
  tabs_->addTab(QString(), [] { return new CategoryListPanel; });
  // A local copy, so the factory carries the id itself and needs no pointer to the page.
  const auto id = reviewId_;
  tabs_->addTab(QString(), [id] { return new ReviewItemPanel(id); });
  column->addWidget(tabs_, 1);
  connect(add, &QPushButton::clicked, this, [this] { showAddCategoryDialog(this); });
  // Title, button and tabs are created without text and get it only here. Tab numbers 0 and 1
  // follow the order of the addTab calls above, so a tab inserted before them would shift the
  // names and icons.
  const auto apply = [this, title, add] {
    core::widgets::setPlainText(title, ctext(this, "classifier.title", "分类管理"));
    add->setText(ctext(this, "classifier.add", "添加分类"));
    add->setAccessibleName(add->text());
    tabs_->setTabText(0, ctext(this, "classifier.tab_local", "本地分类"));
    tabs_->setTabText(1, ctext(this, "classifier.tab_review", "审核条目"));
    tabs_->tabBar()->setTabIcon(0, core::theme::MaterialIcons::icon(QStringLiteral("label"), pageOnSurface(this), 18));
    tabs_->tabBar()->setTabIcon(1, core::theme::MaterialIcons::icon(QStringLiteral("rate_review"), pageOnSurface(this), 18));
  };
  // The tab icons are drawn in a colour taken at that moment, so a theme change has to run apply
  // again, just as a language change does for the texts.
  core::theme::onThemeChange(this, apply);
  core::i18n::followTexts(this, [apply](const std::optional<core::i18n::I18nService>&) { apply(); });
}

}  // namespace features::classifier_manager
