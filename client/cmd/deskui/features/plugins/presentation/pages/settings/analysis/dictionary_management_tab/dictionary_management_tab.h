#pragma once

// The language resources of the text analysis plugin for one language at a time: a language bar
// over the eleven sub-views (custom dictionaries, stopwords, synonyms, five text assets, three rule
// assets). The working language lives in selectedLanguageProvider, so it outlives the tab.

#include <QList>
#include <optional>

#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/analysis_assets_view.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"

class QComboBox;
class QLabel;
class QTabBar;
class QStackedWidget;

namespace features::plugin_manager::analysis {

class DictionarySlot;

// The eleven sub-tabs in order; the first three have no asset spec.
struct DictionarySubTab final {
  const char* labelKey;
  const char* label;
  std::optional<AnalysisAssetTabSpec> asset;
};
[[nodiscard]] QList<DictionarySubTab> dictionarySubTabs(const QWidget* context);

class DictionaryManagementTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit DictionaryManagementTab(QWidget* parent = nullptr);
  [[nodiscard]] QTabBar* tabBar() const { return tabBar_; }
  [[nodiscard]] QWidget* currentView() const;
  void setCurrentIndex(int index);

 protected:
  void updateView() override;

 private:
  void showLanguages(const core::state::AsyncValue<QList<SupportedLanguage>>& languages, const QString& language);
  QWidget* viewAt(int index, const QString& language);

  QTabBar* tabBar_ = nullptr;
  QStackedWidget* views_ = nullptr;
  DictionarySlot* chooser_ = nullptr;
  QLabel* caption_ = nullptr;
  QComboBox* combo_ = nullptr;
  std::optional<QList<SupportedLanguage>> shownLanguages_;
  int chooserKind_ = -1;
  QString language_;
};

}  // namespace features::plugin_manager::analysis
