/*
 * Runs a two-step page for creating an AI provider: choose a preset from a grid, then fill in a
 * form and submit it. Everything turns on preset_: updateView shows the grid while it is empty and
 * the form once it is set. Widgets of the form are built once; handlers change the state members
 * and then call showDynamic, which copies that state onto the widgets. submit validates, gathers
 * the fields into one addition, awaits the settings notifier and leaves only when validation
 * passed. Asynchronous work holds the page through QPointer, because the page can be destroyed
 * while a reply is pending.
 */
#include "features/agent/settings/presentation/providers/add_provider_page.h"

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
#include "core/widgets/keep_place.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/shimmer_loading.h"
#include "features/agent/domain/capabilities/provider_catalog.h"
#include "features/agent/settings/presentation/providers/provider_endpoint_rules.h"
#include "features/agent/settings/presentation/providers/provider_form_parts.h"
#include "features/agent/settings/presentation/providers/provider_model_field.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Whatever the gateway throws is reported with its original exception and then replaced by a
// ProviderSettingsException, so those who watch the presets meet one failure type. The flag
// carries the failure out of the handler, and an empty list is therefore returned only when the
// gateway itself gave one.
QCoro::Task<QList<ProviderPreset>> loadProviderPresets(core::state::Ref& ref) {
  auto* gateway = ref.watch(providerGatewayProvider);
  bool failed = false;
  QList<ProviderPreset> presets;
  try {
    presets = co_await gateway->listPresets();
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::loadPresets, std::current_exception());
    failed = true;
  }
  if (failed) throw ProviderSettingsException(ProviderSettingsFailure::loadPresets);
  co_return presets;
}

namespace {

QString txt(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Walks from the widget itself up through its parents to the nearest NavigationShell. The result
// is null for a page in a window of its own, and leave then closes that window instead.
core::router::Router* routerOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) return shell->router();
  }
  return nullptr;
}

// Any requirement other than required or optional counts as taking no credential. showDynamic,
// validate and submit share this test, so a key field that is hidden is neither checked nor sent.
bool asksForCredential(const ProviderPreset& preset) {
  return preset.credentialRequirement == ProviderCredentialRequirement::required ||
         preset.credentialRequirement == ProviderCredentialRequirement::optional;
}

// The grid tag colours of the add page.
ProviderTone gridTagTone(ProviderCapability capability) {
  // The switch has no default case; the return after it covers a value outside the listed ones.
  // Tones are not unique: llm and translation both use primary, so the badge text has to tell them
  // apart.
  switch (capability) {
    case ProviderCapability::textEmbedding: return ProviderTone::tertiary;
    case ProviderCapability::imageEmbedding: return ProviderTone::secondary;
    case ProviderCapability::llm: return ProviderTone::primary;
    case ProviderCapability::vlm: return ProviderTone::info;
    case ProviderCapability::rerank: return ProviderTone::warning;
    case ProviderCapability::speechToText: return ProviderTone::success;
    case ProviderCapability::textToSpeech: return ProviderTone::error;
    case ProviderCapability::translation: return ProviderTone::primary;
  }
  return ProviderTone::primary;
}

// A frame that behaves like a button: the left mouse button, the keyboard and the accessible press
// action all run the same callback. Strong focus lets it be reached by Tab as well as by click.
class PresetCard final : public QFrame {
 public:
  PresetCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    core::widgets::setAccessiblePress(this, [this] {
      if (onTap_) onTap_();
    });
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Other keys go on to QFrame, which leaves them unaccepted so that a parent widget can still
    // handle them.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// Defined here and not in the header because chips_ is a unique_ptr to a type the header only
// forward-declares; destroying it needs the complete type.
AddProviderPage::~AddProviderPage() = default;

AddProviderPage::AddProviderPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("add_provider_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::xl, Spacing::md);
  back_ = parts::iconButton(bar, QStringLiteral("arrow_back"), QStringLiteral("add_provider_back"));
  // One button serves both steps. With a preset chosen it returns to the grid, and without one it
  // leaves the page.
  connect(back_, &QToolButton::clicked, this, [this] {
    if (preset_) {
      backToGrid();
    } else {
      leave();
    }
  });
  barRow->addWidget(back_, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(Spacing::none);
  title_ = new QLabel(bar);
  core::theme::setTextRole(title_, TextRole::titleLarge);
  stepHint_ = parts::textLabel(bar, TextRole::bodySmall, "muted");
  titles->addWidget(title_);
  titles->addWidget(stepHint_);
  barRow->addLayout(titles, 1);
  column->addWidget(bar);

  steps_ = new QStackedWidget(this);
  column->addWidget(steps_, 1);
  QWidget* gridContent = nullptr;
  auto* gridScroll = parts::scrollColumn(steps_, 960, 24, &gridColumn_, &gridContent);
  grid_ = gridScroll;
  steps_->addWidget(gridScroll);
  // buildForm adds its scroll area to steps_, so the stack must exist before this call.
  buildForm();

  // The key groups are asked once, for the page's whole life.
  QPointer<AddProviderPage> self(this);
  // The scope is not there yet during construction: openAddProviderPage attaches it after the
  // constructor returns. Posting delays the request until the event loop runs again. If the page
  // is gone or still has no scope by then, the key groups are not requested.
  core::async::post([self] {
    if (!self || self->scope() == nullptr) return;
    // Page and gateway are passed as parameters, not captured, because a coroutine copies its
    // parameters into its own frame, whereas captures live in the lambda object, which is
    // destroyed when the posted function ends.
    auto load = [](QPointer<AddProviderPage> page, ProviderGateway* gateway) -> QCoro::Task<void> {
      QList<ProviderKeyGroup> groups;
      bool ok = true;
      try {
        groups = co_await gateway->listKeyGroups();
      } catch (...) {
        // A failure leaves keyGroups_ empty and shows no message: the key group is optional, and
        // showDynamic merely keeps its selector hidden.
        ok = false;
      }
      if (!page) co_return;
      if (ok) page->keyGroups_ = groups;
      // The reply may arrive while the grid is still showing. showDynamic then returns at once,
      // and the stored groups are picked up when a preset is chosen.
      page->showDynamic();
    };
    (void)load(self, self->read(providerGatewayProvider));
  });
  core::theme::onThemeChange(this, [this] {
    // Cards take their colours when they are created, so a new theme needs new cards. The counter
    // is part of GridShown, and raising it makes the comparison in updateView fail.
    ++themeTurn_;
    scheduleUpdate();
  });
}

// Creates the form's widgets a single time, so text already typed survives later updates. Labels
// set here are starting values: showDynamic sets them again in the current language, and it also
// supplies the credential and key labels, which depend on the preset and are left blank here.
void AddProviderPage::buildForm() {
  QWidget* content = nullptr;
  QVBoxLayout* column = nullptr;
  auto* scroll = parts::scrollColumn(steps_, 720, 24, &column, &content);
  form_ = scroll;
  column->setSpacing(Spacing::lg);
  dynamic_ = new QVBoxLayout;
  dynamic_->setSpacing(Spacing::md);
  column->addLayout(dynamic_);
  capabilitiesHeading_ = parts::textLabel(content, TextRole::titleSmall);
  dynamic_->addWidget(capabilitiesHeading_);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::sm);
  dynamic_->addLayout(chips);
  chips_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(chips);
  chips->addStretch(1);
  capabilityErrorLabel_ = parts::textLabel(content, TextRole::bodySmall, "error");
  capabilityErrorLabel_->setObjectName(QStringLiteral("provider_capability_required"));
  capabilityErrorLabel_->hide();
  dynamic_->addWidget(capabilityErrorLabel_);
  toolEditor_ = new ModelToolCapabilityEditor({}, std::nullopt, content);
  dynamic_->addWidget(toolEditor_);

  name_ = new ProviderFormField(QStringLiteral("name"), txt(this, "settings.provider.name", "名称 *"), content);
  column->addWidget(name_);
  alias_ = new ProviderFormField(QStringLiteral("alias"), txt(this, "settings.provider.alias_optional", "别名（可选）"), content);
  alias_->setHint(txt(this, "settings.provider.alias_hint", "如 default-embed"));
  column->addWidget(alias_);
  model_ = new ProviderModelField({.fieldIdentity = QStringLiteral("create_"),
                                   .fieldKey = core::debug::MCPDebugKeys::providerField(QStringLiteral("model"))},
                                  std::nullopt, content);
  column->addWidget(model_);
  modelExtras_ = new QWidget(content);
  modelExtrasColumn_ = new QVBoxLayout(modelExtras_);
  modelExtrasColumn_->setContentsMargins(Insets::none);
  modelExtrasColumn_->setSpacing(Spacing::md);
  modelNote_ = parts::textLabel(modelExtras_, TextRole::bodySmall, "secondary");
  modelExtrasColumn_->addWidget(modelNote_);
  ollamaHint_ = buildOllamaContextBudgetHint(modelExtras_, std::nullopt);
  ollamaHint_->hide();
  modelExtrasColumn_->addWidget(ollamaHint_);
  column->addWidget(modelExtras_);
  endpoint_ = new ProviderFormField(QStringLiteral("endpoint"), txt(this, "settings.provider.api_endpoint", "API 端点"), content);
  column->addWidget(endpoint_);
  region_ = new ProviderFormField(QStringLiteral("service_region"),
                                  txt(this, "settings.provider.service_region_optional", "服务区域（可选）"), content);
  region_->setHint(QStringLiteral("eastasia"));  // visible-text-ok: an example region id
  column->addWidget(region_);
  credentialId_ = new ProviderFormField(QStringLiteral("credential_id"), QString(), content);
  credentialId_->setNoSuggestions();
  column->addWidget(credentialId_);
  apiKey_ = new ProviderFormField(QStringLiteral("api_key"), QString(), content);
  apiKey_->setSecret();
  column->addWidget(apiKey_);
  keyGroupLabel_ = parts::textLabel(content, TextRole::labelLarge);
  column->addWidget(keyGroupLabel_);
  keyGroup_ = new QComboBox(content);
  keyGroup_->setObjectName(core::debug::MCPDebugKeys::providerField(QStringLiteral("key_group")));
  keyGroupLabel_->setBuddy(keyGroup_);
  // The activated signal comes only from a choice by the user, not from setCurrentIndex or clear.
  // showDynamic can therefore refill and reselect the box without overwriting keyGroupId_.
  connect(keyGroup_, &QComboBox::activated, this, [this](int index) {
    // The first row carries an empty id and stands for no group, so it is stored as nullopt and
    // not as an empty string.
    const QString id = keyGroup_->itemData(index).toString();
    keyGroupId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  });
  column->addWidget(keyGroup_);
  reportHolder_ = new QWidget(content);
  reportColumn_ = new QVBoxLayout(reportHolder_);
  reportColumn_->setContentsMargins(Insets::none);
  column->addWidget(reportHolder_);
  create_ = parts::button(content, "filled", QStringLiteral("check"));
  create_->setObjectName(QStringLiteral("provider_create"));
  // The returned task is dropped on purpose; submit handles its own failures and ignores a second
  // click while one creation is under way.
  connect(create_, &QPushButton::clicked, this, [this] { (void)submit(); });
  column->addWidget(create_);
  column->addStretch(1);
  steps_->addWidget(scroll);
}

// Watches the language and the presets, so a change of either leads back here. It first sets the
// title bar and the visible step, then remakes the grid if its inputs changed, and last refreshes
// the form, which needs the new language too. The grid is kept up to date even while the form is
// in front.
void AddProviderPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto presets = watch(presetListProvider);
  const auto t = [&](const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
  };
  if (preset_) {
    core::widgets::setPlainText(title_, t("settings.provider.configure", "配置 {name}", {{"name", preset_->displayName}}));
    stepHint_->setText(t("settings.provider.step_back_hint", "第 2 步 / 共 2 步 — 点击 ← 返回选择"));
    stepHint_->show();
    const QString backText = t("settings.provider.back_to_vendor", "返回选择");
    back_->setToolTip(backText);
    back_->setAccessibleName(backText);
    steps_->setCurrentWidget(form_);
  } else {
    title_->setText(t("settings.provider.select_vendor", "选择 AI 厂商"));
    stepHint_->hide();
    const QString backText = t("common.back", "返回");
    back_->setToolTip(backText);
    back_->setAccessibleName(backText);
    steps_->setCurrentWidget(grid_);
  }
  // The grid is made for one list of presets, language, look and width: only a change of those
  // makes it again, keeping the scroll and the focused card.
  const int available = std::max(200, gridColumn_->parentWidget()->width() > 0 ? std::min(960, width() - 48) : 900);
  // Each card counts as 200 pixels plus a gap of 12, and 12 is added once because the last card
  // needs no gap. A page 1000 wide gives min(960, 952) = 952, and 964 / 212 makes 4 columns; the
  // lower bound of 200 gives 212 / 212 = 1.
  const int columns = std::max(1, (available + 12) / (200 + 12));
  // Loading counts only while there is no value, so a reload keeps the cards on screen and does
  // not swap them for placeholders. An error counts only once loading has ended. The branches
  // below use the same tests in the same order; keep both in step, or the grid may not be remade
  // when its state changes.
  GridShown shown{presets.isLoading() && !presets.hasValue(), presets.hasError() && !presets.isLoading(),
                  presets.valuePtr() ? std::optional(*presets.valuePtr()) : std::nullopt, columns, table, themeTurn_};
  if (shown != gridShown_) {
    // Stores the new inputs so that the next update with equal ones skips the rebuild. Anything
    // new that the cards depend on must become a field of GridShown, or a change of it will not
    // show.
    gridShown_ = shown;
    core::widgets::rebuildKeepingPlace(gridColumn_, [&] {
      QWidget* host = gridColumn_->parentWidget();
      if (presets.isLoading() && !presets.hasValue()) {
        auto* rows = new QWidget(host);
        auto* rowsColumn = new QVBoxLayout(rows);
        for (int i = 0; i < 3; ++i) rowsColumn->addWidget(new core::widgets::ShimmerListTile(40, 160, 240, rows));
        gridColumn_->addWidget(new core::widgets::ShimmerLoading(rows, host));
      } else if (presets.hasError() && !presets.isLoading()) {
        gridColumn_->addStretch(1);
        gridColumn_->addWidget(providerIcon(host, QStringLiteral("cloud_off"), 48, providerToneColour(this, ProviderTone::neutral)),
                               0, Qt::AlignHCenter);
        auto* message = parts::textLabel(host, TextRole::bodyMedium, "secondary");
        message->setAlignment(Qt::AlignHCenter);
        message->setText(core::i18n::tr(table, QStringLiteral("settings.provider.failure.load_presets"),
                                        QString::fromUtf8("无法加载 AI 厂商列表")));
        gridColumn_->addWidget(message);
        auto* retry = parts::button(host, "outlined", QStringLiteral("refresh"));
        retry->setObjectName(QStringLiteral("provider_presets_retry"));
        retry->setText(t("common.retry", "重试"));
        // Invalidating is enough: the page watches this provider, so the new load comes back
        // through updateView. The scope is looked up at the time of the click and may be null.
        connect(retry, &QPushButton::clicked, this, [this] {
          if (auto* container = scope()) container->invalidate(presetListProvider);
        });
        gridColumn_->addWidget(retry, 0, Qt::AlignHCenter);
        gridColumn_->addStretch(1);
      } else if (const auto* list = presets.valuePtr()) {
        auto* gridHost = new QWidget(host);
        auto* grid = new QGridLayout(gridHost);
        grid->setContentsMargins(Insets::none);
        grid->setSpacing(Spacing::lg);
        const int available = std::max(200, gridColumn_->parentWidget()->width() > 0 ? std::min(960, width() - 48) : 900);
        // The same sum as the one outside the lambda, so the cards are placed by the column count
        // that was recorded in gridShown_. Change both together.
        const int columns = std::max(1, (available + 12) / (200 + 12));
        const auto& scheme = ThemeContextX::scheme(this);
        QPointer<AddProviderPage> self(this);
        for (int i = 0; i < list->size(); ++i) {
          const auto preset = list->at(i);
          // The card keeps its own copy of the preset, so a click does not depend on the
          // provider's list still being the one the grid was made from.
          auto* card = new PresetCard(
              [self, preset] {
                if (self) self->selectPreset(preset);
              },
              gridHost);
          card->setObjectName(core::debug::MCPDebugKeys::providerPreset(preset.presetId));
          card->setAccessibleName(preset.displayName);
          card->setAccessibleDescription(preset.description);
          card->setMaximumWidth(200);
          card->setMinimumHeight(132);
          core::theme::setVariant(card, "surface", "card");
          auto* cardColumn = new QVBoxLayout(card);
          cardColumn->setContentsMargins(Insets::all(Spacing::lg));
          cardColumn->setSpacing(Spacing::sm);
          const auto tile = providerBackendTile(preset.backendType);
          cardColumn->addWidget(providerIconTile(card, tile.icon, providerToneColour(card, tile.tone), 36));
          auto* name = providerColouredLabel(card, preset.displayName, toQColor(scheme.onSurface), 14, true);
          cardColumn->addWidget(name);
          auto* description = providerColouredLabel(card, preset.description,
                                                    toQColor(ThemeContextX::semantic(this).textSecondary), 11);
          description->setWordWrap(true);
          // Cuts the description off after two lines so that cards stay similar in height: a line
          // spacing of 15 gives 15 * 2 + 4 = 34 pixels. The full text remains available as the
          // card's accessible description.
          description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
          cardColumn->addWidget(description);
          auto* tags = new QHBoxLayout;
          tags->setSpacing(Spacing::xs);
          // At most three badges fit in a card. A preset with five capabilities shows its first
          // three, and one with none shows no badge.
          for (int c = 0; c < std::min<qsizetype>(3, preset.supportedCapabilities.size()); ++c) {
            const auto capability = preset.supportedCapabilities[c];
            tags->addWidget(providerBadge(card, providerCapabilityShortLabel(table, capability),
                                          providerToneColour(card, gridTagTone(capability)), 0.1));
          }
          tags->addStretch(1);
          cardColumn->addLayout(tags);
          cardColumn->addStretch(1);
          // Fills row by row: with 4 columns, the card at index 5 goes to row 5 / 4 = 1 and column
          // 5 % 4 = 1.
          grid->addWidget(card, i / columns, i % columns);
        }
        gridColumn_->addWidget(gridHost);
        gridColumn_->addStretch(1);
      }
    });
  }
  if (preset_) showDynamic();
}

// Starts the form for a preset. Key, credential id, region, capabilities, tool settings, errors
// and the last report are cleared, so nothing typed or shown for an earlier preset carries over
// into them; name and endpoint take the preset's defaults. Choosing the same preset again resets
// these fields too.
void AddProviderPage::selectPreset(const ProviderPreset& preset) {
  apiKey_->setText(QString());
  credentialId_->setText(QString());
  region_->setText(QString());
  preset_ = preset;
  name_->setText(preset.displayName);
  endpoint_->setText(preset.defaultApiEndpoint);
  capabilities_.clear();
  capabilitySourceModel_.reset();
  lastReport_.reset();
  manualOverride_ = manualToolCalls_ = manualParallelToolCalls_ = false;
  capabilityError_ = false;
  for (auto* field : {name_, alias_, endpoint_, region_, credentialId_, apiKey_}) field->setError(std::nullopt);
  model_->setError(QString());

  QList<ProviderModelOption> options;
  // The detailed options win when there are any, since they also carry capabilities. The plain id
  // list is only a fallback, and a model chosen from it brings no capabilities along.
  if (!preset.recommendedModelOptions.isEmpty()) {
    for (const auto& option : preset.recommendedModelOptions) options.append({option.modelId, QString()});
  } else {
    for (const auto& id : preset.recommendedModels) options.append({id, QString()});
  }
  QPointer<AddProviderPage> self(this);
  // The identity contains the preset id, as in create_custom_openai, so it differs from preset to
  // preset while the field key stays the same. The callbacks go through self because the page may
  // be gone when they run.
  model_->reconfigure({.fieldIdentity = QStringLiteral("create_") + preset.presetId,
                       .fieldKey = core::debug::MCPDebugKeys::providerField(QStringLiteral("model")),
                       .options = options,
                       .onChanged =
                           [self](const QString& text) {
                             if (self) self->manualModelChanged(text);
                           },
                       .onSelected =
                           [self](const QString& text) {
                             // The preset may have been dropped by backToGrid, so it is checked
                             // before its options are searched. The options are read from preset_
                             // at the time of the choice, and the first one with this model id
                             // supplies the capabilities.
                             if (!self || !self->preset_) return;
                             for (const auto& option : self->preset_->recommendedModelOptions) {
                               if (option.modelId == text) {
                                 self->selectModel(text, option.capabilities);
                                 return;
                               }
                             }
                             self->selectModel(text, std::nullopt);
                           }});
  scheduleUpdate();
}

void AddProviderPage::backToGrid() {
  // Clearing the preset is all that is needed to change step: the next updateView brings the grid
  // to the front, and showDynamic does nothing without a preset. The fields are left alone here,
  // since selectPreset resets them.
  preset_.reset();
  scheduleUpdate();
}

void AddProviderPage::selectModel(const QString& model, const std::optional<QList<ProviderCapability>>& capabilities) {
  // The text goes in before the capabilities. Should the field report this change through
  // onChanged, manualModelChanged may clear the selection, and the lines below then still have the
  // last word.
  model_->setText(model);
  if (capabilities) {
    capabilitySourceModel_ = model;
    capabilities_ = *capabilities;
    capabilityError_ = false;
  } else {
    // Nothing is known about this model's capabilities, so the earlier selection is dropped and
    // the user has to pick at least one before submitting.
    capabilitySourceModel_.reset();
    capabilities_.clear();
  }
  showDynamic();
}

void AddProviderPage::manualModelChanged(const QString& text) {
  // Drops capabilities that no longer belong to the model text. After choosing a model m1, an echo
  // of m1 changes nothing, but typing m1x clears both the source and the selection. The next
  // keystroke then stops at the second test, as nothing is left to clear. A selection made by hand
  // has no source model and is cleared by an edit as well.
  if (capabilitySourceModel_ == text) return;
  if (!capabilitySourceModel_ && capabilities_.isEmpty()) return;
  capabilitySourceModel_.reset();
  capabilities_.clear();
  showDynamic();
}

void AddProviderPage::toggleCapability(ProviderCapability capability, bool on) {
  // Removing first keeps the list free of duplicates even if the same state is reported twice. A
  // capability that is switched on goes to the end, so the list follows the order of choosing.
  capabilities_.removeAll(capability);
  if (on) capabilities_.append(capability);
  // After a change by hand the selection is no longer the one recommended for the model, so the
  // link to that model is cut.
  capabilitySourceModel_.reset();
  capabilityError_ = false;
  showDynamic();
}

// The parts of the form that follow the preset and the page state: chips, the tool editor,
// which credential fields show, the key groups and the last report.
void AddProviderPage::showDynamic() {
  // Can be called at any time and as often as needed, since it only copies state onto widgets.
  // Without a preset there is nothing to show.
  if (!preset_) return;
  // Uses read and not watch because this also runs from signal handlers and replies, outside
  // updateView. Language changes still arrive, as updateView watches the table and calls this
  // method.
  const auto table = scope() != nullptr ? read(core::i18n::effectiveI18nProvider) : std::optional<core::i18n::I18nService>();
  const auto t = [&](const char* key, const char* fallback) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  const auto& preset = *preset_;
  capabilitiesHeading_->setText(t("settings.provider.capabilities", "能力"));
  QPointer<AddProviderPage> self(this);
  // Chips are matched by the capability's enum name. The first lambda after the key makes a chip
  // and the second refreshes it. Both use table by reference, which holds only during this call,
  // so the longer-lived toggled handler captures just self and the capability.
  chips_->sync(
      preset.supportedCapabilities, [](ProviderCapability capability) { return providerCapabilityEnumName(capability); },
      [this, self, &table](ProviderCapability capability) {
        auto* chip = providerCapabilityChip(this, capability, providerCapabilityEnumName(capability),
                                            providerText(table, providerCapabilityPresentation(capability).fullName), true);
        connect(chip, &QPushButton::toggled, this, [self, capability](bool on) {
          if (self) self->toggleCapability(capability, on);
        });
        return chip;
      },
      [this, &table](QPushButton& chip, ProviderCapability capability) {
        chip.setText(
            core::widgets::escapeMnemonics(providerText(table, providerCapabilityPresentation(capability).fullName)));
        // setChecked would otherwise emit toggled and run toggleCapability, which cuts the link to
        // the source model and calls showDynamic again from within this loop.
        const QSignalBlocker quiet(&chip);
        chip.setChecked(capabilities_.contains(capability));
      });
  capabilityErrorLabel_->setText(t("settings.provider.capability_required", "请至少选择一项能力"));
  capabilityErrorLabel_->setVisible(capabilityError_);
  ModelToolCapabilityEditorInput editor;
  // Only the custom_openai preset lets the user state tool support by hand. The source shown
  // follows manualOverride_, which selectPreset resets to false.
  editor.allowManualOverride = preset.presetId == u"custom_openai";
  editor.source = manualOverride_ ? ModelToolCapabilitySource::manualOverride : ModelToolCapabilitySource::conservativeFallback;
  editor.manualOverrideEnabled = manualOverride_;
  editor.supportsToolCalls = manualToolCalls_;
  editor.supportsParallelToolCalls = manualParallelToolCalls_;
  // The editor's callbacks run from inside the editor, and showDynamic calls show on that same
  // editor. Posting lets the callback return before the state changes and the editor is given new
  // input. The page is checked again when the posted step runs.
  const auto later = [self](std::function<void(AddProviderPage&)> change) {
    core::async::post([self, change = std::move(change)] {
      if (!self) return;
      change(*self);
      self->showDynamic();
    });
  };
  editor.onManualOverrideChanged = [later](bool on) {
    later([on](AddProviderPage& page) {
      page.manualOverride_ = on;
      // Turning the override off clears both answers, so turning it on again starts from no tool
      // support. In the same way, turning tool calls off below also turns parallel calls off,
      // since they make no sense alone.
      if (!on) page.manualToolCalls_ = page.manualParallelToolCalls_ = false;
    });
  };
  editor.onSupportsToolCallsChanged = [later](bool on) {
    later([on](AddProviderPage& page) {
      page.manualToolCalls_ = on;
      if (!on) page.manualParallelToolCalls_ = false;
    });
  };
  editor.onSupportsParallelToolCallsChanged = [later](bool on) {
    later([on](AddProviderPage& page) { page.manualParallelToolCalls_ = on; });
  };
  toolEditor_->show(std::move(editor), table);

  modelNote_->setText(t("settings.provider.model.saved_discovery", "保存后可在编辑 Provider 时从模型目录中选择模型"));
  showOllamaContextBudgetHint(ollamaHint_, table);
  ollamaHint_->setVisible(preset.backendType == kOllamaBackendType);

  region_->setVisible(providerShowsServiceRegion(preset.presetId));
  const bool credentials = asksForCredential(preset);
  const bool needsId = credentials && providerRequiresCredentialId(preset.presetId);
  credentialId_->setVisible(needsId);
  if (needsId) {
    const auto label = providerCredentialIdLabel(preset.presetId);
    credentialId_->setLabel(core::i18n::tr(table, QString::fromLatin1(label.key), QString::fromUtf8(label.fallback)));
  }
  // Hiding a field does not empty it. That is why validate and submit look at the preset's
  // requirement and not just at the text in the field.
  apiKey_->setVisible(credentials);
  const bool keyRequired = preset.credentialRequirement == ProviderCredentialRequirement::required;
  apiKey_->setLabel(keyRequired ? t("settings.provider.api_key", "API Key *")
                                : t("settings.provider.api_key_optional", "API Key（可选）"));
  name_->setLabel(t("settings.provider.name", "名称 *"));
  alias_->setLabel(t("settings.provider.alias_optional", "别名（可选）"));
  alias_->setHint(t("settings.provider.alias_hint", "如 default-embed"));
  endpoint_->setLabel(t("settings.provider.api_endpoint", "API 端点"));
  region_->setLabel(t("settings.provider.service_region_optional", "服务区域（可选）"));
  model_->applyTexts(table);

  // The selector stays hidden while the groups are loading, after a failed load and when the list
  // is empty.
  const bool groups = keyGroups_ && !keyGroups_->isEmpty();
  keyGroupLabel_->setVisible(groups);
  keyGroup_->setVisible(groups);
  if (groups) {
    keyGroupLabel_->setText(t("settings.provider.key_group_optional", "Key 轮询组（可选）"));
    core::widgets::setComboBoxTitle(keyGroup_, keyGroupLabel_->text());
    const QString none = t("settings.provider.no_key_group", "无 Key 轮询组");
    // The rows are refilled only when the groups differ from those shown. The count includes the
    // row for no group, so 3 groups make 4 rows, and a box that was never filled has 0 and does
    // not match.
    if (shownGroups_ != keyGroups_ || keyGroup_->count() != keyGroups_->size() + 1) {
      shownGroups_ = keyGroups_;
      keyGroup_->clear();
      keyGroup_->addItem(none, QString());
      for (const auto& group : *keyGroups_) keyGroup_->addItem(group.name, group.groupId);
    }
    // Set on each pass because the language can change without the groups changing, in which case
    // the refill above is skipped.
    keyGroup_->setItemText(0, none);
    // findData returns -1 for an id that is not in the list, and max turns that into row 0, the
    // row for no group.
    keyGroup_->setCurrentIndex(std::max(0, keyGroup_->findData(keyGroupId_.value_or(QString()))));
  }
  // One card, made for the first report: later reports and languages are shown on its lines.
  if (shownReport_ != lastReport_ || shownReportTable_ != table) {
    // Both the report and the language are remembered, because either one changes what the card
    // says.
    shownReport_ = lastReport_;
    shownReportTable_ = table;
    if (lastReport_ && report_ == nullptr) {
      report_ = new ProviderValidationReportCard(QStringLiteral("add_provider"), *lastReport_, false, table, reportHolder_);
      reportColumn_->addWidget(report_);
    } else if (lastReport_) {
      report_->show(*lastReport_, table);
    }
    // When selectPreset clears the report, the card is hidden but kept, ready for the next one.
    if (report_ != nullptr) report_->setVisible(lastReport_.has_value());
  }
  create_->setText(t("settings.provider.create", "创建 Provider"));
  create_->setAccessibleName(create_->text());
  create_->setEnabled(!submitting_);
}

// Checks all the fields without stopping at the first error, so the user sees every problem at
// once. Needs preset_ to be set, which submit makes sure of. Valid fields have their old error
// removed in the same pass.
bool AddProviderPage::validate() {
  const auto table = scope() != nullptr ? read(core::i18n::effectiveI18nProvider) : std::optional<core::i18n::I18nService>();
  const auto text = [&](const std::optional<QString>& key, const char* fallback = "") -> std::optional<QString> {
    if (!key) return std::nullopt;
    return core::i18n::tr(table, *key, QString::fromUtf8(fallback));
  };
  const auto& preset = *preset_;
  bool ok = true;
  const auto check = [&](ProviderFormField* field, std::optional<QString> message) {
    field->setError(message);
    if (message) ok = false;
  };
  check(name_, name_->text().trimmed().isEmpty() ? text(QStringLiteral("settings.provider.name_required"), "请输入名称")
                                                 : std::nullopt);
  if (!isValidProviderModelId(model_->text())) {
    model_->setError(core::i18n::tr(table, QStringLiteral("settings.provider.model.invalid"),
                                    QString::fromUtf8("请输入有效的模型 ID")));
    ok = false;
  } else {
    model_->setError(QString());
  }
  const bool credentials = asksForCredential(preset);
  // The endpoint is judged together with other fields: whether a key is in use, whether a key
  // group is chosen, and whether the backend demands an address. Text left in a hidden key field
  // is passed on as empty so that it cannot affect the result.
  ProviderEndpointFieldContext context{.apiKey = credentials ? apiKey_->text() : QString(),
                                       .providerKind = preset.presetId,
                                       .endpointRequired = preset.backendType == kCustomOpenAiBackendType,
                                       .usesKeyGroup = keyGroupId_.has_value()};
  const auto endpointKey = providerEndpointFieldErrorKey(endpoint_->text(), context);
  check(endpoint_, endpointKey ? std::optional(core::i18n::tr(table, *endpointKey, providerMessageFallback(*endpointKey))) : std::nullopt);
  if (credentials && providerRequiresCredentialId(preset.presetId)) {
    const auto key = providerCredentialIdErrorKey(credentialId_->text());
    check(credentialId_, key ? std::optional(core::i18n::tr(table, *key, providerMessageFallback(*key))) : std::nullopt);
  } else {
    // The credential id does not apply to this preset, so an earlier error is removed and the
    // hidden field cannot block the form.
    credentialId_->setError(std::nullopt);
  }
  if (credentials && preset.credentialRequirement == ProviderCredentialRequirement::required &&
      apiKey_->text().trimmed().isEmpty()) {
    check(apiKey_, text(QStringLiteral("settings.provider.api_key_required"), "请输入 API Key"));
  } else {
    apiKey_->setError(std::nullopt);
  }
  if (capabilities_.isEmpty()) {
    // Only the flag is set here. The message appears when submit calls showDynamic, and it goes
    // away once the user toggles a capability or picks a model with known ones.
    capabilityError_ = true;
    ok = false;
  }
  return ok;
}

QCoro::Task<void> AddProviderPage::submit() {
  // submitting_ stays set across the await below, so a second call during that time ends here and
  // the provider is not created twice.
  if (!preset_ || submitting_) co_return;
  QPointer<AddProviderPage> self(this);
  if (!validate()) {
    showDynamic();
    co_return;
  }
  submitting_ = true;
  showDynamic();
  // This reference is used only before the await. Going back to the grid while waiting resets
  // preset_, so the values are copied into the addition first, and edits made in the meantime do
  // not reach it.
  const auto& preset = *preset_;
  // Blank input becomes nullopt: an alias of two spaces is sent as no alias, and " a " is sent as
  // "a".
  const auto optionalText = [](const QString& text) -> std::optional<QString> {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  };
  const bool credentials = asksForCredential(preset);
  ProviderAddition addition;
  addition.presetId = preset.presetId;
  addition.backendType = preset.backendType;
  addition.name = name_->text().trimmed();
  addition.alias = optionalText(alias_->text());
  addition.capabilities = capabilities_;
  addition.modelName = model_->text().trimmed();
  addition.apiEndpoint = optionalText(endpoint_->text());
  addition.apiKey = credentials ? optionalText(apiKey_->text()) : std::nullopt;
  addition.serviceRegion = providerShowsServiceRegion(preset.presetId) ? optionalText(region_->text()) : std::nullopt;
  addition.credentialId =
      providerRequiresCredentialId(preset.presetId) ? optionalText(credentialId_->text()) : std::nullopt;
  addition.keyGroupId = keyGroupId_;
  // The two tool answers are sent only when the override is on; otherwise this part of the
  // addition is left unset.
  if (manualOverride_) {
    addition.manualToolCapabilityOverride =
        ModelToolCapabilityFacts{ModelToolCapabilitySource::manualOverride, manualToolCalls_, manualParallelToolCalls_};
  }
  auto& notifier = read(providerSettingsProvider.notifier());
  std::optional<ProviderMutationResult> result;
  std::optional<ProviderSettingsFailure> failure;
  try {
    result = co_await notifier.addProvider(std::move(addition));
  } catch (const ProviderSettingsException& e) {
    failure = e.failure();
  } catch (...) {
    reportProviderSettingsFailure(ProviderSettingsFailure::createProvider, std::current_exception());
    failure = ProviderSettingsFailure::createProvider;
  }
  // The page may have been closed during the wait, so no member may be touched before this check.
  if (!self) co_return;
  // Cleared for success and failure alike, before showDynamic, which enables the create button
  // from this flag.
  submitting_ = false;
  if (failure) {
    showDynamic();
    const QString key = providerSettingsFailureMessageKey(*failure);
    core::feedback::showError(this, core::i18n::tr(this, key, providerMessageFallback(key)));
    co_return;
  }
  // Getting this far means that nothing was thrown, so result holds a value. The report is shown
  // first and leaving comes last, because leave may close the page; if validation did not pass,
  // the form stays open with its text and the report.
  lastReport_ = result->validationReport;
  showDynamic();
  if (result->validationPassed) leave();
}

// Tries the ways out in order and stops at the first that applies: the closer set from outside,
// the router if it has a page to go back to, then the window. The returns matter, as going on
// would leave twice.
void AddProviderPage::leave() {
  if (close_) {
    close_();
    return;
  }
  if (auto* router = routerOf(this); router != nullptr && router->canPop()) {
    router->pop();
    return;
  }
  window()->close();
}

// The page has no parent and is therefore a window of its own, which deletes itself on closing.
// The scope is attached after construction but before the event loop runs the request posted by
// the constructor, so that request finds it. Without a scope around the context, the window still
// opens but does not ask for key groups.
void openAddProviderPage(QWidget* context) {
  auto* page = new AddProviderPage;
  if (auto* container = core::state::findScope(context)) core::state::attachScope(*page, *container);
  page->setAttribute(Qt::WA_DeleteOnClose);
  page->resize(960, 720);
  page->show();
}

}  // namespace features::agent

namespace features::agent {

// The extern declaration in the header gives this const object external linkage, so watching it in
// updateView and invalidating it from the retry button refer to one and the same provider.
const core::state::FutureProvider<QList<ProviderPreset>> presetListProvider(loadProviderPresets,
                                                                            {.name = "presetListProvider"});

}  // namespace features::agent
