#pragma once

// The text asset sub-tabs (entity dictionary, aliases, relation predicates, KG schema, model
// profile) and the rule asset sub-tabs (entity, relation and dependency rules): the stored assets
// of one type and language as tiles under a toolbar, an editor dialog per asset, deletion after a
// confirmation. Text assets edit their whole text; rule assets edit the small rule form.

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/analysis_rule_form.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace features::plugin_manager::analysis {

class DictionarySlot;

// What a sub-tab gives its view.
struct AnalysisAssetTabSpec final {
  int assetType = 0;
  QString label;
  QString defaultAssetId;
  QString defaultFileName;
  QString defaultContent;  // text assets
  std::optional<AnalysisRuleAssetKind> ruleKind;  // rule assets
};

// "条目 N", "SHA <first 12>", the local update date: the small facts of a tile.
[[nodiscard]] QStringList analysisAssetTileFacts(const QWidget* context, const AnalysisTextAsset& asset);

// The label, " · " and the count, with the add button; text above the button below 600 wide.
class AnalysisAssetToolbar final : public QWidget {
  Q_OBJECT

 public:
  AnalysisAssetToolbar(const QString& label, int count, const QString& addText, QWidget* parent = nullptr);
  void setTexts(const QString& label, int count, const QString& addText);

 signals:
  void addRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* text_ = nullptr;
  QPushButton* button_ = nullptr;
  QBoxLayout* layout_ = nullptr;
  bool stacked_ = false;
};

class AnalysisAssetsView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  AnalysisAssetsView(QString language, AnalysisAssetTabSpec spec, QWidget* parent = nullptr);
  void setLanguage(const QString& language);
  [[nodiscard]] const AnalysisAssetTabSpec& spec() const { return spec_; }
  // The editor on an asset (none: a new one) with its loaded text or rule pattern.
  void showTextDialog(const std::optional<AnalysisTextAsset>& asset, const QString& content);
  void showRuleDialog(const std::optional<AnalysisTextAsset>& asset,
                      const std::optional<AnalysisExtractionRulePattern>& pattern,
                      const AnalysisRuleFormOptions& options);
  void editAsset(const AnalysisTextAsset& asset);
  void confirmDelete(const AnalysisTextAsset& asset);

 protected:
  void updateView() override;

 private:
  void showAssets(const QList<AnalysisTextAsset>& assets);
  // A loading or failed state in place of the list (which goes with it).
  void showState(QWidget* state);
  void makeList();
  QCoro::Task<> loadAndEdit(AnalysisTextAsset asset);

  QString language_;
  AnalysisAssetTabSpec spec_;
  DictionarySlot* slot_ = nullptr;
  // The list of assets, made when they first come and kept while they change.
  QPointer<QScrollArea> list_;
  AnalysisAssetToolbar* toolbar_ = nullptr;
  QWidget* empty_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> tiles_;
  std::optional<QList<AnalysisTextAsset>> shown_;
  std::optional<AnalysisRuleFormOptions> options_;
  int shownKind_ = -1;
};

}  // namespace features::plugin_manager::analysis
