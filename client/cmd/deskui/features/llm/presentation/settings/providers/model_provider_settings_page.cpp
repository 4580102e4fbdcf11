/*
 * Shows the configured model providers grouped by capability, followed by the unified model list,
 * and runs the actions offered on each card. The page's updateView watches the state, picks the
 * loading, failure, empty or list view, and passes the data through ProviderSectionView down to
 * ProviderCard. Sections and cards are kept by key, and their content is rebuilt only when a
 * snapshot of what they show has changed. Card actions are coroutines that call a notifier and
 * report the outcome; the id in operating_ marks the provider being worked on and flows back into
 * the cards as part of their snapshot. Colours are fixed when widgets are built, so a counter
 * raised on each theme change is part of the snapshots too.
 */
#include "features/llm/presentation/settings/providers/model_provider_settings_page.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/tool_catalog.h"
#include "features/llm/domain/capabilities/provider_lists.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/keyed_rows.h"
#include "features/llm/presentation/settings/capability_page_parts.h"
#include "features/llm/presentation/settings/providers/add_provider_page.h"
#include "features/llm/presentation/settings/providers/edit_provider_dialog.h"
#include "features/llm/presentation/settings/providers/provider_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::llm {

namespace parts = settings_parts;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Converts by number, so the two enums must list their values in the same order. If one were
// reordered alone, this would still compile and the badge would show another boundary.
core::widgets::DataProcessingBoundary badgeBoundary(DataProcessingBoundary boundary) {
  return static_cast<core::widgets::DataProcessingBoundary>(static_cast<int>(boundary));
}

// The processing-boundary badge, as a label so that it reads as text to assistive technology.
QWidget* sourceBadge(DataProcessingBoundary boundary, QWidget* parent, const ProviderTable& table) {
  const auto style = core::widgets::sourceBadgeStyleOf(badgeBoundary(boundary));
  return providerBadge(parent, core::i18n::tr(table, QString::fromLatin1(style.key), style.fallback),
                       core::theme::toQColor(style.color), 0.12);
}

// The fallback texts in this file contain Chinese and are decoded as UTF-8, while the keys are
// plain ASCII, for which Latin-1 is enough. The args fill placeholders such as {count}.
QString txt(const ProviderTable& table, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

}  // namespace

// A card that opens on a click unless it is covered. Made once per provider; its content is
// made again only when what it shows changes (another state, default, language or look).
class ProviderCard final : public QFrame {
 public:
  // Snapshot of the inputs that decide the card's content, compared field by field. Anything new
  // that fillCard draws from has to be added here as well, or a card keeps its old content when
  // that value changes.
  struct Shown final {
    ProviderDetail provider;
    bool isDefault = false;
    bool operating = false;
    // Kept as a yes or no and not as a width, so a changed page width that stays on the same side
    // of the threshold leaves the snapshots equal and the card untouched.
    bool pillText = false;
    ProviderTable table;
    int themeTurn = 0;
    bool operator==(const Shown&) const = default;
  };

  explicit ProviderCard(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    // A QFrame takes no keyboard focus by default; without this policy keyPressEvent would not be
    // reached by tabbing to the card.
    setFocusPolicy(Qt::StrongFocus);
    core::theme::setVariant(this, "surface", "card");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 12);
    outer->setSpacing(8);
    // Assistive technology presses the card through the same two conditions as mouse and keyboard,
    // so a covered card cannot be opened this way either.
    core::widgets::setAccessiblePress(this, [this] {
      if (!covered_ && onTap_) onTap_();
    });
  }
  // Blocks the card's own mouse, key and accessible handling. It is separate from the cover
  // widget, which lies on top and stops the mouse but not the keys.
  void setCovered(bool covered) { covered_ = covered; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  // Answers whether fill ran: only when shown differs from what the card shows.
  bool show(const Shown& shown, const std::function<void()>& fill) {
    // shown_ is empty before the first call and an empty optional equals no snapshot, so the first
    // call fills the card in any case.
    if (shown_ == shown) return false;
    shown_ = shown;
    // The cover is a child of the card but not an item of its layout, so rebuilding the layout
    // does not account for it and it is deleted by hand. Deleting a null QPointer does nothing. It
    // has to go before fill runs, because fill may hand over a new cover through setCover.
    delete cover_;
    core::widgets::rebuildKeepingPlace(layout(), fill);
    return true;
  }
  void setCover(QWidget* cover) { cover_ = cover; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The tap happens on release and only with the pointer still inside the card, so pressing and
    // then dragging off cancels it, as with a button.
    if (!covered_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
      onTap_();
    }
    QFrame::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Return, the keypad's Enter and Space open the card as they would press a button. A handled
    // key ends here; other keys go on to QFrame, which lets them travel to the parent.
    if (!covered_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onTap_) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> onTap_;
  bool covered_ = false;
  std::optional<Shown> shown_;
  // A QPointer because the cover belongs to the card as its child; it turns null by itself once
  // the cover is destroyed.
  QPointer<QWidget> cover_;
};

namespace {

// The status pill writes its text only with room to spare.
class StatusPillLabel final : public QWidget {
 public:
  StatusPillLabel(const StatusPill& pill, const ProviderTable& table, QWidget* parent) : QWidget(parent) {
    const QColor colour = providerToneColour(this, pill.tone);
    const QString text = providerText(table, pill.text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    row->addWidget(providerIcon(this, pill.icon, 14, colour));
    text_ = providerColouredLabel(this, text, colour, 12, true);
    row->addWidget(text_);
    // Tooltip and accessible name carry the status as well, so it stays available when setRoom
    // hides the visible text and leaves just the icon.
    core::widgets::setPlainToolTip(this, text);
    providerAccessible(this, QAccessible::StaticText, text);
    QColor fill = colour;
    fill.setAlphaF(0.1);
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // id selector below keeps the background and the radius to the pill, so the icon and label
    // inside do not take them over.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("provider_status_pill"));
    setStyleSheet(QStringLiteral("#provider_status_pill{background:rgba(%1,%2,%3,0.1);border-radius:10px;}")
                      .arg(fill.red())
                      .arg(fill.green())
                      .arg(fill.blue()));
  }
  // Room equal to the threshold still hides the text. Callers pass the page's width less 400,
  // floored at zero, so a page 1000 wide gives a room of 600.
  void setRoom(int room) { text_->setVisible(room > kStatusPillTextRoom); }

 private:
  QLabel* text_ = nullptr;
};

}  // namespace

// A capability's section: its heading with the count, then a card per provider.
class ProviderSectionView final : public QWidget {
 public:
  ProviderSectionView(ModelProviderSettingsPage* page, QWidget* parent) : QWidget(parent), page_(page) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The heading has a layout of its own inside the column, so it can be rebuilt without
    // disturbing the cards below it.
    head_ = new QHBoxLayout;
    head_->setSpacing(8);
    column->addLayout(head_);
    cards_ = std::make_unique<core::widgets::KeyedRowList<ProviderCard>>(column);
  }

  void show(ProviderCapability capability, const QList<ProviderDetail>& providers, const DefaultModels& defaults,
            const ProviderTable& table, int themeTurn, const std::function<void(ProviderCard&, const ProviderCard::Shown&,
                                                                                 ProviderCapability)>& showCard) {
    const auto look = providerCapabilityPresentation(capability);
    setObjectName(QStringLiteral("provider_section_") + look.shortLabel.toLower());
    // The capability is left out of this snapshot because the page keys its sections by
    // capability, so one view stays with one capability. A changed provider count, language or
    // theme does rebuild the heading.
    const HeadShown head{providers.size(), table, themeTurn};
    if (head != headShown_) {
      headShown_ = head;
      core::widgets::rebuildKeepingPlace(head_, [&] {
        const QColor colour = providerToneColour(this, look.tone);
        head_->addWidget(providerIcon(this, look.icon, 20, colour));
        head_->addWidget(providerColouredLabel(this, providerText(table, look.fullName), colour, 15, true));
        head_->addWidget(providerBadge(this, QString::number(providers.size()), colour));
        head_->addStretch(1);
      });
    }
    const auto found = defaults.find(capability);
    // Must use the same sum as the setRoom call in fillCard. This value decides whether a card is
    // rebuilt, that one whether the text shows; if they differed, a pill could keep its old form
    // after the width crossed the threshold.
    const bool pillText = page_ && std::max(0, page_->width() - 400) > kStatusPillTextRoom;
    // Cards are matched by provider id, so a provider that changes keeps its widget and only has
    // its content refreshed through showCard; a new widget is made for an id not seen before.
    cards_->sync(
        providers, [](const ProviderDetail& provider) { return provider.providerId; },
        [this](const ProviderDetail&) { return new ProviderCard(this); },
        [&](ProviderCard& card, const ProviderDetail& provider) {
          // A capability without an entry in defaults has no default provider, so the end check
          // has to come before found is read.
          const bool isDefault = found != defaults.end() && found->second == provider.providerId;
          const bool operating = page_ && page_->operatingProvider() == provider.providerId;
          // The values are matched to the fields of Shown by position. Three neighbouring fields
          // are bools, so swapping two of them would compile and show the wrong state.
          showCard(card, ProviderCard::Shown{provider, isDefault, operating, pillText, table, themeTurn}, capability);
        });
  }

 private:
  struct HeadShown final {
    qsizetype count = 0;
    ProviderTable table;
    int themeTurn = 0;
    bool operator==(const HeadShown&) const = default;
  };
  QPointer<ModelProviderSettingsPage> page_;
  QHBoxLayout* head_ = nullptr;
  std::optional<HeadShown> headShown_;
  std::unique_ptr<core::widgets::KeyedRowList<ProviderCard>> cards_;
};

// ---- Unified models ----

UnifiedModelsSection::UnifiedModelsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("unified_models_section"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 16, 0, 0);
  column_->setSpacing(8);
  // The turn is raised before the update is scheduled. Without it the new snapshot would equal the
  // old one, and updateView would return early with the previous colours still on screen.
  core::theme::onThemeChange(this, [this] {
    ++themeTurn_;
    scheduleUpdate();
  });
}

void UnifiedModelsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto models = watch(allUnifiedModelsProvider);
  // Loading counts only while there is no value, so a reload keeps the earlier list on screen
  // instead of replacing it with a spinner.
  const bool loading = models.isLoading() && !models.hasValue();
  // An error shows only once nothing is loading. After a failed first load, a retry has isLoading
  // true and no value, so loading is true, failed is false, and the spinner takes the place of the
  // error row.
  const bool failed = !loading && models.hasError() && !models.isLoading();
  // Points into models, which lives until this function returns; build uses it within the rebuild
  // below and does not keep it.
  const auto* list = models.valuePtr();
  Shown shown{loading, failed, list ? std::optional(*list) : std::nullopt, table, themeTurn_};
  if (shown == shown_) return;
  shown_ = shown;
  core::widgets::rebuildKeepingPlace(column_, [&] { build(table, loading, failed, list); });
}

// Fills column_, which rebuildKeepingPlace has prepared. The heading and description appear in
// every state; after them comes exactly one of spinner, error row, empty notice or the groups,
// with an early return after each of the first three. An error is checked before the list, so it
// also hides a list that is still held from before.
void UnifiedModelsSection::build(const ProviderTable& table, bool loading, bool failed,
                                 const QList<UnifiedModelEntry>* list) {
  const QColor primary = providerToneColour(this, ProviderTone::primary);
  const QColor muted = toQColor(ThemeContextX::semantic(this).textMuted);

  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(providerIcon(this, QStringLiteral("hub"), 20, primary));
  head->addWidget(providerColouredLabel(this, txt(table, "settings.ai.unified.title", "统一模型列表"), primary, 15, true));
  QColor tagColour = primary;
  tagColour.setAlphaF(0.7);
  head->addWidget(providerColouredLabel(this, txt(table, "settings.ai.unified.cross_source", "跨来源"), tagColour, 11));
  head->addStretch(1);
  column_->addLayout(head);
  auto* desc = providerColouredLabel(
      this,
      txt(table, "settings.ai.unified.desc",
         "上方已配置的 Provider 及其模型会出现在此处，同时也包含本地插件和 LAN 节点自动发现的模型"),
      muted, 12);
  desc->setWordWrap(true);
  column_->addWidget(desc);

  // Returns the row so that the failure case can add its button to it.
  const auto stateRow = [&](const QString& icon, const QString& text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(providerIcon(this, icon, 18, muted));
    row->addWidget(providerColouredLabel(this, text, muted, 13));
    row->addStretch(1);
    column_->addLayout(row);
    return row;
  };
  if (loading) {
    auto* spinner = new parts::BusySpinner(18, parts::IconTone::primary, this);
    column_->addWidget(spinner, 0, Qt::AlignHCenter);
    return;
  }
  if (failed) {
    auto* row = stateRow(QStringLiteral("cloud_off"), txt(table, "settings.ai.unified.load_failed", "模型列表加载失败"));
    auto* retry = new QPushButton(txt(table, "common.retry", "重试"), this);
    retry->setObjectName(QStringLiteral("unified_models_retry"));
    core::theme::setVariant(retry, "variant", "text");
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, [this] {
      // Invalidating the provider makes it load again, and the watch in updateView then brings the
      // new state here. The scope can be null, in which case the click does nothing.
      if (auto* container = scope()) container->invalidate(allUnifiedModelsProvider);
    });
    // The row holds the icon at 0, the text at 1 and the stretch at 2, so inserting at 2 puts the
    // button right after the text and ahead of the stretch.
    row->insertWidget(2, retry);
    return;
  }
  if (list == nullptr || list->isEmpty()) {
    stateRow(QStringLiteral("inventory_2"), txt(table, "settings.ai.unified.empty", "暂无可用模型"));
    return;
  }
  const auto& scheme = ThemeContextX::scheme(this);
  // Entries are nested by worker type and then by source, but all headings and cards are added to
  // the one column, and the left margin on the source heading shows the level.
  for (const auto& group : groupUnifiedModels(*list)) {
    const auto worker = unifiedWorkerPresentation(group.workerType);
    auto* groupHead = new QHBoxLayout;
    groupHead->setSpacing(6);
    groupHead->addWidget(providerIcon(this, worker.icon, 18, primary));
    groupHead->addWidget(providerColouredLabel(
        this, providerText(table, worker.title, {{"name", workerTypeWireName(group.workerType)}}), primary, 13, true));
    auto* count = providerBadge(this, txt(table, "settings.ai.unified.model_count", "{count} 个模型", {{"count", group.total}}),
                                toQColor(scheme.onPrimaryContainer), 0);
    // Appends to the badge's own style instead of replacing it: for the same property the later
    // declaration wins, and the rest stays. This relies on the badge's style being bare
    // declarations without a selector.
    count->setStyleSheet(count->styleSheet() +
                         QStringLiteral("background:%1;").arg(toQColor(scheme.primaryContainer).name()));
    groupHead->addWidget(count);
    groupHead->addStretch(1);
    column_->addSpacing(6);
    column_->addLayout(groupHead);
    for (const auto& source : group.sources) {
      const auto look = unifiedSourcePresentation(source.source);
      const QColor colour = providerToneColour(this, look.tone);
      auto* sourceHead = new QHBoxLayout;
      sourceHead->setContentsMargins(8, 0, 0, 0);
      sourceHead->setSpacing(6);
      sourceHead->addWidget(providerIcon(this, look.icon, 16, colour));
      sourceHead->addWidget(providerColouredLabel(this, providerText(table, look.label), colour, 12, true));
      sourceHead->addWidget(providerBadge(this, QString::number(source.entries.size()), colour));
      sourceHead->addStretch(1);
      column_->addLayout(sourceHead);
      for (const auto& entry : source.entries) {
        QVBoxLayout* cardColumn = nullptr;
        auto* card = parts::card(this, 10, &cardColumn);
        card->setObjectName(QStringLiteral("unified_model_") + core::debug::MCPDebugKeys::slug(entry.modelId));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        if (entry.isDefault) row->addWidget(providerIcon(card, QStringLiteral("star"), 16, primary));
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(6);
        nameLine->addWidget(providerColouredLabel(card, entry.displayName, toQColor(scheme.onSurface), 13, true));
        if (entry.isDefault) {
          auto* badge = providerBadge(card, txt(table, "common.default", "默认"), toQColor(scheme.onPrimaryContainer), 0);
          badge->setStyleSheet(badge->styleSheet() +
                               QStringLiteral("background:%1;").arg(toQColor(scheme.primaryContainer).name()));
          nameLine->addWidget(badge);
        }
        nameLine->addStretch(1);
        lines->addLayout(nameLine);
        lines->addWidget(providerColouredLabel(card, entry.modelId, muted, 11));
        row->addLayout(lines, 1);
        row->addWidget(sourceBadge(entry.processingBoundary, card, table));
        auto* dot = new QFrame(card);
        dot->setFixedSize(6, 6);
        // A radius of 3 on a 6 by 6 square draws a circle. Its tone is the success tone for an
        // available model and neutral otherwise.
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;")
                               .arg(providerToneColour(card, entry.available ? ProviderTone::success : ProviderTone::neutral)
                                        .name()));
        row->addWidget(dot);
        cardColumn->addLayout(row);
        providerAccessible(card, QAccessible::ListItem, entry.displayName);
        column_->addWidget(card);
      }
    }
  }
}

// ---- Page ----

ModelProviderSettingsPage::ModelProviderSettingsPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("model_provider_settings_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Two stacks are nested: pages_ swaps the whole page for the add page, while body_ swaps only
  // the part under the header, so title, add and refresh stay in place through loading, failure
  // and empty.
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);
  main_ = new QWidget(pages_);
  pages_->addWidget(main_);
  auto* column = new QVBoxLayout(main_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QHBoxLayout* actions = nullptr;
  column->addWidget(parts::header(main_, &title_, &actions));
  refresh_ = parts::iconButton(main_, QStringLiteral("refresh"), QStringLiteral("provider_settings_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] { reload(); });
  // In the header beside refresh: a button floating over the list would cover the providers' text.
  add_ = parts::button(main_, "filled", QStringLiteral("add"));
  add_->setObjectName(QStringLiteral("provider_settings_add"));
  actions->addWidget(add_);
  actions->addWidget(refresh_);

  body_ = new QStackedWidget(main_);
  body_->setObjectName(QStringLiteral("provider_settings_body"));
  column->addWidget(body_, 1);

  loading_ = new QWidget(body_);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new parts::BusySpinner(32, parts::IconTone::primary, loading_), 0, Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  body_->addWidget(loading_);

  failure_ = new QWidget(body_);
  auto* failureColumn = new QVBoxLayout(failure_);
  failureColumn->setSpacing(12);
  failureColumn->addStretch(1);
  failureColumn->addWidget(parts::iconLabel(failure_, QStringLiteral("error_outline"), 48, parts::IconTone::error), 0,
                           Qt::AlignHCenter);
  failureText_ = parts::textLabel(failure_, TextRole::bodyMedium, "error");
  failureText_->setAlignment(Qt::AlignHCenter);
  failureColumn->addWidget(failureText_);
  retry_ = parts::button(failure_, "filled", QStringLiteral("refresh"));
  retry_->setObjectName(QStringLiteral("provider_settings_retry"));
  // Loads the providers alone, whereas the refresh button in the header goes through reload() and
  // loads the default models as well.
  connect(retry_, &QPushButton::clicked, this, [this] { (void)read(providerSettingsProvider.notifier()).refresh(); });
  failureColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  failureColumn->addStretch(1);
  body_->addWidget(failure_);

  empty_ = new QWidget(body_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(8);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(parts::iconLabel(empty_, QStringLiteral("smart_toy"), 56, parts::IconTone::variant), 0,
                         Qt::AlignHCenter);
  emptyTitle_ = parts::textLabel(empty_, TextRole::titleMedium, "secondary");
  emptyTitle_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyTitle_);
  emptyHint_ = parts::textLabel(empty_, TextRole::bodySmall, "muted");
  emptyHint_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyHint_);
  emptyColumn->addStretch(1);
  body_->addWidget(empty_);

  QWidget* content = nullptr;
  list_ = parts::scrollColumn(body_, 880, 24, &listColumn_, &content);
  listColumn_->setSpacing(12);
  // The sections get a column of their own inside the list column, so syncing them leaves the
  // unified models and the closing stretch below where they are.
  sectionsColumn_ = new QVBoxLayout;
  sectionsColumn_->setSpacing(16);
  listColumn_->addLayout(sectionsColumn_);
  sections_ = std::make_unique<core::widgets::KeyedRowList<ProviderSectionView>>(sectionsColumn_);
  // This section watches its own state and updates itself; the page passes nothing to it. As part
  // of the list view it is visible only while at least one provider is configured.
  listColumn_->addWidget(new UnifiedModelsSection(content));
  listColumn_->addStretch(1);
  body_->addWidget(list_);

  connect(add_, &QPushButton::clicked, this, [this] {
    // When openAddPage_ is set it takes over completely and the built-in add page is not created.
    if (openAddPage_) {
      openAddPage_(this);
      return;
    }
    // The add page covers this one like a pushed page and goes away when it leaves.
    auto* page = new AddProviderPage(pages_);
    // The closer may be called after either page is gone, so it holds both weakly and does nothing
    // unless both still exist.
    QPointer<AddProviderPage> added(page);
    QPointer<ModelProviderSettingsPage> self(this);
    page->setCloser([self, added] {
      if (!self || !added) return;
      // Goes back to the main page before the other one is taken out, so the stack does not pick a
      // page by itself. removeWidget does not delete, and deletion is deferred because the closer
      // may be running inside a call of the add page.
      self->pages_->setCurrentWidget(self->main_);
      self->pages_->removeWidget(added);
      added->deleteLater();
    });
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
  });
  core::theme::onThemeChange(this, [this] {
    ++themeTurn_;
    scheduleUpdate();
  });
}

// Defined here because sections_ owns a list of ProviderSectionView, a class that is complete only
// in this file, and destroying it needs the full type.
ModelProviderSettingsPage::~ModelProviderSettingsPage() = default;

void ModelProviderSettingsPage::attachedToScope() {
  QPointer<ModelProviderSettingsPage> self(this);
  // Posted so that loading starts after the current attach call has returned. The page may be
  // destroyed before the posted call runs, hence the weak pointer.
  core::async::post([self] {
    if (self) self->reload();
  });
}

// Starts both loads without waiting for either. Their results are not read here; they reach the
// page through the state that updateView watches.
void ModelProviderSettingsPage::reload() {
  (void)read(providerSettingsProvider.notifier()).refresh();
  (void)read(defaultModelsProvider.notifier()).load();
}


// Holds a single id, so one provider at a time is marked as busy. The scheduled update changes the
// operating field in that card's snapshot, which rebuilds the card with its cover; an empty id
// takes the cover away in the same manner.
void ModelProviderSettingsPage::setOperating(std::optional<QString> id) {
  operating_ = std::move(id);
  scheduleUpdate();
}

void ModelProviderSettingsPage::showError(const QString& key) {
  core::feedback::showError(this, core::i18n::tr(this, key, providerMessageFallback(key)));
}

void ModelProviderSettingsPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(providerSettingsProvider);
  const auto defaults = watch(defaultModelsProvider);
  title_->setText(txt(table, "settings.ai.title", "AI 模型管理"));
  const QString refreshText = txt(table, "common.refresh", "刷新");
  refresh_->setToolTip(refreshText);
  refresh_->setAccessibleName(refreshText);
  add_->setText(txt(table, "settings.ai.add_provider", "添加模型服务"));
  add_->setAccessibleName(add_->text());
  retry_->setText(txt(table, "common.retry", "重试"));
  retry_->setAccessibleName(retry_->text());
  emptyTitle_->setText(txt(table, "settings.ai.empty", "还没有配置模型服务"));
  emptyHint_->setText(txt(table, "settings.ai.empty_hint", "点击上方的“添加模型服务”添加 AI 模型提供商"));

  // The other views are used only when there are no providers. With providers present the list
  // stays visible during a reload and after a failed one.
  if (state.providers.isEmpty()) {
    // Loading is tested before failure, so a retry shows the spinner even if the previous failure
    // is still in the state. With neither set, the empty view appears.
    if (state.isLoading) {
      body_->setCurrentWidget(loading_);
    } else if (state.failure) {
      const QString key = providerSettingsFailureMessageKey(*state.failure);
      failureText_->setText(core::i18n::tr(table, key, providerMessageFallback(key)));
      body_->setCurrentWidget(failure_);
    } else {
      body_->setCurrentWidget(empty_);
    }
    // Drops the section views while no list is shown; the next non-empty state builds them anew.
    sections_->clear();
    return;
  }
  body_->setCurrentWidget(list_);
  const auto groups = state.grouped();
  QList<std::pair<ProviderCapability, QList<ProviderDetail>>> shown;
  // The fixed section order decides the sequence, not the order of the groups. A capability
  // without a group gets no section, and a group whose capability is missing from that order is
  // not shown.
  for (const auto capability : providerCapabilitySectionOrder()) {
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == capability; });
    if (it != groups.end()) shown.append({capability, it->second});
  }
  QWidget* host = list_->widget();
  const auto showCard = [this](ProviderCard& card, const ProviderCard::Shown& cardShown, ProviderCapability section) {
    const QPointer<ModelProviderSettingsPage> self(this);
    const ProviderDetail provider = cardShown.provider;
    // Set on every update, outside the snapshot comparison, and with its own copy of the provider,
    // so a tap opens the current data without holding a reference into the state.
    card.setOnTap([self, provider] {
      if (self) self->editProvider(provider);
    });
    card.setCovered(cardShown.operating);
    card.setObjectName(core::debug::MCPDebugKeys::providerCard(provider.providerId));
    // The fill runs inside this call or not at all, so it may capture the locals by reference.
    card.show(cardShown, [&] { fillCard(&card, provider, section, cardShown.isDefault, cardShown.table); });
  };
  // Keyed by capability name, so a section and the cards in it survive updates for as long as its
  // capability has providers.
  sections_->sync(
      shown, [](const auto& group) { return providerCapabilityEnumName(group.first); },
      [this, host](const auto&) { return new ProviderSectionView(this, host); },
      [&](ProviderSectionView& section, const auto& group) {
        section.show(group.first, group.second, defaults, table, themeTurn_, showCard);
      });
}

// Builds the content of one card from nothing; it is called through ProviderCard::show, which has
// the layout cleared for it. New widgets are made children of the card. The handlers connected
// here hold the page weakly and the provider by value, because they may run long after this call.
void ModelProviderSettingsPage::fillCard(ProviderCard* card, const ProviderDetail& provider, ProviderCapability section,
                                         bool isDefault, const ProviderTable& table) {
  const bool operating = operating_ == provider.providerId;
  const auto look = providerCapabilityPresentation(section);
  const auto& scheme = ThemeContextX::scheme(this);
  const QPointer<ModelProviderSettingsPage> self(this);
  const QString title = provider.name.isEmpty() ? provider.presetId : provider.name;
  card->setAccessibleName(title);
  // The cast relies on ProviderCard's constructor installing a QVBoxLayout; another layout type
  // there would make it invalid.
  auto* outer = static_cast<QVBoxLayout*>(card->layout());
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  const auto tile = providerBackendTile(provider.backendType);
  row->addWidget(providerIconTile(card, tile.icon, providerToneColour(card, tile.tone)), 0, Qt::AlignTop);

  auto* lines = new QVBoxLayout;
  lines->setSpacing(4);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(6);
  auto* name = providerColouredLabel(card, title, toQColor(scheme.onSurface), 14, true);
  name->setMinimumWidth(40);
  titleLine->addWidget(name);
  titleLine->addWidget(sourceBadge(provider.processingBoundary, card, table));
  const QString defaultLabel = txt(table, "settings.ai.set_default", "设为 {capability} 默认", {{"capability", providerCapabilityShortLabel(table, section)}});
  const QColor warning = providerToneColour(card, ProviderTone::warning);
  // Three outcomes: a provider that is not the default gets the star button, the default gets a
  // badge, and in the translation section a provider that is not the default gets neither.
  if (!isDefault && section != ProviderCapability::translation) {
    auto* star = new QToolButton(card);
    // The section's label is part of the name, so the same provider shown under two capabilities
    // has two distinct star buttons.
    star->setObjectName(QStringLiteral("provider_set_default_") + core::debug::MCPDebugKeys::slug(provider.providerId) +
                        QLatin1Char('_') + look.shortLabel.toLower());
    star->setAutoRaise(true);
    QColor faded = warning;
    faded.setAlphaF(0.5);
    star->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("star_border"), faded, 18));
    core::widgets::setPlainToolTip(star, defaultLabel);
    star->setAccessibleName(defaultLabel);
    star->setEnabled(provider.isUsable() && !operating);
    connect(star, &QToolButton::clicked, this, [self, provider, section] {
      if (self) (void)self->setDefault(provider, section);
    });
    titleLine->addWidget(star);
  } else if (isDefault) {
    titleLine->addWidget(providerBadge(card, txt(table, "common.default", "默认"), warning, 0.15, 0.4));
  }
  titleLine->addStretch(1);
  lines->addLayout(titleLine);

  auto* modelLine = new QHBoxLayout;
  modelLine->setSpacing(4);
  const QColor secondary = toQColor(ThemeContextX::semantic(this).textSecondary);
  modelLine->addWidget(providerIcon(card, QStringLiteral("memory"), 14, secondary));
  modelLine->addWidget(providerColouredLabel(
      card, provider.modelName.isEmpty() ? txt(table, "settings.ai.no_model_configured", "未设置模型") : provider.modelName,
      secondary, 12));
  modelLine->addStretch(1);
  lines->addLayout(modelLine);

  // The row is made only if it has something to show. One capability and no key group gives no
  // row; one capability with a key group gives just the group chip; two capabilities give a chip
  // for each.
  if (provider.capabilities.size() >= 2 || !provider.keyGroupId.isEmpty()) {
    auto* chips = new QHBoxLayout;
    chips->setSpacing(4);
    if (provider.capabilities.size() >= 2) {
      for (const auto capability : provider.capabilities) {
        const auto chipLook = providerCapabilityPresentation(capability);
        auto* chip = providerBadge(card, providerCapabilityShortLabel(table, capability), providerToneColour(card, chipLook.tone), 0.08);
        core::widgets::setPlainToolTip(chip, providerText(table, chipLook.fullName));
        chips->addWidget(chip);
      }
    }
    if (!provider.keyGroupId.isEmpty()) {
      auto* group = providerBadge(card, txt(table, "settings.ai.round_robin", "轮询组"), toQColor(scheme.onTertiaryContainer), 0);
      group->setStyleSheet(group->styleSheet() +
                           QStringLiteral("background:%1;").arg(toQColor(scheme.tertiaryContainer).name()));
      chips->addWidget(group);
    }
    chips->addStretch(1);
    lines->addLayout(chips);
  }
  row->addLayout(lines, 1);

  if (operating) {
    row->addWidget(new parts::BusySpinner(14, parts::IconTone::primary, card), 0, Qt::AlignTop);
  } else {
    // While an action runs, a spinner takes the pill's place, so no status is shown that the
    // action may be about to change.
    auto* pill = new StatusPillLabel(providerStatusPill(provider), table, card);
    pill->setRoom(std::max(0, width() - 400));
    row->addWidget(pill, 0, Qt::AlignTop);
  }

  auto* menuButton = new QToolButton(card);
  menuButton->setObjectName(core::debug::MCPDebugKeys::providerActions(provider.providerId));
  menuButton->setAutoRaise(true);
  // The menu opens on press with no action of the button's own, so the arrow indicator is removed
  // by the style below.
  menuButton->setPopupMode(QToolButton::InstantPopup);
  menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
  menuButton->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"), toQColor(scheme.onSurfaceVariant), 20));
  const QString more = txt(table, "common.more", "更多");
  menuButton->setToolTip(more);
  menuButton->setAccessibleName(more);
  // Owned by the button, so the menu and its actions are deleted together with it when the card is
  // refilled.
  auto* menu = new QMenu(menuButton);
  // The value has two uses: dispatch compares it to choose the action, and it forms part of the
  // action's object name. Changing one of these strings therefore means changing dispatch as well.
  const auto addEntry = [&](const QString& value, const QString& icon, const QString& text, bool enabled,
                            const QColor& colour) {
    auto* action = menu->addAction(core::theme::MaterialIcons::icon(icon, colour, 18), text);
    action->setEnabled(enabled);
    action->setObjectName(value == u"test" ? core::debug::MCPDebugKeys::providerTest(provider.providerId)
                                           : QStringLiteral("provider_") + value + QLatin1Char('_') +
                                                 core::debug::MCPDebugKeys::slug(provider.providerId));
    connect(action, &QAction::triggered, this, [self, value, provider, section] {
      if (self) (void)self->dispatch(value, provider, section);
    });
  };
  const QColor onSurface = toQColor(scheme.onSurface);
  addEntry(QStringLiteral("test"), QStringLiteral("speed"), txt(table, "settings.ai.test_connection", "测试连接"), true,
           onSurface);
  if (!isDefault && section != ProviderCapability::translation) {
    addEntry(QStringLiteral("default"), QStringLiteral("star"), defaultLabel, provider.isUsable(), onSurface);
  }
  // Follows the same rule as toggleProvider: an active provider can be switched off whatever its
  // validation says, and an inactive one needs a passed validation. Inactive with a failed report,
  // for example, leaves the entry disabled.
  addEntry(QStringLiteral("toggle"), QStringLiteral("power_settings_new"), txt(table, "settings.ai.toggle", "启用/禁用"),
           provider.isActive || provider.validationReport.status == ProviderValidationStatus::passed, onSurface);
  addEntry(QStringLiteral("delete"), QStringLiteral("delete"), txt(table, "common.delete", "删除"), true,
           providerToneColour(card, ProviderTone::error));
  menuButton->setMenu(menu);
  row->addWidget(menuButton, 0, Qt::AlignTop);
  outer->addLayout(row);
  outer->addWidget(new ProviderValidationReportCard(provider.providerId, provider.validationReport, true, table, card));

  if (operating) {
    // Covers the card and takes its input while an action runs on it.
    auto* cover = new QFrame(card);
    cover->setObjectName(QStringLiteral("provider_card_cover"));
    QColor surface = toQColor(scheme.surface);
    surface.setAlphaF(0.5);
    cover->setStyleSheet(QStringLiteral("#provider_card_cover{background:rgba(%1,%2,%3,0.5);border-radius:12px;}")
                             .arg(surface.red())
                             .arg(surface.green())
                             .arg(surface.blue()));
    auto* centre = new QVBoxLayout(cover);
    centre->addWidget(new parts::BusySpinner(20, parts::IconTone::primary, cover), 0, Qt::AlignCenter);
    // Keeps mouse events that the cover does not handle from travelling on to the card beneath it.
    cover->setAttribute(Qt::WA_NoMousePropagation);
    // The cover is outside the layout, so nothing resizes it with the card; this filter copies the
    // card's rectangle on each resize. It is a child of the cover and goes away with it, which
    // also ends the filtering. Returning false lets the card process the event as usual.
    class Fit final : public QObject {
     public:
      Fit(QWidget* cover, QWidget* card) : QObject(cover), cover_(cover) { card->installEventFilter(this); }
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) cover_->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
      }

     private:
      QWidget* cover_;
    };
    new Fit(cover, card);
    // Sized once by hand, because the filter acts only on a later resize. The cover is then raised
    // above the content built before it and shown explicitly, since a child added to a visible
    // parent stays hidden otherwise.
    cover->setGeometry(card->rect());
    cover->raise();
    cover->show();
    // Handed to the card so that its next show() with a changed snapshot deletes the cover.
    card->setCover(cover);
    // The cover stops the mouse only; disabling the button also keeps the keyboard from opening
    // the menu.
    menuButton->setEnabled(false);
  }
}

// The action is taken by reference and compared only before the chosen branch first suspends, so
// it has to live no longer than that. The provider is taken by value because the coroutine may
// outlast the card it came from. An action that matches none of the names does nothing.
QCoro::Task<void> ModelProviderSettingsPage::dispatch(const QString& action, ProviderDetail provider,
                                                      ProviderCapability section) {
  if (action == u"test") {
    co_await testProvider(std::move(provider));
  } else if (action == u"default") {
    co_await setDefault(std::move(provider), section);
  } else if (action == u"toggle") {
    co_await toggleProvider(std::move(provider));
  } else if (action == u"delete") {
    co_await deleteProvider(std::move(provider));
  }
}

QCoro::Task<void> ModelProviderSettingsPage::testProvider(ProviderDetail provider) {
  // The page can be destroyed while the coroutine waits, so the weak pointer is taken before the
  // first suspension and checked before any member is used again.
  QPointer<ModelProviderSettingsPage> self(this);
  // Marks the card as busy before the wait starts, so it is covered for as long as the check runs.
  setOperating(provider.providerId);
  auto& notifier = read(providerSettingsProvider.notifier());
  std::optional<ProviderSettingsFailure> failure;
  try {
    auto task = notifier.testProvider(provider.providerId);
    (void)co_await std::move(task);
  } catch (const ProviderSettingsException& e) {
    // A ProviderSettingsException names its failure itself. Any other exception is reported with
    // its details and then shown to the user as a general validation failure. Both are stored, so
    // one path after the try block handles the page check, the message and the reset.
    failure = e.failure();
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::validateProvider, std::current_exception());
    failure = ProviderSettingsFailure::validateProvider;
  }
  if (!self) co_return;
  if (failure) showError(providerSettingsFailureMessageKey(*failure));
  // Reached after success and failure alike, so the card does not stay covered. The test's return
  // value is not used here.
  setOperating(std::nullopt);
}

// Does not call setOperating, so the card stays uncovered during the call. The notifier answers
// with an optional failure, and an empty one means success.
QCoro::Task<void> ModelProviderSettingsPage::setDefault(ProviderDetail provider, ProviderCapability section) {
  QPointer<ModelProviderSettingsPage> self(this);
  // Both the star and the menu entry end up here, so the condition is checked once more for the
  // copy they carry, which may be older than the current state.
  if (!provider.isUsable()) {
    showError(QStringLiteral("settings.provider.validation.must_pass_first"));
    co_return;
  }
  auto task = read(defaultModelsProvider.notifier()).setDefault(section, provider.providerId);
  const auto failure = co_await std::move(task);
  if (!self) co_return;
  if (failure) {
    showError(providerSettingsFailureMessageKey(*failure));
    co_return;
  }
  // The capability is translated first because it is inserted as an argument into another
  // translated sentence.
  const QString capability = providerText(read(core::i18n::effectiveI18nProvider),
                                          providerCapabilityPresentation(section).fullName);
  core::feedback::showSuccess(this, core::i18n::tr(this, QStringLiteral("settings.ai.set_default_success"),
                                                   QString::fromUtf8("已将 {name} 设为 {capability} 默认"),
                                                   {{"name", provider.name}, {"capability", capability}}));
}

QCoro::Task<void> ModelProviderSettingsPage::toggleProvider(ProviderDetail provider) {
  QPointer<ModelProviderSettingsPage> self(this);
  // Disabling is always allowed; enabling needs a passed validation.
  if (!provider.isActive && provider.validationReport.status != ProviderValidationStatus::passed) {
    showError(QStringLiteral("settings.provider.validation.must_pass_first"));
    co_return;
  }
  setOperating(provider.providerId);
  auto& notifier = read(providerSettingsProvider.notifier());
  std::optional<ProviderSettingsFailure> failure;
  std::optional<ProviderMutationResult> result;
  try {
    // Only the id and the new active flag are filled in. For an inactive provider isActive is
    // false, so the update asks for true.
    ProviderUpdate update;
    update.providerId = provider.providerId;
    update.isActive = !provider.isActive;
    result = co_await notifier.updateProvider(std::move(update));
  } catch (const ProviderSettingsException& e) {
    failure = e.failure();
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::updateProvider, std::current_exception());
    failure = ProviderSettingsFailure::updateProvider;
  }
  if (!self) co_return;
  // Besides an exception there is a second way to miss the goal: the call returns normally but the
  // result says that validation did not pass. The fresh report is then applied to the state, so
  // the card shows it together with the message.
  if (failure) {
    showError(providerSettingsFailureMessageKey(*failure));
  } else if (result && !result->validationPassed) {
    notifier.applyValidationReport(provider.providerId, result->validationReport);
    showError(QStringLiteral("settings.provider.validation.must_pass_first"));
  }
  setOperating(std::nullopt);
}

QCoro::Task<void> ModelProviderSettingsPage::deleteProvider(ProviderDetail provider) {
  QPointer<ModelProviderSettingsPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, core::i18n::tr(this, QStringLiteral("settings.ai.delete_provider"), QString::fromUtf8("删除 Provider")),
      core::i18n::tr(this, QStringLiteral("settings.ai.delete_confirm"),
                     QString::fromUtf8("确定要删除 \"{name}\" 吗？此操作不可撤销。"), {{"name", provider.name}}),
      {.confirmKey = QStringLiteral("provider_delete_confirm")});
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // Continues only on an explicit yes. A refusal and a dialog closed without an answer, which
  // leaves the optional empty, both end here, as does a page that is gone.
  if (!self || answer != std::optional<bool>(true)) co_return;
  // Set after the confirmation, so the card is not covered while the question is still open and a
  // cancelled deletion has nothing to undo.
  setOperating(provider.providerId);
  auto task = read(providerSettingsProvider.notifier()).removeProvider(provider.providerId);
  // The failure comes back as a value, so no try block is used as in the test and toggle actions.
  const auto failure = co_await std::move(task);
  if (!self) co_return;
  if (failure) showError(providerSettingsFailureMessageKey(*failure));
  setOperating(std::nullopt);
}

void ModelProviderSettingsPage::editProvider(const ProviderDetail& provider) {
  // A tap is already ignored on a covered card; this check applies to any caller and looks at the
  // current operating_ value, which may have changed since the card was last updated.
  if (operating_ == provider.providerId) return;
  openEditProviderDialog(this, provider);
}

}  // namespace features::llm
