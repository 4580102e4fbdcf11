#include "features/plugins/presentation/pages/settings/image_embedding/image_embedding_tabs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

#include "core/async/worker.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/picture_cap.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/image_embedding/providers/image_embedding_client_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;

namespace features::plugin_manager {

namespace {

constexpr char kImageEmbeddingDebugLog[] = "ImageEmbeddingDebug";

std::shared_ptr<const ImageEmbeddingServiceClient> imageEmbeddingClientOf(core::state::ProviderContainer& container) {
  auto client = container.read(imageEmbeddingClientProvider);
  if (!client) {
    throw core::services::StateError(QStringLiteral("Plugin disconnected"));
  }
  return client;
}

// The largest picture the pick area decodes for its preview; a larger one is sent without one.
constexpr qint64 kImageEmbeddingPreviewPixels = 40'000'000;
constexpr QSize kImageEmbeddingPreviewBox(480, 140);

// The picked file and a preview scaled to the pick area, read off the UI thread; a file that
// cannot be read says why.
struct ImageEmbeddingPick {
  QByteArray bytes;
  QImage preview;
  std::optional<core::file::LocalFailureCause> failure;
};

// The largest picture file sent for embedding.
constexpr qint64 kImageEmbeddingFileBytes = qint64(64) << 20;

ImageEmbeddingPick imageEmbeddingRead(const QString& path) {
  ImageEmbeddingPick pick;
  try {
    pick.bytes = core::file::readOutsideFile(path, kImageEmbeddingFileBytes);
  } catch (const core::file::LocalFileError& e) {
    pick.failure = e.cause();
    return pick;
  }
  // The plugin would embed what a cut picture holds.
  const core::file::PictureCheck check = core::file::checkPicture(pick.bytes);
  if (check.refusal == core::file::PictureRefusal::incomplete) {
    pick.failure = core::file::LocalFailureCause::pictureIncomplete;
    pick.bytes.clear();
    return pick;
  }
  // A larger picture, or one whose canvas cannot be read, is sent without a preview.
  if (check.fits() && qint64(check.canvas.width()) * check.canvas.height() <= kImageEmbeddingPreviewPixels) {
    const core::file::CheckedPicture shown = core::file::decodeCheckedPicture(
        pick.bytes, {.limits = {.maxPixels = kImageEmbeddingPreviewPixels}, .fitInside = kImageEmbeddingPreviewBox});
    if (!shown.image.isNull()) {
      pick.preview = shown.image.scaled(kImageEmbeddingPreviewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
  }
  return pick;
}

}  // namespace

EmbeddingPluginAccess imageEmbeddingAccess() {
  EmbeddingPluginAccess access;
  access.objectPrefix = QStringLiteral("image_embedding");
  access.configLog = "ImageEmbeddingConfig";
  access.instanceLog = "ImageEmbeddingInstance";
  access.connected = [](core::state::ProviderContainer& c) { return c.read(imageEmbeddingClientProvider) != nullptr; };
  access.providerInfo =
      [](core::state::ProviderContainer& c) -> QCoro::Task<std::optional<EmbeddingProviderView>> {
    const auto client = imageEmbeddingClientOf(c);
    co_return co_await client->getProviderInfo();
  };
  access.updateProvider = [](core::state::ProviderContainer& c,
                             EmbeddingProviderForm form) -> QCoro::Task<EmbeddingUpdateOutcome> {
    const auto client = imageEmbeddingClientOf(c);
    co_return co_await client->updateProvider(embeddingProviderConfig(form));
  };
  access.metrics = [](core::state::ProviderContainer& c) -> QCoro::Task<EmbeddingMetricsView> {
    const auto client = imageEmbeddingClientOf(c);
    co_return co_await client->getMetrics();
  };
  access.setMessage = [](core::state::ProviderContainer& c, const QString& text) {
    c.read(imageEmbeddingOperationProvider.notifier()).setMessage(text);
  };
  access.setError = [](core::state::ProviderContainer& c, const QString& text) {
    c.read(imageEmbeddingOperationProvider.notifier()).setError(text);
  };
  access.hardwareProvider = &imageEmbeddingHardwareMonitoringClientProvider;
  return access;
}

ImageEmbedInput buildImageEmbedRequest(const QByteArray& image, const QString& model, bool normalize, bool useCache) {
  ImageEmbedInput input{image, std::nullopt, normalize, useCache};
  const QString trimmed = model.trimmed();
  if (!trimmed.isEmpty()) {
    input.model = trimmed;
  }
  return input;
}

ImageEmbeddingDebugTab::ImageEmbeddingDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("image_embedding_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  card_ = new PluginCard(QStringLiteral("image"), QString(), holder);
  pickArea_ = new QPushButton(card_);
  pickArea_->setObjectName(QStringLiteral("image_embedding_pick"));
  pickArea_->setProperty("variant", "outlined");
  pickArea_->setFixedHeight(150);
  pickArea_->setIconSize(kImageEmbeddingPreviewBox);
  connect(pickArea_, &QPushButton::clicked, this, [this] {
    auto task = pickImage();
    (void)task;
  });
  card_->body()->addWidget(pickArea_);
  pickNotice_ = pluginErrorLine(card_);
  pickNotice_->setObjectName(QStringLiteral("image_embedding_pick_notice"));
  card_->body()->addWidget(pickNotice_);
  selected_ = pluginText(QString(), core::theme::TextRole::bodySmall, card_, pluginHintColor());
  selected_->hide();
  card_->body()->addWidget(selected_);
  model_ = new QLineEdit(card_);
  model_->setObjectName(QStringLiteral("image_embedding_model"));
  card_->body()->addWidget(model_);
  auto* boxes = new QHBoxLayout;
  normalize_ = new QCheckBox(card_);
  normalize_->setObjectName(QStringLiteral("image_embedding_normalize"));
  normalize_->setChecked(true);
  useCache_ = new QCheckBox(card_);
  useCache_->setObjectName(QStringLiteral("image_embedding_use_cache"));
  boxes->addWidget(normalize_);
  boxes->addWidget(useCache_);
  boxes->addStretch(1);
  card_->body()->addLayout(boxes);
  run_ = core::widgets::pageButton(QString(), "filled", card_, QStringLiteral("play_arrow"));
  run_->setObjectName(QStringLiteral("image_embedding_run"));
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

QCoro::Task<void> ImageEmbeddingDebugTab::pickImage() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto pickers = container->read(pluginFilePickersProvider);
  const QString path = pickers.pickFile(
      this, core::i18n::tr(table_, QStringLiteral("plugin_manager.image_embedding.pick_image"), QStringLiteral("点击选择图片")),
      core::i18n::tr(table_, QStringLiteral("common.file_filter.images"), QStringLiteral("图片")) +
          QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff)"));
  if (path.isEmpty()) {
    co_return;
  }
  const auto alive = lifetime_.token();
  const auto pick = co_await core::async::runOnWorker([path] { return imageEmbeddingRead(path); });
  if (!alive) {
    co_return;
  }
  if (pick.failure) {
    error_ = core::feedback::localFailureText(table_, *pick.failure, path);
    renderOutcome();
    co_return;
  }
  fileName_ = QFileInfo(path).fileName();
  image_ = pick.bytes;
  setPluginFieldNotice(pickArea_, pickNotice_, {});
  pickArea_->setIcon(pick.preview.isNull() ? QIcon() : QIcon(QPixmap::fromImage(pick.preview)));
  response_.reset();
  error_.reset();
  renderPicked();
  renderOutcome();
}

QCoro::Task<void> ImageEmbeddingDebugTab::performEmbedding() {
  auto* container = scope();
  if (container == nullptr || busy_) {
    co_return;
  }
  auto& operations = container->read(imageEmbeddingOperationProvider.notifier());
  // Refused here, beside the picker: nothing was asked of the worker, so nothing failed.
  if (!fileName_) {
    setPluginFieldNotice(pickArea_, pickNotice_,
                         core::i18n::tr(table_, QStringLiteral("plugin_manager.image_embedding.image_required"),
                                        QStringLiteral("请先选择图片")));
    co_return;
  }
  const auto client = container->read(imageEmbeddingClientProvider);
  if (!client) {
    operations.setError(QStringLiteral("Plugin disconnected"));
    co_return;
  }
  busy_ = true;
  response_.reset();
  error_.reset();
  renderOutcome();
  const auto alive = lifetime_.token();
  core::log::log(QStringLiteral("Sending image embed request..."), QString::fromLatin1(kImageEmbeddingDebugLog));
  try {
    const auto answer = co_await client->imageEmbed(
        buildImageEmbedRequest(image_, model_->text(), normalize_->isChecked(), useCache_->isChecked()));
    if (!alive) {
      co_return;
    }
    if (answer.error) {
      error_ = answer.error;
    } else {
      response_ = answer.result;
      container->read(imageEmbeddingOperationProvider.notifier())
          .setMessage(core::i18n::tr(table_, QStringLiteral("plugin_manager.image_embedding.done"),
                                     QStringLiteral("向量化完成，维度: {dimension}"),
                                     {{QStringLiteral("dimension"), answer.result.dimension}}));
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Image embed error: "), kImageEmbeddingDebugLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  busy_ = false;
  renderOutcome();
}

void ImageEmbeddingDebugTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  card_->setTitle(
      core::i18n::tr(t, QStringLiteral("plugin_manager.image_embedding.title"), QStringLiteral("图片向量化")));
  model_->setPlaceholderText(core::i18n::tr(t, QStringLiteral("plugin_manager.model_name_optional_hint"),
                                            QStringLiteral("模型名称（可选，留空使用默认）")));
  model_->setAccessibleName(model_->placeholderText());
  normalize_->setText(core::i18n::tr(t, QStringLiteral("plugin_manager.normalize"), QStringLiteral("归一化")));
  useCache_->setText(core::i18n::tr(t, QStringLiteral("plugin_manager.use_cache"), QStringLiteral("使用缓存")));
  renderPicked();
  renderOutcome();
}

void ImageEmbeddingDebugTab::renderPicked() {
  const auto& t = table_;
  const QString pickText =
      core::i18n::tr(t, QStringLiteral("plugin_manager.image_embedding.pick_image"), QStringLiteral("点击选择图片"));
  if (!fileName_) {
    pickArea_->setText(pickText);
    pickArea_->setIcon(QIcon());
    pickArea_->setAccessibleName(pickText);
    selected_->hide();
    return;
  }
  pickArea_->setText(pickArea_->icon().isNull() ? core::widgets::escapeMnemonics(*fileName_) : QString());
  const QString line = core::i18n::tr(t, QStringLiteral("plugin_manager.image_embedding.selected"),
                                      QStringLiteral("已选择: {path}"), {{QStringLiteral("path"), *fileName_}});
  pickArea_->setAccessibleName(pickText + QStringLiteral(", ") + line);
  core::widgets::setPlainText(selected_, line);
  selected_->show();
}

void ImageEmbeddingDebugTab::renderOutcome() {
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
