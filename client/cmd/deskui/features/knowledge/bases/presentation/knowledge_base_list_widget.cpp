#include "features/knowledge/bases/presentation/knowledge_base_list_widget.h"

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
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"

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

KnowledgeBaseCard::KnowledgeBaseCard(const KnowledgeBase& kb, std::optional<core::i18n::I18nService> texts,
                                     std::function<void()> onDelete, std::function<void()> onEdit, QWidget* parent)
    : QFrame(parent), texts_(std::move(texts)) {
  setObjectName(QStringLiteral("knowledge_card_") + core::debug::MCPDebugKeys::slug(kb.id));
  core::theme::setVariant(this, "surface", "card");
  setAccessibleName(kb.name);
  core::widgets::setAccessibleRole(this, QAccessible::Button);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(176);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::lg, Spacing::lgPlus);
  column->setSpacing(Spacing::mdPlus);
  setupHeader(column, kb, std::move(onDelete), std::move(onEdit));
  auto* description = label(kb.description.isEmpty() ? text(texts_, "kb.no_description", "暂无描述") : kb.description,
                            TextRole::bodyMedium, this, kb.description.isEmpty() ? "muted" : "secondary");
  description->setWordWrap(true);
  description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
  column->addWidget(description);
  setupLabels(column, kb);
  column->addStretch(1);
  setupStatistics(column, kb);
}

QString KnowledgeBaseCard::moreLabelsText(qsizetype labelCount) {
  return labelCount > 3 ? QStringLiteral("+%1").arg(labelCount - 3) : QString();
}

void KnowledgeBaseCard::setupHeader(QVBoxLayout* column, const KnowledgeBase& kb, std::function<void()> onDelete,
                                    std::function<void()> onEdit) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  row->addWidget(kb.hasIndex ? icon(QStringLiteral("folder"), 32, this, primary)
                             : icon(QStringLiteral("folder_outlined"), 32, this, outline),
                 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(Spacing::md);
  auto* name = label(kb.name, TextRole::titleMedium, this);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  name->setTextFormat(Qt::PlainText);
  nameRow->addWidget(name, 1);
  if (kb.isDefault) nameRow->addWidget(chip(text(texts_, "kb.default_badge", "默认"), this));
  texts->addLayout(nameRow);
  if (kb.hasIndex) {
    auto* built = new QHBoxLayout;
    built->setSpacing(Spacing::xs);
    built->addWidget(icon(QStringLiteral("check_circle"), 14, this, success));
    auto* builtText = label(text(texts_, "kb.index_built", "索引已构建"), TextRole::labelSmall, this);
    core::theme::onThemeChange(builtText, [builtText] {
      builtText->setStyleSheet(QStringLiteral("color: %1;").arg(success(builtText).name()));
    });
    built->addWidget(builtText);
    built->addStretch(1);
    texts->addLayout(built);
  }
  row->addLayout(texts, 1);

  auto* more = new QToolButton(this);
  more->setObjectName(core::debug::MCPDebugKeys::knowledgeActions(kb.id));
  more->setAccessibleName(text(texts_, "kb.card.actions", "更多操作"));
  core::widgets::setPlainToolTip(more, more->accessibleName());
  core::theme::setVariant(more, "variant", "icon");
  core::theme::onThemeChange(more, [more] { more->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"), outline(more), 20)); });
  auto* menu = new QMenu(more);
  auto* edit = menu->addAction(text(texts_, "kb.action.edit", "编辑"));
  edit->setObjectName(QStringLiteral("knowledge_edit_action_") + core::debug::MCPDebugKeys::slug(kb.id));
  connect(edit, &QAction::triggered, this, [onEdit] {
    if (onEdit) onEdit();
  });
  auto* remove = menu->addAction(text(texts_, "common.delete", "删除"));
  remove->setObjectName(core::debug::MCPDebugKeys::knowledgeDeleteAction(kb.id));
  connect(remove, &QAction::triggered, this, [onDelete] { onDelete(); });
  connect(more, &QToolButton::clicked, menu, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
  row->addWidget(more, 0, Qt::AlignTop);
  column->addLayout(row);
}

void KnowledgeBaseCard::setupLabels(QVBoxLayout* column, const KnowledgeBase& kb) {
  if (kb.labels.isEmpty()) return;
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::sm);
  for (const auto& value : kb.labels.mid(0, 3)) row->addWidget(chip(value, this));
  if (const QString more = moreLabelsText(kb.labels.size()); !more.isEmpty()) row->addWidget(chip(more, this));
  row->addStretch(1);
  column->addLayout(row);
}

void KnowledgeBaseCard::setupStatistics(QVBoxLayout* column, const KnowledgeBase& kb) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::sm);
  const auto stat = [&](const QString& iconName, const QString& value) {
    row->addWidget(icon(iconName, 16, this, outline));
    row->addWidget(label(value, TextRole::bodySmall, this, "secondary"));
    row->addSpacing(8);
  };
  if (kb.documentCount > 0) {
    stat(QStringLiteral("description"), text(texts_, "kb.card.documents", "{count} 文档",
                                             {{QStringLiteral("count"), QVariant(QString::number(kb.documentCount))}}));
  }
  if (kb.totalSizeBytes > 0) stat(QStringLiteral("storage"), kb.formattedSize());
  if (kb.documentCount <= 0 && kb.totalSizeBytes <= 0) {
    const QString date = QStringLiteral("%1/%2").arg(kb.createdAt.date().month()).arg(kb.createdAt.date().day());
    stat(QStringLiteral("schedule"), text(texts_, "kb.card.created", "{date} 创建", {{QStringLiteral("date"), QVariant(date)}}));
  }
  row->addStretch(1);
  if (kb.enableNetworkSharing) {
    auto* globe = icon(QStringLiteral("public"), 18, this, primary);
    globe->setToolTip(text(texts_, "kb.card.network_shared", "已开启网络共享"));
    row->addWidget(globe);
  }
  column->addLayout(row);
}

KnowledgeBaseListWidget::KnowledgeBaseListWidget(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("knowledge_base_list"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
}

void KnowledgeBaseListWidget::show(QWidget* content) {
  if (content_ != nullptr) {
    root_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  root_->addWidget(content_);
}

void KnowledgeBaseListWidget::updateView() {
  const auto value = watch(knowledgeBaseListProvider);
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  const bool sameTexts = texts.has_value() == texts_.has_value() && (!texts || texts->language() == texts_->language());
  texts_ = texts;
  if (value.kind() == core::state::AsyncValue<QList<KnowledgeBase>>::Kind::Data && !value.isLoading()) {
    if (sameTexts && shown_ && *shown_ == value.requireValue()) return;
    shown_ = value.requireValue();
    show(buildGrid(*shown_));
    return;
  }
  shown_.reset();
  grid_ = nullptr;
  cards_.clear();
  if (value.isLoading()) {
    show(buildSkeleton());
  } else if (value.error()) {
    show(buildError(*value.error()));
  }
}

QWidget* KnowledgeBaseListWidget::buildSkeleton() {
  auto* area = new QWidget;
  auto* grid = new QGridLayout(area);
  grid->setSpacing(Spacing::xl);
  const int columns = core::layout::AppLayoutConstraints::gridCrossAxisCount(std::max(width(), 320));
  for (int i = 0; i < 6; ++i) grid->addWidget(new core::widgets::ShimmerGridCard, i / columns, i % columns);
  grid->setRowStretch(grid->rowCount(), 1);
  return new core::widgets::ShimmerLoading(area);
}

QWidget* KnowledgeBaseListWidget::buildError(const core::state::AsyncError& error) {
  // Signed out, no right to the space, or no node agent: the page says so and offers a retry.
  if (auto* s = scope()) {
    const auto block = core::access::AccessBlock::fromError(error.exception, text(texts_, "kb.page_title", "知识库"),
                                                            s->read(features::identity::activeSpaceIdProvider));
    if (block) {
      QPointer<KnowledgeBaseListWidget> self(this);
      auto* view = new core::access::PermissionBlockedView(*block, [self]() -> QCoro::Task<void> {
        if (self && self->scope()) self->scope()->invalidate(knowledgeBaseListProvider);
        co_return;
      });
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
  const QString detail = core::paging::pagingFailureText(texts_, error.exception)
                             .value_or(chinese ? core::services::publicErrorMessage(error.exception)
                                               : text(texts_, "kb.list.load_failed_hint", "知识库列表未能读取，请稍后重试。"));
  auto* view = new core::widgets::EmptyState(QStringLiteral("error_outline"), text(texts_, "common.load_failed", "加载失败"),
                                              detail, retry);
  view->setObjectName(QStringLiteral("knowledge_list_error"));
  return view;
}

QWidget* KnowledgeBaseListWidget::buildGrid(const QList<KnowledgeBase>& bases) {
  grid_ = nullptr;
  cards_.clear();
  columns_ = 0;
  if (bases.isEmpty()) {
    auto* create = new QPushButton(text(texts_, "kb.empty.create_action", "创建第一个知识库"));
    create->setObjectName(QStringLiteral("knowledge_create_empty"));
    core::theme::setVariant(create, "variant", "filled");
    connect(create, &QPushButton::clicked, this, [this] {
      if (onCreate_) onCreate_();
    });
    auto* view = new core::widgets::EmptyState(QStringLiteral("folder_open"), text(texts_, "kb.empty", "暂无知识库"),
                                                text(texts_, "kb.empty.create_hint",
                                                     "先创建一个知识库，然后即可选择文件或文件夹导入。"),
                                                create);
    view->setObjectName(QStringLiteral("knowledge_list_empty"));
    return view;
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("knowledge_list_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  grid_ = new QGridLayout(body);
  grid_->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::xl);
  grid_->setSpacing(Spacing::xl);
  for (const auto& kb : bases) {
    auto* card = new KnowledgeBaseCard(kb, texts_, [this, kb] { confirmDelete(kb); }, [this, kb] { openEdit(kb); }, body);
    connect(card, &KnowledgeBaseCard::tapped, this, [this, kb] {
      if (auto* s = scope()) s->read(selectedKnowledgeBaseProvider.notifier()).setState(kb);
    });
    cards_.append(card);
  }
  scroll->setWidget(body);
  layOutCards();
  return scroll;
}

void KnowledgeBaseListWidget::layOutCards() {
  if (grid_ == nullptr) return;
  const int columns = core::layout::AppLayoutConstraints::gridCrossAxisCount(std::max(width(), 320));
  if (columns == columns_) return;
  columns_ = columns;
  for (auto* card : cards_) grid_->removeWidget(card);
  for (int i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_[i], i / columns, i % columns);
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
  grid_->setRowStretch(static_cast<int>((cards_.size() + columns - 1) / columns), 1);
}

void KnowledgeBaseListWidget::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  layOutCards();
}

void KnowledgeBaseListWidget::openEdit(const KnowledgeBase& kb) {
  auto* container = scope();
  if (container == nullptr) return;
  const QString id = kb.id;
  (void)showKnowledgeBaseFormDialog(this, kb, [container, id](KnowledgeBaseChanges values) -> QCoro::Task<void> {
    (void)co_await container->read(knowledgeBaseListProvider.notifier()).updateKnowledgeBase(id, values);
  });
}

void KnowledgeBaseCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
  QFrame::mouseReleaseEvent(event);
}

void KnowledgeBaseCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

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
        if (!self || confirmed != true) return;
        auto* container = self->scope();
        if (container == nullptr) return;
        auto& selected = container->read(selectedKnowledgeBaseProvider.notifier());
        if (const auto current = selected.state(); current && current->id == id) selected.setState(std::nullopt);
        // Not awaited. A failure leaves the card in place (the notifier keeps the list as it was)
        // and says so: with the detail closed, the base would otherwise look deleted.
        // The arguments live in the coroutine's frame: the closure is gone at its first await.
        auto task = [](core::state::ProviderContainer* container, QString id, QString name) -> QCoro::Task<void> {
          try {
            co_await container->read(knowledgeBaseListProvider.notifier()).deleteKnowledgeBase(id);
          } catch (...) {
            const auto failure = std::current_exception();
            static const core::log::TaggedLogger log(QStringLiteral("KnowledgeBaseList"));
            log.e(QStringLiteral("删除知识库失败: id=") + id, core::log::LogError::of(failure));
            const QString cause = core::services::publicErrorMessage(failure);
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
