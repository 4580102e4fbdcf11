/*
 * Shows the members of one space in a dialog and carries out the changes made to them.
 * openSpaceMembersDialog wraps a MembersList, which starts loading in its constructor and keeps
 * one MemberTile per user id. A tile's menu entry calls back into MembersList::act, which asks the
 * user where needed, calls the service, then reloads the list and invalidates the overview. The
 * user can close the dialog during any wait, so both coroutines hold a QPointer to the list and
 * check it before touching a widget again.
 */
#include "features/account/spaces/presentation/space_members_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/spaces/presentation/space_text_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::space_management {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Looks a key up without a fallback text; strings that have a fallback call core::i18n::tr
// directly.
QString t(QWidget* context, const QString& key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, std::nullopt, args);
}

QString actionKey(MemberAction action) {
  // No default case, so a compiler that checks enum switches can warn about an action without a
  // key; such a value would get the empty string below.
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

// One member: a divider above all but the first, the initial, the name, the role and the menu of
// what the user may change.
class MemberTile final : public QWidget {
 public:
  // Builds the widgets once and leaves them blank; the tile shows nothing useful until show has
  // been given a member.
  MemberTile(QWidget* parent, std::function<void(const SpaceMember&, MemberAction)> act)
      : QWidget(parent), act_(std::move(act)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    outer->setSpacing(Spacing::none);
    divider_ = new QFrame(this);
    divider_->setProperty("surface", QStringLiteral("divider"));
    divider_->setFixedHeight(1);
    outer->addWidget(divider_);
    row_ = new QWidget(this);
    outer->addWidget(row_);
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::mdPlus));
    layout->setSpacing(Spacing::lg);
    avatar_ = core::widgets::plainLabel({}, row_);
    // A side of 36 with the style's radius of 18 turns the label into a circle.
    avatar_->setFixedSize(36, 36);
    avatar_->setAlignment(Qt::AlignCenter);
    // The style sheet contains fixed colour names, so it has to be written again when the theme
    // changes.
    core::theme::onThemeChange(avatar_, [avatar = avatar_] {
      const auto& scheme = ThemeContextX::scheme(avatar);
      avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px; font-weight: 600;")
                                .arg(toQColor(scheme.primaryContainer).name(), toQColor(scheme.onPrimaryContainer).name()));
    });
    layout->addWidget(avatar_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    name_ = core::widgets::plainLabel({}, row_);
    core::theme::setTextRole(name_, core::theme::TextRole::titleSmall);
    detail_ = core::widgets::plainLabel({}, row_);
    detail_->setProperty("tone", QStringLiteral("secondary"));
    texts->addWidget(name_);
    texts->addWidget(detail_);
    layout->addLayout(texts, 1);
    more_ = new QToolButton(row_);
    // A click opens the menu directly, as the button has no action of its own; the style below
    // hides the arrow Qt would draw for the menu.
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    more_->setAutoRaise(true);
    core::theme::onThemeChange(more_, [more = more_] {
      more->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"),
                                                     toQColor(ThemeContextX::scheme(more).onSurfaceVariant), 20));
    });
    more_->setMenu(new QMenu(more_));
    layout->addWidget(more_);
  }

  // Fills the tile, and can be called again with newer data for the same member: texts are set on
  // every call, while the menu entries are replaced only if the allowed actions differ. Within
  // this class the name hides QWidget::show.
  void show(const SpaceMember& member, bool first, bool mayManage) {
    member_ = member;
    divider_->setVisible(!first);
    row_->setObjectName(QStringLiteral("space_member_") + member.userId);
    core::widgets::setPlainText(avatar_, memberInitial(member));
    core::widgets::setPlainText(name_, memberName(member));
    QStringList second;
    // The display name joins the second line only when there is a remark as well. A remark "Boss"
    // with the display name "Lee" gives "Lee" and the role, separated by a dot; without a remark
    // the line holds just the role.
    if (!member.localRemark.isEmpty() && !member.displayName.isEmpty()) {
      second << member.displayName;
    }
    second << t(row_, spaceRoleKey(member.role));
    core::widgets::setPlainText(detail_, second.join(QStringLiteral(" · ")));
    more_->setObjectName(QStringLiteral("space_member_actions_") + member.userId);
    more_->setAccessibleName(t(row_, QStringLiteral("space_management.member.actions"), {{QStringLiteral("name"), memberName(member)}}));
    core::widgets::setPlainToolTip(more_, more_->accessibleName());
    // The entries act on the member shown when they are triggered.
    const auto actions = memberActions(member, mayManage);
    QMenu* menu = more_->menu();
    // Keeping the entries when nothing changed also keeps a menu intact that is open during a
    // reload.
    if (actions != actions_) {
      actions_ = actions;
      // The entry being triggered may be among those that go: deleted once its signal is done.
      for (auto* entry : menu->actions()) {
        menu->removeAction(entry);
        entry->deleteLater();
      }
      for (const auto action : actions) {
        auto* entry = menu->addAction(QString());
        QObject::connect(entry, &QAction::triggered, this, [this, action] { act_(member_, action); });
      }
    }
    // Entries and actions_ run in the same order, since replaced entries left the menu at once.
    // Setting the texts outside the branch above gives kept entries the current translation too.
    const auto entries = menu->actions();
    for (int i = 0; i < entries.size() && i < actions_.size(); ++i) entries[i]->setText(t(row_, actionKey(actions_[i])));
  }

 private:
  std::function<void(const SpaceMember&, MemberAction)> act_;
  SpaceMember member_;
  // The actions the menu was last built for, in menu order.
  QList<MemberAction> actions_;
  QFrame* divider_ = nullptr;
  QWidget* row_ = nullptr;
  QLabel* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* detail_ = nullptr;
  QToolButton* more_ = nullptr;
};

// The list of one space's members, reloaded after each change made from it: the tiles of the
// members still there stay, so the focus and the scroll position survive a change.
class MembersList final : public QWidget {
 public:
  // The container is borrowed, not owned. Loading starts here, so the list has to be given it
  // directly instead of finding it through a parent it doesn't have yet.
  MembersList(SpaceSummary space, bool mayManage, core::state::ProviderContainer* container)
      : space_(std::move(space)), mayManage_(mayManage), container_(container) {
    setObjectName(QStringLiteral("space_members_list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    // The ring or the note, centred while no member is listed.
    centre_ = new QWidget(this);
    auto* centre = new QVBoxLayout(centre_);
    centre->setContentsMargins(Insets::none);
    centre->addStretch(1);
    ring_ = new core::widgets::ProgressRing(28, false, centre_);
    centre->addWidget(ring_, 0, Qt::AlignHCenter);
    note_ = core::widgets::plainLabel({}, centre_);
    note_->setObjectName(QStringLiteral("space_members_note"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    note_->setProperty("tone", QStringLiteral("secondary"));
    note_->hide();
    centre->addWidget(note_);
    centre->addStretch(1);
    column->addWidget(centre_, 1);
    list_ = new QWidget(this);
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(Insets::none);
    rows->setSpacing(Spacing::none);
    tiles_ = std::make_unique<core::widgets::KeyedRowList<MemberTile>>(rows);
    rows->addStretch(1);
    list_->hide();
    // Both widgets take the full stretch, because just one of centre_ and list_ is visible at a
    // time.
    column->addWidget(list_, 1);
    // Not awaited: the coroutine runs up to its first wait and then continues from the event loop.
    reload();
  }

  // Loads the members and brings the tiles in line with the answer. Calls may overlap, for example
  // after two quick changes; only the newest one may touch the widgets. A failure and an empty
  // answer both clear the tiles and show the note, with the failure's text or the empty text.
  QCoro::Task<> reload() {
    // The first load shows the ring; a reload keeps the members shown until its answer.
    if (tiles_->count() == 0) {
      note_->hide();
      ring_->show();
      centre_->show();
    }
    QPointer<MembersList> self(this);
    const auto service = container_->read(spaceManagementServiceProvider);
    // Numbers this load. If loads 1 and 2 are both under way, the answer to 1 finds loads_ at 2
    // and is dropped, whichever arrives first.
    const quint64 load = ++loads_;
    std::exception_ptr failure;
    QList<SpaceMember> members;
    try {
      members = co_await service->listMembers(space_.spaceId);
    } catch (...) {
      // Stored instead of shown here, so a failure also passes the check below before any widget
      // is used.
      failure = std::current_exception();
    }
    // The pointer is tested first, because loads_ belongs to the list and can't be read once that
    // is gone.
    if (!self || load != loads_) {
      co_return;
    }
    const bool none = failure || members.isEmpty();
    if (none) {
      members.clear();
      core::widgets::setPlainText(note_, failure ? spaceFailureText(failure) : t(this, QStringLiteral("space_management.members.empty")));
    }
    ring_->hide();
    note_->setVisible(none);
    centre_->setVisible(none);
    list_->setVisible(!none);
    // Matching by user id is what lets a tile stay with its member. The update step relies on
    // being called in list order: first is true for one call only, so a tile that moves up to the
    // top loses its divider.
    tiles_->sync(
        members, [](const SpaceMember& m) { return m.userId; },
        [this](const SpaceMember&) {
          return new MemberTile(list_, [this](const SpaceMember& m, MemberAction action) { act(m, action); });
        },
        [this, first = true](MemberTile& tile, const SpaceMember& m) mutable {
          tile.show(m, first, mayManage_);
          first = false;
        });
  }

 private:
  // Carries out one menu action. The member is taken by value, because a reload during a wait may
  // refill or delete the tile it came from. Backing out of the prompt or the confirmation ends the
  // action without a service call or a message.
  QCoro::Task<> act(SpaceMember member, MemberAction action) {
    QPointer<MembersList> self(this);
    auto* container = container_;
    const auto service = container->read(spaceManagementServiceProvider);
    // Fetched before the first wait: the catch branch reports through it even when the list, and
    // container_ with it, is already gone.
    auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
    try {
      if (action == MemberAction::remark) {
        TextPrompt prompt{.title = t(this, QStringLiteral("space_management.member.remark")),
                          .initial = member.localRemark,
                          .supporting = t(this, QStringLiteral("space_management.member.remark.local")),
                          .confirmLabel = core::i18n::tr(this, QStringLiteral("common.save"), QStringLiteral("保存")),
                          .allowEmpty = true,
                          .enterConfirms = false};
        const auto remark = co_await promptText(this, std::move(prompt));
        // Tests for a missing value, not for an empty text: an empty remark goes on to the
        // service, so the user can clear one.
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
        // Only an explicit yes goes on; an empty optional stops here just as false does.
        if (!self || answer != std::optional<bool>(true)) {
          co_return;
        }
        co_await service->removeMember(space_.spaceId, member.userId);
      } else {
        // Remark and remove are handled above, so the last case stands for makeMember. A new
        // MemberAction needs its own branch before this one, or it would be sent as a change to
        // the member role.
        const SpaceRole role = action == MemberAction::makeAdmin    ? SpaceRole::admin
                               : action == MemberAction::makeViewer ? SpaceRole::viewer
                                                                    : SpaceRole::member;
        (void)co_await service->updateMemberRole(space_.spaceId, member.userId, role);
      }
    } catch (...) {
      // Told also when the dialog closed meanwhile: the user would otherwise take the change as made.
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself, spaceFailureText(std::current_exception()));
      co_return;
    }
    // Closed meanwhile: the change stands, but nothing here is shown or marked any more.
    if (!self) {
      co_return;
    }
    // Not awaited, so the success message doesn't wait for the new list. If this reload fails, the
    // note in the list says so; the change itself still counts as made.
    reload();
    feedback.success(t(this, QStringLiteral("space_management.operation_success")));
    // Makes the page behind the dialog ask for its overview again, as its figures may depend on
    // the change.
    container->invalidate(spaceOverviewProvider);
  }

  SpaceSummary space_;
  // Fixed when the dialog opens; a reload fetches the members again but not this right.
  bool mayManage_;
  // Not owned. It has to outlive a change in progress, whose feedback notifier comes from it.
  core::state::ProviderContainer* container_;
  QWidget* centre_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* note_ = nullptr;
  QWidget* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<MemberTile>> tiles_;
  quint64 loads_ = 0;
};

}  // namespace

// Cuts the first "Exception: ", 11 characters long, out of the public message and keeps the text
// on either side: "Exception: refused" becomes "refused". A message without it is returned
// unchanged.
QString spaceFailureText(const std::exception_ptr& error) {
  QString text = core::services::publicErrorMessage(error);
  const auto at = text.indexOf(QStringLiteral("Exception: "));
  if (at >= 0) {
    text.remove(at, 11);
  }
  return text;
}

// Opens the dialog and returns without waiting for it. Does nothing if the context has no provider
// scope, since the list could not reach the service.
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
  // The scroll area takes ownership of the list, so the list is deleted along with the dialog.
  scroll->setWidget(list);
  auto* window = context->window();
  // Follows the window's height but never drops below 240: a window 1000 high gives 720 - 140 =
  // 580, while one 500 high gives 220 and is raised to 240.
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
  // Closing deletes the dialog and the list inside it, which is what clears the QPointers in
  // reload and act.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A lookup from a widget inside the dialog then finds the same container as one from the
  // context.
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  dialog->open();
}

}  // namespace features::space_management
