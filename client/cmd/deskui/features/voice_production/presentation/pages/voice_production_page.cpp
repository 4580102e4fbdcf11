#include "features/voice_production/presentation/pages/voice_production_page.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "features/identity/domain/profile_space_controller.h"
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
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::voice_production {

namespace {

QCoro::Task<void> loadProjectList(core::state::ProviderContainer* scope) {
  if (scope != nullptr) co_await scope->read(projectListProvider.notifier()).load();
}

QWidget* pageCentered(QWidget* content, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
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
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("voice_production_header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(24, 16, 16, 8);
  row->setSpacing(10);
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
    setVpTip(refresh, vpTr(this, "common.refresh", "刷新"));
  });

  body_->setObjectName(QStringLiteral("voice_production_body"));
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(body_, 1);

  newProject_ = vpButton(this, QStringLiteral("voice_production_new_project"), QString(), QStringLiteral("add"), "filled");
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

void VoiceProductionPage::openProject(const VoiceProductionProject& project) {
  if (auto* s = scope()) s->read(selectedProjectIdProvider.notifier()).setState(project.id);
  vpPush(this, voiceProjectLocation(project.id));
}

void VoiceProductionPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto list = watch(projectListProvider);
  const QString spaceId = watch(identity::activeSpaceIdProvider);
  const auto block = vpAccessBlock(this, list.failure, spaceId);
  newProject_->setVisible(!block);
  placeNewButton();

  auto* content = new QWidget(body_);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 8, 24, 96);
  column->setSpacing(12);
  QPointer<VoiceProductionPage> self(this);
  if (block && list.projects.isEmpty()) {
    column->addWidget(new core::access::PermissionBlockedView(
        *block, [self]() -> QCoro::Task<void> { co_await loadProjectList(self ? self->scope() : nullptr); }, content));
  } else if (list.isLoading && list.projects.isEmpty()) {
    auto* rows = new QWidget(content);
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(12);
    for (int i = 0; i < 4; ++i) rowsColumn->addWidget(new core::widgets::ShimmerCardTile(96, rows));
    column->addWidget(pageCentered(new core::widgets::ShimmerLoading(rows), content));
    column->addStretch(1);
  } else if (list.error && list.projects.isEmpty()) {
    column->addStretch(1);
    column->addWidget(vpIcon(content, QStringLiteral("error_outline"), 48, VpTone::error), 0, Qt::AlignHCenter);
    auto* text = vpText(content, list.failure ? vpFailureText(this, list.failure) : *list.error, core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
    text->setObjectName(QStringLiteral("voice_production_error"));
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(560);
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* retry = vpButton(content, QStringLiteral("voice_production_retry"), vpTr(this, "common.retry", "重试"),
                           QStringLiteral("refresh"), "outlined");
    connect(retry, &QPushButton::clicked, this, [this] { (void)loadProjectList(scope()); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(2);
  } else if (list.projects.isEmpty()) {
    column->addStretch(1);
    column->addWidget(vpIcon(content, QStringLiteral("menu_book"), 64, VpTone::textMuted), 0, Qt::AlignHCenter);
    auto* empty = vpText(content, vpTr(this, "novel.no_project", "暂无配音项目"), core::theme::TextRole::titleMedium,
                         VpTone::textSecondary);
    empty->setObjectName(QStringLiteral("voice_production_empty"));
    empty->setAlignment(Qt::AlignHCenter);
    column->addWidget(empty);
    auto* hint = vpText(content, vpTr(this, "novel.first_project_hint", "点击右下角按钮创建第一个项目"),
                        core::theme::TextRole::bodyMedium, VpTone::textMuted, 2);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addStretch(2);
  } else {
    auto* cards = new QWidget(content);
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(12);
    for (const auto& project : list.projects) {
      auto* card = new ProjectCard(
          project, [self, project] { if (self) self->openProject(project); },
          [self, project] { if (self) (void)self->confirmDelete(project); }, cards);
      cardColumn->addWidget(card);
    }
    column->addWidget(pageCentered(cards, content));
    column->addStretch(1);
  }
  const int scrollValue = body_->verticalScrollBar()->value();
  if (auto* old = body_->takeWidget()) old->deleteLater();
  body_->setWidget(content);
  body_->verticalScrollBar()->setValue(scrollValue);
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
  if (self) {
    if (auto* feedback = vpFeedback(self)) {
      feedback->error(vpTr(self, "novel.delete_failed", "删除失败: {error}", {{"error", *problem}}));
    }
  }
  co_return false;
}

}  // namespace features::voice_production
