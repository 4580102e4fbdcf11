/*
 * Shows an account's quota use, spaces and signed-in machines, and lets the user change them. The
 * constructor lays out a fixed shell with three stacked bodies; updateView() fills in its texts
 * and picks the body from the watched overview state. When the overview value differs from shown_,
 * showOverview() discards the old cards and builds new ones. Edits such as renaming go the other
 * way: a coroutine asks the user first, then run() hands the change to the overview notifier and
 * posts the outcome. Coroutines can outlive the page, so they hold it through a QPointer and test
 * that after waiting.
 */
#include "features/space_management/presentation/space_management_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/space_management/presentation/space_members_dialog.h"
#include "features/space_management/presentation/space_text_prompt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::space_management {

namespace {

using core::debug::MCPDebugKeys;
using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kMaxWidth = 1040;
// The values are indexes into body_, so their order must match the order in which the constructor
// adds the loading, failure and overview widgets. bodyState() relies on the same mapping.
enum Body { kLoading, kError, kOverview };

// The page's own texts live in the translation files only.
QString t(const QWidget* context, const char* key, const core::i18n::I18nArgs& args = {}) {
  // No fallback text is passed, whereas the lookups of shared common.* keys in this file carry a
  // literal one.
  return core::i18n::tr(context, QString::fromLatin1(key), std::nullopt, args);
}

// The icon is drawn only inside the theme callback, so its colour follows a theme switch instead
// of staying as first built. The callback keeps copies of icon, size and primary because it can
// run long after this function has returned.
QLabel* iconLabel(QWidget* parent, const QString& icon, int size, bool primary) {
  auto* label = new QLabel(parent);
  core::theme::onThemeChange(label, [label, icon, size, primary] {
    const auto& scheme = ThemeContextX::scheme(label);
    core::theme::MaterialIcons::setOn(label, icon, size, toQColor(primary ? scheme.primary : scheme.onSurfaceVariant));
  });
  return label;
}

// The surface property marks the frame as a card; no colour or border is set here. quotaCard()
// passes an empty name, which leaves the object name blank.
QFrame* card(QWidget* parent, const QString& name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setProperty("surface", QStringLiteral("card"));
  return frame;
}

// The returned button has no parent. It gets one when a widget's layout takes it in or when
// sectionHeader() reparents it, so the caller must place it somewhere.
QPushButton* button(const QString& key, const QString& text, const QString& icon, const char* variant) {
  auto* b = new QPushButton(text);
  b->setObjectName(key);
  b->setProperty("variant", QString::fromLatin1(variant));
  b->setCursor(Qt::PointingHandCursor);
  // The variant is compared by content, not by pointer, and reduced to a bool before the callback
  // captures it. Icons on a filled button use onPrimary, the colour meant to sit on top of
  // primary; the other variants use primary itself.
  const bool filled = QLatin1String(variant) == QLatin1String("filled");
  core::theme::onThemeChange(b, [b, icon, filled] {
    const auto& scheme = ThemeContextX::scheme(b);
    b->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(filled ? scheme.onPrimary : scheme.primary), 18));
  });
  return b;
}

QString confirmText(const QWidget* context) {
  return core::i18n::tr(context, QStringLiteral("common.confirm"), QStringLiteral("确定"));
}

using Change = std::function<QCoro::Task<void>(SpaceOverviewNotifier&)>;

}  // namespace

// Builds only what stays for the page's lifetime. Texts are left blank for updateView(), and
// overviewColumn_ stays empty until showOverview() first fills it.
SpaceManagementPage::SpaceManagementPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("space_management_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(24, 18, 24, 6);
  title_ = new QLabel(bar);
  core::theme::setTextRole(title_, core::theme::TextRole::headlineSmall);
  refresh_ = new QToolButton(bar);
  refresh_->setObjectName(QStringLiteral("space_management_refresh"));
  refresh_->setAutoRaise(true);
  refresh_->setCursor(Qt::PointingHandCursor);
  core::theme::onThemeChange(refresh_, [this] {
    refresh_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                       toQColor(ThemeContextX::scheme(refresh_).onSurfaceVariant), 22));
  });
  // Without a scope the click does nothing. The notifier is looked up at click time, so the page
  // keeps no reference to it between clicks.
  connect(refresh_, &QToolButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->read(spaceOverviewProvider.notifier()).refresh();
    }
  });
  barRow->addWidget(title_, 1);
  barRow->addWidget(refresh_);
  column->addWidget(bar);

  body_ = new QStackedWidget(this);
  auto* loading = new QWidget();
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new core::widgets::ProgressRing(32, false, loading), 0, Qt::AlignHCenter);
  loading_ = new QLabel(loading);
  loading_->setObjectName(QStringLiteral("space_management_loading"));
  loading_->setProperty("tone", QStringLiteral("secondary"));
  core::widgets::setAccessibleRole(loading_, QAccessible::AlertMessage);
  loadingColumn->addWidget(loading_, 0, Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  body_->addWidget(loading);

  auto* failure = new QWidget();
  auto* failureColumn = new QVBoxLayout(failure);
  failureColumn->setSpacing(12);
  failureColumn->addStretch(1);
  auto* errorIcon = new QLabel(failure);
  core::theme::onThemeChange(errorIcon, [errorIcon] {
    core::theme::MaterialIcons::setOn(errorIcon, QStringLiteral("error_outline"), 40,
                                      toQColor(ThemeContextX::scheme(errorIcon).error));
  });
  failureColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
  errorText_ = new QLabel(failure);
  errorText_->setObjectName(QStringLiteral("space_management_error"));
  errorText_->setWordWrap(true);
  errorText_->setAlignment(Qt::AlignCenter);
  core::widgets::setAccessibleRole(errorText_, QAccessible::AlertMessage);
  failureColumn->addWidget(errorText_);
  // The caption is empty because updateView() sets it, which also lets it change with the
  // language.
  retry_ = button(QStringLiteral("space_management_retry"), QString(), QStringLiteral("refresh"), "filled");
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->read(spaceOverviewProvider.notifier()).refresh();
    }
  });
  failureColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  failureColumn->addStretch(1);
  body_->addWidget(failure);

  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // There is no sideways scrolling, so the content has to fit the width: section headers wrap and
  // the quota cards can stack.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* viewport = new QWidget();
  auto* centre = new QHBoxLayout(viewport);
  centre->addStretch(1);
  overviewHolder_ = new QWidget(viewport);
  overviewHolder_->setObjectName(QStringLiteral("space_management_overview"));
  overviewHolder_->setMaximumWidth(kMaxWidth);
  overviewColumn_ = new QVBoxLayout(overviewHolder_);
  overviewColumn_->setContentsMargins(0, 0, 0, 0);
  overviewColumn_->setSpacing(14);
  // The 1:100:1 stretch factors give the holder nearly the whole width until it reaches kMaxWidth;
  // after that the two outer stretches share the rest. In a viewport 1400 wide the holder stops at
  // 1040, leaving roughly 180 on each side. AlignTop keeps a short overview from being stretched
  // or centred vertically.
  centre->addWidget(overviewHolder_, 100, Qt::AlignTop);
  centre->addStretch(1);
  scroll->setWidget(viewport);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
}

// Refreshes the fixed texts first, then chooses one body. The language provider is watched for the
// subscription alone, which is why its result is dropped. The texts are set before the early
// returns below, so the loading and error bodies are labelled too.
void SpaceManagementPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  title_->setText(t(this, "space_management.title"));
  refresh_->setToolTip(core::i18n::tr(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")));
  refresh_->setAccessibleName(refresh_->toolTip());
  loading_->setText(core::i18n::tr(this, QStringLiteral("common.loading"), QStringLiteral("加载中")));
  loading_->setAccessibleName(loading_->text());
  retry_->setText(core::i18n::tr(this, QStringLiteral("common.retry"), QStringLiteral("重试")));
  const auto state = watch(spaceOverviewProvider);
  // A stale mark keeps what is shown until the new answer; everything else shows loading.
  if (state.isLoading() && !state.isReloading()) {
    // Leaves shown_ and the built cards untouched. If the next answer equals shown_, switching the
    // stack back is all that is needed.
    body_->setCurrentIndex(kLoading);
    return;
  }
  // An error takes over the page only when there is no value to show. With both an error and an
  // earlier value, control falls through and the overview stays visible.
  if (state.hasError() && !state.hasValue()) {
    core::widgets::setPlainText(errorText_, spaceFailureText(state.error()->exception));
    errorText_->setAccessibleName(errorText_->text());
    // Read before the switch, so focus moves to the retry button only on entering the error body.
    // Without this test, each further update while the error is showing would pull the focus back
    // to the button.
    const bool wasShown = body_->currentIndex() == kError;
    body_->setCurrentIndex(kError);
    if (!wasShown) {
      retry_->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  if (const auto value = state.valueOrNone()) {
    // shown_ starts empty, and an empty optional differs from any value, so the first answer is
    // built. An equal value later keeps the existing widgets.
    if (shown_ != *value) {
      showOverview(*value);
    }
    body_->setCurrentIndex(kOverview);
  }
}

// Rebuilds the whole column rather than patching single cards. shown_ is stored here so that
// updateView() can tell whether the next value needs another rebuild.
void SpaceManagementPage::showOverview(const SpaceOverview& overview) {
  shown_ = overview;
  // takeAt() hands over the layout item, which must be deleted by hand; its widget is separate and
  // is null for the trailing stretch. deleteLater() keeps a widget alive until control is back in
  // the event loop, so a rebuild reached from one of its own signals does not destroy the sender
  // in the middle of the call.
  while (auto* item = overviewColumn_->takeAt(0)) {
    if (auto* w = item->widget()) {
      w->deleteLater();
    }
    delete item;
  }
  const auto padding = core::layout::AppBoxConstraintsX::pagePadding(width());
  overviewColumn_->setContentsMargins(padding);

  auto* quota = new QWidget(overviewHolder_);
  // On a compact page the two quota cards are stacked; otherwise they sit side by side, with equal
  // stretch factors sharing the row.
  auto* quotaRow = new QBoxLayout(core::layout::AppBoxConstraintsX::isCompact(width()) ? QBoxLayout::TopToBottom
                                                                                    : QBoxLayout::LeftToRight,
                                  quota);
  quotaRow->setContentsMargins(0, 0, 0, 0);
  quotaRow->setSpacing(12);
  quotaRow->addWidget(quotaCard(QStringLiteral("workspaces"), t(this, "space_management.quota.private_spaces"),
                                overview.quota.privateSpaceUsed, overview.quota.privateSpaceLimit),
                      1);
  quotaRow->addWidget(quotaCard(QStringLiteral("devices"), t(this, "space_management.quota.machines"),
                                overview.quota.loginNodeUsed, overview.quota.loginNodeLimit),
                      1);
  overviewColumn_->addWidget(quota);

  auto* join = button(QStringLiteral("space_management_accept_invite"), t(this, "space_management.join"),
                      QStringLiteral("group_add"), "outlined");
  connect(join, &QPushButton::clicked, this, [this] { acceptInvite(); });
  auto* create = button(QStringLiteral("space_management_create"), t(this, "space_management.create"),
                        QStringLiteral("add"), "filled");
  connect(create, &QPushButton::clicked, this, [this] { createSpace(); });
  // join and create have no owner until sectionHeader() adopts them. Their order in the list is
  // the order in which they are laid out.
  overviewColumn_->addWidget(
      sectionHeader(t(this, "space_management.spaces"), t(this, "space_management.spaces.desc"), {join, create}));
  for (const auto& space : overview.spaces) {
    overviewColumn_->addWidget(spaceCard(space));
  }
  if (overview.spaces.isEmpty()) {
    overviewColumn_->addWidget(emptyState(QStringLiteral("workspaces"), t(this, "space_management.spaces.empty")));
  }
  overviewColumn_->addWidget(
      sectionHeader(t(this, "space_management.machines"), t(this, "space_management.machines.desc"), {}));
  for (const auto& node : overview.nodes) {
    overviewColumn_->addWidget(nodeCard(node));
  }
  if (overview.nodes.isEmpty()) {
    overviewColumn_->addWidget(emptyState(QStringLiteral("devices"), t(this, "space_management.machines.empty")));
  }
  overviewColumn_->addStretch(1);
}

// Shows the same figures twice, as text and as a bar. The text is not clamped, so 7 used of 5
// reads "7 / 5" while the bar is merely full.
QWidget* SpaceManagementPage::quotaCard(const QString& icon, const QString& label, int used, int limit) {
  auto* frame = card(overviewHolder_, QString());
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(8);
  auto* row = new QHBoxLayout();
  row->addWidget(iconLabel(frame, icon, 22, true));
  auto* name = core::widgets::plainLabel(label, frame);
  core::theme::setTextRole(name, core::theme::TextRole::titleSmall);
  row->addWidget(name, 1);
  const QString counts = QString::number(used) + QStringLiteral(" / ") + QString::number(limit);
  auto* figures = new QLabel(counts, frame);
  core::theme::setTextRole(figures, core::theme::TextRole::titleMedium);
  row->addWidget(figures);
  column->addLayout(row);
  auto* bar = new QProgressBar(frame);
  bar->setTextVisible(false);
  bar->setFixedHeight(6);
  bar->setRange(0, 1000);
  // The bar counts in thousandths of the limit: 1 used of 4 gives 0.25 and so 250, and 7 of 5 is
  // clamped to 1.0 and gives 1000. The cast to double avoids integer division, which would give 0
  // for anything below the limit. A limit of 0 or less shows an empty bar and skips the division.
  bar->setValue(limit > 0 ? static_cast<int>(std::clamp(static_cast<double>(used) / limit, 0.0, 1.0) * 1000) : 0);
  bar->setAccessibleName(label);
  // The bar hides its own text, so assistive tools get the counts through the description.
  bar->setAccessibleDescription(counts);
  column->addWidget(bar);
  return frame;
}

// Places a text block and any action buttons in a wrapping layout, so buttons that do not fit
// beside the text move to the next line. An empty action list, as for the machines, leaves only
// the texts.
QWidget* SpaceManagementPage::sectionHeader(const QString& title, const QString& subtitle,
                                            const QList<QWidget*>& actions) {
  auto* header = new QWidget(overviewHolder_);
  auto* flow = new core::widgets::WrapLayout(header, 16, 8);
  flow->setContentsMargins(0, 12, 0, 0);
  auto* texts = new QWidget(header);
  // The bounds give the wrapping layout something to work with: the word-wrapped subtitle cannot
  // shrink the block below 320 or push it beyond 560.
  texts->setMaximumWidth(560);
  texts->setMinimumWidth(320);
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* heading = new QLabel(title, texts);
  core::theme::setTextRole(heading, core::theme::TextRole::titleMedium);
  core::widgets::setAccessibleRole(heading, QAccessible::Heading);
  auto* sub = core::widgets::plainLabel(subtitle, texts);
  sub->setWordWrap(true);
  sub->setProperty("tone", QStringLiteral("secondary"));
  column->addWidget(heading);
  column->addWidget(sub);
  flow->addWidget(texts);
  for (auto* action : actions) {
    // The header takes ownership here, so the buttons are deleted with it at the next rebuild.
    action->setParent(header);
    flow->addWidget(action);
  }
  return header;
}

// The reference to space is valid only during the build, so the handlers connected below each
// capture their own copy.
QWidget* SpaceManagementPage::spaceCard(const SpaceSummary& space) {
  auto* frame = card(overviewHolder_, MCPDebugKeys::spaceCard(space.spaceId));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(16, 12, 8, 12);
  row->setSpacing(14);
  row->addWidget(iconLabel(frame, space.isPublic() ? QStringLiteral("public") : QStringLiteral("lock"), 26, true));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* name = core::widgets::plainLabel(space.name, frame);
  core::theme::setTextRole(name, core::theme::TextRole::titleSmall);
  // A member limit of 0 stands for no limit and selects a text without figures. Otherwise 4
  // members with a limit of 10 are passed to the translation as "4 / 10".
  const QString members =
      space.memberLimit != 0
          ? t(this, "space_management.members.count",
              {{QStringLiteral("count"), QString::number(space.memberCount) + QStringLiteral(" / ") +
                                             QString::number(space.memberLimit)}})
          : t(this, "space_management.members.unlimited");
  auto* detail = core::widgets::plainLabel(core::i18n::tr(this, spaceRoleKey(space.currentUserRole)) + QStringLiteral(" · ") + members,
                            frame);
  detail->setProperty("tone", QStringLiteral("secondary"));
  texts->addWidget(name);
  texts->addWidget(detail);
  row->addLayout(texts, 1);
  // The role decides what the members dialog may do, not whether it can be opened: the button is
  // added for each space, and this flag is handed on.
  const bool managing = isManagingRole(space.currentUserRole);
  auto* manage = button(QString(), t(this, "space_management.manage_members"), QStringLiteral("group"), "text");
  manage->setObjectName(QStringLiteral("space_management_members_") + MCPDebugKeys::slug(space.spaceId));
  connect(manage, &QPushButton::clicked, this, [this, space, managing] { openSpaceMembersDialog(this, space, managing); });
  row->addWidget(manage, 0, Qt::AlignBottom);
  // The menu button exists only when spaceActions() returns something, so a user with no permitted
  // action does not see an empty menu.
  const auto actions = spaceActions(space);
  if (!actions.isEmpty()) {
    auto* more = new QToolButton(frame);
    more->setObjectName(MCPDebugKeys::spaceActions(space.spaceId));
    more->setAccessibleName(t(this, "space_management.actions", {{QStringLiteral("name"), space.name}}));
    core::widgets::setPlainToolTip(more, more->accessibleName());
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // Hides the arrow Qt draws on a tool button that has a menu, leaving only the dots icon.
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    core::theme::onThemeChange(more, [more] {
      more->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"),
                                                     toQColor(ThemeContextX::scheme(more).onSurfaceVariant), 20));
    });
    auto* menu = new QMenu(more);
    for (const auto action : actions) {
      QString text;
      switch (action) {
        case SpaceAction::invite:
          text = t(this, "space_management.invite");
          break;
        case SpaceAction::rename:
          text = core::i18n::tr(this, QStringLiteral("common.rename"), QStringLiteral("重命名"));
          break;
        case SpaceAction::leave:
          text = t(this, "space_management.leave");
          break;
        case SpaceAction::remove:
          text = core::i18n::tr(this, QStringLiteral("common.delete"), QStringLiteral("删除"));
          break;
      }
      auto* entry = menu->addAction(text);
      // Only the delete entry gets an object name; the other entries are told apart by their text.
      if (action == SpaceAction::remove) {
        entry->setObjectName(MCPDebugKeys::spaceDeleteAction(space.spaceId));
      }
      // The returned task is dropped. A QCoro task starts at once and keeps running without its
      // handle, so the menu handler returns at the first real wait.
      connect(entry, &QAction::triggered, this, [this, space, action] { runSpaceAction(space, action); });
    }
    more->setMenu(menu);
    row->addWidget(more, 0, Qt::AlignTop);
  }
  return frame;
}

// The icon and its colour both depend on whether the machine is active, while the unbind button
// depends on whether it is the current one.
QWidget* SpaceManagementPage::nodeCard(const LoginNode& node) {
  auto* frame = card(overviewHolder_, MCPDebugKeys::loginMachineCard(node.nodeId));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(16, 12, 8, 12);
  row->setSpacing(14);
  row->addWidget(iconLabel(frame, node.active ? QStringLiteral("computer") : QStringLiteral("desktop_access_disabled"),
                           26, node.active));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  // A machine without a device name is listed under its node id, so the card does not go untitled.
  auto* name = core::widgets::plainLabel(node.deviceName.isEmpty() ? node.nodeId : node.deviceName, frame);
  core::theme::setTextRole(name, core::theme::TextRole::titleSmall);
  // Collects only the facts that apply, so the join leaves no stray separators. A current, active
  // machine with version 1.2 gets three parts ending in "v1.2"; one with none of these gets an
  // empty line.
  QStringList facts;
  if (node.current) {
    facts << t(this, "space_management.machine.current");
  }
  if (node.active) {
    facts << t(this, "space_management.machine.active");
  }
  if (!node.clientVersion.isEmpty()) {
    facts << QStringLiteral("v") + node.clientVersion;
  }
  auto* detail = core::widgets::plainLabel(facts.join(QStringLiteral(" · ")), frame);
  detail->setProperty("tone", QStringLiteral("secondary"));
  texts->addWidget(name);
  texts->addWidget(detail);
  row->addLayout(texts, 1);
  // The current machine has no unbind button, so this page offers no way to unbind the machine it
  // runs on.
  if (!node.current) {
    auto* unbind = new QToolButton(frame);
    unbind->setObjectName(QStringLiteral("space_management_unbind_") + MCPDebugKeys::slug(node.nodeId));
    unbind->setToolTip(t(this, "space_management.machine.unbind"));
    unbind->setAccessibleName(unbind->toolTip());
    unbind->setAutoRaise(true);
    core::theme::onThemeChange(unbind, [unbind] {
      unbind->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("link_off"),
                                                       toQColor(ThemeContextX::scheme(unbind).onSurfaceVariant), 20));
    });
    connect(unbind, &QToolButton::clicked, this, [this, node] { unbindNode(node); });
    row->addWidget(unbind);
  }
  return frame;
}

QWidget* SpaceManagementPage::emptyState(const QString& icon, const QString& text) {
  auto* holder = new QWidget(overviewHolder_);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 18, 0, 18);
  column->addWidget(iconLabel(holder, icon, 32, false), 0, Qt::AlignHCenter);
  auto* label = new QLabel(text, holder);
  label->setProperty("tone", QStringLiteral("secondary"));
  column->addWidget(label, 0, Qt::AlignHCenter);
  return holder;
}

// The common path for edits made through the notifier. It takes change by value so that the
// function and everything its lambda captured live in this coroutine's frame until the awaited
// work ends. A failure of the change is caught and shown here, so callers need no handling of
// their own. Without a scope the change is not run at all.
QCoro::Task<> SpaceManagementPage::run(std::function<QCoro::Task<void>(SpaceOverviewNotifier&)> change) {
  QPointer<SpaceManagementPage> self(this);
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  // The notifier, the feedback target and the success text are fetched before the wait, while the
  // page is certain to exist.
  auto& notifier = container->read(spaceOverviewProvider.notifier());
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  const QString done = t(this, "space_management.operation_success");
  std::exception_ptr failure;
  try {
    co_await change(notifier);
  } catch (...) {
    // The exception is only stored here, so that the check for a vanished page below covers
    // success and failure alike.
    failure = std::current_exception();
  }
  // A page that has gone reports nothing: the change stands or failed on its own.
  if (!self) {
    co_return;
  }
  if (failure) {
    feedback.error(spaceFailureText(failure));
  } else {
    feedback.success(done);
  }
}

// The task ends without a change if the prompt yields no name or the page goes away while it is
// open. self is tested first, because run() is a member call and needs a live page.
QCoro::Task<> SpaceManagementPage::createSpace() {
  QPointer<SpaceManagementPage> self(this);
  TextPrompt prompt{.title = t(this, "space_management.create"), .label = t(this, "space_management.name")};
  prompt.confirmLabel = confirmText(this);
  const auto name = co_await promptText(this, std::move(prompt));
  if (self && name) {
    // The name is copied into the lambda, which is then moved into run(), so it stays valid for
    // the whole request.
    Change change = [name = *name](SpaceOverviewNotifier& n) { return n.createSpace(name); };
    co_await run(std::move(change));
  }
}

// Follows the same steps as createSpace(), with the entered text used as the invitation token.
QCoro::Task<> SpaceManagementPage::acceptInvite() {
  QPointer<SpaceManagementPage> self(this);
  TextPrompt prompt{.title = t(this, "space_management.join"), .label = t(this, "space_management.invite_token")};
  prompt.confirmLabel = confirmText(this);
  const auto token = co_await promptText(this, std::move(prompt));
  if (self && token) {
    Change change = [token = *token](SpaceOverviewNotifier& n) { return n.acceptInvite(token); };
    co_await run(std::move(change));
  }
}

// space and action are taken by value because the coroutine outlives the menu entry that started
// it: a rebuild may delete the card while a dialog is still open. Each case ends in co_return, so
// none runs on into the next.
QCoro::Task<> SpaceManagementPage::runSpaceAction(SpaceSummary space, SpaceAction action) {
  QPointer<SpaceManagementPage> self(this);
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  switch (action) {
    // Calls the service directly instead of going through run(), because the result is needed for
    // the clipboard and success has its own message. It therefore repeats the error handling and
    // the check for a vanished page.
    case SpaceAction::invite: {
      auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
      try {
        const auto invite = co_await container->read(spaceManagementServiceProvider)->createInvite(space.spaceId);
        // If the page went away during the request, the clipboard keeps its contents and no
        // message appears.
        if (!self) co_return;
        // The share link is preferred; the bare token is copied only when the link is empty.
        QGuiApplication::clipboard()->setText(invite.shareLink.isEmpty() ? invite.token : invite.shareLink);
        feedback.success(t(this, "space_management.invite.copied"));
      } catch (...) {
        if (self) feedback.error(spaceFailureText(std::current_exception()));
      }
      co_return;
    }
    case SpaceAction::rename: {
      // The prompt opens with the current name filled in, so a small correction does not mean
      // typing it all again.
      TextPrompt prompt{.title = t(this, "space_management.rename"),
                        .label = t(this, "space_management.name"),
                        .initial = space.name};
      prompt.confirmLabel = confirmText(this);
      const auto name = co_await promptText(this, std::move(prompt));
      if (self && name) {
        Change change = [id = space.spaceId, name = *name](SpaceOverviewNotifier& n) { return n.renameSpace(id, name); };
        co_await run(std::move(change));
      }
      co_return;
    }
    case SpaceAction::leave: {
      // The confirmation says what it does: leaving, not deleting.
      auto* dialog = core::widgets::AppDialog::confirmDanger(
          this, t(this, "space_management.leave"),
          t(this, "space_management.leave.confirm", {{QStringLiteral("name"), space.name}}),
          {.confirmLabel = t(this, "space_management.leave")});
      const auto answer = co_await core::widgets::AppDialog::result(dialog);
      // Only an explicit true goes ahead. Both false and an empty answer differ from
      // optional(true) and leave the membership alone.
      if (self && answer == std::optional<bool>(true)) {
        Change change = [id = space.spaceId](SpaceOverviewNotifier& n) { return n.leaveSpace(id); };
        co_await run(std::move(change));
      }
      co_return;
    }
    case SpaceAction::remove: {
      // Deleting asks for more than leaving does: the dialog is given the space's name, and its
      // prompt tells the user to type it. The keys built from the space id name the input and both
      // buttons.
      auto* dialog = core::widgets::AppDialog::confirmNamedDanger(
          this, t(this, "space_management.delete"),
          t(this, "space_management.delete.confirm", {{QStringLiteral("name"), space.name}}), space.name,
          core::i18n::tr(this, QStringLiteral("common.type_name_to_confirm"), QStringLiteral("输入“{name}”以确认"),
                         {{QStringLiteral("name"), space.name}}),
          MCPDebugKeys::spaceDeleteNameInput(space.spaceId),
          {.cancelKey = MCPDebugKeys::spaceDeleteCancel(space.spaceId),
           .confirmKey = MCPDebugKeys::spaceDeleteConfirm(space.spaceId)});
      const auto answer = co_await core::widgets::AppDialog::result(dialog);
      if (self && answer == std::optional<bool>(true)) {
        Change change = [id = space.spaceId](SpaceOverviewNotifier& n) { return n.deleteSpace(id); };
        co_await run(std::move(change));
      }
      co_return;
    }
  }
}

// The node is a copy for the same reason as in runSpaceAction(): the card that supplied it may be
// rebuilt while the confirmation is open.
QCoro::Task<> SpaceManagementPage::unbindNode(LoginNode node) {
  QPointer<SpaceManagementPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(this, t(this, "space_management.machine.unbind"),
                                                         t(this, "space_management.machine.unbind.confirm"),
                                                         {.confirmLabel = t(this, "space_management.machine.unbind")});
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  if (self && answer == std::optional<bool>(true)) {
    Change change = [id = node.nodeId](SpaceOverviewNotifier& n) { return n.unbindNode(id); };
    co_await run(std::move(change));
  }
}

// Reads the visible stack page, not the provider's state. Before the first updateView() it gives
// "loading", because a QStackedWidget starts on the first page added to it.
QString SpaceManagementPage::bodyState() const {
  switch (body_->currentIndex()) {
    case kLoading:
      return QStringLiteral("loading");
    case kError:
      return QStringLiteral("error");
    default:
      return QStringLiteral("overview");
  }
}

}  // namespace features::space_management
