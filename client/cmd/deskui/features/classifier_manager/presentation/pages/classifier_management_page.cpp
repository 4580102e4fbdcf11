#include "features/classifier_manager/presentation/pages/classifier_management_page.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/classifier_manager/presentation/providers/category_form_state.h"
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

void showAddCategoryDialog(QWidget* context) {
  auto* scope = core::state::findScope(context);
  if (scope == nullptr) {
    return;
  }
  scope->read(categoryFormProvider.notifier()).reset();
  QPointer<QWidget> self(context);
  showCategoryFormDialog(context, std::nullopt, [self](bool saved) {
    if (saved && self) {
      core::feedback::showSuccess(self, ctext(self, "classifier.addSuccess", "分类添加成功"));
    }
  });
}

CategoryListPanel::CategoryListPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("classifier_category_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
}

void CategoryListPanel::showEdit(const CategoryEntry& entry) {
  auto* scope = this->scope();
  if (scope == nullptr) {
    return;
  }
  scope->read(categoryFormProvider.notifier()).loadForEdit(entry);
  QPointer<CategoryListPanel> self(this);
  showCategoryFormDialog(this, entry, [self](bool saved) {
    if (saved && self) {
      core::feedback::showSuccess(self, ctext(self, "classifier.editSuccess", "分类修改成功"));
    }
  });
}

void CategoryListPanel::confirmDelete(const CategoryEntry& entry) {
  QPointer<CategoryListPanel> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, ctext(this, "classifier.deleteTitle", "删除分类"),
      ctext(this, "classifier.deleteHint", "删除后该分类将从本地索引中移除。若已共享到知识网络，共享数据不受影响。"),
      {.cancelLabel = ctext(this, "common.cancel", "取消"), .confirmLabel = ctext(this, "common.delete", "删除"),
       .confirmKey = QStringLiteral("classifier_delete_confirm")},
      [self, entry](std::optional<bool> confirmed) {
        if (!self || confirmed != true || self->scope() == nullptr) {
          return;
        }
        auto& list = self->scope()->read(classifierListProvider.notifier());
        auto run = [](QPointer<CategoryListPanel> self, ClassifierListNotifier* list, CategoryEntry entry) -> QCoro::Task<> {
          try {
            co_await list->removeCategory(entry.embeddingModel, entry.labelCodes());
          } catch (...) {
            core::log::Log::e(QStringLiteral("捕获到未处理的异步错误"), core::log::LogError::of(std::current_exception()));
            co_return;
          }
          if (self) {
            core::feedback::showSuccess(self, ctext(self, "classifier.deleteSuccess", "分类已删除"));
          }
        };
        auto task = run(self, &list, entry);
        (void)task;
      });
}

void CategoryListPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto list = watch(classifierListProvider);
  const QString space = watch(features::identity::activeSpaceIdProvider);
  if (!classifierListMoved(list, shownKind_, shown_)) {
    return;
  }
  if (body_ != nullptr) {
    body_->deleteLater();
  }
  QWidget* body = nullptr;
  if (!list.hasValue() && !list.hasError()) {
    body = classifierSkeleton();
  } else if (list.hasError()) {
    QPointer<CategoryListPanel> self(this);
    body = classifierFailureBody(
        this, list.error()->exception, space,
        {QStringLiteral("error_outline"), ctext(this, "classifier.load_failed", "加载失败"), "error",
         [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, QStringLiteral("classifier_list_error"),
         QStringLiteral("classifier_list_retry")},
        [self]() -> QCoro::Task<void> {
          if (self && self->scope() != nullptr) {
            self->scope()->invalidate(classifierListProvider);
          }
          co_return;
        });
  } else if (list.requireValue().isEmpty()) {
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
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
    connect(add, &QPushButton::clicked, this, [this] { showAddCategoryDialog(this); });
    column->addWidget(add, 0, Qt::AlignHCenter);
    column->addStretch(2);
  } else {
    shown_ = list.requireValue();
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
    column->setSpacing(Spacing::md);
    for (int index = 0; index < shown_->size(); ++index) {
      const CategoryEntry entry = shown_->at(index);
      auto* tile = new PageCard(holder);
      tile->setObjectName(QStringLiteral("classifier_category_tile_") + QString::number(index));
      auto* tileColumn = new QVBoxLayout(tile);
      tileColumn->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::md, Spacing::lg);
      tileColumn->setSpacing(Spacing::md);
      auto* top = new QHBoxLayout;
      top->setSpacing(Spacing::md);
      top->addWidget(pageIcon(QStringLiteral("label"), 20,
                                    [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, tile),
                     0, Qt::AlignTop);
      auto* chips = new QWidget(tile);
      auto* wrap = new core::widgets::WrapLayout(chips, 6, 4);
      wrap->setContentsMargins(Insets::none);
      for (const auto& label : entry.labels) {
        // plain-text-ok: PageChip sets its text as plain text
        wrap->addWidget(new PageChip(
            label.displayPath(), [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); },
            [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); }, chips));
      }
      top->addWidget(chips, 1);
      auto* menuButton = pageIconButton(QStringLiteral("more_vert"), ctext(this, "classifier.more", "更多"), tile);
      menuButton->setObjectName(QStringLiteral("classifier_category_menu_") + QString::number(index));
      auto* menu = new QMenu(menuButton);
      auto* edit = menu->addAction(core::theme::MaterialIcons::icon(QStringLiteral("edit"), pageOnSurface(this), 18),
                                   ctext(this, "classifier.edit", "编辑"));
      edit->setData(QStringLiteral("edit"));
      auto* remove = menu->addAction(
          core::theme::MaterialIcons::icon(QStringLiteral("delete"), toQColor(ThemeContextX::statusVisual(this).error), 18),
          ctext(this, "classifier.delete", "删除"));
      remove->setData(QStringLiteral("delete"));
      connect(menuButton, &QToolButton::clicked, menuButton,
              [menuButton, menu] { menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
      connect(edit, &QAction::triggered, this, [this, entry] { showEdit(entry); });
      connect(remove, &QAction::triggered, this, [this, entry] { confirmDelete(entry); });
      top->addWidget(menuButton, 0, Qt::AlignTop);
      tileColumn->addLayout(top);
      auto* meta = new QHBoxLayout;
      meta->setSpacing(Spacing::lg);
      // plain-text-ok: PageChip sets its text as plain text
      meta->addWidget(new PageChip(
          entry.embeddingModel.title(), [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondaryContainer); },
          [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSecondaryContainer); }, tile, 11));
      auto* count = pageLabel(ctext(this, "classifier.sampleCount", "{count} 条示例",
                                          {{QStringLiteral("count"), static_cast<int>(entry.sampleTexts.size())}}),
                                    TextRole::bodySmall, tile);
      pageTint(count, pageOnSurface, 0.6);
      meta->addWidget(count);
      if (entry.shared) {
        const auto info = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); };
        meta->addWidget(pageIcon(QStringLiteral("cloud_done"), 14, info, tile));
        auto* shared = pageLabel(ctext(this, "classifier.shared", "已共享"), TextRole::bodySmall, tile);
        pageTint(shared, info);
        meta->addWidget(shared);
      }
      meta->addStretch(1);
      tileColumn->addLayout(meta);
      column->addWidget(tile);
    }
    column->addStretch(1);
    scroll->setWidget(holder);
    body = scroll;
  }
  body_ = body;
  layout()->addWidget(body_);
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
  const auto id = reviewId_;
  tabs_->addTab(QString(), [id] { return new ReviewItemPanel(id); });
  column->addWidget(tabs_, 1);
  connect(add, &QPushButton::clicked, this, [this] { showAddCategoryDialog(this); });
  const auto apply = [this, title, add] {
    core::widgets::setPlainText(title, ctext(this, "classifier.title", "分类管理"));
    add->setText(ctext(this, "classifier.add", "添加分类"));
    add->setAccessibleName(add->text());
    tabs_->setTabText(0, ctext(this, "classifier.tab_local", "本地分类"));
    tabs_->setTabText(1, ctext(this, "classifier.tab_review", "审核条目"));
    tabs_->tabBar()->setTabIcon(0, core::theme::MaterialIcons::icon(QStringLiteral("label"), pageOnSurface(this), 18));
    tabs_->tabBar()->setTabIcon(1, core::theme::MaterialIcons::icon(QStringLiteral("rate_review"), pageOnSurface(this), 18));
  };
  core::theme::onThemeChange(this, apply);
  core::i18n::followTexts(this, [apply](const std::optional<core::i18n::I18nService>&) { apply(); });
}

}  // namespace features::classifier_manager
