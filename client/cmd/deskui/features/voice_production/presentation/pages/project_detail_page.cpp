#include "features/voice_production/presentation/pages/project_detail_page.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/async/frame.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/chapter_list_panel.h"
#include "features/voice_production/presentation/widgets/role_manager_panel.h"
#include "features/voice_production/presentation/widgets/synthesis_panel.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

ProjectDetailPage::ProjectDetailPage(QString projectId, QWidget* parent)
    : ConsumerWidget(parent),
      projectId_(std::move(projectId)),
      back_(nullptr),
      title_(nullptr),
      stack_(new QStackedWidget(this)),
      tabs_(new core::widgets::LazyTabView(this)) {
  setObjectName(QStringLiteral("voice_project_detail_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::xs);
  row->setSpacing(Spacing::md);
  back_ = vpIconButton(bar, QStringLiteral("voice_project_back"), QStringLiteral("arrow_back"), QString());
  connect(back_, &QToolButton::clicked, this, [this] { vpPop(this); });
  row->addWidget(back_);
  title_ = vpText(bar, QString(), core::theme::TextRole::titleLarge);
  title_->setObjectName(QStringLiteral("voice_project_title"));
  row->addWidget(title_, 1);
  auto* refreshButton = vpIconButton(bar, QStringLiteral("voice_project_refresh"), QStringLiteral("refresh"), QString());
  connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
  row->addWidget(refreshButton);
  column->addWidget(bar);
  column->addWidget(stack_, 1);
  stack_->addWidget(tabs_);

  core::i18n::followTexts(bar, [this, refreshButton](const auto&) {
    core::widgets::setTipAndName(back_, vpTr(this, "common.back", "返回"));
    core::widgets::setTipAndName(refreshButton, vpTr(this, "common.refresh", "刷新"));
    if (tabs_->count() == 3) {
      tabs_->setTabText(0, vpTr(this, "novel.tab_chapters", "章节"));
      tabs_->setTabText(1, vpTr(this, "novel.tab_roles", "角色"));
      tabs_->setTabText(2, vpTr(this, "novel.tab_synthesis", "合成"));
    }
  });
}

void ProjectDetailPage::attachedToScope() {
  // The tabs are made here, inside the scope, so that their texts are in the reader's language.
  QPointer<ProjectDetailPage> self(this);
  const QString id = projectId_;
  auto* tabs = tabs_;
  tabs_->addTab(vpTr(this, "novel.tab_chapters", "章节"), [self, id, tabs]() -> QWidget* {
    return new ChapterListPanel(id, [self](const VoiceProductionChapter& c) {
      if (self) self->openChapterEditor(c);
    }, tabs);
  });
  tabs_->addTab(vpTr(this, "novel.tab_roles", "角色"), [id, tabs]() -> QWidget* { return new RoleManagerPanel(id, tabs); });
  tabs_->addTab(vpTr(this, "novel.tab_synthesis", "合成"), [id, tabs]() -> QWidget* { return new SynthesisPanel(id, tabs); });
  const auto icons = [this] {
    const QColor tone = vpColor(tabs_, VpTone::onSurfaceVariant);
    const char* names[] = {"library_books", "groups", "equalizer"};
    for (int i = 0; i < 3; ++i) {
      tabs_->tabBar()->setTabIcon(i, core::theme::MaterialIcons::icon(QString::fromLatin1(names[i]), tone, 18));
    }
  };
  core::theme::onThemeChange(tabs_->tabBar(), icons);
  icons();
  auto* s = scope();
  if (s != nullptr && s->read(selectedProjectIdProvider) != projectId_) {
    s->read(selectedProjectIdProvider.notifier()).setState(projectId_);
  }
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (auto* sc = self ? self->scope() : nullptr) (void)sc->read(chapterListProvider.notifier()).load(self->projectId_);
      },
      Qt::QueuedConnection);
}

void ProjectDetailPage::refresh() {
  auto* s = scope();
  if (s == nullptr) return;
  (void)s->read(chapterListProvider.notifier()).load(projectId_);
  s->invalidate(selectedProjectProvider);
}

void ProjectDetailPage::openChapterEditor(const VoiceProductionChapter& chapter) {
  if (auto* s = scope()) s->read(selectedChapterIdProvider.notifier()).setState(chapter.id);
  vpPush(this, voiceChapterLocation(projectId_, chapter.id, chapter.title));
}

void ProjectDetailPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  back_->setVisible(vpCanPop(this));
  const auto project = watch(selectedProjectProvider);
  const auto chapters = watch(chapterListProvider);
  const QString spaceId = watch(identity::activeSpaceIdProvider);
  const auto loaded = project.hasValue() && !project.hasError() ? project.requireValue() : std::nullopt;
  const QString name = loaded && loaded->id == projectId_ ? loaded->name : QString();
  title_->setText(name.isEmpty() ? vpTr(this, "novel.project_detail", "项目详情") : name);
  title_->setAccessibleName(title_->text());
  std::optional<core::access::AccessBlock> block;
  if (project.hasError()) {
    block = vpAccessBlock(this, project.error()->exception, spaceId);
  } else if (chapters.failure && chapters.chapters.isEmpty()) {
    block = vpAccessBlock(this, chapters.failure, spaceId);
  }
  if (!block) {
    stack_->setCurrentWidget(tabs_);
    return;
  }
  // Made once; a later block is shown on the same view, so a retry in flight and the focus stay.
  if (blocked_ == nullptr) {
    QPointer<ProjectDetailPage> self(this);
    blocked_ = new core::access::PermissionBlockedView(*block, core::async::bindFrame(
                                                                   [](auto self) -> QCoro::Task<void> {
                                                                     if (self) self->refresh();
                                                                     co_return;
                                                                   },
                                                                   self));
    stack_->addWidget(blocked_);
  } else {
    blocked_->setBlock(*block);
  }
  stack_->setCurrentWidget(blocked_);
}

}  // namespace features::voice_production
