#pragma once

// The text embedding page's own tabs: Config and Instance on the shared embedding tabs, and the
// Debug tab that embeds one text.

#include <optional>

#include "core/async/lifetime.h"
#include "features/plugins/presentation/pages/settings/embedding_common/embedding_tabs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace features::plugin_manager {

[[nodiscard]] EmbeddingPluginAccess textEmbeddingAccess();

class TextEmbeddingConfigTab final : public EmbeddingConfigTab {
  Q_OBJECT

 public:
  explicit TextEmbeddingConfigTab(QWidget* parent = nullptr) : EmbeddingConfigTab(textEmbeddingAccess(), parent) {}
};

class TextEmbeddingInstanceTab final : public EmbeddingInstanceTab {
  Q_OBJECT

 public:
  explicit TextEmbeddingInstanceTab(QWidget* parent = nullptr)
      : EmbeddingInstanceTab(textEmbeddingAccess(), parent) {}
};

class TextEmbeddingDebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TextEmbeddingDebugTab(QWidget* parent = nullptr);

  QCoro::Task<void> performEmbedding();
  [[nodiscard]] QPlainTextEdit* inputField() const { return input_; }
  [[nodiscard]] QLineEdit* modelField() const { return model_; }
  [[nodiscard]] QCheckBox* normalizeBox() const { return normalize_; }
  [[nodiscard]] QCheckBox* useCacheBox() const { return useCache_; }
  // The line under the text field that refuses an empty text.
  [[nodiscard]] QLabel* inputNotice() const { return inputNotice_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const std::optional<EmbeddingResultView>& response() const { return response_; }

 protected:
  void updateView() override;

 private:
  void renderOutcome();

  bool busy_ = false;
  std::optional<EmbeddingResultView> response_;
  std::optional<QString> error_;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* card_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QLabel* inputNotice_ = nullptr;
  QLineEdit* model_ = nullptr;
  QCheckBox* normalize_ = nullptr;
  QCheckBox* useCache_ = nullptr;
  QPushButton* run_ = nullptr;
  PluginErrorCard* errorCard_ = nullptr;
  EmbeddingResultCard* resultCard_ = nullptr;
  core::async::Lifetime lifetime_;
};

// What the debug tab sends for its fields: the trimmed text, the model only when typed.
[[nodiscard]] TextEmbedInput buildTextEmbedRequest(const QString& text, const QString& model, bool normalize,
                                                   bool useCache);

}  // namespace features::plugin_manager
