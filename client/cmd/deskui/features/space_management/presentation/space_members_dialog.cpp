/*
 * Shows one space's members in a dialog and lets the user edit them, and turns failures into
 * display text for this dialog and the page. openSpaceMembersDialog() finds the provider container
 * from the calling widget and hands it to a MembersList, which starts loading as it is
 * constructed. Each row's menu leads to act(), which asks the user where needed, calls the
 * service, reloads the list and marks the overview stale. Loading and editing are coroutines that
 * may finish after the dialog has closed, so they test a QPointer before touching the list again.
 */
#include "features/space_management/presentation/space_members_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/space_management/presentation/space_text_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::space_management {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString t(QWidget* context, const QString& key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, std::nullopt, args);
}

// There is no default case, so a compiler that checks enum switches can point out a new action
// without a key. The empty string after the switch covers values outside the enum.
QString actionKey(MemberAction action) {
  switch (action) {
    case MemberAction::remark:
      return QStringLiteral("space_management.member.remark");
    case MemberAction::makeAdmin:
      return QStringLiteral("space_management.member.make_admin");
    case MemberAction::makeMember:
      return QStringLiteral("space_management.member.make_member");
    case MemberAction::makeViewer:
      return QStringLiteral("space_management.member.make_viewer");
    case MemberAction::remove:
      return QStringLiteral("space_management.member.remove");
  }
  return QString();
}

// The list of one space's members, reloaded after each change made from it.
class MembersList final : public QWidget {
 public:
  // The container is passed in because the list has no parent yet and so could not find a scope by
  // itself. column_ must be set up before reload(), which adds the progress ring to it straight
  // away.
  MembersList(SpaceSummary space, bool mayManage, core::state::ProviderContainer* container)
      : space_(std::move(space)), mayManage_(mayManage), container_(container) {
    setObjectName(QStringLiteral("space_members_list"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    reload();
  }

  // Swaps the content for a progress ring, then for rows or a note. It may be called again while
  // an earlier load is still waiting; only the latest one gets to fill the list.
  QCoro::Task<> reload() {
    clear();
    auto* ring = new core::widgets::ProgressRing(28, false, this);
    column_->addStretch(1);
    column_->addWidget(ring, 0, Qt::AlignHCenter);
    column_->addStretch(1);
    QPointer<MembersList> self(this);
    const auto service = container_->read(spaceManagementServiceProvider);
    // Numbers this load. If load 1 is still waiting when load 2 starts, loads_ becomes 2, and the
    // answer to load 1 sees 1 != 2 and stops. Otherwise a slow old answer could overwrite a newer
    // one.
    const quint64 load = ++loads_;
    std::exception_ptr failure;
    QList<SpaceMember> members;
    try {
      members = co_await service->listMembers(space_.spaceId);
    } catch (...) {
      failure = std::current_exception();
    }
    // self has to be tested first, since loads_ belongs to the list and cannot be read once the
    // list is gone.
    if (!self || load != loads_) {
      co_return;
    }
    clear();
    // A failed load and an empty result share one centred note and differ only in its text.
    if (failure || members.isEmpty()) {
      auto* note = core::widgets::plainLabel(failure ? spaceFailureText(failure) : t(this, QStringLiteral("space_management.members.empty")), this);
      note->setObjectName(QStringLiteral("space_members_note"));
      note->setWordWrap(true);
      note->setAlignment(Qt::AlignCenter);
      note->setProperty("tone", QStringLiteral("secondary"));
      column_->addStretch(1);
      column_->addWidget(note);
      column_->addStretch(1);
      co_return;
    }
    for (int i = 0; i < members.size(); ++i) {
      // Dividers go between rows only, so three members get two of them.
      if (i > 0) {
        auto* divider = new QFrame(this);
        divider->setProperty("surface", QStringLiteral("divider"));
        divider->setFixedHeight(1);
        column_->addWidget(divider);
      }
      column_->addWidget(tile(members[i]));
    }
    column_->addStretch(1);
  }

 private:
  void clear() {
    while (auto* item = column_->takeAt(0)) {
      if (auto* w = item->widget()) {
        // Deletion is deferred because a reload can start from a menu inside one of these rows.
        w->deleteLater();
      }
      delete item;
    }
  }

  QWidget* tile(const SpaceMember& member) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("space_member_") + member.userId);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 10, 4, 10);
    layout->setSpacing(12);
    auto* avatar = core::widgets::plainLabel(memberInitial(member), row);
    // A fixed square of 36 with the radius of 18 set below makes the avatar a circle; the two
    // numbers must change together.
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    core::theme::onThemeChange(avatar, [avatar] {
      const auto& scheme = ThemeContextX::scheme(avatar);
      avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px; font-weight: 600;")
                                .arg(toQColor(scheme.primaryContainer).name(), toQColor(scheme.onPrimaryContainer).name()));
    });
    layout->addWidget(avatar);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = core::widgets::plainLabel(memberName(member), row);
    core::theme::setTextRole(name, core::theme::TextRole::titleSmall);
    QStringList second;
    // The display name joins the second line only when there is also a local remark; otherwise
    // that line holds the role alone.
    if (!member.localRemark.isEmpty() && !member.displayName.isEmpty()) {
      second << member.displayName;
    }
    second << t(row, spaceRoleKey(member.role));
    auto* detail = core::widgets::plainLabel(second.join(QStringLiteral(" · ")), row);
    detail->setProperty("tone", QStringLiteral("secondary"));
    texts->addWidget(name);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);

    auto* more = new QToolButton(row);
    more->setObjectName(QStringLiteral("space_member_actions_") + member.userId);
    more->setAccessibleName(t(row, QStringLiteral("space_management.member.actions"), {{QStringLiteral("name"), memberName(member)}}));
    core::widgets::setPlainToolTip(more, more->accessibleName());
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    more->setAutoRaise(true);
    core::theme::onThemeChange(more, [more] {
      more->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"),
                                                     toQColor(ThemeContextX::scheme(more).onSurfaceVariant), 20));
    });
    auto* menu = new QMenu(more);
    // mayManage_ and the member together decide which entries appear; act() does not check the
    // permission again.
    for (const auto action : memberActions(member, mayManage_)) {
      auto* entry = menu->addAction(t(row, actionKey(action)));
      // The member is captured by value because the list it came from is local to reload() and the
      // row is deleted at the next reload.
      QObject::connect(entry, &QAction::triggered, this, [this, member, action] { act(member, action); });
    }
    more->setMenu(menu);
    layout->addWidget(more);
    return row;
  }

  // Takes its arguments by value so they survive the waits below. The service, container and
  // feedback target are fetched up front for use after them. Prompts, confirmations and service
  // calls share one try block, so a failure in any of them is reported the same way.
  QCoro::Task<> act(SpaceMember member, MemberAction action) {
    QPointer<MembersList> self(this);
    auto* container = container_;
    const auto service = container->read(spaceManagementServiceProvider);
    auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
    try {
      if (action == MemberAction::remark) {
        // With allowEmpty an empty remark counts as an answer, distinct from the empty optional
        // that ends the task below without a change.
        TextPrompt prompt{.title = t(this, QStringLiteral("space_management.member.remark")),
                          .initial = member.localRemark,
                          .supporting = t(this, QStringLiteral("space_management.member.remark.local")),
                          .confirmLabel = core::i18n::tr(this, QStringLiteral("common.save"), QStringLiteral("保存")),
                          .allowEmpty = true,
                          .enterConfirms = false};
        const auto remark = co_await promptText(this, std::move(prompt));
        if (!self || !remark) {
          co_return;
        }
        (void)co_await service->setMemberRemark(space_.spaceId, member.userId, *remark);
      } else if (action == MemberAction::remove) {
        auto* confirm = core::widgets::AppDialog::confirmDanger(
            this, t(this, QStringLiteral("space_management.member.remove")),
            t(this, QStringLiteral("space_management.member.remove.confirm"), {{QStringLiteral("name"), memberName(member)}}),
            {.confirmLabel = t(this, QStringLiteral("space_management.member.remove"))});
        const auto answer = co_await core::widgets::AppDialog::result(confirm);
        if (!self || answer != std::optional<bool>(true)) {
          co_return;
        }
        co_await service->removeMember(space_.spaceId, member.userId);
      } else {
        // Only the three role changes reach this branch. makeMember is not tested by name; it is
        // what remains after the other two.
        const SpaceRole role = action == MemberAction::makeAdmin    ? SpaceRole::admin
                               : action == MemberAction::makeViewer ? SpaceRole::viewer
                                                                    : SpaceRole::member;
        (void)co_await service->updateMemberRole(space_.spaceId, member.userId, role);
      }
    } catch (...) {
      // Closed meanwhile: the failure is nobody's to show any more.
      if (self) feedback.error(spaceFailureText(std::current_exception()));
      co_return;
    }
    // Closed meanwhile: the change stands, but nothing here is shown or marked any more.
    if (!self) {
      co_return;
    }
    // The reload is not awaited: it runs until its request is waiting, then the success message
    // and the invalidation follow at once. These edits go to the service directly, not through the
    // overview notifier, so the overview must be marked stale for the page to fetch it again.
    reload();
    feedback.success(t(this, QStringLiteral("space_management.operation_success")));
    container->invalidate(spaceOverviewProvider);
  }

  SpaceSummary space_;
  bool mayManage_;
  // Borrowed, not owned; the list does not delete it.
  core::state::ProviderContainer* container_;
  QVBoxLayout* column_ = nullptr;
  // Number of the latest load, compared in reload() to drop outdated answers.
  quint64 loads_ = 0;
};

}  // namespace

// Removes the first "Exception: " marker, which is 11 characters long, so "Exception: quota
// reached" becomes "quota reached". Text without the marker is returned as it is.
QString spaceFailureText(const std::exception_ptr& error) {
  QString text = core::services::publicErrorMessage(error);
  const auto at = text.indexOf(QStringLiteral("Exception: "));
  if (at >= 0) {
    text.remove(at, 11);
  }
  return text;
}

// Does nothing when the calling widget has no scope, since the list cannot load without a
// container.
void openSpaceMembersDialog(QWidget* context, const SpaceSummary& space, bool mayManage) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) {
    return;
  }
  const QString title = core::i18n::tr(context, QStringLiteral("space_management.members.title"), std::nullopt,
                                       {{QStringLiteral("name"), space.name}});
  auto* list = new MembersList(space, mayManage, container);
  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(list);
  auto* window = context->window();
  // Aims for 72 percent of the window height less 140, but at least 240. A window 1000 high gives
  // 720 - 140 = 580; one 500 high would give about 220 and gets 240 instead.
  scroll->setMinimumHeight(std::max(240, static_cast<int>(window->height() * 0.72) - 140));
  auto* close = new QPushButton(core::i18n::tr(context, QStringLiteral("common.close"), QStringLiteral("关闭")));
  close->setObjectName(QStringLiteral("space_members_close"));
  close->setProperty("variant", QStringLiteral("text"));
  core::widgets::ResponsiveDialog::Options options;
  options.icon = QStringLiteral("group");
  options.title = core::widgets::dialogTitleRow(QStringLiteral("group"), title);
  options.content = scroll;
  options.actions = {close};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("space_members_dialog"));
  // The dialog deletes itself on closing. Tasks still waiting in the list then find their QPointer
  // null and stop.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Shares the caller's scope with the dialog before it opens, so widgets inside it can reach the
  // same providers.
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  // open() returns at once instead of blocking, which is why the dialog and its content are
  // created on the heap.
  dialog->open();
}

}  // namespace features::space_management
