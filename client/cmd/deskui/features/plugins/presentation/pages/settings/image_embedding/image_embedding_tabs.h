#pragma once

// The image embedding page's own tabs: Config and Instance on the shared embedding tabs, and the
// Debug tab that embeds one picked image.

#include <QByteArray>
#include <optional>

#include "core/async/lifetime.h"
#include "features/plugins/presentation/pages/settings/embedding_common/embedding_tabs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace features::plugin_manager {

[[nodiscard]] EmbeddingPluginAccess imageEmbeddingAccess();

class ImageEmbeddingConfigTab final : public EmbeddingConfigTab {
  Q_OBJECT

 public:
  explicit ImageEmbeddingConfigTab(QWidget* parent = nullptr) : EmbeddingConfigTab(imageEmbeddingAccess(), parent) {}
};

class ImageEmbeddingInstanceTab final : public EmbeddingInstanceTab {
  Q_OBJECT

 public:
  explicit ImageEmbeddingInstanceTab(QWidget* parent = nullptr)
      : EmbeddingInstanceTab(imageEmbeddingAccess(), parent) {}
};

class ImageEmbeddingDebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ImageEmbeddingDebugTab(QWidget* parent = nullptr);

  QCoro::Task<void> pickImage();
  QCoro::Task<void> performEmbedding();
  [[nodiscard]] QLineEdit* modelField() const { return model_; }
  [[nodiscard]] QCheckBox* normalizeBox() const { return normalize_; }
  [[nodiscard]] QCheckBox* useCacheBox() const { return useCache_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const std::optional<EmbeddingResultView>& response() const { return response_; }

 protected:
  void updateView() override;

 private:
  void renderPicked();
  void renderOutcome();

  bool busy_ = false;
  std::optional<QString> fileName_;
  QByteArray image_;
  std::optional<EmbeddingResultView> response_;
  std::optional<QString> error_;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* card_ = nullptr;
  QPushButton* pickArea_ = nullptr;
  QLabel* pickNotice_ = nullptr;
  QLabel* selected_ = nullptr;
  QLineEdit* model_ = nullptr;
  QCheckBox* normalize_ = nullptr;
  QCheckBox* useCache_ = nullptr;
  QPushButton* run_ = nullptr;
  PluginErrorCard* errorCard_ = nullptr;
  EmbeddingResultCard* resultCard_ = nullptr;
  core::async::Lifetime lifetime_;
};

// What the debug tab sends: the image's bytes, the options and the model only when typed.
[[nodiscard]] ImageEmbedInput buildImageEmbedRequest(const QByteArray& image, const QString& model, bool normalize,
                                                     bool useCache);

}  // namespace features::plugin_manager
