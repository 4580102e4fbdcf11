/*
 * Shows the configured providers as cards grouped by capability, followed by one list of the
 * models from all sources. The page watches the provider and default-model states and syncs its
 * sections, each section syncs its cards, and a card redraws only when its Shown value differs.
 * Card clicks and menu entries come back to the page as handlers: a click opens the edit dialog, a
 * menu value goes through dispatch to one of the action coroutines. Test, toggle and delete mark
 * their provider in operating_ while they run, which covers its cards. Colours are not part of the
 * compared values, so a theme change raises a counter that is.
 */
#include "features/agent/settings/presentation/providers/model_provider_settings_page.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/tool_catalog.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/settings/presentation/providers/add_provider_page.h"
#include "features/agent/settings/presentation/providers/edit_provider_dialog.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Converts by number, so both enums have to give the same boundary the same value. A value added
// to or moved in one has to be matched in the other.
core::widgets::DataProcessingBoundary badgeBoundary(DataProcessingBoundary boundary) {
  return static_cast<core::widgets::DataProcessingBoundary>(static_cast<int>(boundary));
}

// The processing-boundary badge, a label so that it reads as text to assistive technology.
void showSourceBadge(QLabel* badge, DataProcessingBoundary boundary, const ProviderTable& table) {
  const auto style = core::widgets::sourceBadgeStyleOf(badgeBoundary(boundary));
  core::widgets::setPlainText(badge, core::i18n::tr(table, QString::fromLatin1(style.key), style.fallback));
  styleProviderBadge(badge, core::theme::toQColor(style.color), 0.12);
}

// Keys are plain ASCII, but the fallback texts are Chinese and must be read as UTF-8.
QString txt(const ProviderTable& table, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The status pill writes its text only with room to spare.
class StatusPillLabel final : public QWidget {
 public:
  explicit StatusPillLabel(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(Spacing::xs);
    icon_ = providerIcon(this, QString(), 14, QColor());
    row->addWidget(icon_);
    text_ = providerColouredLabel(this, QString(), QColor(), 12, true);
    row->addWidget(text_);
    providerAccessible(this, QAccessible::StaticText);
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    // The style sheet in show() selects by this name, so the background applies to the pill and
    // not to the icon and label inside it.
    setObjectName(QStringLiteral("provider_status_pill"));
  }
  void show(const StatusPill& pill, const ProviderTable& table) {
    const QColor colour = providerToneColour(this, pill.tone);
    const QString text = providerText(table, pill.text);
    core::theme::MaterialIcons::setOn(icon_, pill.icon, 14, colour);
    core::widgets::setPlainText(text_, text);
    styleProviderLabel(text_, colour, 12, true);
    // Tooltip and accessible name always carry the status, so it can still be learned when
    // setTextShown(false) leaves just the icon.
    core::widgets::setPlainToolTip(this, text);
    setAccessibleName(text);
    const QString css = QStringLiteral("#provider_status_pill{background:rgba(%1,%2,%3,0.1);border-radius:10px;}")
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue());
    // Setting a style sheet makes Qt restyle the widget and its children, so an unchanged one is
    // not set again.
    if (styleSheet() != css) setStyleSheet(css);
  }
  void setTextShown(bool shown) { text_->setVisible(shown); }

 private:
  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace

// A card that opens on a click unless it is covered. Made once per provider of a section; a new
// status, model, default or report is set on its own widgets, so the focus and the menu stay.
class ProviderCard final : public QFrame {
 public:
  // Everything a card's look depends on. show() skips the redraw when the new value equals the
  // last, so a newly drawn value has to be added here or the card will keep showing the old one.
  struct Shown final {
    ProviderDetail provider;
    bool isDefault = false;
    bool operating = false;
    bool pillText = false;
    ProviderTable table;
    // Counts theme changes. The colours are looked up while drawing, so without this number a card
    // with the same data would keep the old theme's colours.
    int themeTurn = 0;
    bool operator==(const Shown&) const = default;
  };

  // Lays out empty widgets only; show() gives them texts, icons and colours. The section is fixed
  // for the card's life and decides whether the default controls are made at all.
  ProviderCard(const QString& providerId, ProviderCapability section, QWidget* parent) : QFrame(parent), section_(section) {
    setCursor(Qt::PointingHandCursor);
    // Lets the card take the keyboard focus by tab and by click, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    core::theme::setVariant(this, "surface", "card");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
    outer->setSpacing(Spacing::md);
    // A press from assistive technology follows the same rule as mouse and keyboard: nothing
    // happens while the card is covered.
    core::widgets::setAccessiblePress(this, [this] {
      if (!covered_ && onTap_) onTap_();
    });
    row_ = new QHBoxLayout;
    row_->setSpacing(Spacing::lg);
    tile_ = providerIconTile(this, QString(), QColor());
    row_->addWidget(tile_, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(Spacing::xs);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(Spacing::sm);
    name_ = providerColouredLabel(this, QString(), QColor(), 14, true);
    // Lets a long name shrink in a narrow window, but not below 40 pixels.
    name_->setMinimumWidth(40);
    titleLine->addWidget(name_);
    source_ = providerBadge(this, QString(), QColor(), 0.12);
    titleLine->addWidget(source_);
    if (offersDefault()) {
      star_ = new QToolButton(this);
      star_->setAutoRaise(true);
      // The star sends the same value as the menu's default entry, so both take one path through
      // the page.
      connect(star_, &QToolButton::clicked, this, [this] { act(QStringLiteral("default")); });
      titleLine->addWidget(star_);
    }
    defaultBadge_ = providerBadge(this, QString(), QColor(), 0.15, 0.4);
    titleLine->addWidget(defaultBadge_);
    titleLine->addStretch(1);
    lines->addLayout(titleLine);

    auto* modelLine = new QHBoxLayout;
    modelLine->setSpacing(Spacing::xs);
    modelIcon_ = providerIcon(this, QString(), 14, QColor());
    modelLine->addWidget(modelIcon_);
    model_ = providerColouredLabel(this, QString(), QColor(), 12);
    modelLine->addWidget(model_);
    modelLine->addStretch(1);
    lines->addLayout(modelLine);

    chips_ = new QWidget(this);
    auto* chipsRow = new QHBoxLayout(chips_);
    chipsRow->setContentsMargins(Insets::none);
    chipsRow->setSpacing(Spacing::xs);
    auto* capabilityChips = new QHBoxLayout;
    capabilityChips->setContentsMargins(Insets::none);
    capabilityChips->setSpacing(Spacing::xs);
    chipsRow->addLayout(capabilityChips);
    capabilityChips_ = std::make_unique<core::widgets::KeyedRowList<QLabel>>(capabilityChips);
    group_ = providerBadge(chips_, QString(), QColor(), 0);
    chipsRow->addWidget(group_);
    chipsRow->addStretch(1);
    lines->addWidget(chips_);
    row_->addLayout(lines, 1);

    pill_ = new StatusPillLabel(this);
    row_->addWidget(pill_, 0, Qt::AlignTop);

    menuButton_ = new QToolButton(this);
    menuButton_->setAutoRaise(true);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow Qt draws on a tool button with a menu, and the room kept for it.
    menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
    auto* menu = new QMenu(menuButton_);
    // Makes an entry without text; show() fills it in. The value is captured by copy, because the
    // handler runs long after the constructor has ended.
    const auto entry = [this, menu](const QString& value) {
      auto* action = menu->addAction(QString());
      connect(action, &QAction::triggered, this, [this, value] { act(value); });
      return action;
    };
    test_ = entry(QStringLiteral("test"));
    if (offersDefault()) setDefault_ = entry(QStringLiteral("default"));
    toggle_ = entry(QStringLiteral("toggle"));
    delete_ = entry(QStringLiteral("delete"));
    menuButton_->setMenu(menu);
    row_->addWidget(menuButton_, 0, Qt::AlignTop);
    outer->addLayout(row_);
    // Made once with an empty report, so later reports change its lines and need no new widget.
    report_ = new ProviderValidationReportCard(providerId, {}, true, {}, this);
    outer->addWidget(report_);
  }

  // Blocks the card's own activation by click, key or assistive press. The visible cover is a
  // separate matter, handled by showCover.
  void setCovered(bool covered) { covered_ = covered; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  // Gets the menu's values ("test", "default", "toggle", "delete").
  void setOnAction(std::function<void(const QString&)> onAction) { onAction_ = std::move(onAction); }

  // Brings the existing widgets up to date instead of making new ones. The tap and action handlers
  // are no part of Shown, so the page sets them apart from this, even when nothing is redrawn.
  void show(const Shown& shown) {
    // shown_ is empty at first and an empty optional equals no value, so the first call always
    // draws.
    if (shown_ == shown) return;
    shown_ = shown;
    const ProviderDetail& provider = shown.provider;
    const ProviderTable& table = shown.table;
    const auto& scheme = ThemeContextX::scheme(this);
    const auto look = providerCapabilityPresentation(section_);
    const QString slug = core::debug::MCPDebugKeys::slug(provider.providerId);
    // A provider without a name goes by its preset id, so the card has a title and an accessible
    // name from it.
    const QString title = provider.name.isEmpty() ? provider.presetId : provider.name;
    setAccessibleName(title);
    const auto tile = providerBackendTile(provider.backendType);
    styleProviderIconTile(tile_, tile.icon, providerToneColour(this, tile.tone));
    core::widgets::setPlainText(name_, title);
    styleProviderLabel(name_, toQColor(scheme.onSurface), 14, true);
    showSourceBadge(source_, provider.processingBoundary, table);

    const QString defaultLabel = txt(table, "settings.ai.set_default", "设为 {capability} 默认",
                                     {{"capability", providerCapabilityShortLabel(table, section_)}});
    const QColor warning = providerToneColour(this, ProviderTone::warning);
    if (star_ != nullptr) {
      // The section is part of the name because a provider can have a card in more than one
      // section, each with its own star.
      star_->setObjectName(QStringLiteral("provider_set_default_") + slug + QLatin1Char('_') + look.shortLabel.toLower());
      QColor faded = warning;
      faded.setAlphaF(0.5);
      star_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("star_border"), faded, 18));
      core::widgets::setPlainToolTip(star_, defaultLabel);
      star_->setAccessibleName(defaultLabel);
      // Off for a provider that is not usable, and during an action on it. Once it is the default,
      // the star gives way to the badge.
      star_->setEnabled(provider.isUsable() && !shown.operating);
      star_->setVisible(!shown.isDefault);
    }
    defaultBadge_->setVisible(shown.isDefault);
    core::widgets::setPlainText(defaultBadge_, txt(table, "common.default", "默认"));
    styleProviderBadge(defaultBadge_, warning, 0.15, 0.4);

    const QColor secondary = toQColor(ThemeContextX::semantic(this).textSecondary);
    core::theme::MaterialIcons::setOn(modelIcon_, QStringLiteral("memory"), 14, secondary);
    core::widgets::setPlainText(model_, provider.modelName.isEmpty() ? txt(table, "settings.ai.no_model_configured", "未设置模型")
                                                 : provider.modelName);
    styleProviderLabel(model_, secondary, 12);

    // A single capability gets no chip, as the section heading already names it. One capability
    // without a key group hides the row; one with a key group shows just the group badge; two
    // capabilities show two chips.
    const bool severalCapabilities = provider.capabilities.size() >= 2;
    chips_->setVisible(severalCapabilities || !provider.keyGroupId.isEmpty());
    // An empty list is passed for a single capability, which takes away chips left from a time
    // when there were several.
    capabilityChips_->sync(
        severalCapabilities ? provider.capabilities : QList<ProviderCapability>{},
        [](ProviderCapability capability) { return providerCapabilityEnumName(capability); },
        [this](ProviderCapability) {
          auto* chip = providerBadge(chips_, QString(), QColor(), 0.08);
          return chip;
        },
        [&](QLabel& chip, ProviderCapability capability) {
          const auto chipLook = providerCapabilityPresentation(capability);
          core::widgets::setPlainText(&chip, providerCapabilityShortLabel(table, capability));
          styleProviderBadge(&chip, providerToneColour(this, chipLook.tone), 0.08);
          core::widgets::setPlainToolTip(&chip, providerText(table, chipLook.fullName));
        });
    group_->setVisible(!provider.keyGroupId.isEmpty());
    core::widgets::setPlainText(group_, txt(table, "settings.ai.round_robin", "轮询组"));
    styleProviderBadge(group_, toQColor(scheme.onTertiaryContainer), 0,
                       0, QStringLiteral("background:%1;").arg(toQColor(scheme.tertiaryContainer).name()));

    // During an action a spinner stands in for the pill. The pill is still brought up to date
    // below, so it is right when it comes back.
    pill_->setVisible(!shown.operating);
    pill_->show(providerStatusPill(provider), table);
    pill_->setTextShown(shown.pillText);
    if (shown.operating && !spinner_) {
      spinner_ = new parts::BusySpinner(14, parts::IconTone::primary, this);
      // A hidden widget keeps its place in the layout, so the pill's index still marks the spot
      // where the spinner belongs.
      row_->insertWidget(row_->indexOf(pill_), spinner_, 0, Qt::AlignTop);
    } else if (!shown.operating) {
      // Deleting a null pointer does nothing, so this also fits when no spinner was running. The
      // QPointer then clears itself, and the next action makes a new one.
      delete spinner_;
    }

    menuButton_->setObjectName(core::debug::MCPDebugKeys::providerActions(provider.providerId));
    menuButton_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"), toQColor(scheme.onSurfaceVariant), 20));
    const QString more = txt(table, "common.more", "更多");
    menuButton_->setToolTip(more);
    menuButton_->setAccessibleName(more);
    menuButton_->setEnabled(!shown.operating);
    const QColor onSurface = toQColor(scheme.onSurface);
    // Sets up one menu entry. The object name is built from value and slug, except for the test
    // entry, which has its own key helper.
    const auto entry = [&](QAction* action, const QString& value, const QString& icon, const QString& text, bool enabled,
                           const QColor& colour) {
      action->setIcon(core::theme::MaterialIcons::icon(icon, colour, 18));
      action->setText(core::widgets::escapeMnemonics(text));
      action->setEnabled(enabled);
      action->setObjectName(value == u"test" ? core::debug::MCPDebugKeys::providerTest(provider.providerId)
                                             : QStringLiteral("provider_") + value + QLatin1Char('_') + slug);
    };
    entry(test_, QStringLiteral("test"), QStringLiteral("speed"), txt(table, "settings.ai.test_connection", "测试连接"), true,
          onSurface);
    // setDefault_ is null in the section without a default. Elsewhere the entry is hidden on the
    // card that already is the default.
    if (setDefault_ != nullptr) {
      entry(setDefault_, QStringLiteral("default"), QStringLiteral("star"), defaultLabel, provider.isUsable(), onSurface);
      setDefault_->setVisible(!shown.isDefault);
    }
    // The same rule as in the page's toggleProvider: an active provider can be switched off
    // whatever its report says, an inactive one can be switched on only after a passed validation.
    // Inactive with a failed report gives a disabled entry.
    entry(toggle_, QStringLiteral("toggle"), QStringLiteral("power_settings_new"), txt(table, "settings.ai.toggle", "启用/禁用"),
          provider.isActive || provider.validationReport.status == ProviderValidationStatus::passed, onSurface);
    entry(delete_, QStringLiteral("delete"), QStringLiteral("delete"), txt(table, "common.delete", "删除"), true,
          providerToneColour(this, ProviderTone::error));

    report_->show(provider.validationReport, table);
    // Runs after the card's own widgets are up to date and adds or removes the cover to match the
    // operating state.
    showCover(shown.operating);
  }

 protected:
  // Acts on release and only inside the card, so a press can be called off by moving the pointer
  // away before letting go.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!covered_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
      onTap_();
    }
    QFrame::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!covered_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onTap_) {
      onTap_();
      // Leaving without the base call keeps the event accepted. Passed on, it would be ignored
      // there and travel to the parent widgets.
      return;
    }
    QFrame::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    // The cover is not in the layout, so nothing else would resize it with the card.
    if (cover_) cover_->setGeometry(rect());
  }

 private:
  // Translation is the one section without a default; the star and the menu entry are both left
  // out for it.
  [[nodiscard]] bool offersDefault() const { return section_ != ProviderCapability::translation; }
  void act(const QString& value) {
    if (onAction_) onAction_(value);
  }

  // Covers the card and takes its input while an action runs on it; its spinner runs only then.
  void showCover(bool operating) {
    if (!operating) {
      // The QPointer turns null by itself, so the next action makes a fresh cover. Deleting the
      // frame ends its spinner too.
      delete cover_;
      return;
    }
    // Repeated updates during one action keep the cover and its spinner instead of starting the
    // animation again.
    if (cover_) return;
    cover_ = new QFrame(this);
    cover_->setObjectName(QStringLiteral("provider_card_cover"));
    QColor surface = toQColor(ThemeContextX::scheme(this).surface);
    cover_->setStyleSheet(QStringLiteral("#provider_card_cover{background:rgba(%1,%2,%3,0.5);border-radius:12px;}")
                              .arg(surface.red())
                              .arg(surface.green())
                              .arg(surface.blue()));
    auto* centre = new QVBoxLayout(cover_);
    centre->addWidget(new parts::BusySpinner(20, parts::IconTone::primary, cover_), 0, Qt::AlignCenter);
    // Keeps mouse events on the cover from being passed to the card beneath it, its parent.
    cover_->setAttribute(Qt::WA_NoMousePropagation);
    // Sized by hand for now; resizeEvent keeps it in step from here on.
    cover_->setGeometry(rect());
    cover_->raise();
    // A child made after its parent became visible stays hidden until it is shown explicitly.
    cover_->show();
  }

  // Names the capability the default controls act for, in the label as well as in the object name.
  ProviderCapability section_;
  std::function<void()> onTap_;
  std::function<void(const QString&)> onAction_;
  // Set by the page apart from cover_, and asked before the tap handler is called.
  bool covered_ = false;
  // What is on screen now, kept so that show() can tell whether anything changed.
  std::optional<Shown> shown_;
  QHBoxLayout* row_ = nullptr;
  QWidget* tile_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* source_ = nullptr;
  QToolButton* star_ = nullptr;  // none where the section has no default
  QLabel* defaultBadge_ = nullptr;
  QLabel* modelIcon_ = nullptr;
  QLabel* model_ = nullptr;
  QWidget* chips_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QLabel>> capabilityChips_;
  QLabel* group_ = nullptr;
  StatusPillLabel* pill_ = nullptr;
  // A QPointer, because the spinner comes and goes with each action and has to read as null after
  // deletion.
  QPointer<parts::BusySpinner> spinner_;
  QToolButton* menuButton_ = nullptr;
  QAction* test_ = nullptr;
  QAction* setDefault_ = nullptr;  // none where the section has no default
  QAction* toggle_ = nullptr;
  QAction* delete_ = nullptr;
  ProviderValidationReportCard* report_ = nullptr;
  QPointer<QFrame> cover_;
};

// A capability's section: its heading with the count, then a card per provider.
class ProviderSectionView final : public QWidget {
 public:
  // Builds the heading line first and then gives the same column to the card list, so the cards
  // come below the heading.
  ProviderSectionView(ModelProviderSettingsPage* page, QWidget* parent) : QWidget(parent), page_(page) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::md);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::md);
    icon_ = providerIcon(this, QString(), 20, QColor());
    head->addWidget(icon_);
    title_ = providerColouredLabel(this, QString(), QColor(), 15, true);
    head->addWidget(title_);
    count_ = providerBadge(this, QString(), QColor());
    head->addWidget(count_);
    head->addStretch(1);
    column->addLayout(head);
    cards_ = std::make_unique<core::widgets::KeyedRowList<ProviderCard>>(column);
  }

  // Called on every page update. It redraws the heading only on a change and leaves the cards to
  // sync, which passes each one to showCard.
  void show(ProviderCapability capability, const QList<ProviderDetail>& providers, const DefaultModels& defaults,
            const ProviderTable& table, int themeTurn, const std::function<void(ProviderCard&, const ProviderCard::Shown&,
                                                                                 ProviderCapability)>& showCard) {
    const auto look = providerCapabilityPresentation(capability);
    setObjectName(QStringLiteral("provider_section_") + look.shortLabel.toLower());
    const HeadShown head{providers.size(), table, themeTurn};
    // headShown_ is empty before the first call and so differs from any value, which makes the
    // first heading draw.
    if (head != headShown_) {
      headShown_ = head;
      const QColor colour = providerToneColour(this, look.tone);
      core::theme::MaterialIcons::setOn(icon_, look.icon, 20, colour);
      core::widgets::setPlainText(title_, providerText(table, look.fullName));
      styleProviderLabel(title_, colour, 15, true);
      core::widgets::setPlainText(count_, QString::number(providers.size()));
      styleProviderBadge(count_, colour);
    }
    // The map may hold no default for this capability; then no card of the section is marked.
    const auto found = defaults.find(capability);
    // 400 pixels of the page's width are set aside before the rest is compared with the limit. A
    // page 1000 wide leaves 600; one 300 wide leaves 0, not a negative number.
    const bool pillText = page_ && std::max(0, page_->width() - 400) > kStatusPillTextRoom;
    // Cards are matched by provider id, so a provider whose status or model changed keeps its
    // card, and with it the focus and an open menu.
    cards_->sync(
        providers, [](const ProviderDetail& provider) { return provider.providerId; },
        [this, capability](const ProviderDetail& provider) { return new ProviderCard(provider.providerId, capability, this); },
        [&](ProviderCard& card, const ProviderDetail& provider) {
          const bool isDefault = found != defaults.end() && found->second == provider.providerId;
          // Compared by provider id alone, so a provider listed in several sections is covered in
          // each of them while an action runs.
          const bool operating = page_ && page_->operatingProvider() == provider.providerId;
          showCard(card, ProviderCard::Shown{provider, isDefault, operating, pillText, table, themeTurn}, capability);
        });
  }

 private:
  // What the heading's look depends on: the count, the language and the theme turn.
  struct HeadShown final {
    qsizetype count = 0;
    ProviderTable table;
    int themeTurn = 0;
    bool operator==(const HeadShown&) const = default;
  };
  QPointer<ModelProviderSettingsPage> page_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
  std::optional<HeadShown> headShown_;
  std::unique_ptr<core::widgets::KeyedRowList<ProviderCard>> cards_;
};

// ---- Unified models ----

// One line of the unified list: a worker type's heading, a source's heading or a model's card.
struct UnifiedLine final {
  enum class Kind { group, source, model };
  Kind kind = Kind::group;
  WorkerType workerType = WorkerType::unspecified;
  // Stays 0 on a model's line, where nothing reads it.
  int count = 0;  // models of the worker type or of the source
  // Left unspecified on a worker type's heading, which stands above all its sources.
  ModelSource source = ModelSource::unspecified;
  UnifiedModelEntry entry;

  // Names a line so that its view can be kept between updates. The kind comes first, so a key
  // never passes from a heading to a model's card, which need different views. Worker and source
  // are included because the same model id may come up under several of them: wire name "w" with
  // number 3, source 1 and model "m" give "model:w:3:1:m".
  [[nodiscard]] QString key() const {
    const QString worker = workerTypeWireName(workerType) + QLatin1Char(':') + QString::number(static_cast<int>(workerType));
    switch (kind) {
      case Kind::group: return QStringLiteral("group:") + worker;
      case Kind::source: return QStringLiteral("source:") + worker + QLatin1Char(':') + QString::number(static_cast<int>(source));
      // Leaves the switch for the return below, so that every path of the function returns a
      // value.
      case Kind::model: break;
    }
    return QStringLiteral("model:") + worker + QLatin1Char(':') + QString::number(static_cast<int>(source)) + QLatin1Char(':') +
           entry.modelId;
  }
};

// The common face of headings and model cards, so that the section can fill its rows without
// asking for their kind.
class UnifiedLineView : public QFrame {
 public:
  using QFrame::QFrame;
  virtual void show(const UnifiedLine& line, const ProviderTable& table) = 0;
};

namespace {

// Serves both heading levels. The flag is fixed when the view is made and has to fit the kind of
// line shown in it, which the kind prefix in the key ensures.
class UnifiedHeadView final : public UnifiedLineView {
 public:
  explicit UnifiedHeadView(bool group, QWidget* parent) : UnifiedLineView(parent), group_(group) {
    auto* row = new QHBoxLayout(this);
    // The worker type's heading stands apart from what comes before it; a source's is indented.
    row->setContentsMargins(group ? 0 : 8, group ? 6 : 0, 0, 0);
    row->setSpacing(Spacing::sm);
    icon_ = providerIcon(this, QString(), group ? 18 : 16, QColor());
    row->addWidget(icon_);
    title_ = providerColouredLabel(this, QString(), QColor(), 13, true);
    row->addWidget(title_);
    count_ = providerBadge(this, QString(), QColor(), group ? 0 : 0.1);
    row->addWidget(count_);
    row->addStretch(1);
  }

  void show(const UnifiedLine& line, const ProviderTable& table) override {
    // The worker type's heading is done in this branch and leaves early; what follows draws a
    // source's heading.
    if (group_) {
      const QColor primary = providerToneColour(this, ProviderTone::primary);
      const auto worker = unifiedWorkerPresentation(line.workerType);
      const auto& scheme = ThemeContextX::scheme(this);
      core::theme::MaterialIcons::setOn(icon_, worker.icon, 18, primary);
      core::widgets::setPlainText(title_, providerText(table, worker.title, {{"name", workerTypeWireName(line.workerType)}}));
      styleProviderLabel(title_, primary, 13, true);
      // The worker type's count is written out as a phrase, a source's as a bare number.
      core::widgets::setPlainText(count_, txt(table, "settings.ai.unified.model_count", "{count} 个模型", {{"count", line.count}}));
      styleProviderBadge(count_, toQColor(scheme.onPrimaryContainer), 0, 0,
                         QStringLiteral("background:%1;").arg(toQColor(scheme.primaryContainer).name()));
      return;
    }
    const auto look = unifiedSourcePresentation(line.source);
    const QColor colour = providerToneColour(this, look.tone);
    core::theme::MaterialIcons::setOn(icon_, look.icon, 16, colour);
    core::widgets::setPlainText(title_, providerText(table, look.label));
    styleProviderLabel(title_, colour, 12, true);
    core::widgets::setPlainText(count_, QString::number(line.count));
    styleProviderBadge(count_, colour);
  }

 private:
  bool group_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
};

class UnifiedModelView final : public UnifiedLineView {
 public:
  explicit UnifiedModelView(QWidget* parent) : UnifiedLineView(parent) {
    core::theme::setVariant(this, "surface", "card");
    auto* cardColumn = new QVBoxLayout(this);
    cardColumn->setContentsMargins(Insets::all(Spacing::mdPlus));
    cardColumn->setSpacing(Spacing::none);
    // The view is itself the card, so card_ is just another name for this object and owns nothing
    // extra.
    card_ = this;
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::md);
    star_ = providerIcon(card_, QString(), 16, QColor());
    row->addWidget(star_);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(Spacing::sm);
    name_ = providerColouredLabel(card_, QString(), QColor(), 13, true);
    nameLine->addWidget(name_);
    badge_ = providerBadge(card_, QString(), QColor(), 0);
    nameLine->addWidget(badge_);
    nameLine->addStretch(1);
    lines->addLayout(nameLine);
    id_ = providerColouredLabel(card_, QString(), QColor(), 11);
    lines->addWidget(id_);
    row->addLayout(lines, 1);
    source_ = providerBadge(card_, QString(), QColor(), 0.12);
    row->addWidget(source_);
    dot_ = new QFrame(card_);
    dot_->setFixedSize(6, 6);
    row->addWidget(dot_);
    cardColumn->addLayout(row);
    // Assistive technology meets each model as an item of a list and not as a loose frame.
    providerAccessible(card_, QAccessible::ListItem);
  }

  void show(const UnifiedLine& line, const ProviderTable& table) override {
    const auto& entry = line.entry;
    const auto& scheme = ThemeContextX::scheme(this);
    const QColor primary = providerToneColour(this, ProviderTone::primary);
    card_->setObjectName(QStringLiteral("unified_model_") + core::debug::MCPDebugKeys::slug(entry.modelId));
    star_->setVisible(entry.isDefault);
    // The icon is drawn only for the default model, since the star is hidden on the others.
    if (entry.isDefault) core::theme::MaterialIcons::setOn(star_, QStringLiteral("star"), 16, primary);
    core::widgets::setPlainText(name_, entry.displayName);
    styleProviderLabel(name_, toQColor(scheme.onSurface), 13, true);
    badge_->setVisible(entry.isDefault);
    core::widgets::setPlainText(badge_, txt(table, "common.default", "默认"));
    styleProviderBadge(badge_, toQColor(scheme.onPrimaryContainer), 0, 0,
                       QStringLiteral("background:%1;").arg(toQColor(scheme.primaryContainer).name()));
    core::widgets::setPlainText(id_, entry.modelId);
    styleProviderLabel(id_, toQColor(ThemeContextX::semantic(this).textMuted), 11);
    showSourceBadge(source_, entry.processingBoundary, table);
    // A radius of 3 on a frame of 6 by 6 pixels makes a full circle. Its colour tells whether the
    // model is available.
    const QString dot = QStringLiteral("background:%1;border-radius:3px;")
                            .arg(providerToneColour(this, entry.available ? ProviderTone::success : ProviderTone::neutral).name());
    // Compared first to spare Qt restyling the frame when the colour is the same.
    if (dot_->styleSheet() != dot) dot_->setStyleSheet(dot);
    card_->setAccessibleName(entry.displayName);
  }

 private:
  QFrame* card_ = nullptr;
  QLabel* star_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* id_ = nullptr;
  QLabel* source_ = nullptr;
  QFrame* dot_ = nullptr;
};

// A state line under the description: an icon and a text, with room for a button after them.
QWidget* unifiedStateRow(QWidget* parent, QLabel** icon, QLabel** text, QHBoxLayout** layout) {
  // Hands back the icon, the text and the layout through the pointers, and the layout is left open
  // at its end: the caller adds its button, if any, and the closing stretch.
  auto* row = new QWidget(parent);
  *layout = new QHBoxLayout(row);
  (*layout)->setContentsMargins(Insets::none);
  (*layout)->setSpacing(Spacing::sm);
  *icon = providerIcon(row, QString(), 18, QColor());
  (*layout)->addWidget(*icon);
  *text = providerColouredLabel(row, QString(), QColor(), 13);
  (*layout)->addWidget(*text);
  return row;
}

}  // namespace

// Builds the heading, the failure and empty rows and an empty layout for the lines. Contents come
// later, from updateView.
UnifiedModelsSection::UnifiedModelsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("unified_models_section"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Spacing::none, Spacing::xl, Spacing::none, Spacing::none);
  column_->setSpacing(Spacing::md);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  headIcon_ = providerIcon(this, QString(), 20, QColor());
  head->addWidget(headIcon_);
  headTitle_ = providerColouredLabel(this, QString(), QColor(), 15, true);
  head->addWidget(headTitle_);
  headTag_ = providerColouredLabel(this, QString(), QColor(), 11);
  head->addWidget(headTag_);
  head->addStretch(1);
  column_->addLayout(head);
  description_ = providerColouredLabel(this, QString(), QColor(), 12);
  description_->setWordWrap(true);
  column_->addWidget(description_);

  QHBoxLayout* failedRow = nullptr;
  failed_ = unifiedStateRow(this, &failedIcon_, &failedText_, &failedRow);
  retry_ = new QPushButton(failed_);
  retry_->setObjectName(QStringLiteral("unified_models_retry"));
  core::theme::setVariant(retry_, "variant", "text");
  retry_->setCursor(Qt::PointingHandCursor);
  // Invalidating the provider makes it load again, and the watch in updateView then follows the
  // new state. There may be no scope, hence the test.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) container->invalidate(allUnifiedModelsProvider);
  });
  failedRow->addWidget(retry_);
  failedRow->addStretch(1);
  column_->addWidget(failed_);
  QHBoxLayout* emptyRow = nullptr;
  empty_ = unifiedStateRow(this, &emptyIcon_, &emptyText_, &emptyRow);
  emptyRow->addStretch(1);
  column_->addWidget(empty_);
  // Both rows stay hidden until the first show() has decided which state applies.
  failed_->hide();
  empty_->hide();

  // The lines get a layout of their own, so that syncing them by index does not meet the heading,
  // the state rows or the spinner in column_.
  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(Insets::none);
  lines->setSpacing(column_->spacing());
  column_->addLayout(lines);
  lines_ = std::make_unique<core::widgets::KeyedRows>(lines);
  core::theme::onThemeChange(this, [this] {
    // Without the new turn the scheduled update would find an equal Shown value and return before
    // repainting anything in the new colours.
    ++themeTurn_;
    scheduleUpdate();
  });
}

UnifiedModelsSection::~UnifiedModelsSection() = default;

// Boils the watched state down to a comparable value and calls show() only when it differs from
// what is on screen.
void UnifiedModelsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto models = watch(allUnifiedModelsProvider);
  // Loading counts only while there is nothing to show yet. A reload with an earlier list keeps
  // that list visible, without a spinner.
  const bool loading = models.isLoading() && !models.hasValue();
  // An error shows only once loading has ended. A retry without a value therefore shows the
  // spinner, and a retry with an old value shows that old list until the answer is in.
  const bool failed = !loading && models.hasError() && !models.isLoading();
  const auto* list = models.valuePtr();
  // Holds a copy of the list, because the comparison at the next update needs the old entries
  // after the state has moved on.
  Shown shown{loading, failed, list ? std::optional(*list) : std::nullopt, table, themeTurn_};
  if (shown == shown_) return;
  shown_ = shown;
  show(table, loading, failed, list);
}

// Draws one of four states: spinner, failure row, empty row or the model lines. The conditions
// below exclude each other, so two of them are not shown together.
void UnifiedModelsSection::show(const ProviderTable& table, bool loading, bool failed,
                                const QList<UnifiedModelEntry>* list) {
  const QColor primary = providerToneColour(this, ProviderTone::primary);
  const QColor muted = toQColor(ThemeContextX::semantic(this).textMuted);
  core::theme::MaterialIcons::setOn(headIcon_, QStringLiteral("hub"), 20, primary);
  core::widgets::setPlainText(headTitle_, txt(table, "settings.ai.unified.title", "统一模型列表"));
  styleProviderLabel(headTitle_, primary, 15, true);
  QColor tagColour = primary;
  tagColour.setAlphaF(0.7);
  core::widgets::setPlainText(headTag_, txt(table, "settings.ai.unified.cross_source", "跨来源"));
  styleProviderLabel(headTag_, tagColour, 11);
  core::widgets::setPlainText(description_, txt(table, "settings.ai.unified.desc",
                            "上方已配置的 Provider 及其模型会出现在此处，同时也包含本地插件和 LAN 节点自动发现的模型"));
  styleProviderLabel(description_, muted, 12);

  // The spinner runs only while the list loads.
  if (loading && !spinner_) {
    spinner_ = new parts::BusySpinner(18, parts::IconTone::primary, this);
    // Placed just before the failure row, so the spinner appears under the description, where the
    // other states appear too.
    column_->insertWidget(column_->indexOf(failed_), spinner_, 0, Qt::AlignHCenter);
  } else if (!loading) {
    // Does nothing when no spinner exists; otherwise the spinner is gone and its pointer null
    // before the next load.
    delete spinner_;
  }
  failed_->setVisible(failed);
  if (failed) {
    core::theme::MaterialIcons::setOn(failedIcon_, QStringLiteral("cloud_off"), 18, muted);
    core::widgets::setPlainText(failedText_, txt(table, "settings.ai.unified.load_failed", "模型列表加载失败"));
    styleProviderLabel(failedText_, muted, 13);
    retry_->setText(txt(table, "common.retry", "重试"));
  }
  // A missing list counts as an empty one, so the section is not left blank when there is neither
  // a value, nor an error, nor a load under way.
  const bool none = !loading && !failed && (list == nullptr || list->isEmpty());
  empty_->setVisible(none);
  if (none) {
    core::theme::MaterialIcons::setOn(emptyIcon_, QStringLiteral("inventory_2"), 18, muted);
    core::widgets::setPlainText(emptyText_, txt(table, "settings.ai.unified.empty", "暂无可用模型"));
    styleProviderLabel(emptyText_, muted, 13);
  }

  // Flattens the groups into one list in display order. A worker type with two sources of two and
  // one models gives six lines: its heading, a source, two models, a source, one model. While
  // loading or after a failure the list stays empty, which clears the old rows.
  QList<UnifiedLine> shown;
  if (!loading && !failed && list != nullptr) {
    for (const auto& group : groupUnifiedModels(*list)) {
      shown.append({UnifiedLine::Kind::group, group.workerType, group.total});
      for (const auto& source : group.sources) {
        // The cast is needed because size() is a qsizetype and brace initialisation does not allow
        // narrowing to int.
        shown.append({UnifiedLine::Kind::source, group.workerType, static_cast<int>(source.entries.size()), source.source});
        for (const auto& entry : source.entries) {
          shown.append({UnifiedLine::Kind::model, group.workerType, 0, source.source, entry});
        }
      }
    }
  }
  QStringList keys;
  for (const auto& line : shown) keys.append(line.key());
  // Makes a view for a key that has none yet, with the class that fits the line's kind.
  lines_->setKeys(keys, [&](qsizetype index) -> QWidget* {
    switch (shown[index].kind) {
      case UnifiedLine::Kind::group: return new UnifiedHeadView(true, this);
      case UnifiedLine::Kind::source: return new UnifiedHeadView(false, this);
      case UnifiedLine::Kind::model: break;
    }
    return new UnifiedModelView(this);
  });
  for (qsizetype i = 0; i < lines_->count(); ++i) {
    // Row i belongs to shown[i], since the keys were built in that order. The cast holds because
    // the function above makes only UnifiedLineView classes; a new kind of row must derive from it
    // as well.
    if (auto* view = static_cast<UnifiedLineView*>(lines_->at(i))) view->show(shown[i], table);
  }
}

// ---- Page ----

ModelProviderSettingsPage::ModelProviderSettingsPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("model_provider_settings_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  // The outer stack switches between the page itself and an add page laid over it. The inner
  // stack, body_, switches between the states of the provider list.
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);
  main_ = new QWidget(pages_);
  pages_->addWidget(main_);
  auto* column = new QVBoxLayout(main_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  QHBoxLayout* actions = nullptr;
  column->addWidget(parts::header(main_, &title_, &actions));
  refresh_ = parts::iconButton(main_, QStringLiteral("refresh"), QStringLiteral("provider_settings_refresh"));
  // Refresh loads the providers and the defaults, while the retry button on the failure view asks
  // for the providers alone.
  connect(refresh_, &QToolButton::clicked, this, [this] { reload(); });
  // In the header beside refresh: a button floating over the list would cover the providers' text.
  add_ = parts::button(main_, "filled", QStringLiteral("add"));
  add_->setObjectName(QStringLiteral("provider_settings_add"));
  actions->addWidget(add_);
  actions->addWidget(refresh_);

  // Holds four views: loading, failure, empty and the list. updateView picks one of them, and the
  // header above stays in place in every case.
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
  failureColumn->setSpacing(Spacing::lg);
  failureColumn->addStretch(1);
  failureColumn->addWidget(parts::iconLabel(failure_, QStringLiteral("error_outline"), 48, parts::IconTone::error), 0,
                           Qt::AlignHCenter);
  failureText_ = parts::textLabel(failure_, TextRole::bodyMedium, "error");
  failureText_->setAlignment(Qt::AlignHCenter);
  failureColumn->addWidget(failureText_);
  retry_ = parts::button(failure_, "filled", QStringLiteral("refresh"));
  retry_->setObjectName(QStringLiteral("provider_settings_retry"));
  connect(retry_, &QPushButton::clicked, this, [this] { (void)read(providerSettingsProvider.notifier()).refresh(); });
  failureColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  failureColumn->addStretch(1);
  body_->addWidget(failure_);

  empty_ = new QWidget(body_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(Spacing::md);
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
  listColumn_->setSpacing(Spacing::lg);
  // A separate layout for the sections, so that syncing them leaves the unified list and the
  // stretch below alone.
  sectionsColumn_ = new QVBoxLayout;
  sectionsColumn_->setSpacing(Spacing::xl);
  listColumn_->addLayout(sectionsColumn_);
  sections_ = std::make_unique<core::widgets::KeyedRowList<ProviderSectionView>>(sectionsColumn_);
  // Sits inside the scrolled list, so it is visible only while the page shows that list, which
  // takes at least one configured provider.
  listColumn_->addWidget(new UnifiedModelsSection(content));
  listColumn_->addStretch(1);
  body_->addWidget(list_);

  connect(add_, &QPushButton::clicked, this, [this] {
    // A handler set in openAddPage_ replaces the built-in way of showing the add page.
    if (openAddPage_) {
      openAddPage_(this);
      return;
    }
    // The add page covers this one like a pushed page and goes away when it leaves.
    auto* page = new AddProviderPage(pages_);
    // The closer is stored in the add page and may run late, so it holds both pages through guards
    // and does nothing when either is gone.
    QPointer<AddProviderPage> added(page);
    QPointer<ModelProviderSettingsPage> self(this);
    page->setCloser([self, added] {
      if (!self || !added) return;
      // Goes back to the main page before the add page leaves the stack, so that the stack does
      // not choose the next page itself.
      self->pages_->setCurrentWidget(self->main_);
      self->pages_->removeWidget(added);
      // The closer is called by the add page, so deleting it at once would destroy it while its
      // own code is still running.
      added->deleteLater();
    });
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
  });
  core::theme::onThemeChange(this, [this] {
    // The turn is handed down to sections and cards, where it makes otherwise equal values differ
    // and so forces the new colours.
    ++themeTurn_;
    scheduleUpdate();
  });
}

ModelProviderSettingsPage::~ModelProviderSettingsPage() = default;

// Starts the first load once there is a scope to read from. It is posted so that the states do not
// change in the middle of attaching, and the guard covers a page destroyed before the post runs.
void ModelProviderSettingsPage::attachedToScope() {
  QPointer<ModelProviderSettingsPage> self(this);
  core::async::post([self] {
    if (self) self->reload();
  });
}

// Starts both loads without waiting for either. The results are not used here; they reach the page
// through the states that updateView watches.
void ModelProviderSettingsPage::reload() {
  (void)read(providerSettingsProvider.notifier()).refresh();
  (void)read(defaultModelsProvider.notifier()).load();
}


// Holds at most one provider id, and an empty value ends the operation. The scheduled update
// covers or uncovers the cards.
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

  // Loading, failure and empty views are used only when there are no providers. When a refresh
  // runs or fails with a list at hand, the list stays on screen.
  if (state.providers.isEmpty()) {
    // Loading is asked before failure, so a retry shows the spinner even if the last failure is
    // still in the state.
    if (state.isLoading) {
      body_->setCurrentWidget(loading_);
    } else if (state.failure) {
      const QString key = providerSettingsFailureMessageKey(*state.failure);
      failureText_->setText(core::i18n::tr(table, key, providerMessageFallback(key)));
      body_->setCurrentWidget(failure_);
    } else {
      body_->setCurrentWidget(empty_);
    }
    // Drops the sections of the former list, since the sync below is not reached on this path.
    sections_->clear();
    return;
  }
  body_->setCurrentWidget(list_);
  const auto groups = state.grouped();
  // The groups are put into the fixed section order, whatever order grouped() gives. A capability
  // without providers gets no section.
  QList<std::pair<ProviderCapability, QList<ProviderDetail>>> shown;
  for (const auto capability : providerCapabilitySectionOrder()) {
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == capability; });
    if (it != groups.end()) shown.append({capability, it->second});
  }
  // The scrolled content is the parent of new sections, because list_ itself is only the frame
  // around it.
  QWidget* host = list_->widget();
  // Connects a card to the page and then shows its data. The handlers are set anew on each update,
  // so a click acts on the provider as last shown.
  const auto showCard = [this](ProviderCard& card, const ProviderCard::Shown& cardShown, ProviderCapability section) {
    const QPointer<ModelProviderSettingsPage> self(this);
    // Copied, because the handlers keep it beyond this call while cardShown is a reference to a
    // temporary value.
    const ProviderDetail provider = cardShown.provider;
    card.setOnTap([self, provider] {
      if (self) self->editProvider(provider);
    });
    card.setOnAction([self, provider, section](const QString& value) {
      // The task is dropped on purpose: a QCoro coroutine goes on without its Task object, and the
      // actions report their own failures.
      if (self) (void)self->dispatch(value, provider, section);
    });
    // Set on every update, even when show() finds nothing to redraw.
    card.setCovered(cardShown.operating);
    card.setObjectName(core::debug::MCPDebugKeys::providerCard(provider.providerId));
    card.show(cardShown);
  };
  // Sections are matched by capability name, so a refresh with the same capabilities keeps them
  // and their cards in place.
  sections_->sync(
      shown, [](const auto& group) { return providerCapabilityEnumName(group.first); },
      [this, host](const auto&) { return new ProviderSectionView(this, host); },
      [&](ProviderSectionView& section, const auto& group) {
        section.show(group.first, group.second, defaults, table, themeTurn_, showCard);
      });
}

// Matches the values sent by the card's act() and ignores others. The action is a reference, so it
// may be read only before the first co_await, as the comparisons are; the provider is taken by
// value to last through the wait.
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
  // Each action coroutine may resume after the page was destroyed, so the guard is made before the
  // first wait and tested right after it.
  QPointer<ModelProviderSettingsPage> self(this);
  // Covers the card before the request starts, so that a second action cannot be begun on it
  // meanwhile.
  setOperating(provider.providerId);
  auto& notifier = read(providerSettingsProvider.notifier());
  std::optional<ProviderSettingsFailure> failure;
  try {
    auto task = notifier.testProvider(provider.providerId);
    (void)co_await std::move(task);
  } catch (const ProviderSettingsException& e) {
    failure = e.failure();
  } catch (...) {
    // An exception without a failure code of its own is reported in full, and the user gets the
    // general validation message.
    reportProviderSettingsFailure(ProviderSettingsFailure::validateProvider, std::current_exception());
    failure = ProviderSettingsFailure::validateProvider;
  }
  // Comes before any use of a member: both showError and setOperating need a living page.
  if (!self) co_return;
  if (failure) showError(providerSettingsFailureMessageKey(*failure));
  // Reached after success and failure alike, so the card does not stay covered.
  setOperating(std::nullopt);
}

QCoro::Task<void> ModelProviderSettingsPage::setDefault(ProviderDetail provider, ProviderCapability section) {
  QPointer<ModelProviderSettingsPage> self(this);
  // Checked here too, although the star and the menu entry are disabled for such a provider. This
  // way the rule does not hang on the buttons' state alone, and the user is told the reason.
  if (!provider.isUsable()) {
    showError(QStringLiteral("settings.provider.validation.must_pass_first"));
    co_return;
  }
  auto task = read(defaultModelsProvider.notifier()).setDefault(section, provider.providerId);
  // The result is empty on success and otherwise holds the failure. This action does not mark the
  // provider as operating, so its card is not covered meanwhile.
  const auto failure = co_await std::move(task);
  if (!self) co_return;
  if (failure) {
    showError(providerSettingsFailureMessageKey(*failure));
    co_return;
  }
  // Read after the wait, so the message uses the language in force when it appears.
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
  // Marked only after the check above, whose early return would otherwise leave the card covered.
  setOperating(provider.providerId);
  // The opposite of what the card shows, through the list's store: the card shows the switch while
  // it is written and what the node agent holds after.
  auto task = read(providerSettingsProvider.notifier()).setProviderActive(provider.providerId, !provider.isActive);
  // Empty when the switch was kept. Otherwise it already is a message key, so it goes to showError
  // directly, without the mapping from a failure that the other actions need.
  const auto notKept = co_await std::move(task);
  if (!self) co_return;
  if (notKept) showError(*notKept);
  setOperating(std::nullopt);
}

QCoro::Task<void> ModelProviderSettingsPage::deleteProvider(ProviderDetail provider) {
  QPointer<ModelProviderSettingsPage> self(this);
  // Deleting needs a confirmation, and the name in the question tells which provider is meant.
  // Nothing is marked or sent yet.
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, core::i18n::tr(this, QStringLiteral("settings.ai.delete_provider"), QString::fromUtf8("删除 Provider")),
      core::i18n::tr(this, QStringLiteral("settings.ai.delete_confirm"),
                     QString::fromUtf8("确定要删除 \"{name}\" 吗？此操作不可撤销。"), {{"name", provider.name}}),
      {.confirmKey = QStringLiteral("provider_delete_confirm")});
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // Only an explicit yes goes on. A "no" is an optional holding false and a dialog closed without
  // an answer gives an empty one; neither equals true.
  if (!self || answer != std::optional<bool>(true)) co_return;
  // Marked after the answer, so the card is not covered while the question is still open.
  setOperating(provider.providerId);
  auto task = read(providerSettingsProvider.notifier()).removeProvider(provider.providerId);
  const auto failure = co_await std::move(task);
  if (!self) co_return;
  // After a failure the provider has not been confirmed as removed, so the message is shown and
  // the card is uncovered for another try.
  if (failure) showError(providerSettingsFailureMessageKey(*failure));
  setOperating(std::nullopt);
}

void ModelProviderSettingsPage::editProvider(const ProviderDetail& provider) {
  // Refuses to edit a provider while an action runs on it, in step with the cover on its card.
  // Other providers can still be opened, since only this one id is compared.
  if (operating_ == provider.providerId) return;
  openEditProviderDialog(this, provider);
}

}  // namespace features::agent
