/*
 * Shows the rerank plugin in two tabs, one for its features and reported models, the other for a
 * service summary and hardware readings. Both constructors build only a frame, and updateView
 * fills it from watched providers. RerankConfigTab empties its column and builds it anew on each
 * pass, choosing between loading, error and content from the state of the runtime status.
 * RerankInstanceTab keeps its widgets and changes just their texts and the hardware client.
 */
#include "features/plugin_manager/presentation/pages/settings/rerank/config_tab/rerank_config_tab.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/plugin_manager/data/hardware_monitoring_service_client.h"
#include "features/plugin_manager/presentation/hardware_monitor_card.h"
#include "features/plugin_manager/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugin_manager/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugin_manager/presentation/plugin_manager_providers.h"
#include "features/plugin_manager/presentation/plugin_style.h"
#include "vantrel/client/plugins/common/model.pb.h"

namespace features::plugin_manager {

namespace {

namespace rerank_common_pb = ::vantrel::client::plugins::common;

// Passes an empty first string to the shared row builder and supplies the glyph as a finished icon
// widget instead.
QWidget* rerankFeatureItem(const QString& glyph, const QString& title, const QString& description, QWidget* parent) {
  return pluginListRow(QString(), title, description, parent, pmIcon(glyph, 22, pluginPrimaryColor(), nullptr));
}

// Builds one model row from a snapshot. The size chip, the "current" chip and the description are
// left out when there is nothing to show, so a minimal row holds the name and the tag chips. The
// tile copies what it displays and keeps no link to the snapshot; a changed model appears only
// when the list is rebuilt.
QWidget* rerankModelTile(const ModelSnapshot& snapshot, const QString& currentText, QWidget* parent) {
  const auto& d = snapshot.definition;
  auto* tile = new QWidget(parent);
  tile->setObjectName(QStringLiteral("rerank_model_tile"));
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(12);
  if (!d.parameterSizeLabel.isEmpty()) {
    row->addWidget(new PluginChip(d.parameterSizeLabel, primaryContainerChipPalette(), tile, 11), 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(pluginText(d.displayName, core::theme::TextRole::bodyLarge, tile));
  // Whether a model is active comes from the runtime half of the snapshot, whereas the other
  // labels come from its definition. Each snapshot is judged alone, so several active models would
  // each get the chip.
  if (snapshot.runtime.isActive) {
    titleRow->addWidget(new PluginChip(currentText, statusChipPalette(StatusTone::success), tile, 10));
  }
  // The stretch takes up the spare width, keeping the name and chip together at the left.
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  if (!d.description.isEmpty()) {
    texts->addWidget(pluginText(d.description, core::theme::TextRole::bodySmall, tile, pluginHintColor(), true));
  }
  auto* tags = new QHBoxLayout;
  tags->setSpacing(6);
  // The generated _Name functions return the identifier as written in the protobuf schema, so
  // these chips are not translated. A number unknown to the schema yields an empty string and thus
  // a chip without text.
  tags->addWidget(new PluginChip(
      QString::fromStdString(rerank_common_pb::ModelPrecision_Name(static_cast<int>(d.precision))),
      neutralChipPalette(), tile, 10));
  tags->addWidget(new PluginChip(
      QString::fromStdString(rerank_common_pb::ModelQuantization_Name(static_cast<int>(d.quantization))),
      neutralChipPalette(), tile, 10));
  // One chip per listed device, in the order given; an empty list adds none.
  for (const auto device : d.supportedDevices) {
    tags->addWidget(new PluginChip(QString::fromStdString(rerank_common_pb::ModelDevice_Name(static_cast<int>(device))),
                                   neutralChipPalette(), tile, 10));
  }
  tags->addStretch(1);
  texts->addLayout(tags);
  row->addLayout(texts, 1);
  tile->setAccessibleName(d.displayName);
  return tile;
}

}  // namespace

// Builds the scrolling frame once and keeps only the column layout, since updateView replaces all
// that the column contains.
RerankConfigTab::RerankConfigTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("rerank_config_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  column_ = column;
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// May run many times, so it has to start from an empty column whichever branch follows. Loading
// and error return early; below them the status is settled, though it may still hold no plugin.
void RerankConfigTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  // Both providers are watched before the first return, so the tab depends on the same two in
  // every state, and a language change also reaches the loading and error views.
  const auto status = watch(pluginRuntimeStatusByWorkerTypeProvider(WorkerType::WORKER_TYPE_RERANK));
  // Must come before the branches, because each of them appends; without it, every pass would add
  // its widgets below those of the last one.
  clearLayout(column_);
  // New widgets get the scrolled widget that carries the layout as their parent, not the tab
  // itself.
  auto* holder = column_->parentWidget();
  const auto kind = asyncKindOf(status);
  if (kind == AsyncKind::loading) {
    // Three grey bars of 56 pixels stand in for the content while the status loads, and the
    // stretch after them holds them at the top.
    for (int i = 0; i < 3; ++i) {
      auto* placeholder = new RoundedBox(
          [](const QWidget* w) {
            return BoxColors{core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerHighest),
                             QColor()};
          },
          8, holder);
      placeholder->setFixedHeight(56);
      column_->addWidget(placeholder);
    }
    column_->addStretch(1);
    return;
  }
  if (kind == AsyncKind::error) {
    // The exception goes through publicErrorMessage, so the view shows the text chosen there and
    // not the exception's own.
    column_->addWidget(pluginErrorView(QString(), core::services::publicErrorMessage(status.error()->exception), holder));
    return;
  }
  // The provider's value is itself optional. Having no value and having a value that is empty both
  // end as nullopt here, and the model list treats them alike.
  const std::optional<PluginRuntimeStatus> value = status.hasValue() ? *status.valuePtr() : std::nullopt;

  // This card depends on the translation table alone, so its three rows look the same whether or
  // not the plugin is running.
  auto* features = new PluginCard(QStringLiteral("tune"), core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.config")),
                                  holder);
  features->body()->addWidget(pluginDivider(features));
  features->body()->addWidget(rerankFeatureItem(
      QStringLiteral("auto_awesome"), core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.instruction_aware")),
      core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.instruction_aware_desc")), features));
  features->body()->addWidget(rerankFeatureItem(
      QStringLiteral("translate"), core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.multilingual_support")),
      core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.multilingual_support_desc")), features));
  features->body()->addWidget(rerankFeatureItem(
      QStringLiteral("memory"), core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.inference_backend")),
      core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.inference_backend_desc")), features));
  column_->addWidget(features);

  auto* models = new PluginCard(QStringLiteral("model_training"),
                                core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.model_list")), holder);
  models->setObjectName(QStringLiteral("rerank_model_list"));
  auto* refresh = pmIconButton(QStringLiteral("refresh"), core::i18n::tr(t, QStringLiteral("common.refresh")), models);
  refresh->setObjectName(QStringLiteral("rerank_models_refresh"));
  // Invalidates the very provider that updateView watches, worker type included; with a different
  // argument the button would refresh something this tab does not read. Without a scope the click
  // does nothing.
  connect(refresh, &QToolButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->invalidate(pluginRuntimeStatusByWorkerTypeProvider(WorkerType::WORKER_TYPE_RERANK));
    }
  });
  models->header()->addWidget(refresh);
  models->body()->addWidget(pluginDivider(models));
  const QString current = core::i18n::tr(t, QStringLiteral("plugin_manager.current"));
  // Three outcomes: a status with models lists one tile each, a status with an empty list says
  // that no models were reported, and no status at all says that the plugin is not running.
  if (value && !value->models.isEmpty()) {
    for (const auto& snapshot : value->models) {
      models->body()->addWidget(rerankModelTile(snapshot, current, models));
    }
  } else {
    models->body()->addWidget(pluginCenteredHint(
        value ? core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.no_reported_models"))
              : core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.plugin_not_running")),
        models));
  }
  column_->addWidget(models);
  column_->addStretch(1);
}

// Creates all widgets once with empty texts and no hardware client. The pointers kept as members
// are the ones updateView fills in, so the labels stay blank until its first run.
RerankInstanceTab::RerankInstanceTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("rerank_instance_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 12, 16, 10);
  row->addWidget(pmIcon(QStringLiteral("dashboard"), 20, pluginPrimaryColor(), header));
  title_ = pluginText(QString(), core::theme::TextRole::titleMedium, header);
  // The stretch factor gives the title the remaining width, so the icon stays at the left edge.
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
  // Starts with a null client because the real one comes from a provider, which is read in
  // updateView.
  hardware_ = new HardwareMonitorCard(nullptr, holder);
  column->addWidget(hardware_);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
}

// Changes texts in place, so switching the language leaves the hardware card and the scroll area
// standing.
void RerankInstanceTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  core::widgets::setPlainText(title_, core::i18n::tr(t, QStringLiteral("plugin_manager.instance_monitor")));
  overview_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.service_overview")));
  core::widgets::setPlainText(languages_, core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.languages_100_plus")));
  core::widgets::setPlainText(hint_, core::i18n::tr(t, QStringLiteral("plugin_manager.model_status_hint")));
  // A monitor that cannot be built leaves its card empty; the tab still shows itself.
  std::shared_ptr<HardwareMonitoringClient> hardware;
  // The catch covers just this provider, so a failure here cannot undo the texts already set
  // above.
  try {
    hardware = watch(rerankHardwareMonitoringClientProvider);
  } catch (...) {
    hardware = nullptr;
  }
  // Called on every pass, with null as well, so that after a failed lookup the card is not left
  // with the client from an earlier pass.
  hardware_->setClient(hardware);
}

}  // namespace features::plugin_manager
