/*
 * Shows the account's quotas, spaces and signed-in machines, and turns clicks into changes.
 * updateView() watches the language and the overview provider, picks one of three bodies and
 * passes a value on to showOverview(), which syncs the cards. A card calls back into the page,
 * which asks for a text or a confirmation and lets run() await the change on the notifier; the new
 * overview then arrives through the watched provider. Invitations go straight to the service. A
 * dialog or call can outlast the page, so these flows hold a QPointer and test it after resuming.
 */
#include "features/account/spaces/presentation/space_management_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/page_flow.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/spaces/presentation/space_members_dialog.h"
#include "features/account/spaces/presentation/space_text_prompt.h"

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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::space_management {

namespace {

using core::debug::MCPDebugKeys;
using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kMaxWidth = 1040;
// Indexes into body_: the constructor has to add the three bodies in this order.
enum Body { kLoading, kError, kOverview };

// The page's own texts live in the translation files only.
QString t(const QWidget* context, const char* key, const core::i18n::I18nArgs& args = {}) {
  // No fallback text is given, unlike for the common.* keys, which bring a Chinese one along at
  // each call.
  return core::i18n::tr(context, QString::fromLatin1(key), std::nullopt, args);
}

QLabel* iconLabel(QWidget* parent, const QString& icon, int size, bool primary) {
  auto* label = new QLabel(parent);
  // The scheme is looked up inside the callback, so each theme change paints with the colours then
  // in force. The other values are captured by copy, as the callback outlives this call.
  core::theme::onThemeChange(label, [label, icon, size, primary] {
    const auto& scheme = ThemeContextX::scheme(label);
    core::theme::MaterialIcons::setOn(label, icon, size, toQColor(primary ? scheme.primary : scheme.onSurfaceVariant));
  });
  return label;
}

// The button comes without a parent: the caller has to add it to a widget's layout or set a
// parent, which then owns it. Texts passed as empty are set later, when the language is known.
QPushButton* button(const QString& key, const QString& text, const QString& icon, const char* variant) {
  auto* b = new QPushButton(core::widgets::escapeMnemonics(text));
  b->setObjectName(key);
  b->setProperty("variant", QString::fromLatin1(variant));
  b->setCursor(Qt::PointingHandCursor);
  // A filled button has the primary colour behind its icon, so the icon needs onPrimary to stand
  // out.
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

// A quota: its icon and name, the figures, and a bar of the share used.
class SpaceQuotaCard final : public QFrame {
 public:
  SpaceQuotaCard(QWidget* parent, const QString& icon) : QFrame(parent) {
    setProperty("surface", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    column->setSpacing(Spacing::md);
    auto* row = new QHBoxLayout();
    row->addWidget(iconLabel(this, icon, 22, true));
    name_ = core::widgets::plainLabel({}, this);
    core::theme::setTextRole(name_, core::theme::TextRole::titleSmall);
    row->addWidget(name_, 1);
    figures_ = new QLabel(this);
    core::theme::setTextRole(figures_, core::theme::TextRole::titleMedium);
    row->addWidget(figures_);
    column->addLayout(row);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    // A thousand steps rather than a hundred, so the bar follows the share more finely than whole
    // percents.
    bar_->setRange(0, 1000);
    column->addWidget(bar_);
  }
  // This overload hides QWidget::show() for callers that hold a SpaceQuotaCard, and the show() of
  // the row cards below does the same. It only fills in contents and does not change visibility.
  void show(const QString& label, int used, int limit) {
    core::widgets::setPlainText(name_, label);
    const QString counts = QString::number(used) + QStringLiteral(" / ") + QString::number(limit);
    figures_->setText(counts);
    // 2 of 3 gives 0.666... * 1000, cut to 666. More used than allowed, such as 5 of 3, stops at
    // 1000, and a limit of 0 gives an empty bar instead of a division by zero.
    bar_->setValue(limit > 0 ? static_cast<int>(std::clamp(static_cast<double>(used) / limit, 0.0, 1.0) * 1000) : 0);
    // The bar draws no text, so its name and figures are given to assistive technology here.
    bar_->setAccessibleName(label);
    bar_->setAccessibleDescription(counts);
  }

 private:
  QLabel* name_ = nullptr;
  QLabel* figures_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// A section's heading and description, with its actions beside them where the width allows.
class SpaceSectionHeader final : public QWidget {
 public:
  SpaceSectionHeader(QWidget* parent, const QList<QWidget*>& actions) : QWidget(parent) {
    auto* flow = new core::widgets::WrapLayout(this, 16, 8);
    flow->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
    auto* texts = new QWidget(this);
    // The two bounds keep the texts readable beside the actions and stop them from filling the
    // whole row of a wide page.
    texts->setMaximumWidth(560);
    texts->setMinimumWidth(320);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xxs);
    heading_ = new QLabel(texts);
    core::theme::setTextRole(heading_, core::theme::TextRole::titleMedium);
    core::widgets::setAccessibleRole(heading_, QAccessible::Heading);
    sub_ = core::widgets::plainLabel({}, texts);
    sub_->setWordWrap(true);
    sub_->setProperty("tone", QStringLiteral("secondary"));
    column->addWidget(heading_);
    column->addWidget(sub_);
    flow->addWidget(texts);
    for (auto* action : actions) {
      // The buttons arrive without a parent; from here on the header owns them.
      action->setParent(this);
      flow->addWidget(action);
    }
  }
  void setTexts(const QString& title, const QString& subtitle) {
    heading_->setText(title);
    core::widgets::setPlainText(sub_, subtitle);
  }

 private:
  QLabel* heading_ = nullptr;
  QLabel* sub_ = nullptr;
};

// An empty list's icon and text.
class SpaceEmptyState final : public QWidget {
 public:
  SpaceEmptyState(QWidget* parent, const QString& icon) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 18);
    column->addWidget(iconLabel(this, icon, 32, false), 0, Qt::AlignHCenter);
    label_ = new QLabel(this);
    label_->setProperty("tone", QStringLiteral("secondary"));
    column->addWidget(label_, 0, Qt::AlignHCenter);
  }
  void setText(const QString& text) { label_->setText(text); }

 private:
  QLabel* label_ = nullptr;
};

// An icon whose name and colour follow the row it sits in.
class SpaceRowIcon final : public QLabel {
 public:
  explicit SpaceRowIcon(QWidget* parent) : QLabel(parent) {
    core::theme::onThemeChange(this, [this] { apply(); });
  }
  void set(const QString& icon, bool primary) {
    // Cards are shown again on every update, so an unchanged icon is not drawn anew. The first
    // call always passes, because icon_ starts empty and the callers give a name.
    if (icon == icon_ && primary == primary_) return;
    icon_ = icon;
    primary_ = primary;
    apply();
  }

 private:
  void apply() {
    // A theme callback can come before set() has named an icon; there is nothing to draw then.
    if (icon_.isEmpty()) return;
    const auto& scheme = ThemeContextX::scheme(this);
    core::theme::MaterialIcons::setOn(this, icon_, 26, toQColor(primary_ ? scheme.primary : scheme.onSurfaceVariant));
  }
  QString icon_;
  bool primary_ = false;
};

// A card of the page's lists: an icon, a name above a secondary line, then the card's own buttons.
class SpaceRowCard : public QFrame {
 protected:
  // The page is both the first parent and the target of the card's callbacks, kept in page_
  // because laying the card out can give it another parent.
  explicit SpaceRowCard(SpaceManagementPage* page) : QFrame(page), page_(page) {
    setProperty("surface", QStringLiteral("card"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::md, Spacing::lg);
    row_->setSpacing(Spacing::lgPlus);
    icon_ = new SpaceRowIcon(this);
    row_->addWidget(icon_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    name_ = core::widgets::plainLabel({}, this);
    core::theme::setTextRole(name_, core::theme::TextRole::titleSmall);
    detail_ = core::widgets::plainLabel({}, this);
    detail_->setProperty("tone", QStringLiteral("secondary"));
    texts->addWidget(name_);
    texts->addWidget(detail_);
    // The texts take all the spare width, which pushes the buttons that subclasses append to the
    // right edge.
    row_->addLayout(texts, 1);
  }

  // A flat icon button in the theme's secondary colour.
  QToolButton* iconButton(const QString& icon) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    core::theme::onThemeChange(button, [button, icon] {
      button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(button).onSurfaceVariant), 20));
    });
    return button;
  }

  SpaceManagementPage* page_;
  QHBoxLayout* row_ = nullptr;
  SpaceRowIcon* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* detail_ = nullptr;
};

// One space: its kind, name, the user's role and the member count, the members button and, when
// the role offers any, the menu of changes.
class SpaceCard final : public SpaceRowCard {
 public:
  explicit SpaceCard(SpaceManagementPage* page) : SpaceRowCard(page) {
    manage_ = button(QString(), QString(), QStringLiteral("group"), "text");
    manage_->setParent(this);
    // Reads space_ at the time of the click, so the dialog gets the space and the role that were
    // shown last, not those from when the card was made.
    connect(manage_, &QPushButton::clicked, this, [this] { openSpaceMembersDialog(page_, space_, isManagingRole(space_.currentUserRole)); });
    row_->addWidget(manage_, 0, Qt::AlignBottom);
  }

  void show(const SpaceSummary& space) {
    // Has to be compared before space_ is overwritten below; afterwards nothing would ever look
    // renamed.
    const bool renamed = space.name != space_.name || space.spaceId != space_.spaceId;
    const auto actions = spaceActions(space);
    const bool newActions = actions != actions_ || renamed || !menuBuilt_;
    space_ = space;
    setObjectName(MCPDebugKeys::spaceCard(space.spaceId));
    icon_->set(space.isPublic() ? QStringLiteral("public") : QStringLiteral("lock"), true);
    core::widgets::setPlainText(name_, space.name);
    // A space of 4 members with a limit of 10 fills the count with "4 / 10"; a limit of 0 means
    // none and selects the other text.
    const QString members =
        space.memberLimit != 0
            ? t(page_, "space_management.members.count",
                {{QStringLiteral("count"), QString::number(space.memberCount) + QStringLiteral(" / ") +
                                               QString::number(space.memberLimit)}})
            : t(page_, "space_management.members.unlimited");
    core::widgets::setPlainText(detail_, core::i18n::tr(page_, spaceRoleKey(space.currentUserRole)) + QStringLiteral(" · ") + members);
    manage_->setText(t(page_, "space_management.manage_members"));
    manage_->setObjectName(QStringLiteral("space_management_members_") + MCPDebugKeys::slug(space.spaceId));
    // The menu and actions_ are left as they were. If the same actions come back later the entries
    // are still right, because they read space_ when triggered.
    if (actions.isEmpty()) {
      if (more_ != nullptr) more_->hide();
      return;
    }
    // Made once and then reused, so a card whose role offers nothing never gets a menu. Being
    // added last, it stands to the right of the members button.
    if (more_ == nullptr) {
      more_ = iconButton(QStringLiteral("more_vert"));
      more_->setPopupMode(QToolButton::InstantPopup);
      more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
      more_->setMenu(new QMenu(more_));
      row_->addWidget(more_, 0, Qt::AlignTop);
    }
    more_->show();
    more_->setObjectName(MCPDebugKeys::spaceActions(space.spaceId));
    more_->setAccessibleName(t(page_, "space_management.actions", {{QStringLiteral("name"), space.name}}));
    core::widgets::setPlainToolTip(more_, more_->accessibleName());
    // The entries carry the space they act on; the texts follow the language on every show.
    QMenu* menu = more_->menu();
    if (newActions) {
      // The entry being triggered may be among those that go: deleted once its signal is done.
      for (auto* entry : menu->actions()) {
        menu->removeAction(entry);
        entry->deleteLater();
      }
      // Stored only here, together with the new entries, so that actions_ always describes what
      // the menu holds.
      actions_ = actions;
      menuBuilt_ = true;
      for (const auto action : actions) {
        auto* entry = menu->addAction(QString());
        if (action == SpaceAction::remove) {
          entry->setObjectName(MCPDebugKeys::spaceDeleteAction(space.spaceId));
        }
        // The action is fixed for each entry, but space_ is read when it is triggered.
        // runSpaceAction() takes the space by value, so a later show() cannot change it during a
        // dialog.
        connect(entry, &QAction::triggered, this, [this, action] { page_->runSpaceAction(space_, action); });
      }
    }
    const auto entries = menu->actions();
    // Entry i belongs to actions_[i], as both were filled in the same order. For an admin of a
    // private space that is 0 invite, 1 rename, 2 leave. The texts are set even when the entries
    // were kept, because the language may have changed.
    for (int i = 0; i < entries.size() && i < actions_.size(); ++i) {
      QString text;
      switch (actions_[i]) {
        case SpaceAction::invite:
          text = t(page_, "space_management.invite");
          break;
        case SpaceAction::rename:
          text = core::i18n::tr(page_, QStringLiteral("common.rename"), QStringLiteral("重命名"));
          break;
        case SpaceAction::leave:
          text = t(page_, "space_management.leave");
          break;
        case SpaceAction::remove:
          text = core::i18n::tr(page_, QStringLiteral("common.delete"), QStringLiteral("删除"));
          break;
      }
      entries[i]->setText(text);
    }
  }

 private:
  SpaceSummary space_;
  QList<SpaceAction> actions_;
  bool menuBuilt_ = false;
  QPushButton* manage_ = nullptr;
  QToolButton* more_ = nullptr;  // made when the role first offers a change
};

// One signed-in machine: its name, what it is (current, active, version) and, for any machine
// but this one, the unbind button.
class LoginNodeCard final : public SpaceRowCard {
 public:
  explicit LoginNodeCard(SpaceManagementPage* page) : SpaceRowCard(page) {}

  void show(const LoginNode& node) {
    // Kept for the unbind button, whose handler is connected once and acts on the machine shown
    // last.
    node_ = node;
    setObjectName(MCPDebugKeys::loginMachineCard(node.nodeId));
    icon_->set(node.active ? QStringLiteral("computer") : QStringLiteral("desktop_access_disabled"), node.active);
    // A machine without a name is shown by its id, so the line is never blank while an id is
    // known.
    core::widgets::setPlainText(name_, node.deviceName.isEmpty() ? node.nodeId : node.deviceName);
    // Only the facts that apply are joined, so no separator is left over: an inactive machine
    // elsewhere with version 0.9.8 shows just "v0.9.8".
    QStringList facts;
    if (node.current) {
      facts << t(page_, "space_management.machine.current");
    }
    if (node.active) {
      facts << t(page_, "space_management.machine.active");
    }
    if (!node.clientVersion.isEmpty()) {
      facts << QStringLiteral("v") + node.clientVersion;
    }
    core::widgets::setPlainText(detail_, facts.join(QStringLiteral(" · ")));
    // The button is hidden, not deleted, since the same card may later show a machine that is not
    // the current one.
    if (node.current) {
      if (unbind_ != nullptr) unbind_->hide();
      return;
    }
    if (unbind_ == nullptr) {
      unbind_ = iconButton(QStringLiteral("link_off"));
      connect(unbind_, &QToolButton::clicked, this, [this] { page_->unbindNode(node_); });
      row_->addWidget(unbind_);
    }
    unbind_->show();
    unbind_->setObjectName(QStringLiteral("space_management_unbind_") + MCPDebugKeys::slug(node.nodeId));
    unbind_->setToolTip(t(page_, "space_management.machine.unbind"));
    unbind_->setAccessibleName(unbind_->toolTip());
  }

 private:
  LoginNode node_;
  QToolButton* unbind_ = nullptr;  // made for the first machine that is not this one
};

// Builds the widgets without their texts. updateView() sets those, so the first display and a
// change of language take the same path. The bodies are added to body_ in the order of the Body
// enum.
SpaceManagementPage::SpaceManagementPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("space_management_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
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
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // Outside a provider scope the click does nothing. The returned task is dropped: the coroutine
    // runs on by itself, and refresh() puts a failure into the state that the page watches.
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
  failureColumn->setSpacing(Spacing::lg);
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
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* viewport = new QWidget();
  auto* centre = new QHBoxLayout(viewport);
  // The stretches of 1 on either side matter once the holder has reached its maximum width. In a
  // viewport of 1440 it takes 1040, and the remaining 400 or so are split evenly, which centres
  // it; in a narrow one the factor of 100 gives it nearly everything.
  centre->addStretch(1);
  overviewHolder_ = new QWidget(viewport);
  overviewHolder_->setObjectName(QStringLiteral("space_management_overview"));
  overviewHolder_->setMaximumWidth(kMaxWidth);
  overviewColumn_ = new QVBoxLayout(overviewHolder_);
  overviewColumn_->setContentsMargins(Insets::none);
  overviewColumn_->setSpacing(Spacing::lgPlus);
  // Needs the holder and its column, and copies the column's spacing, so it has to come after
  // those are set up.
  setupOverview();
  centre->addWidget(overviewHolder_, 100, Qt::AlignTop);
  centre->addStretch(1);
  scroll->setWidget(viewport);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
}

void SpaceManagementPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // The fixed texts are set before any of the returns below, so they are right in whichever body
  // ends up visible.
  title_->setText(t(this, "space_management.title"));
  refresh_->setToolTip(core::i18n::tr(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")));
  refresh_->setAccessibleName(refresh_->toolTip());
  loading_->setText(core::i18n::tr(this, QStringLiteral("common.loading"), QStringLiteral("加载中")));
  loading_->setAccessibleName(loading_->text());
  retry_->setText(core::i18n::tr(this, QStringLiteral("common.retry"), QStringLiteral("重试")));
  // Watched ahead of the early returns, so the page hears of the next state from every body.
  const auto state = watch(spaceOverviewProvider);
  // A stale mark keeps what is shown until the new answer; everything else shows loading.
  if (state.isLoading() && !state.isReloading()) {
    // The cards stay alive behind this body, and the next overview updates them instead of
    // building them again.
    body_->setCurrentIndex(kLoading);
    return;
  }
  // An error that still comes with an earlier value falls through to the overview, so only a
  // failure with nothing to show takes over the page.
  if (state.hasError() && !state.hasValue()) {
    core::widgets::setPlainText(errorText_, spaceFailureText(state.error()->exception));
    errorText_->setAccessibleName(errorText_->text());
    // Focus moves to the retry button only when the error body appears. Otherwise a mere change of
    // language, which also runs this method, would pull the focus away from where the user had put
    // it.
    const bool wasShown = body_->currentIndex() == kError;
    body_->setCurrentIndex(kError);
    if (!wasShown) {
      retry_->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  if (const auto value = state.valueOrNone()) {
    // Every show sets the texts too, so a new language reaches the cards already made.
    showOverview(*value);
    body_->setCurrentIndex(kOverview);
  }
}

// Lays out the fixed parts once, in the order they appear on the page. showOverview() afterwards
// only fills them and syncs the two card lists.
void SpaceManagementPage::setupOverview() {
  auto* quota = new QWidget(overviewHolder_);
  quotaRow_ = new QBoxLayout(QBoxLayout::LeftToRight, quota);
  quotaRow_->setContentsMargins(Insets::none);
  quotaRow_->setSpacing(Spacing::lg);
  spaceQuota_ = new SpaceQuotaCard(quota, QStringLiteral("workspaces"));
  nodeQuota_ = new SpaceQuotaCard(quota, QStringLiteral("devices"));
  quotaRow_->addWidget(spaceQuota_, 1);
  quotaRow_->addWidget(nodeQuota_, 1);
  overviewColumn_->addWidget(quota);

  join_ = button(QStringLiteral("space_management_accept_invite"), QString(), QStringLiteral("group_add"), "outlined");
  connect(join_, &QPushButton::clicked, this, [this] { acceptInvite(); });
  create_ = button(QStringLiteral("space_management_create"), QString(), QStringLiteral("add"), "filled");
  connect(create_, &QPushButton::clicked, this, [this] { createSpace(); });
  // Both buttons have to exist by now, as the header adopts them and places them in this order.
  spacesHeader_ = new SpaceSectionHeader(overviewHolder_, {join_, create_});
  overviewColumn_->addWidget(spacesHeader_);
  // A layout of its own for the cards: the list can grow and shrink there while the header stays
  // above and the empty state below.
  auto* spaces = new QVBoxLayout;
  spaces->setSpacing(overviewColumn_->spacing());
  overviewColumn_->addLayout(spaces);
  spaceCards_ = std::make_unique<core::widgets::KeyedRowList<SpaceCard>>(spaces);
  spacesEmpty_ = new SpaceEmptyState(overviewHolder_, QStringLiteral("workspaces"));
  overviewColumn_->addWidget(spacesEmpty_);

  machinesHeader_ = new SpaceSectionHeader(overviewHolder_, {});
  overviewColumn_->addWidget(machinesHeader_);
  auto* nodes = new QVBoxLayout;
  nodes->setSpacing(overviewColumn_->spacing());
  overviewColumn_->addLayout(nodes);
  nodeCards_ = std::make_unique<core::widgets::KeyedRowList<LoginNodeCard>>(nodes);
  nodesEmpty_ = new SpaceEmptyState(overviewHolder_, QStringLiteral("devices"));
  overviewColumn_->addWidget(nodesEmpty_);
  overviewColumn_->addStretch(1);
}

// Defined here, where the card types are complete, because the page owns row lists built on them.
SpaceManagementPage::~SpaceManagementPage() = default;

void SpaceManagementPage::showOverview(const SpaceOverview& overview) {
  shown_ = overview;
  // The padding and the direction of the quota cards follow the page's width at the moment of this
  // call: a compact page stacks the two cards, a wider one puts them side by side.
  overviewColumn_->setContentsMargins(core::layout::AppBoxConstraintsX::pagePadding(width()));
  quotaRow_->setDirection(core::layout::AppBoxConstraintsX::isCompact(width()) ? QBoxLayout::TopToBottom
                                                                                : QBoxLayout::LeftToRight);
  spaceQuota_->show(t(this, "space_management.quota.private_spaces"), overview.quota.privateSpaceUsed,
                    overview.quota.privateSpaceLimit);
  nodeQuota_->show(t(this, "space_management.quota.machines"), overview.quota.loginNodeUsed,
                   overview.quota.loginNodeLimit);
  join_->setText(t(this, "space_management.join"));
  create_->setText(t(this, "space_management.create"));
  spacesHeader_->setTexts(t(this, "space_management.spaces"), t(this, "space_management.spaces.desc"));
  // Rows are matched by space id, so a space that stays keeps its card across refreshes. The
  // second callback makes a card for an id without one, the third fills it from the data.
  spaceCards_->sync(
      overview.spaces, [](const SpaceSummary& space) { return space.spaceId; },
      [this](const SpaceSummary&) { return new SpaceCard(this); },
      [](SpaceCard& card, const SpaceSummary& space) { card.show(space); });
  spacesEmpty_->setVisible(overview.spaces.isEmpty());
  spacesEmpty_->setText(t(this, "space_management.spaces.empty"));
  machinesHeader_->setTexts(t(this, "space_management.machines"), t(this, "space_management.machines.desc"));
  nodeCards_->sync(
      overview.nodes, [](const LoginNode& node) { return node.nodeId; },
      [this](const LoginNode&) { return new LoginNodeCard(this); },
      [](LoginNodeCard& card, const LoginNode& node) { card.show(node); });
  nodesEmpty_->setVisible(overview.nodes.isEmpty());
  nodesEmpty_->setText(t(this, "space_management.machines.empty"));
}

// Carries out one change and reports how it went. The function is taken by value, so it lives in
// the coroutine's frame for as long as the change is awaited.
QCoro::Task<> SpaceManagementPage::run(std::function<QCoro::Task<void>(SpaceOverviewNotifier&)> change) {
  QPointer<SpaceManagementPage> self(this);
  // Without a provider scope there is neither a notifier nor a way to give feedback, so the change
  // is not attempted.
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  auto& notifier = container->read(spaceOverviewProvider.notifier());
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  // Looked up before the wait, while the page is certain to exist.
  const QString done = t(this, "space_management.operation_success");
  std::exception_ptr failure;
  try {
    co_await change(notifier);
  } catch (...) {
    // Held as a pointer until it is known whether the page still exists, so success and failure
    // both pass the same check below.
    failure = std::current_exception();
  }
  // A page that has gone reports nothing: the change stands or failed on its own.
  if (!self) {
    co_return;
  }
  if (failure) {
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself, spaceFailureText(failure));
  } else {
    // Speaks for the change alone. If the change went through and only the refresh after it
    // failed, this still appears, and the page's error body shows the failed fetch.
    feedback.success(done);
  }
}

QCoro::Task<> SpaceManagementPage::createSpace() {
  // The raw this may dangle after an await, so it is used again only once self has been tested.
  QPointer<SpaceManagementPage> self(this);
  TextPrompt prompt{.title = t(this, "space_management.create"), .label = t(this, "space_management.name")};
  prompt.confirmLabel = confirmText(this);
  const auto name = co_await promptText(this, std::move(prompt));
  // An empty result ends the flow without a call; a text is passed on as it was returned.
  if (self && name) {
    // Copies the name into the function, which is then independent of this coroutine's own
    // variables.
    Change change = [name = *name](SpaceOverviewNotifier& n) { return n.createSpace(name); };
    co_await run(std::move(change));
  }
}

QCoro::Task<> SpaceManagementPage::acceptInvite() {
  QPointer<SpaceManagementPage> self(this);
  TextPrompt prompt{.title = t(this, "space_management.join"), .label = t(this, "space_management.invite_token")};
  prompt.confirmLabel = confirmText(this);
  const auto token = co_await promptText(this, std::move(prompt));
  // As in createSpace(), nothing is sent unless the page is still there and a text was given.
  if (self && token) {
    Change change = [token = *token](SpaceOverviewNotifier& n) { return n.acceptInvite(token); };
    co_await run(std::move(change));
  }
}

// The space is a copy, so the dialog and the call after it concern the same space even if the card
// has been updated or removed in the meantime. The changes go through run(); an invitation does
// not, as the notifier has no method for it and the overview is not fetched again.
QCoro::Task<> SpaceManagementPage::runSpaceAction(SpaceSummary space, SpaceAction action) {
  QPointer<SpaceManagementPage> self(this);
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  switch (action) {
    case SpaceAction::invite: {
      auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
      // An invitation that comes after the sign-out or after the page was left is not copied.
      const core::widgets::PageFlow flow(this);
      try {
        const auto invite = co_await container->read(spaceManagementServiceProvider)->createInvite(space.spaceId);
        // self is tested first, so that nothing else is asked of a page that has been deleted.
        if (!self || !flow.holds()) co_return;
        // The share link is preferred; the bare token is copied only if the agent sent no link.
        QGuiApplication::clipboard()->setText(invite.shareLink.isEmpty() ? invite.token : invite.shareLink);
        feedback.success(t(this, "space_management.invite.copied"));
      } catch (...) {
        // Failures obey the same rule as the copy: once the page or its flow has ended, nothing is
        // reported.
        if (self && flow.holds()) feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                 spaceFailureText(std::current_exception()));
      }
      co_return;
    }
    case SpaceAction::rename: {
      // The prompt opens with the present name, so a rename starts from it and not from an empty
      // field.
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
      // Only an explicit yes counts. Both a no and a dialog that ends without an answer leave the
      // space alone.
      if (self && answer == std::optional<bool>(true)) {
        Change change = [id = space.spaceId](SpaceOverviewNotifier& n) { return n.leaveSpace(id); };
        co_await run(std::move(change));
      }
      co_return;
    }
    case SpaceAction::remove: {
      // Deleting asks for more than the danger dialog used for leaving: the space's name is passed
      // as the text to type. The keys are derived from the space id, so each space's dialog has
      // names of its own.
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

// Takes the machine by value for the same reason as runSpaceAction(): its card may show something
// else, or be gone, before the dialog is answered.
QCoro::Task<> SpaceManagementPage::unbindNode(LoginNode node) {
  QPointer<SpaceManagementPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(this, t(this, "space_management.machine.unbind"),
                                                         t(this, "space_management.machine.unbind.confirm"),
                                                         {.confirmLabel = t(this, "space_management.machine.unbind")});
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  if (self && answer == std::optional<bool>(true)) {
    // Only the id travels on; once the machine is unbound, the refresh in the notifier brings the
    // list without the page touching its cards here.
    Change change = [id = node.nodeId](SpaceOverviewNotifier& n) { return n.unbindNode(id); };
    co_await run(std::move(change));
  }
}

// Names the visible body for callers outside, such as the gallery test. The overview is the
// default branch, so a body added to the stack needs a case of its own or it will be reported as
// the overview.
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
