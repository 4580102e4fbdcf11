#pragma once

// The Model tab of the text analysis plugin: its spaCy models grouped by language and its
// fastText language detectors, each a tile with its state and the download (default source or
// a custom https address), import, activation and deletion of that model.

#include "core/state/consumer.h"
#include "features/plugins/domain/analysis_models.h"
#include "features/plugins/domain/plugin_models.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace core::widgets {
class LazyTabView;
template <class Row>
class KeyedRowList;
}

namespace features::plugin_manager {

enum class AsyncKind;
class PluginProgressBar;
class PluginSpinner;

// Picks one local file with the given extensions; none when cancelled.
using ModelFilePicker = std::function<std::optional<QString>(QWidget* parent, const QStringList& extensions)>;
[[nodiscard]] ModelFilePicker nativeModelFilePicker();

class DownloadProgressWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadProgressWidget(ModelDownloadProgress progress, QWidget* parent = nullptr);
  [[nodiscard]] const ModelDownloadProgress& progress() const { return progress_; }
  // Shows a later event of the download on the same parts.
  void setProgress(const ModelDownloadProgress& progress);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColors();

  ModelDownloadProgress progress_;
  PluginProgressBar* bar_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* bytes_ = nullptr;
  QLabel* speed_ = nullptr;
  QWidget* messageRow_ = nullptr;
  QLabel* failedIcon_ = nullptr;
  QLabel* doneIcon_ = nullptr;
  PluginSpinner* working_ = nullptr;
  QLabel* message_ = nullptr;
};

// What every model tile shares: the state it shows, the menu it offers and the running of an
// entry; each kind of model brings its texts, its operations and where its parts sit.
class ModelListTile : public core::state::ConsumerWidget {
 public:
  struct Kind;
  struct Parts;
  ~ModelListTile() override;
  [[nodiscard]] bool shownInstalled() const { return installed_; }
  // The entries the tile's menu offers now ("activate", "delete", "download", ...).
  [[nodiscard]] QStringList menuEntries() const;
  void runEntry(const QString& value);

 protected:
  ModelListTile(Kind kind, ModelFilePicker picker, QWidget* parent);
  void updateView() final;
  // The list brought a new record of the same model.
  void setKind(Kind kind);

 private:
  void setupLeading(QHBoxLayout* row);
  void setupTexts(QVBoxLayout* middle);
  void setupTrailing(QHBoxLayout* row);
  // Shows the record and state on the parts made once, so that focus and hover stay.
  void showParts();
  void showProgress();
  [[nodiscard]] bool running() const { return progress_ && progress_->isRunning(); }

  std::unique_ptr<Kind> kind_;
  std::unique_ptr<Parts> parts_;
  ModelFilePicker picker_;
  bool installed_ = false;
  std::optional<ModelDownloadProgress> progress_;
  bool built_ = false;
  bool textsStale_ = true;
  bool textsInstalled_ = false;
  QVBoxLayout* column_ = nullptr;
  DownloadProgressWidget* progressView_ = nullptr;
};

// One spaCy-list model.
class SpaCyModelListTile final : public ModelListTile {
  Q_OBJECT

 public:
  explicit SpaCyModelListTile(AnalysisModel model, ModelFilePicker picker, QWidget* parent = nullptr);
  void setModel(const AnalysisModel& model);

 private:
  AnalysisModel model_;
};

class FastTextModelListTile final : public ModelListTile {
  Q_OBJECT

 public:
  explicit FastTextModelListTile(FastTextModel model, ModelFilePicker picker, QWidget* parent = nullptr);
  void setModel(const FastTextModel& model);

 private:
  FastTextModel model_;
};

// What both model lists share: their slot, the loading and failure screens.
class ModelListView : public core::state::ConsumerWidget {
 protected:
  ModelListView(const QString& name, ModelFilePicker picker, QWidget* parent);
  // The models of value when they differ from those shown (which they then become); none while
  // the skeleton, the failure (with retry) or the same models stay on screen.
  template <class Value, class Models>
  std::optional<Models> newModels(const Value& value, std::optional<Models>& shown, const std::function<void()>& retry);
  // The list itself, made once by its view and kept while other screens show.
  void showData(QWidget* data);
  // The screen of an empty list, with its refresh.
  void showEmpty(const QString& text, std::function<void()> refresh);

  ModelFilePicker picker_;

 private:
  // Shows the skeleton or the failure for those kinds; true when it did.
  bool showPending(AsyncKind kind, const std::function<void()>& retry);
  // Each screen is made once and kept; one shows at a time.
  void showPage(QWidget* page);

  int shownKind_ = -1;
  QVBoxLayout* layout_ = nullptr;
  QWidget* shown_ = nullptr;
  QWidget* skeleton_ = nullptr;
  QWidget* failure_ = nullptr;
  QWidget* empty_ = nullptr;
  std::function<void()> retry_;
  std::function<void()> refresh_;
};

class SpaCyModelGroupCard;

class SpaCyModelListView final : public ModelListView {
  Q_OBJECT

 public:
  explicit SpaCyModelListView(ModelFilePicker picker, QWidget* parent = nullptr);
  ~SpaCyModelListView() override;

 protected:
  void updateView() override;

 private:
  QWidget* list();

  std::optional<QList<AnalysisModel>> shownModels_;
  QWidget* list_ = nullptr;
  QList<QLabel*> figures_;
  std::unique_ptr<core::widgets::KeyedRowList<SpaCyModelGroupCard>> groups_;
};

class FastTextModelListView final : public ModelListView {
  Q_OBJECT

 public:
  explicit FastTextModelListView(ModelFilePicker picker, QWidget* parent = nullptr);
  ~FastTextModelListView() override;

 protected:
  void updateView() override;

 private:
  QWidget* list();

  std::optional<QList<FastTextModel>> shownModels_;
  QWidget* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QWidget>> cards_;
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
