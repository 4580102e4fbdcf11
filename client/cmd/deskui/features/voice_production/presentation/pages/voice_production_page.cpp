#include "features/voice_production/presentation/pages/voice_production_page.h"

#include "core/async/frame.h"
#include "core/feedback/caught_failure.h"
#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/dialogs/create_project_dialog.h"
#include "features/voice_production/presentation/widgets/project_card.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

namespace {

QCoro::Task<void> loadProjectList(core::state::ProviderContainer* scope) {
  if (scope != nullptr) co_await scope->read(projectListProvider.notifier()).load();
}

QWidget* pageCentered(QWidget* content, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(Insets::none);
  row->addStretch(1);
  content->setMaximumWidth(1040);
  row->addWidget(content, 100);
  row->addStretch(1);
  return holder;
}

}  // namespace

VoiceProductionPage::VoiceProductionPage(QWidget* parent)
    : ConsumerWidget(parent), body_(new QScrollArea(this)), newProject_(nullptr) {
  setObjectName(QStringLiteral("voice_production_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("voice_production_header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Spacing::xxl, Spacing::xl, Spacing::xl, Spacing::md);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(vpIcon(header, QStringLiteral("auto_stories"), 28, VpTone::primary));
  auto* title = vpText(header, QString(), core::theme::TextRole::titleLarge);
  title->setObjectName(QStringLiteral("voice_production_title"));
  row->addWidget(title, 1);
  auto* refresh = vpIconButton(header, QStringLiteral("voice_production_refresh"), QStringLiteral("refresh"), QString());
  row->addWidget(refresh);
  connect(refresh, &QToolButton::clicked, this, [this] { (void)loadProjectList(scope()); });
  column->addWidget(header);
  core::i18n::followTexts(header, [this, title, refresh](const auto&) {
    title->setText(vpTr(this, "voice_production.title", "语音制作"));
    title->setAccessibleName(title->text());
    core::widgets::setTipAndName(refresh, vpTr(this, "common.refresh", "刷新"));
  });

  body_->setObjectName(QStringLiteral("voice_production_body"));
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(body_, 1);
  buildBody();

  newProject_ = core::widgets::themedPushButton(this, QStringLiteral("voice_production_new_project"), QString(),
                                                QStringLiteral("add"), "filled");
  newProject_->setMinimumHeight(48);
  connect(newProject_, &QPushButton::clicked, this, [this] { openCreateProjectDialog(this); });
  newProject_->raise();
}

void VoiceProductionPage::attachedToScope() {
  QPointer<VoiceProductionPage> self(this);
  QMetaObject::invokeMethod(
      this, [self] { if (self) (void)loadProjectList(self->scope()); }, Qt::QueuedConnection);
}

void VoiceProductionPage::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  if (shownBefore_) (void)loadProjectList(scope());
  shownBefore_ = true;
}

void VoiceProductionPage::placeNewButton() {
  newProject_->setText(vpTr(this, "novel.new_project", "新建项目"));
  newProject_->setAccessibleName(newProject_->text());
  newProject_->adjustSize();
  newProject_->move(width() - newProject_->width() - 24, height() - newProject_->height() - 24);
  newProject_->raise();
}

void VoiceProductionPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeNewButton();
}

void VoiceProductionPage::buildBody() {
  QPointer<VoiceProductionPage> self(this);
  auto* content = new QWidget(body_);
  content->setObjectName(QStringLiteral("voice_production_content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 8, 24, 96);
  column->setSpacing(Spacing::lg);

  blocked_ = new QWidget(content);
  blockedColumn_ = new QVBoxLayout(blocked_);
  blockedColumn_->setContentsMargins(Insets::none);
  column->addWidget(blocked_, 1);

  loading_ = new QWidget(content);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setContentsMargins(Insets::none);
  auto* rows = new QWidget(loading_);
  auto* rowsColumn = new QVBoxLayout(rows);
  rowsColumn->setContentsMargins(Insets::none);
  rowsColumn->setSpacing(Spacing::lg);
  for (int i = 0; i < 4; ++i) rowsColumn->addWidget(new core::widgets::ShimmerCardTile(96, rows));
  loadingColumn->addWidget(pageCentered(new core::widgets::ShimmerLoading(rows), loading_));
  loadingColumn->addStretch(1);
  column->addWidget(loading_, 1);

  error_ = new QWidget(content);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setContentsMargins(Insets::none);
  errorColumn->setSpacing(Spacing::lg);
  errorColumn->addStretch(1);
  errorColumn->addWidget(vpIcon(error_, QStringLiteral("error_outline"), 48, VpTone::error), 0, Qt::AlignHCenter);
  errorText_ = vpText(error_, QString(), core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
  errorText_->setObjectName(QStringLiteral("voice_production_error"));
  errorText_->setAlignment(Qt::AlignHCenter);
  errorText_->setMaximumWidth(560);
  errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
  retry_ = core::widgets::themedPushButton(error_, QStringLiteral("voice_production_retry"), QString(),
                                           QStringLiteral("refresh"), "outlined");
  connect(retry_, &QPushButton::clicked, this, [this] { (void)loadProjectList(scope()); });
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  errorColumn->addStretch(2);
  column->addWidget(error_, 1);

  empty_ = new QWidget(content);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(Insets::none);
  emptyColumn->setSpacing(Spacing::lg);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(vpIcon(empty_, QStringLiteral("menu_book"), 64, VpTone::textMuted), 0, Qt::AlignHCenter);
  emptyText_ = vpText(empty_, QString(), core::theme::TextRole::titleMedium, VpTone::textSecondary);
  emptyText_->setObjectName(QStringLiteral("voice_production_empty"));
  emptyText_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyText_);
  emptyHint_ = vpText(empty_, QString(), core::theme::TextRole::bodyMedium, VpTone::textMuted, 2);
  emptyHint_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyHint_);
  emptyColumn->addStretch(2);
  column->addWidget(empty_, 1);

  list_ = new QWidget(content);
  auto* listColumn = new QVBoxLayout(list_);
  listColumn->setContentsMargins(Insets::none);
  auto* cards = new QWidget(list_);
  auto* cardColumn = new QVBoxLayout(cards);
  cardColumn->setContentsMargins(Insets::none);
  cardColumn->setSpacing(Spacing::lg);
  cards_ = std::make_unique<core::widgets::KeyedRowList<ProjectCard>>(cardColumn);
  listColumn->addWidget(pageCentered(cards, list_));
  listColumn->addStretch(1);
  column->addWidget(list_, 1);
  body_->setWidget(content);
}

void VoiceProductionPage::openProject(const QString& projectId) {
  if (auto* s = scope()) s->read(selectedProjectIdProvider.notifier()).setState(projectId);
  vpPush(this, voiceProjectLocation(projectId));
}

void VoiceProductionPage::deleteProject(const QString& projectId) {
  for (const auto& project : projects_) {
    if (project.id == projectId) {
      (void)confirmDelete(project);
      return;
    }
  }
}

void VoiceProductionPage::showBlock(const std::optional<core::access::AccessBlock>& block) {
  if (block == shownBlock_) return;
  shownBlock_ = block;
  // Another reason builds another view; the same one keeps its view and its retry in flight.
  core::widgets::rebuildKeepingPlace(blockedColumn_, [this, block] {
    if (!block) return;
    QPointer<VoiceProductionPage> self(this);
    blockedColumn_->addWidget(new core::access::PermissionBlockedView(
        *block,
        core::async::bindFrame(
            [](auto self) -> QCoro::Task<void> { co_await loadProjectList(self ? self->scope() : nullptr); }, self),
        blocked_));
  });
}

void VoiceProductionPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto list = watch(projectListProvider);
  const QString spaceId = watch(identity::activeSpaceIdProvider);
  const auto block = vpAccessBlock(this, list.failure, spaceId);
  newProject_->setVisible(!block);
  placeNewButton();

  retry_->setText(vpTr(this, "common.retry", "重试"));
  retry_->setAccessibleName(retry_->text());
  emptyText_->setText(vpTr(this, "novel.no_project", "暂无配音项目"));
  emptyHint_->setText(vpTr(this, "novel.first_project_hint", "点击右下角按钮创建第一个项目"));
  const bool blocked = block && list.projects.isEmpty();
  const bool loading = !blocked && list.isLoading && list.projects.isEmpty();
  const bool failed = !blocked && !loading && list.error && list.projects.isEmpty();
  const bool empty = !blocked && !loading && !failed && list.projects.isEmpty();
  showBlock(blocked ? block : std::nullopt);
  blocked_->setVisible(blocked);
  loading_->setVisible(loading);
  error_->setVisible(failed);
  if (failed) errorText_->setText(list.failure ? vpFailureText(this, list.failure) : *list.error);
  empty_->setVisible(empty);
  list_->setVisible(!list.projects.isEmpty());
  projects_ = list.projects;
  QPointer<VoiceProductionPage> self(this);
  cards_->sync(
      list.projects, [](const VoiceProductionProject& p) { return p.id; },
      [self](const VoiceProductionProject& p) {
        const QString id = p.id;
        return new ProjectCard(
            p, [self, id] { if (self) self->openProject(id); }, [self, id] { if (self) self->deleteProject(id); });
      },
      [](ProjectCard& card, const VoiceProductionProject& p) { card.show(p); });
  newProject_->raise();
}

QCoro::Task<bool> VoiceProductionPage::confirmDelete(VoiceProductionProject project) {
  QPointer<VoiceProductionPage> self(this);
  using core::debug::MCPDebugKeys;
  core::widgets::AppDialog::NamedDangerOptions options;
  options.cancelKey = MCPDebugKeys::voiceProjectDeleteCancel(project.id);
  options.confirmKey = MCPDebugKeys::voiceProjectDeleteConfirm(project.id);
  auto* dialog = core::widgets::AppDialog::confirmNamedDanger(
      this, vpTr(this, "common.confirm", "确认"),
      vpTr(this, "novel.confirm_delete_project", "确定要删除「{name}」吗？\n相关音频文件也将被删除。",
           {{"name", project.name}}),
      project.name, vpTr(this, "common.type_name_to_confirm", "输入“{name}”以确认", {{"name", project.name}}),
      MCPDebugKeys::voiceProjectDeleteNameInput(project.id), options);
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  if (!self || confirmed != true) co_return false;
  auto* s = self->scope();
  if (s == nullptr) co_return false;
  const auto problem = co_await s->read(projectListProvider.notifier()).deleteProject(project.id);
  if (!problem) co_return true;
  // A failed call's problem is its public text; a refusal is the client's own words.
  const auto failure = s->read(projectListProvider).failure;
  if (self) {
    if (auto* feedback = vpFeedback(self)) {
      const QString shown = vpTr(self, "novel.delete_failed", "删除失败: {error}", {{"error", *problem}});
      if (failure) {
        core::feedback::postFailure(*feedback, core::feedback::publicFailureTold(failure, shown));
      } else {
        feedback->error(shown);
      }
    }
  }
  co_return false;
}

}  // namespace features::voice_production
