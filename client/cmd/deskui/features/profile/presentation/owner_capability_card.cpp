/*
 * Shows the agent's available tools as a card that is loading, failed, empty or a list that can be
 * opened. The constructor makes every part once; updateView then derives the state from
 * availableToolsProvider and only changes texts and visibility, while the tool rows are synced to
 * the list. Loads start in two places, the check after showEvent and the retry button, and their
 * results come back through the watch in updateView. Opening the tile stores expanded_ and
 * schedules an update, which fills or empties the rows.
 */
#include "features/profile/presentation/owner_capability_card.h"

#include "core/async/event_loop.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/profile/presentation/voice_section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

// One available tool: its name and, when it has one, its description.
class OwnerCapabilityToolRow final : public QWidget {
 public:
  // Lays out the icon and two empty labels; the row has no content until show is called.
  explicit OwnerCapabilityToolRow(QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Spacing::md, Spacing::xs, Spacing::none, Spacing::xs);
    line->setSpacing(Spacing::mdPlus);
    line->addWidget(voiceIconLabel(this, QStringLiteral("build"), 20, QStringLiteral("onSurfaceVariant")), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    title_ = core::widgets::plainLabel({}, this);
    texts->addWidget(title_);
    description_ = voiceBodyText(this, QString());
    description_->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(description_, core::theme::TextRole::bodySmall);
    texts->addWidget(description_);
    line->addLayout(texts, 1);
  }
  // Can be called again on the same row with new values. An empty description hides its label, so
  // the row leaves no gap under the name.
  void show(const QString& name, const QString& description) {
    core::widgets::setPlainText(title_, name);
    description_->setVisible(!description.isEmpty());
    core::widgets::setPlainText(description_, description);
  }

 private:
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
};

OwnerCapabilityCard::OwnerCapabilityCard(QWidget* parent) : ConsumerWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  card_ = new VoiceSectionCard(QString(), QStringLiteral("admin_panel_settings"), this);
  card_->setObjectName(QStringLiteral("voice_owner_capability_card"));
  column->addWidget(card_);
  description_ = voiceBodyText(card_, QString());
  card_->body()->addWidget(description_);
  card_->body()->addSpacing(4);
  stateHost_ = new QWidget(card_);
  stateColumn_ = new QVBoxLayout(stateHost_);
  stateColumn_->setContentsMargins(Insets::none);
  stateColumn_->setSpacing(Spacing::md);
  card_->body()->addWidget(stateHost_);
  // Comes last because the parts are made inside stateHost_ and stateColumn_, which must exist by
  // then.
  setupParts();
}

// Defined here, where KeyedRowList and the row type are complete; the header only declares them,
// and the unique_ptr needs the full type to delete the list.
OwnerCapabilityCard::~OwnerCapabilityCard() = default;

void OwnerCapabilityCard::setupParts() {
  loading_ = voiceBodyText(stateHost_, QString());
  core::widgets::setAccessibleRole(loading_, QAccessible::AlertMessage);
  stateColumn_->addWidget(loading_);
  message_ = voiceBodyText(stateHost_, QString());
  stateColumn_->addWidget(message_);
  retry_ = voiceIconButton(stateHost_, QStringLiteral("refresh"), QStringLiteral("text"));
  retry_->setObjectName(QStringLiteral("voice_owner_capability_retry"));
  // Loads without looking at the current list, unlike the check after showEvent. Without a scope
  // there is no provider to ask, so the click does nothing.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (scope() != nullptr) {
      scope()->read(agent::availableToolsProvider.notifier()).load();
    }
  });
  stateColumn_->addWidget(retry_, 0, Qt::AlignLeft);
  // A collapsed expandable tile: the count and the boundary, the tools under it when opened.
  catalog_ = new QPushButton(stateHost_);
  catalog_->setProperty("variant", QStringLiteral("text"));
  catalog_->setCursor(Qt::PointingHandCursor);
  catalog_->setObjectName(QStringLiteral("voice_owner_capability_catalog"));
  catalog_->setCheckable(true);
  // Reads expanded_ when it runs, so a theme change while the tile is open keeps the expand_less
  // arrow.
  core::theme::onThemeChange(catalog_, [this] {
    catalog_->setIcon(core::theme::MaterialIcons::icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                       core::theme::toQColor(core::theme::ThemeContextX::scheme(catalog_).primary), 18));
  });
  connect(catalog_, &QPushButton::toggled, this, [this](bool open) {
    // The arrow is changed here because updateView does not touch it; the rows follow with the
    // scheduled update.
    expanded_ = open;
    catalog_->setIcon(core::theme::MaterialIcons::icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                       core::theme::toQColor(core::theme::ThemeContextX::scheme(catalog_).primary), 18));
    scheduleUpdate();
  });
  stateColumn_->addWidget(catalog_, 0, Qt::AlignLeft);
  boundary_ = voiceBodyText(stateHost_, QString());
  boundary_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(boundary_, core::theme::TextRole::bodySmall);
  stateColumn_->addWidget(boundary_);
  auto* tools = new QVBoxLayout;
  tools->setContentsMargins(Insets::none);
  // The rows sit in a layout of their own, so the keyed list manages nothing but rows; the same
  // spacing makes them look like part of the outer column.
  tools->setSpacing(stateColumn_->spacing());
  stateColumn_->addLayout(tools);
  tools_ = std::make_unique<core::widgets::KeyedRowList<OwnerCapabilityToolRow>>(tools);
}

void OwnerCapabilityCard::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  // One check after the frame that shows the card: a list that is still empty (never loaded, or
  // emptied by a failure) is loaded; a filled one is shown as it is.
  QPointer<OwnerCapabilityCard> self(this);
  core::async::afterFrame(this, [self] {
    // By the time the frame has passed the card may be destroyed, detached from its scope or
    // hidden again; none of these should start a load.
    if (!self || self->scope() == nullptr || !self->isVisible()) {
      return;
    }
    auto& notifier = self->scope()->read(agent::availableToolsProvider.notifier());
    if (notifier.state().tools.isEmpty()) {
      notifier.load();
    }
  });
}

void OwnerCapabilityCard::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto tools = watch(agent::availableToolsProvider);
  card_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.title")));
  description_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.desc")));

  // Exactly one of the four flags is true, tested in this order. A reload after a failure counts
  // as loading even if the old error is still set, and an error hides the list even if tools
  // remain in it.
  const bool loading = tools.isLoading;
  const bool failed = !loading && tools.error.has_value();
  const bool empty = !loading && !failed && tools.tools.isEmpty();
  const bool listed = !loading && !failed && !empty;
  part_ = loading ? QStringLiteral("loading") : failed ? QStringLiteral("failed") : empty ? QStringLiteral("empty") : QStringLiteral("list");
  loading_->setVisible(loading);
  message_->setVisible(failed || empty);
  retry_->setVisible(failed);
  catalog_->setVisible(listed);
  boundary_->setVisible(listed);
  if (loading) {
    loading_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.loading")));
    loading_->setAccessibleName(loading_->text());
  } else if (failed) {
    message_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.failed")));
    retry_->setText(voiceText(table, QStringLiteral("common.retry")));
  } else if (empty) {
    message_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.empty")));
  } else {
    const QString count = voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.count"),
                                    {{QStringLiteral("count"), QString::number(tools.tools.size())}});
    const QString boundary = voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.boundary"));
    catalog_->setText(count);
    catalog_->setAccessibleDescription(boundary);
    {
      // A check state that changes here would emit toggled, whose handler schedules another update
      // from within this one.
      const QSignalBlocker block(catalog_);
      catalog_->setChecked(expanded_);
    }
    boundary_->setText(boundary);
  }
  // Closed, or in any state but the list, the rows are synced to an empty list. expanded_ is kept
  // through a failure or reload, so a list that comes back is open if it was open before.
  const QList<agent::ToolInfo> shown = listed && expanded_ ? tools.tools : QList<agent::ToolInfo>();
  // Rows are matched by tool name, and the last callback writes the texts, so a changed
  // description or language reaches the rows through it. That callback borrows table, which lives
  // only for this update.
  tools_->sync(
      shown, [](const agent::ToolInfo& tool) { return tool.name; },
      [this](const agent::ToolInfo&) { return new OwnerCapabilityToolRow(stateHost_); },
      [&table](OwnerCapabilityToolRow& row, const agent::ToolInfo& tool) {
        row.show(tool.name.isEmpty() ? voiceText(table, QStringLiteral("settings.voice_guest.capability.target_unavailable"))
                                     : tool.name,
                 tool.description);
      });
}

}  // namespace features::identity
