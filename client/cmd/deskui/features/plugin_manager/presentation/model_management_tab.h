#pragma once

// The Model tab of the text analysis plugin: its spaCy models grouped by language and its
// fastText language detectors, each a tile with its state and the download (default source or
// a custom https address), import, activation and deletion of that model.

#include "core/state/consumer.h"
#include "features/plugin_manager/domain/analysis_models.h"
#include "features/plugin_manager/domain/plugin_models.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace core::widgets {
class LazyTabView;
}

namespace features::plugin_manager {

// Picks one local file with the given extensions; none when cancelled.
using ModelFilePicker = std::function<std::optional<QString>(QWidget* parent, const QStringList& extensions)>;
[[nodiscard]] ModelFilePicker nativeModelFilePicker();

class DownloadProgressWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadProgressWidget(ModelDownloadProgress progress, QWidget* parent = nullptr);
  [[nodiscard]] const ModelDownloadProgress& progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ModelDownloadProgress progress_;
};

// One spaCy-list model.
class SpaCyModelListTile final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SpaCyModelListTile(AnalysisModel model, ModelFilePicker picker, QWidget* parent = nullptr);
  [[nodiscard]] bool shownInstalled() const { return installed_; }
  // The entries the tile's menu offers now ("activate", "delete", "download", ...).
  [[nodiscard]] QStringList menuEntries() const;
  void runEntry(const QString& value);

 protected:
  void updateView() override;

 private:
  AnalysisModel model_;
  ModelFilePicker picker_;
  bool installed_ = false;
  std::optional<ModelDownloadProgress> progress_;
  bool built_ = false;
  QVBoxLayout* column_ = nullptr;
};

class FastTextModelListTile final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit FastTextModelListTile(FastTextModel model, ModelFilePicker picker, QWidget* parent = nullptr);
  [[nodiscard]] bool shownInstalled() const { return installed_; }
  [[nodiscard]] QStringList menuEntries() const;
  void runEntry(const QString& value);

 protected:
  void updateView() override;

 private:
  FastTextModel model_;
  ModelFilePicker picker_;
  bool installed_ = false;
  std::optional<ModelDownloadProgress> progress_;
  bool built_ = false;
  QVBoxLayout* column_ = nullptr;
};

class SpaCyModelListView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SpaCyModelListView(ModelFilePicker picker, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  ModelFilePicker picker_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  int shownKind_ = -1;
  std::optional<QList<AnalysisModel>> shownModels_;
};

class FastTextModelListView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit FastTextModelListView(ModelFilePicker picker, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  ModelFilePicker picker_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  int shownKind_ = -1;
  std::optional<QList<FastTextModel>> shownModels_;
};

class ModelManagementTab final : public QWidget {
  Q_OBJECT

 public:
  explicit ModelManagementTab(InstalledPlugin plugin, ModelFilePicker picker = nativeModelFilePicker(),
                              QWidget* parent = nullptr);
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }

 private:
  InstalledPlugin plugin_;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

}  // namespace features::plugin_manager
