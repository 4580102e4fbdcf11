/*
 * Lets the user edit the OCR engine settings in a working copy and sends them to the worker on
 * request. The constructor builds the widgets without texts and shows the default values; each
 * updateView then reads the provider state, takes the loaded configuration if that is still to be
 * done, and refreshes texts and widgets. A click on a radio button or switch writes to working_
 * and calls showWorking, which brings the widgets back in line with it. Save and reset go through
 * the notifier of engineConfigProvider, and its new state returns through updateView.
 */
#include "features/plugins/presentation/pages/settings/ocr/config_tab/engine_config_card.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/providers/config_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

// The position in this array ties a strategy to its entry in kEngineStrategyTexts and to its slots
// in radios_ and radioHints_. Index 1, for instance, is PaddleFirst here and
// ocr_engine_strategy_paddle_first in the text table. A change of order or number must be made in
// all of them, the array sizes in the header included.
constexpr std::array<OcrEngineStrategy, 3> kOfferedStrategies{OcrEngineStrategy::Auto, OcrEngineStrategy::PaddleFirst,
                                                              OcrEngineStrategy::PaddleOnly};

struct EngineStrategyTexts final {
  const char* titleKey;
  const char* titleFallback;
  const char* hintKey;
  const char* hintFallback;
  const char* objectName;
};

const std::array<EngineStrategyTexts, 3> kEngineStrategyTexts{{
    {"plugin_manager.image.strategy_auto", "自动选择", "plugin_manager.image.strategy_auto_desc",
     "按图片内容和可用资源自动选择识别引擎", "ocr_engine_strategy_auto"},
    {"plugin_manager.image.strategy_paddle_first", "PaddleOCR 优先", "plugin_manager.image.strategy_paddle_first_desc",
     "优先使用 PaddleOCR，失败时按回退设置改用其他引擎", "ocr_engine_strategy_paddle_first"},
    {"plugin_manager.image.strategy_paddle_only", "仅 PaddleOCR", "plugin_manager.image.strategy_paddle_only_desc",
     "只使用 PaddleOCR，不回退到其他引擎", "ocr_engine_strategy_paddle_only"},
}};

QString engineText(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

// The setup calls fix the order of the sections, since each appends to the card's body.
// showWorking must come last, because the widgets it uses are null pointers until their sections
// have been set up.
EngineConfigCard::EngineConfigCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("ocr_engine_config_card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  card_ = new PluginCard(QStringLiteral("settings_suggest"), QString(), this);
  outer->addWidget(card_);
  error_ = pluginErrorLine(card_);
  error_->setObjectName(QStringLiteral("ocr_engine_config_error"));
  card_->body()->addWidget(error_);
  card_->body()->addWidget(pluginDivider(card_));
  setupStrategy();
  setupFallback();
  setupFeatures();
  setupButtons();
  showWorking();
}

void EngineConfigCard::setupStrategy() {
  strategyTitle_ = pluginSectionTitle(QString(), card_);
  card_->body()->addWidget(strategyTitle_);
  strategies_ = new QButtonGroup(this);
  for (std::size_t i = 0; i < kOfferedStrategies.size(); ++i) {
    auto* radio = new QRadioButton(card_);
    radio->setObjectName(QString::fromLatin1(kEngineStrategyTexts[i].objectName));
    // The button's id is the numeric value of its strategy, not its index, so the click handler
    // can cast the id straight back.
    strategies_->addButton(radio, static_cast<int>(kOfferedStrategies[i]));
    auto* hint = pluginHintLabel(QString(), card_);
    hint->setContentsMargins(28, 0, 0, 4);
    radios_[i] = radio;
    radioHints_[i] = hint;
    card_->body()->addWidget(radio);
    card_->body()->addWidget(hint);
  }
  connect(strategies_, &QButtonGroup::idClicked, this, [this](int id) {
    // An id that matches no offered strategy becomes Auto, so a click cannot put a strategy into
    // the working copy that the card does not offer.
    const auto offered = std::find(kOfferedStrategies.begin(), kOfferedStrategies.end(),
                                   static_cast<OcrEngineStrategy>(id));
    working_.strategy = offered != kOfferedStrategies.end() ? *offered : OcrEngineStrategy::Auto;
    showWorking();
  });
}

void EngineConfigCard::setupFallback() {
  fallbackTitle_ = pluginSectionTitle(QString(), card_);
  card_->body()->addWidget(fallbackTitle_);
  fallback_ = new PluginSwitchRow(QString(), QString(), false, card_);
  fallback_->toggle()->setObjectName(QStringLiteral("ocr_engine_enable_fallback"));
  card_->body()->addWidget(fallback_);
  // showWorking shows or hides the retry and time-out fields along with the switch. Hiding leaves
  // their values alone, so they come back as they were.
  connect(fallback_, &PluginSwitchRow::toggled, this, [this](bool on) {
    working_.enableFallback = on;
    showWorking();
  });
  retry_ = new PluginNumberField(QString(), 0, 10, working_.retryCount);
  retry_->edit()->setObjectName(QStringLiteral("ocr_engine_retry_count"));
  timeout_ = new PluginNumberField(QString(), 5, 300, working_.fallbackTimeoutSeconds);
  timeout_->edit()->setObjectName(QStringLiteral("ocr_engine_fallback_timeout"));
  fallbackFields_ = new PluginPairRow(retry_, timeout_, 360, 16, card_);
  card_->body()->addWidget(fallbackFields_);
  // The number fields skip showWorking, since no other widget depends on these two values.
  connect(retry_, &PluginNumberField::valueChanged, this, [this](int v) { working_.retryCount = v; });
  connect(timeout_, &PluginNumberField::valueChanged, this, [this](int v) { working_.fallbackTimeoutSeconds = v; });
}

void EngineConfigCard::setupFeatures() {
  featureTitle_ = pluginSectionTitle(QString(), card_);
  card_->body()->addWidget(featureTitle_);
  // The member pointer lets one lambda serve five switches, as each row remembers which bool of
  // working_ it writes. For the table row, field is &Working::enableTableRecognition: a toggle
  // sets that bool, and showWorking then shows or hides the indented preload row below it.
  const auto row = [this](const char* objectName, bool indented, bool Working::*field) {
    auto* r = new PluginSwitchRow(QString(), QString(), true, card_);
    r->toggle()->setObjectName(QString::fromLatin1(objectName));
    if (indented) {
      r->setContentsMargins(Spacing::xxxl, Spacing::none, Spacing::none, Spacing::none);
    }
    card_->body()->addWidget(r);
    connect(r, &PluginSwitchRow::toggled, this, [this, field](bool on) {
      working_.*field = on;
      showWorking();
    });
    return r;
  };
  paragraph_ = row("ocr_engine_paragraph_parsing", false, &Working::enableParagraphParsing);
  tableRecognition_ = row("ocr_engine_table_recognition", false, &Working::enableTableRecognition);
  preloadTable_ = row("ocr_engine_preload_table_model", true, &Working::preloadTableModel);
  formulaRecognition_ = row("ocr_engine_formula_recognition", false, &Working::enableFormulaRecognition);
  preloadFormula_ = row("ocr_engine_preload_formula_model", true, &Working::preloadFormulaModel);
}

void EngineConfigCard::setupButtons() {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  resetButton_ = core::widgets::pageButton(QString(), "outlined", card_, QStringLiteral("restart_alt"));
  resetButton_->setObjectName(QStringLiteral("ocr_engine_config_reset"));
  saveButton_ = core::widgets::pageButton(QString(), "filled", card_, QStringLiteral("save"));
  saveButton_->setObjectName(QStringLiteral("ocr_engine_config_save"));
  row->addWidget(resetButton_);
  row->addWidget(saveButton_);
  card_->body()->addLayout(row);
  connect(resetButton_, &QPushButton::clicked, this, &EngineConfigCard::reset);
  connect(saveButton_, &QPushButton::clicked, this, &EngineConfigCard::save);
}

void EngineConfigCard::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(engineConfigProvider);
  // The configuration is copied in only while the flag is false, so a later state change, such as
  // the end of a failed save, does not overwrite unsaved edits. As long as no configuration exists
  // the flag stays false and the next update tries again.
  if (!initialised_ && state.config) {
    takeFrom(*state.config);
    initialised_ = true;
  }
  card_->setBusy(state.isLoading);
  setPluginErrorLine(error_, state.error);
  saveButton_->setEnabled(!state.isLoading && state.config.has_value());
  applyTexts();
  showWorking();
}

void EngineConfigCard::applyTexts() {
  const auto& t = table_;
  card_->setTitle(engineText(t, "plugin_manager.image.engine_config", "引擎配置"));
  strategyTitle_->setText(engineText(t, "plugin_manager.image.engine_strategy", "识别策略"));
  for (std::size_t i = 0; i < radios_.size(); ++i) {
    radios_[i]->setText(engineText(t, kEngineStrategyTexts[i].titleKey, kEngineStrategyTexts[i].titleFallback));
    radioHints_[i]->setText(engineText(t, kEngineStrategyTexts[i].hintKey, kEngineStrategyTexts[i].hintFallback));
    // The hint is a label of its own, so its text is also attached to the radio button for
    // assistive tools. It is read back from the label and must therefore follow the line that sets
    // it.
    radios_[i]->setAccessibleDescription(radioHints_[i]->text());
  }
  fallbackTitle_->setText(engineText(t, "plugin_manager.image.fallback_config", "回退设置"));
  fallback_->setTexts(engineText(t, "plugin_manager.image.enable_fallback", "启用回退"),
                      engineText(t, "plugin_manager.image.enable_fallback_desc", "当前引擎失败时重试并改用其他引擎"));
  retry_->setLabel(engineText(t, "plugin_manager.image.retry_count", "重试次数"));
  timeout_->setLabel(engineText(t, "plugin_manager.image.fallback_timeout", "回退超时（秒）"));
  featureTitle_->setText(engineText(t, "plugin_manager.image.feature_config", "识别功能"));
  paragraph_->setTexts(engineText(t, "plugin_manager.image.paragraph_parsing", "段落解析"), {});
  tableRecognition_->setTexts(engineText(t, "plugin_manager.image.table_recognition", "表格识别"), {});
  preloadTable_->setTexts(engineText(t, "plugin_manager.image.preload_table_model", "预加载表格模型"), {});
  formulaRecognition_->setTexts(engineText(t, "plugin_manager.image.formula_recognition", "公式识别"), {});
  preloadFormula_->setTexts(engineText(t, "plugin_manager.image.preload_formula_model", "预加载公式模型"), {});
  const QString reset = engineText(t, "common.reset", "重置");
  resetButton_->setText(reset);
  resetButton_->setAccessibleName(reset);
  const QString save = engineText(t, "common.save", "保存");
  saveButton_->setText(save);
  saveButton_->setAccessibleName(save);
}

// A section that the configuration lacks leaves its fields in working_ as they are; at the first
// load these are the defaults from the header, for example a retry count of 3.
void EngineConfigCard::takeFrom(const OcrEngineConfig& config) {
  if (config.strategy) {
    working_.strategy = config.strategy->defaultStrategy;
  }
  if (config.fallback) {
    working_.enableFallback = config.fallback->enableFallback;
    working_.retryCount = config.fallback->retryCount;
    working_.fallbackTimeoutSeconds = config.fallback->fallbackTimeoutSeconds;
  }
  if (config.features) {
    const auto& f = *config.features;
    working_.enableParagraphParsing = f.enableParagraphParsing;
    working_.enableTableRecognition = f.enableTableRecognition;
    working_.enableFormulaRecognition = f.enableFormulaRecognition;
    working_.preloadTableModel = f.preloadTableModel;
    working_.preloadFormulaModel = f.preloadFormulaModel;
  }
  // The number fields are filled here and not in showWorking, so a click on a switch does not
  // write into a field the user is editing. Code that changes these two values elsewhere must set
  // the fields as well.
  retry_->setValue(working_.retryCount);
  timeout_->setValue(working_.fallbackTimeoutSeconds);
}

void EngineConfigCard::showWorking() {
  {
    // No row is selected for a strategy the card does not offer (unspecified).
    const QSignalBlocker blocker(strategies_);
    // An exclusive group refuses to uncheck its checked button, so without this the old choice
    // would stay selected when working_.strategy matches no row.
    strategies_->setExclusive(false);
    for (std::size_t i = 0; i < radios_.size(); ++i) {
      radios_[i]->setChecked(kOfferedStrategies[i] == working_.strategy);
    }
    strategies_->setExclusive(true);
  }
  fallback_->setChecked(working_.enableFallback);
  fallbackFields_->setVisible(working_.enableFallback);
  paragraph_->setChecked(working_.enableParagraphParsing);
  tableRecognition_->setChecked(working_.enableTableRecognition);
  preloadTable_->setChecked(working_.preloadTableModel);
  preloadTable_->setVisible(working_.enableTableRecognition);
  formulaRecognition_->setChecked(working_.enableFormulaRecognition);
  preloadFormula_->setChecked(working_.preloadFormulaModel);
  preloadFormula_->setVisible(working_.enableFormulaRecognition);
}

OcrEngineConfig EngineConfigCard::toConfig() const {
  OcrEngineConfig data;
  data.strategy = OcrEngineStrategyConfig{working_.strategy};
  data.fallback =
      OcrEngineFallbackConfig{working_.enableFallback, working_.retryCount, working_.fallbackTimeoutSeconds};
  // The values are positional and all bool, so a swapped pair would still compile. Both preload
  // flags come after the three enable flags, unlike the order of the rows on the card.
  data.features = OcrEngineFeatureConfig{working_.enableParagraphParsing, working_.enableTableRecognition,
                                         working_.enableFormulaRecognition, working_.preloadTableModel,
                                         working_.preloadFormulaModel};
  return data;
}

void EngineConfigCard::save() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  // The coroutine gets its data as parameters, which are stored in its frame; captures would
  // belong to the temporary lambda object, which is gone once the call has suspended and returned.
  // Nobody awaits the task, so it finishes on its own. toConfig() is evaluated at the call, and
  // edits made during the request are not part of it.
  [](QPointer<EngineConfigCard> self, core::state::ProviderContainer* scope,
     OcrEngineConfig data) -> QCoro::Task<> {
    const bool saved = co_await scope->read(engineConfigProvider.notifier()).updateConfig(std::move(data));
    // self is null if the card was destroyed during the wait, and scope is then left alone too. A
    // refused update is not announced here; its text reaches the error line through the provider
    // state.
    if (self && saved) {
      scope->read(core::feedback::appFeedbackProvider.notifier())
          .success(core::i18n::tr(scope, QStringLiteral("plugin_manager.config.saved"), QStringLiteral("配置已保存")));
    }
  }(QPointer<EngineConfigCard>(this), container, toConfig());
}

void EngineConfigCard::reset() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  [](QPointer<EngineConfigCard> self, core::state::ProviderContainer* scope) -> QCoro::Task<> {
    // The notifier's reset returns true only after its reload has ended, so the flag is cleared
    // with the new state in place. If it were cleared before the wait, a rebuild in between could
    // take the old configuration and set the flag again.
    const bool done = co_await scope->read(engineConfigProvider.notifier()).resetConfig();
    if (self && done) {
      // The working copy is taken again from the reloaded configuration.
      self->initialised_ = false;
      // initialised_ is a plain field that no provider reports, so the update must be requested;
      // the state change from the reload may already have been handled while the flag was still
      // true.
      self->scheduleUpdate();
      scope->read(core::feedback::appFeedbackProvider.notifier())
          .success(core::i18n::tr(scope, QStringLiteral("plugin_manager.config.reset"), QStringLiteral("配置已重置")));
    }
  }(QPointer<EngineConfigCard>(this), container);
}

}  // namespace features::plugin_manager
