/*
 * Lists the tools available to the owner in a card that is loading, failed, empty or filled.
 * Showing the card triggers a load if the tool list is empty; the provider's changes then bring
 * updateView back, which clears the state column and builds the part that fits. Title and
 * description persist, while the widgets below them are replaced on each update. What must survive
 * an update, such as whether the list is open, is therefore kept in the card itself.
 */
#include "features/identity/presentation/owner_capability_card.h"

#include "core/async/event_loop.h"
#include "core/theme/app_style.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/identity/presentation/voice_section_card.h"
#include "features/llm/domain/capabilities/skill_state.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace features::identity {

// Leaves title and description empty, since their texts depend on the language and are set in
// updateView. stateHost_ separates the replaceable part from these lasting widgets.
OwnerCapabilityCard::OwnerCapabilityCard(QWidget* parent) : ConsumerWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  card_ = new VoiceSectionCard(QString(), QStringLiteral("admin_panel_settings"), this);
  card_->setObjectName(QStringLiteral("voice_owner_capability_card"));
  column->addWidget(card_);
  description_ = voiceBodyText(card_, QString());
  card_->body()->addWidget(description_);
  card_->body()->addSpacing(4);
  stateHost_ = new QWidget(card_);
  stateColumn_ = new QVBoxLayout(stateHost_);
  stateColumn_->setContentsMargins(0, 0, 0, 0);
  stateColumn_->setSpacing(8);
  card_->body()->addWidget(stateHost_);
}

void OwnerCapabilityCard::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  // One check after the frame that shows the card: a list that is still empty (never loaded, or
  // emptied by a failure) is loaded; a filled one is shown as it is.
  QPointer<OwnerCapabilityCard> self(this);
  core::async::afterFrame(this, [self] {
    // The card may have been deleted, detached from its scope or hidden again between the show
    // event and this callback.
    if (!self || self->scope() == nullptr || !self->isVisible()) {
      return;
    }
    auto& notifier = self->scope()->read(llm::availableToolsProvider.notifier());
    if (notifier.state().tools.isEmpty()) {
      notifier.load();
    }
  });
}

void OwnerCapabilityCard::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto tools = watch(llm::availableToolsProvider);
  card_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.title")));
  description_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.desc")));

  // Runs before any state is built, so the early returns below never leave widgets of the former
  // state in the layout. Widgets go through deleteLater because the update may stem from one of
  // their own buttons.
  while (auto* item = stateColumn_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      widget->deleteLater();
    }
    delete item;
  }
  // The order of the tests sets the precedence: loading wins over an error, and an error over the
  // list. A retry thus shows the loading text even if the earlier error is still set, and a
  // failure hides tools that are still held.
  if (tools.isLoading) {
    part_ = QStringLiteral("loading");
    auto* text = voiceBodyText(stateHost_, voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.loading")));
    // Marks the text as an alert for screen readers, which need the name set next to have
    // something to read.
    core::widgets::setAccessibleRole(text, QAccessible::AlertMessage);
    text->setAccessibleName(text->text());
    stateColumn_->addWidget(text);
    return;
  }
  if (tools.error) {
    part_ = QStringLiteral("failed");
    stateColumn_->addWidget(
        voiceBodyText(stateHost_, voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.failed"))));
    auto* retry = voiceIconButton(stateHost_, QStringLiteral("refresh"), QStringLiteral("text"));
    retry->setObjectName(QStringLiteral("voice_owner_capability_retry"));
    retry->setText(voiceText(table, QStringLiteral("common.retry")));
    connect(retry, &QPushButton::clicked, this, [this] {
      // The scope is looked up at the click, since the card may have lost it after the button was
      // made.
      if (scope() != nullptr) {
        scope()->read(llm::availableToolsProvider.notifier()).load();
      }
    });
    stateColumn_->addWidget(retry, 0, Qt::AlignLeft);
    return;
  }
  if (tools.tools.isEmpty()) {
    part_ = QStringLiteral("empty");
    stateColumn_->addWidget(
        voiceBodyText(stateHost_, voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.empty"))));
    return;
  }
  part_ = QStringLiteral("list");
  // A collapsed expandable tile: the count and the boundary, the tools under it when opened.
  auto* tile = voiceIconButton(stateHost_, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                               QStringLiteral("text"));
  tile->setObjectName(QStringLiteral("voice_owner_capability_catalog"));
  tile->setCheckable(true);
  // Restores the open state on the new tile. This comes before the toggled connection, so it does
  // not run the handler and schedule another update.
  tile->setChecked(expanded_);
  const QString count = voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.count"),
                                  {{QStringLiteral("count"), QString::number(tools.tools.size())}});
  const QString boundary = voiceText(table, QStringLiteral("settings.voice_guest.owner_capability.boundary"));
  tile->setText(count);
  tile->setAccessibleDescription(boundary);
  // Only records the choice and asks for an update; the rows are then added or left out by the
  // next updateView.
  connect(tile, &QPushButton::toggled, this, [this](bool open) {
    expanded_ = open;
    scheduleUpdate();
  });
  stateColumn_->addWidget(tile, 0, Qt::AlignLeft);
  auto* subtitle = voiceBodyText(stateHost_, boundary);
  subtitle->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(subtitle, core::theme::TextRole::bodySmall);
  stateColumn_->addWidget(subtitle);
  // The count and the boundary text are shown in both states; only the rows depend on expanded_.
  if (!expanded_) {
    return;
  }
  for (const auto& tool : tools.tools) {
    auto* row = new QWidget(stateHost_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 0, 4);
    line->setSpacing(10);
    line->addWidget(voiceIconLabel(row, QStringLiteral("build"), 20, QStringLiteral("onSurfaceVariant")), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // A tool without a name still gets a row with a translated fallback, so the rows agree with
    // the count: two tools, one of them nameless, give "2" and two rows.
    const QString name = tool.name.isEmpty()
                             ? voiceText(table, QStringLiteral("settings.voice_guest.capability.target_unavailable"))
                             : tool.name;
    auto* title = core::widgets::plainLabel(name, row);
    texts->addWidget(title);
    // Without a description no label is added, which avoids an empty second line.
    if (!tool.description.isEmpty()) {
      auto* description = voiceBodyText(row, tool.description);
      description->setProperty("tone", QStringLiteral("secondary"));
      core::theme::setTextRole(description, core::theme::TextRole::bodySmall);
      texts->addWidget(description);
    }
    line->addLayout(texts, 1);
    stateColumn_->addWidget(row);
  }
}

}  // namespace features::identity
