#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_tabs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/spacing.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/data/embedding_plugins/text_embedding_runtime_models.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/text_embedding/providers/text_embedding_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;

namespace features::plugin_manager {

namespace {

constexpr char kTextEmbeddingDebugLog[] = "TextEmbeddingDebug";

std::shared_ptr<const TextEmbeddingServiceClient> textEmbeddingClientOf(core::state::ProviderContainer& container) {
  auto client = container.read(textEmbeddingClientProvider);
  if (!client) {
    throw core::services::StateError(QStringLiteral("Plugin disconnected"));
  }
  return client;
}

}  // namespace

EmbeddingPluginAccess textEmbeddingAccess() {
  EmbeddingPluginAccess access;
  access.objectPrefix = QStringLiteral("text_embedding");
  access.configLog = "TextEmbeddingConfig";
  access.instanceLog = "TextEmbeddingInstance";
  access.textVariant = true;
  access.connected = [](core::state::ProviderContainer& c) { return c.read(textEmbeddingClientProvider) != nullptr; };
  access.providerInfo =
      [](core::state::ProviderContainer& c) -> QCoro::Task<std::optional<EmbeddingProviderView>> {
    const auto client = textEmbeddingClientOf(c);
    co_return co_await client->getProviderInfo();
  };
  access.updateProvider = [](core::state::ProviderContainer& c,
                             EmbeddingProviderForm form) -> QCoro::Task<EmbeddingUpdateOutcome> {
    const auto client = textEmbeddingClientOf(c);
    co_return co_await client->updateProvider(embeddingProviderConfig(form));
  };
  access.metrics = [](core::state::ProviderContainer& c) -> QCoro::Task<EmbeddingMetricsView> {
    const auto client = textEmbeddingClientOf(c);
    co_return co_await client->getMetrics();
  };
  access.setMessage = [](core::state::ProviderContainer& c, const QString& text) {
    c.read(textEmbeddingOperationProvider.notifier()).setMessage(text);
  };
  access.setError = [](core::state::ProviderContainer& c, const QString& text) {
    c.read(textEmbeddingOperationProvider.notifier()).setError(text);
  };
  access.hardwareProvider = &textEmbeddingHardwareMonitoringClientProvider;
  access.runtimeModels = [] { return textEmbeddingRuntimeModels(); };
  return access;
}

TextEmbedInput buildTextEmbedRequest(const QString& text, const QString& model, bool normalize, bool useCache) {
  TextEmbedInput input{text.trimmed(), std::nullopt, normalize, useCache};
  const QString trimmedModel = model.trimmed();
  if (!trimmedModel.isEmpty()) {
    input.model = trimmedModel;
  }
  return input;
}

TextEmbeddingDebugTab::TextEmbeddingDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("text_embedding_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  card_ = new PluginCard(QStringLiteral("text_fields"), QString(), holder);
  input_ = new QPlainTextEdit(card_);
  input_->setObjectName(QStringLiteral("text_embedding_input"));
  input_->setFixedHeight(pluginTextAreaHeight(input_, 4));
  input_->setTabChangesFocus(true);
  card_->body()->addWidget(input_);
  inputNotice_ = pluginErrorLine(card_);
  inputNotice_->setObjectName(QStringLiteral("text_embedding_input_notice"));
  card_->body()->addWidget(inputNotice_);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] { setPluginFieldNotice(input_, inputNotice_, {}); });
  model_ = new QLineEdit(card_);
  model_->setObjectName(QStringLiteral("text_embedding_model"));
  card_->body()->addWidget(model_);
  auto* boxes = new QHBoxLayout;
  normalize_ = new QCheckBox(card_);
  normalize_->setObjectName(QStringLiteral("text_embedding_normalize"));
  normalize_->setChecked(true);
  useCache_ = new QCheckBox(card_);
  useCache_->setObjectName(QStringLiteral("text_embedding_use_cache"));
  boxes->addWidget(normalize_);
  boxes->addWidget(useCache_);
  boxes->addStretch(1);
  card_->body()->addLayout(boxes);
  run_ = core::widgets::pageButton(QString(), "filled", card_, QStringLiteral("play_arrow"));
  run_->setObjectName(QStringLiteral("text_embedding_run"));
  connect(run_, &QPushButton::clicked, this, [this] {
    auto task = performEmbedding();
    (void)task;
  });
  card_->body()->addWidget(run_);
  column->addWidget(card_);
  const auto outcome = embeddingOutcome(holder);
  errorCard_ = outcome.error;
  resultCard_ = outcome.result;
  column->addWidget(outcome.holder);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

QCoro::Task<void> TextEmbeddingDebugTab::performEmbedding() {
  auto* container = scope();
  if (container == nullptr || busy_) {
    co_return;
  }
  auto& operations = container->read(textEmbeddingOperationProvider.notifier());
  // Refused here, beside the field: nothing was asked of the worker, so nothing failed.
  if (input_->toPlainText().trimmed().isEmpty()) {
    setPluginFieldNotice(input_, inputNotice_,
                         core::i18n::tr(table_, QStringLiteral("plugin_manager.text_embedding.input_required"),
                                        QStringLiteral("请输入要向量化的文本")));
    co_return;
  }
  setPluginFieldNotice(input_, inputNotice_, {});
  const auto client = container->read(textEmbeddingClientProvider);
  if (!client) {
    operations.setError(QStringLiteral("Plugin disconnected"));
    co_return;
  }
  busy_ = true;
  response_.reset();
  error_.reset();
  renderOutcome();
  const auto alive = lifetime_.token();
  core::log::log(QStringLiteral("Sending text embed request..."), QString::fromLatin1(kTextEmbeddingDebugLog));
  try {
    const auto answer = co_await client->textEmbed(
        buildTextEmbedRequest(input_->toPlainText(), model_->text(), normalize_->isChecked(), useCache_->isChecked()));
    if (!alive) {
      co_return;
    }
    if (answer.error) {
      error_ = answer.error;
    } else {
      response_ = answer.result;
      container->read(textEmbeddingOperationProvider.notifier())
          .setMessage(core::i18n::tr(table_, QStringLiteral("plugin_manager.text_embedding.done"),
                                     QStringLiteral("向量化完成，维度: {dimension}"),
                                     {{QStringLiteral("dimension"), answer.result.dimension}}));
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Text embed error: "), kTextEmbeddingDebugLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  busy_ = false;
  renderOutcome();
}

void TextEmbeddingDebugTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  card_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.text_embedding.title"), QStringLiteral("文本向量化")));
  input_->setPlaceholderText(core::i18n::tr(t, QStringLiteral("plugin_manager.text_embedding.input_hint"),
                                            QStringLiteral("输入要向量化的文本...")));
  input_->setAccessibleName(input_->placeholderText());
  model_->setPlaceholderText(core::i18n::tr(t, QStringLiteral("plugin_manager.model_name_optional_hint"),
                                            QStringLiteral("模型名称（可选，留空使用默认）")));
  model_->setAccessibleName(model_->placeholderText());
  normalize_->setText(core::i18n::tr(t, QStringLiteral("plugin_manager.normalize"), QStringLiteral("归一化")));
  useCache_->setText(core::i18n::tr(t, QStringLiteral("plugin_manager.use_cache"), QStringLiteral("使用缓存")));
  renderOutcome();
}

void TextEmbeddingDebugTab::renderOutcome() {
  const auto& t = table_;
  run_->setEnabled(!busy_);
  run_->setText(busy_ ? core::i18n::tr(t, QStringLiteral("common.processing"), QStringLiteral("处理中..."))
                      : core::i18n::tr(t, QStringLiteral("plugin_manager.vectorize"), QStringLiteral("向量化")));
  run_->setAccessibleName(run_->text());
  errorCard_->setVisible(error_.has_value());
  if (error_) {
    errorCard_->setTexts(core::i18n::tr(t, QStringLiteral("plugin_manager.error"), QStringLiteral("错误")), *error_);
  }
  resultCard_->setVisible(response_.has_value());
  if (response_) {
    resultCard_->showResult(*response_, t);
  }
}

}  // namespace features::plugin_manager
