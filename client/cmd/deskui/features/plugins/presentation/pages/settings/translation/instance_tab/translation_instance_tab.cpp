#include "features/plugins/presentation/pages/settings/translation/instance_tab/translation_instance_tab.h"

#include <QBoxLayout>
#include <QLabel>

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/translation/providers/translation_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

namespace features::plugin_manager {

namespace {
constexpr char kTranslationInstanceLog[] = "TranslationInstance";
}  // namespace

TranslationInstanceTab::TranslationInstanceTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_instance_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  header_ = new PluginInstanceHeader({2, 5, 10}, interval_, this);
  outer->addWidget(header_);
  outer->addWidget(pluginDivider(this));
  body_ = new PluginInstanceBody(this);
  outer->addWidget(body_, 1);
  auto* column = body_->cardsLayout();
  auto* holder = body_->cardsHolder();
  overview_ = new PluginCard(QStringLiteral("analytics"), QString(), holder);
  overview_->setObjectName(QStringLiteral("translation_instance_overview"));
  overview_->body()->addWidget(pluginDivider(overview_));
  modelCount_ = new PluginValueRow(90, overview_);
  overview_->body()->addWidget(modelCount_);
  languageCount_ = new PluginValueRow(90, overview_);
  overview_->body()->addWidget(languageCount_);
  column->addWidget(overview_);
  modelsCard_ = new PluginCard(QStringLiteral("memory"), QString(), holder);
  modelsCard_->setObjectName(QStringLiteral("translation_instance_models"));
  modelsCard_->body()->addWidget(pluginDivider(modelsCard_));
  modelRows_ = std::make_unique<core::widgets::KeyedRowList<PluginListRow>>(modelsCard_->body());
  noModels_ = pluginText(QString(), core::theme::TextRole::bodyMedium, modelsCard_, pluginHintColor());
  modelsCard_->body()->addWidget(noModels_);
  column->addWidget(modelsCard_);
  connect(header_, &PluginInstanceHeader::intervalChosen, this, &TranslationInstanceTab::chooseInterval);
  connect(header_, &PluginInstanceHeader::refreshRequested, this, [this] {
    auto task = refresh();
    (void)task;
  });
}

void TranslationInstanceTab::attachedToScope() {
  startAutoRefresh();
  auto task = refresh();
  (void)task;
}

void TranslationInstanceTab::startAutoRefresh() {
  timer_.start(interval_, [this] {
    auto task = refresh();
    (void)task;
  });
}

void TranslationInstanceTab::chooseInterval(int seconds) {
  interval_ = seconds;
  startAutoRefresh();
}

QCoro::Task<void> TranslationInstanceTab::refresh() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(translationClientProvider);
  if (!client) {
    error_ = QStringLiteral("Plugin disconnected");
    render();
    co_return;
  }
  const auto alive = lifetime_.token();
  try {
    const auto models = co_await client->getModels({});
    if (!alive) {
      co_return;
    }
    const auto languages = co_await client->getSupportedLanguages({});
    if (!alive) {
      co_return;
    }
    models_ = QList<translation_pb::TranslationModelInfo>(models.models().begin(), models.models().end());
    languages_ =
        QList<translation_pb::TranslationLanguageInfo>(languages.languages().begin(), languages.languages().end());
    error_.reset();
  } catch (...) {
    if (!alive) {
      co_return;
    }
    pluginLogFailure(QStringLiteral("Refresh error: "), kTranslationInstanceLog, std::current_exception());
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  render();
}

void TranslationInstanceTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  header_->setTexts(
      core::i18n::tr(t, QStringLiteral("plugin_manager.instance_monitor"), QStringLiteral("实例监控")),
      core::i18n::tr(t, QStringLiteral("plugin_manager.refresh_interval"), QStringLiteral("刷新间隔:")),
      [&t](int seconds) {
        return core::i18n::tr(t, QStringLiteral("plugin_manager.seconds"), QStringLiteral("{seconds}秒"),
                              {{QStringLiteral("seconds"), seconds}});
      },
      core::i18n::tr(t, QStringLiteral("plugin_manager.refresh_now"), QStringLiteral("立即刷新")));
  // A monitor that cannot be built leaves its card empty; the tab still shows itself.
  std::shared_ptr<HardwareMonitoringClient> hardware;
  try {
    hardware = watch(translationHardwareMonitoringClientProvider);
  } catch (...) {
    hardware = nullptr;
  }
  body_->setHardwareClient(hardware);
  render();
}

void TranslationInstanceTab::render() {
  const auto& t = table_;
  if (error_ && models_.isEmpty()) {
    body_->showError(QString(), *error_);
    return;
  }
  body_->showCards();
  const QString models = core::i18n::tr(t, QStringLiteral("plugin_manager.available_models"), QStringLiteral("可用模型"));
  overview_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.service_overview"), QStringLiteral("服务概览")));
  modelCount_->setTexts(models, core::i18n::tr(t, QStringLiteral("plugin_manager.count_items"), QStringLiteral("{count} 个"),
                                               {{QStringLiteral("count"), models_.size()}}));
  languageCount_->setTexts(
      core::i18n::tr(t, QStringLiteral("plugin_manager.supported_languages"), QStringLiteral("支持语言")),
      core::i18n::tr(t, QStringLiteral("plugin_manager.count_items"), QStringLiteral("{count} 种"),
                     {{QStringLiteral("count"), languages_.size()}}));
  modelsCard_->setTitle(models);
  modelRows_->sync(
      models_, [](const auto& model) { return QString::fromStdString(model.definition().model_id()); },
      [this](const auto&) { return new PluginListRow(QStringLiteral("translate"), modelsCard_); },
      [&t](PluginListRow& row, const auto& model) {
        const auto& d = model.definition();
        const QString details = core::i18n::tr(
            t, QStringLiteral("plugin_manager.translation.model_details"), QStringLiteral("参数: {size} | 语言: {count} 种"),
            {{QStringLiteral("size"), QString::fromStdString(d.parameter_size_label())},
             {QStringLiteral("count"), model.supported_language_count()}});
        row.setTexts(QString::fromStdString(d.display_name()), QString::fromStdString(d.model_id()) + QLatin1Char('\n') + details);
      });
  noModels_->setVisible(models_.isEmpty());
  core::widgets::setPlainText(
      noModels_, core::i18n::tr(t, QStringLiteral("plugin_manager.no_model_info"), QStringLiteral("暂无模型信息")));
}

}  // namespace features::plugin_manager
