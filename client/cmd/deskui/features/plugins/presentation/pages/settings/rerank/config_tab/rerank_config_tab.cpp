/*
 * Builds the two settings tabs of the rerank plugin: one lists its features and reported models,
 * the other shows a service summary and a hardware monitor. Both constructors make the widgets
 * once, mostly with empty texts, and updateView later fills in translated texts and live data. In
 * the configuration tab, the runtime status for the rerank worker type decides which part is
 * visible, and its model snapshots flow through a keyed list into the tiles. The refresh button
 * invalidates that same status, so new data comes back through updateView instead of being written
 * to the widgets directly.
 */
#include "features/plugins/presentation/pages/settings/rerank/config_tab/rerank_config_tab.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/domain/embedding_plugins/rerank_models.h"
#include "features/plugins/presentation/hardware_monitor_card.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

// The row starts without a title because its texts depend on the language; updateView sets them
// through featureRows_.
PluginListRow* rerankFeatureItem(const QString& glyph, QWidget* parent) {
  return new PluginListRow(QString(), parent, core::widgets::pageIcon(glyph, 22, pluginPrimaryColor(), nullptr));
}

PluginChip* rerankTag(QWidget* parent) { return new PluginChip(QString(), neutralChipPalette(), parent, 10); }

// Skips the write when the label already shows this text, so repeated updates with unchanged data
// leave it alone. It also serves the chips, which are passed as labels.
void rerankSetText(QLabel* label, const QString& text) {
  if (label->text() != text) {
    core::widgets::setPlainText(label, text);
  }
}

}  // namespace

// One reported model: its size, name, whether it is the current one, its description and tags.
class RerankModelTile final : public QWidget {
 public:
  // Lays out the tile with empty texts; it shows no model until showModel has run. The size chip
  // stands at the top left, and the texts and tags are stacked beside it.
  explicit RerankModelTile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rerank_model_tile"));
    // Named by its model: a screen reader reads it as one entry of the list.
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
    row->setSpacing(Spacing::lg);
    size_ = new PluginChip(QString(), primaryContainerChipPalette(), this, 11);
    row->addWidget(size_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    auto* titleRow = new QHBoxLayout;
    title_ = pluginText(QString(), core::theme::TextRole::bodyLarge, this);
    titleRow->addWidget(title_);
    current_ = new PluginChip(QString(), statusChipPalette(StatusTone::success), this, 10);
    titleRow->addWidget(current_);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    description_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, pluginHintColor(), true);
    texts->addWidget(description_);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(Spacing::sm);
    precision_ = rerankTag(this);
    tags->addWidget(precision_);
    quantization_ = rerankTag(this);
    tags->addWidget(quantization_);
    // The device chips share this layout with the two fixed chips added before them and the
    // stretch added after them, so the list does not have the layout to itself.
    devices_ = std::make_unique<core::widgets::KeyedRowList<PluginChip>>(tags);
    tags->addStretch(1);
    texts->addLayout(tags);
    // The stretch factor of 1 gives spare width to the text column, while the size chip has a
    // factor of 0.
    row->addLayout(texts, 1);
  }

  // Overwrites whatever the tile showed before, so it must set both the filled and the empty case
  // of a field. The caller passes currentText already translated, which keeps the tile free of any
  // provider.
  void showModel(const ModelSnapshot& snapshot, const QString& currentText) {
    const auto& d = snapshot.definition;
    // An empty size label hides the chip, as otherwise a coloured box without text would remain.
    // The description below is treated the same way.
    size_->setVisible(!d.parameterSizeLabel.isEmpty());
    rerankSetText(size_, d.parameterSizeLabel);
    rerankSetText(title_, d.displayName);
    current_->setVisible(snapshot.runtime.isActive);
    rerankSetText(current_, currentText);
    description_->setVisible(!d.description.isEmpty());
    rerankSetText(description_, d.description);
    rerankSetText(precision_, modelPrecisionEnumName(d.precision));
    rerankSetText(quantization_, modelQuantizationEnumName(d.quantization));
    // The enum name is both the key and the visible text of a device chip, so two devices with the
    // same name would also share a key.
    devices_->sync(
        d.supportedDevices,
        [](ModelDevice device) { return modelDeviceEnumName(device); },
        [this](ModelDevice) { return rerankTag(this); },
        [](PluginChip& chip, ModelDevice device) {
          rerankSetText(&chip, modelDeviceEnumName(device));
        });
    setAccessibleName(d.displayName);
  }

 private:
  PluginChip* size_ = nullptr;
  QLabel* title_ = nullptr;
  PluginChip* current_ = nullptr;
  QLabel* description_ = nullptr;
  PluginChip* precision_ = nullptr;
  PluginChip* quantization_ = nullptr;
  // Members are destroyed before the QWidget base deletes its children, so this list goes away
  // while the chips and the layout it refers to still exist.
  std::unique_ptr<core::widgets::KeyedRowList<PluginChip>> devices_;
};

// Creates the parts for all three states in one column; updateView then only switches their
// visibility and fills them.
RerankConfigTab::RerankConfigTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("rerank_config_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  // Loading, failed and loaded each show their own part; all are made once.
  for (int i = 0; i < 3; ++i) {
    auto* placeholder = new RoundedBox(
        [](const QWidget* w) {
          // The colour is looked up from the widget passed in whenever this function is called,
          // not fixed when the box is made.
          return BoxColors{core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerHighest),
                           QColor()};
        },
        8, holder);
    placeholder->setFixedHeight(56);
    column->addWidget(placeholder);
    placeholders_.append(placeholder);
  }
  error_ = new PluginErrorView(holder);
  column->addWidget(error_);

  features_ = new PluginCard(QStringLiteral("tune"), QString(), holder);
  features_->body()->addWidget(pluginDivider(features_));
  // The order is a contract with updateView, which addresses the rows by index: 0 is instruction
  // awareness, 1 multilingual support and 2 the inference backend. Reordering the glyphs here
  // without changing the indexes there would pair icons with the wrong texts.
  for (const char* glyph : {"auto_awesome", "translate", "memory"}) {
    auto* row = rerankFeatureItem(QString::fromLatin1(glyph), features_);
    features_->body()->addWidget(row);
    featureRows_.append(row);
  }
  column->addWidget(features_);

  models_ = new PluginCard(QStringLiteral("model_training"), QString(), holder);
  models_->setObjectName(QStringLiteral("rerank_model_list"));
  refresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), models_, {}, 20);
  refresh_->setObjectName(QStringLiteral("rerank_models_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // Without a scope the click does nothing. The provider and worker type must match those
    // watched in updateView, or the button would refresh something this tab does not show.
    if (auto* container = scope()) {
      container->invalidate(pluginRuntimeStatusByWorkerTypeProvider(WorkerType::WORKER_TYPE_RERANK));
    }
  });
  models_->header()->addWidget(refresh_);
  models_->body()->addWidget(pluginDivider(models_));
  tiles_ = std::make_unique<core::widgets::KeyedRowList<RerankModelTile>>(models_->body());
  noModels_ = pluginCenteredHint(QString(), models_);
  models_->body()->addWidget(noModels_);
  column->addWidget(models_);
  // The space below; the error view, which centres itself, takes it instead.
  filler_ = new QWidget(holder);
  filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  column->addWidget(filler_, 1);
  // The holder already has its filled layout here, as QScrollArea expects, and the scroll area
  // takes ownership of it.
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// Runs for loading, error and data alike. Both watches come before the early returns, so the
// language and the status are followed whichever state is shown.
void RerankConfigTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  const auto status = watch(pluginRuntimeStatusByWorkerTypeProvider(WorkerType::WORKER_TYPE_RERANK));
  const auto kind = asyncKindOf(status);
  for (auto* placeholder : placeholders_) {
    placeholder->setVisible(kind == AsyncKind::loading);
  }
  error_->setVisible(kind == AsyncKind::error);
  filler_->setVisible(kind != AsyncKind::error);
  features_->setVisible(kind == AsyncKind::data);
  models_->setVisible(kind == AsyncKind::data);
  // The cards are hidden now, so their texts can stay stale; the next run with data sets them all
  // again.
  if (kind == AsyncKind::loading) {
    return;
  }
  // The error is dereferenced in this branch alone, after the kind has been checked. The message
  // goes through publicErrorMessage instead of showing the raw exception.
  if (kind == AsyncKind::error) {
    error_->setTexts(QString(), core::services::publicErrorMessage(status.error()->exception));
    return;
  }
  // The provider's value is itself optional, so a status without a value and a value that is empty
  // both end up as nullopt, which is shown below as a plugin that is not running.
  const std::optional<PluginRuntimeStatus> value = status.hasValue() ? *status.valuePtr() : std::nullopt;

  features_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.config")));
  featureRows_[0]->setTexts(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.instruction_aware")),
                            core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.instruction_aware_desc")));
  featureRows_[1]->setTexts(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.multilingual_support")),
                            core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.multilingual_support_desc")));
  featureRows_[2]->setTexts(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.inference_backend")),
                            core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.inference_backend_desc")));

  models_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.model_list")));
  const QString refreshTip = core::i18n::tr(t, QStringLiteral("common.refresh"));
  core::widgets::setPlainToolTip(refresh_, refreshTip);
  refresh_->setAccessibleName(refreshTip);
  const QString current = core::i18n::tr(t, QStringLiteral("plugin_manager.current"));
  // No value becomes an empty list, so the sync below also runs then and tiles from an earlier
  // status do not linger.
  const QList<ModelSnapshot> reported = value ? value->models : QList<ModelSnapshot>();
  // Tiles are matched by modelId, not by position or display name. The update callback holds
  // current by reference, which is valid only until this method returns, so it must not be kept
  // for later use.
  tiles_->sync(
      reported, [](const ModelSnapshot& snapshot) { return snapshot.definition.modelId; },
      [this](const ModelSnapshot&) { return new RerankModelTile(models_); },
      [&current](RerankModelTile& tile, const ModelSnapshot& snapshot) { tile.showModel(snapshot, current); });
  // With two models the hint is hidden; with a value but no models it says that none were
  // reported; without a value it says that the plugin is not running. The text is set even while
  // hidden.
  noModels_->setVisible(reported.isEmpty());
  rerankSetText(noModels_, value ? core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.no_reported_models"))
                                 : core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.plugin_not_running")));
}

// The header and divider sit outside the scroll area, so the title stays in place while the cards
// scroll.
RerankInstanceTab::RerankInstanceTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("rerank_instance_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->setSpacing(Spacing::none);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::mdPlus);
  row->addWidget(core::widgets::pageIcon(QStringLiteral("dashboard"), 20, pluginPrimaryColor(), header));
  title_ = pluginText(QString(), core::theme::TextRole::titleMedium, header);
  row->addWidget(title_, 1);
  outer->addWidget(header);
  outer->addWidget(pluginDivider(this));
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  overview_ = new PluginCard(QStringLiteral("analytics"), QString(), holder);
  overview_->body()->addWidget(pluginDivider(overview_));
  languages_ = pluginText(QString(), core::theme::TextRole::bodyMedium, overview_);
  overview_->body()->addWidget(languages_);
  hint_ = pluginText(QString(), core::theme::TextRole::bodySmall, overview_, pluginHintColor(), true);
  overview_->body()->addWidget(hint_);
  column->addWidget(overview_);
  // The card starts without a client; updateView supplies one, as watching the provider happens
  // there.
  hardware_ = new HardwareMonitorCard(nullptr, holder);
  column->addWidget(hardware_);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
}

// Unlike the configuration tab, this one has no loading or error state: its texts are fixed
// translations, and only the hardware card depends on something that can fail.
void RerankInstanceTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  core::widgets::setPlainText(title_, core::i18n::tr(t, QStringLiteral("plugin_manager.instance_monitor")));
  overview_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.service_overview")));
  core::widgets::setPlainText(languages_, core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.languages_100_plus")));
  core::widgets::setPlainText(hint_, core::i18n::tr(t, QStringLiteral("plugin_manager.model_status_hint")));
  // A monitor that cannot be built leaves its card empty; the tab still shows itself.
  std::shared_ptr<HardwareMonitoringClient> hardware;
  // Only the watch is guarded, and the texts above are already set by then. Any exception ends as
  // a null client, and an exception from setClient itself would still leave this method.
  try {
    hardware = watch(rerankHardwareMonitoringClientProvider);
  } catch (...) {
    hardware = nullptr;
  }
  // Called on every update, with null too, so a client from an earlier run is replaced when the
  // monitor can no longer be built.
  hardware_->setClient(hardware);
}

}  // namespace features::plugin_manager
