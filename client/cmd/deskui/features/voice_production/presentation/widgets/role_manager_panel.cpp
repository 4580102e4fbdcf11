#include "features/voice_production/presentation/widgets/role_manager_panel.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"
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

QWidget* roleFigure(QWidget* parent, int number, const QString& label) {
  auto* figure = new QWidget(parent);
  auto* row = new QHBoxLayout(figure);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(vpTight(vpText(figure, QString::number(number), core::theme::TextRole::titleMedium, VpTone::onSurface)), 0,
                 Qt::AlignVCenter);
  row->addWidget(vpTight(vpText(figure, label, core::theme::TextRole::bodySmall, VpTone::textSecondary)), 0, Qt::AlignVCenter);
  row->addStretch(1);
  figure->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  return figure;
}

QWidget* roleChip(QWidget* parent, const QString& icon, const QString& text) {
  auto* chip = new QWidget(parent);
  chip->setObjectName(QStringLiteral("voice_role_chip"));
  styleVpCard(chip, VpTone::surfaceHighest, std::nullopt, 0, 8);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(4);
  row->addWidget(vpIcon(chip, icon, 14, VpTone::textSecondary));
  row->addWidget(vpTight(vpText(chip, text, core::theme::TextRole::labelMedium, VpTone::textSecondary)));
  return chip;
}

}  // namespace

RoleManagerPanel::RoleManagerPanel(QString projectId, QWidget* parent)
    : ConsumerWidget(parent), projectId_(std::move(projectId)), body_(new QScrollArea(this)), add_(nullptr) {
  setObjectName(QStringLiteral("voice_role_manager_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(body_);
  add_ = vpButton(this, QStringLiteral("voice_role_add"), QString(), QStringLiteral("person_add"), "filled");
  add_->setMinimumHeight(44);
  connect(add_, &QPushButton::clicked, this, [this] {
    QPointer<RoleManagerPanel> self(this);
    auto run = [](QPointer<RoleManagerPanel> panel) -> QCoro::Task<void> {
      if (!panel) co_return;
      (void)co_await showAddRoleDialog(panel, panel->projectId_);
    };
    (void)run(self);
  });
}

void RoleManagerPanel::invalidateRoles() {
  if (auto* s = scope()) s->invalidate(roleListProvider(projectId_));
}

void RoleManagerPanel::placeAddButton() {
  add_->setText(vpTr(this, "novel.new_role_add", "新增角色"));
  add_->setAccessibleName(add_->text());
  add_->adjustSize();
  add_->move(width() - add_->width() - 20, height() - add_->height() - 20);
  add_->raise();
}

void RoleManagerPanel::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeAddButton();
}

QWidget* RoleManagerPanel::roleCard(const RoleInfo& role, QWidget* parent) {
  QPointer<RoleManagerPanel> self(this);
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("voice_role_card"));
  styleVpCard(card, VpTone::surfaceLow);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 10, 10, 10);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* avatar = vpPill(card, role.role.isEmpty() ? QStringLiteral("?") : vpRoleLabel(this, role.role).left(1), VpTone::onPrimaryContainer,
                        VpTone::primaryContainer, 18);
  avatar->setFixedSize(36, 36);
  core::widgets::markAccessibleContent(avatar);
  avatar->setAlignment(Qt::AlignCenter);
  head->addWidget(avatar);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(vpText(card, vpRoleLabel(this, role.role), core::theme::TextRole::titleSmall));
  names->addWidget(vpText(card, QString::number(role.lineCount) + vpTr(this, "novel.lines_count_suffix", " 行台词"),
                          core::theme::TextRole::bodySmall, VpTone::textMuted));
  head->addLayout(names, 1);
  auto* edit = vpIconButton(card, QStringLiteral("voice_role_edit_profile"), QStringLiteral("badge"),
                            vpTr(this, "novel.edit_role_profile", "编辑角色简介"),
                            role.hasProfile() ? VpTone::primary : VpTone::onSurfaceVariant);
  connect(edit, &QToolButton::clicked, this, [self, role] {
    if (self) showRoleProfileSheet(self, self->projectId_, role);
  });
  head->addWidget(edit);
  auto* remove = vpIconButton(card, QStringLiteral("voice_role_delete"), QStringLiteral("delete_outline"),
                              vpTr(this, "novel.delete_role", "删除角色"), VpTone::error, 18);
  connect(remove, &QToolButton::clicked, this, [self, role] {
    if (self) (void)self->confirmDelete(role);
  });
  head->addWidget(remove);
  column->addLayout(head);
  if (role.hasProfile()) {
    auto* line = vpDivider(card);
    column->addWidget(line);
    auto* chips = new QWidget(card);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (!role.description.isEmpty()) wrap->addWidget(roleChip(chips, QStringLiteral("person"), cutText(role.description, 30)));
    if (!role.accent.isEmpty()) wrap->addWidget(roleChip(chips, QStringLiteral("record_voice_over"), cutText(role.accent, 20)));
    if (!role.ttsInstruct.isEmpty()) wrap->addWidget(roleChip(chips, QStringLiteral("tune"), cutText(role.ttsInstruct, 30)));
    column->addWidget(chips);
  }
  auto* voice = new QHBoxLayout;
  voice->setSpacing(6);
  voice->addWidget(vpIcon(card, QStringLiteral("mic"), 16, role.voiceId.isEmpty() ? VpTone::textMuted : VpTone::secondary), 0,
                   Qt::AlignVCenter);
  auto* voiceText = role.voiceId.isEmpty()
                        ? vpText(card, vpTr(this, "novel.unbound_voice", "未绑定音色"), core::theme::TextRole::bodySmall,
                                 VpTone::textMuted)
                        : vpText(card, role.voiceId, core::theme::TextRole::bodySmall, VpTone::secondary);
  voiceText->setObjectName(QStringLiteral("voice_role_voice"));
  voice->addWidget(voiceText, 1, Qt::AlignVCenter);
  auto* bind = vpButton(card, QStringLiteral("voice_role_bind"),
                        role.voiceId.isEmpty() ? vpTr(this, "novel.bind", "绑定") : vpTr(this, "novel.replace_voice", "更换"),
                        QStringLiteral("swap_horiz"), "text");
  connect(bind, &QPushButton::clicked, this, [self, role] {
    if (self) (void)self->pickVoice(role);
  });
  voice->addWidget(bind, 0, Qt::AlignVCenter);
  column->addLayout(voice);
  return card;
}

void RoleManagerPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto roles = watch(roleListProvider(projectId_));
  QPointer<RoleManagerPanel> self(this);
  auto* content = new QWidget(body_);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 88);
  column->setSpacing(8);
  const bool loaded = roles.hasValue() && !(roles.hasError() && !roles.isRefreshing());
  add_->setVisible(loaded && !roles.hasError());
  if (!roles.hasValue() && !roles.hasError()) {
    auto* rows = new QWidget(content);
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    for (int i = 0; i < 3; ++i) list->addWidget(new core::widgets::ShimmerListTile(40, 160, 240, rows));
    column->addWidget(new core::widgets::ShimmerLoading(rows, content));
    column->addStretch(1);
  } else if (roles.hasError() && !roles.isLoading()) {
    column->addStretch(1);
    auto* text = vpText(content,
                        vpTr(this, "novel.load_roles_failed", "加载角色失败: {error}",
                             {{"error", vpFailureText(this, roles.error()->exception)}}),
                        core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
    text->setObjectName(QStringLiteral("voice_roles_error"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    auto* retry = vpButton(content, QStringLiteral("voice_roles_retry"), vpTr(this, "common.retry", "重试"),
                           QStringLiteral("refresh"), "tonal");
    connect(retry, &QPushButton::clicked, this, [self] {
      if (self) self->invalidateRoles();
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(2);
  } else {
    const auto list = roles.requireValue();
    auto* bar = new QHBoxLayout;
    bar->setSpacing(20);
    if (!list.isEmpty()) {
      int lines = 0;
      int voiced = 0;
      for (const auto& r : list) {
        lines += r.lineCount;
        voiced += r.voiceId.isEmpty() ? 0 : 1;
      }
      auto* stats = new QWidget(content);
      stats->setObjectName(QStringLiteral("voice_role_stats"));
      auto* statsRow = new QHBoxLayout(stats);
      statsRow->setContentsMargins(0, 0, 0, 0);
      statsRow->setSpacing(20);
      statsRow->addWidget(roleFigure(stats, static_cast<int>(list.size()), vpTr(this, "novel.role_count", "角色")));
      statsRow->addWidget(roleFigure(stats, lines, vpTr(this, "novel.line_count_key", "台词")));
      statsRow->addWidget(roleFigure(stats, voiced, vpTr(this, "novel.voiced_count", "已配音")));
      bar->addWidget(stats);
    }
    bar->addStretch(1);
    auto* import = vpButton(content, QStringLiteral("voice_roles_import"),
                            vpTr(this, "novel.import_history_roles", "导入历史角色"), QStringLiteral("download"), "text");
    connect(import, &QPushButton::clicked, this, [self] {
      if (self) showImportRolesDialog(self, self->projectId_);
    });
    bar->addWidget(import);
    column->addLayout(bar);
    if (list.isEmpty()) {
      column->addStretch(1);
      auto* icon = vpIcon(content, QStringLiteral("groups"), 64, VpTone::textMuted);
      column->addWidget(icon, 0, Qt::AlignHCenter);
      auto* empty = vpText(content, vpTr(this, "novel.no_roles", "暂无角色"), core::theme::TextRole::titleMedium,
                           VpTone::textSecondary);
      empty->setAlignment(Qt::AlignHCenter);
      column->addWidget(empty);
      auto* hint = vpText(content, vpTr(this, "novel.create_role_hint", "点击下方「+」创建角色，或完成 LLM 标注后自动识别"),
                          core::theme::TextRole::bodyMedium, VpTone::textMuted, 3);
      hint->setAlignment(Qt::AlignHCenter);
      column->addWidget(hint);
      column->addStretch(2);
    } else {
      for (const auto& role : list) column->addWidget(roleCard(role, content));
      column->addStretch(1);
    }
  }
  const int scrollValue = body_->verticalScrollBar()->value();
  if (auto* old = body_->takeWidget()) old->deleteLater();
  body_->setWidget(content);
  body_->verticalScrollBar()->setValue(scrollValue);
  placeAddButton();
}

QCoro::Task<void> RoleManagerPanel::pickVoice(RoleInfo role) {
  QPointer<RoleManagerPanel> self(this);
  const auto chosen = co_await pickVoiceFor(this, role.voiceId);
  if (!self || !chosen) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  try {
    (void)co_await s->read(voiceProductionGatewayProvider)->upsertRole(projectId_, role.role, {.voiceId = *chosen});
  } catch (...) {
    const auto failure = std::current_exception();
    if (self) {
      if (auto* feedback = vpFeedback(self)) {
        feedback->error(vpTr(self, "novel.update_failed", "更新失败: {error}", {{"error", vpFailureText(self, failure)}}));
      }
    }
    co_return;
  }
  if (self) self->invalidateRoles();
}

QCoro::Task<void> RoleManagerPanel::confirmDelete(RoleInfo role) {
  QPointer<RoleManagerPanel> self(this);
  core::widgets::AppDialog::DangerOptions options;
  options.confirmKey = QStringLiteral("voice_role_delete_confirm");
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, vpTr(this, "novel.delete_role_title", "删除角色「{role}」？", {{"role", role.role}}),
      vpTr(this, "novel.delete_role_content", "仅删除角色档案，台词行中的角色名不受影响。"), options);
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  if (!self || confirmed != true) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  const QString projectId = projectId_;
  bool refused = false;
  std::exception_ptr failure;
  try {
    refused = !co_await s->read(voiceProductionGatewayProvider)->deleteRole(projectId, role.role);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (refused || failure) {
    const QString problem = failure ? vpFailureText(self, failure)
                                    : vpTr(self, "novel.delete_role_refused", "本地处理服务没有删除这个角色，角色仍保留。请稍后重试");
    if (auto* feedback = vpFeedback(self)) {
      feedback->error(vpTr(self, "novel.delete_failed", "删除失败: {error}", {{"error", problem}}));
    }
  }
  self->invalidateRoles();
}

}  // namespace features::voice_production
