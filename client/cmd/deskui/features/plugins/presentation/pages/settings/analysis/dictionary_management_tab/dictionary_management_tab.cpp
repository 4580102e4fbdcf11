/*
 * Builds the tab bar over the language resources and keeps one stack page per tab, so a tab's
 * index is also its page's index. The constructor puts in blank pages only; updateView does the
 * rest on each run, setting the texts, reading the working language and the language list, and
 * asking viewAt for the selected page. Picking a language writes selectedLanguageProvider and
 * changing the tab calls scheduleUpdate, so both lead back to updateView. dictionarySubTabs fixes
 * the order that viewAt relies on.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_management_tab.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/custom_dictionary_view.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/stopwords_view.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/synonyms_view.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Text assets carry example content and no rule kind. The file name is the id with .txt added, so
// "kg-schema-default" gives "kg-schema-default.txt". The content goes through fromUtf8 because the
// examples hold Chinese text, while the ids are plain ASCII.
AnalysisAssetTabSpec textAssetSpec(int type, const QString& label, const char* id, const char* content) {
  return {type, label, QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".txt"), QString::fromUtf8(content),
          std::nullopt};
}
// The counterpart for rule assets: the content stays empty, the file name ends in .pb, and the
// kind is set. "entity-rules-default" gives "entity-rules-default.pb".
AnalysisAssetTabSpec ruleAssetSpec(int type, const QString& label, const char* id, AnalysisRuleAssetKind kind) {
  return {type, label, QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".pb"), {}, kind};
}

}  // namespace

// The position in this list is the tab index, the stack index and the number viewAt tests, so a
// tab that is moved or inserted needs viewAt changed with it. Each entry from index 3 on must have
// an asset, because viewAt dereferences it unchecked. The tab label stays a key with a fallback
// for a later lookup, but the label inside a spec is resolved here, in the language of the call.
QList<DictionarySubTab> dictionarySubTabs(const QWidget* context) {
  const auto t = [context](const char* key, const char* fallback) { return dictText(context, key, fallback); };
  // The default contents are example asset files the editor starts with, not texts of the page.
  return {
      {"plugin_manager.dictionary.tab_custom", "自定义词典", std::nullopt},
      {"plugin_manager.dictionary.tab_stopwords", "停用词", std::nullopt},
      {"plugin_manager.dictionary.tab_synonyms", "同义词", std::nullopt},
      {"plugin_manager.dictionary.tab_entity_dictionary", "实体词典",
       textAssetSpec(analysis_asset_type::kEntityDictionary,
                     t("plugin_manager.dictionary.tab_entity_dictionary", "实体词典"), "entity-dictionary-default",
                     "ORG\tVantrel\tvantrel\nPERSON\t张伟\tperson:zhangwei\n")},  // visible-text-ok: example file content
      {"plugin_manager.dictionary.tab_entity_aliases", "实体别名",
       textAssetSpec(analysis_asset_type::kEntityAliases,
                     t("plugin_manager.dictionary.tab_entity_aliases", "实体别名"), "entity-aliases-default",
                     "Vantrel\tVantrel Technologies\t万特瑞\nKnowledge Graph\tKG\n")},  // visible-text-ok: example file content
      {"plugin_manager.dictionary.tab_relation_predicates", "关系谓词",
       textAssetSpec(analysis_asset_type::kRelationPredicates,
                     t("plugin_manager.dictionary.tab_relation_predicates", "关系谓词"), "relation-predicates-default",
                     "works_for\temployed by\t任职于\ncreated\tbuilt\t创建\n")},  // visible-text-ok: example file content
      {"plugin_manager.dictionary.tab_entity_rules", "实体规则",
       ruleAssetSpec(analysis_asset_type::kEntityExtractionRules,
                     t("plugin_manager.dictionary.tab_entity_rules", "实体规则"), "entity-rules-default",
                     AnalysisRuleAssetKind::entityPhrase)},
      {"plugin_manager.dictionary.tab_relation_rules", "关系规则",
       ruleAssetSpec(analysis_asset_type::kRelationExtractionRules,
                     t("plugin_manager.dictionary.tab_relation_rules", "关系规则"), "relation-rules-default",
                     AnalysisRuleAssetKind::relationWindow)},
      {"plugin_manager.dictionary.tab_dependency_rules", "依存规则",
       ruleAssetSpec(analysis_asset_type::kDependencyExtractionRules,
                     t("plugin_manager.dictionary.tab_dependency_rules", "依存规则"), "dependency-rules-default",
                     AnalysisRuleAssetKind::dependencyMatch)},
      {"plugin_manager.dictionary.tab_kg_schema", "KG Schema",
       textAssetSpec(analysis_asset_type::kKgSchema, t("plugin_manager.dictionary.tab_kg_schema", "KG Schema"),
                     "kg-schema-default", "entity\tPERSON\nentity\tORG\nrelation\tworks_for\tPERSON\tORG\n")},
      {"plugin_manager.dictionary.tab_model_profile", "模型配置",
       textAssetSpec(analysis_asset_type::kModelProfile,
                     t("plugin_manager.dictionary.tab_model_profile", "模型配置"), "model-profile-default",
                     "supports_ner\ttrue\nsupports_parser\ttrue\nsupports_relation_rules\tfalse\n")},
  };
}

DictionaryManagementTab::DictionaryManagementTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("analysis_dictionary_management_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(Spacing::md);
  bar->addWidget(core::widgets::pageIcon(QStringLiteral("translate"), 20,
                        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, this));
  // The caption and the chooser start out empty; updateView fills both.
  caption_ = core::widgets::pageLabel(QString(), TextRole::bodyMedium, this);
  bar->addWidget(caption_);
  chooser_ = new DictionarySlot(this);
  bar->addWidget(chooser_);
  bar->addStretch(1);
  column->addLayout(bar);
  tabBar_ = new QTabBar(this);
  tabBar_->setObjectName(QStringLiteral("analysis_dictionary_sub_tabs"));
  tabBar_->setDrawBase(false);
  for (const auto& tab : dictionarySubTabs(this)) {
    // Tab bars read an ampersand as a shortcut mark, so each label is escaped here and again when
    // updateView sets it anew.
    tabBar_->addTab(core::widgets::escapeMnemonics(dictText(this, tab.labelKey, tab.label)));
  }
  column->addWidget(scrollingTabStrip(tabBar_, this));
  views_ = new QStackedWidget(this);
  column->addWidget(views_, 1);
  // One blank page per tab keeps stack and bar aligned from the start. Without them viewAt would
  // find no widget at the index and would have nothing to replace.
  for (int i = 0; i < tabBar_->count(); ++i) {
    views_->addWidget(new QWidget(views_));
  }
  // Connected after the tabs are added, so the selection of the first tab during construction
  // schedules nothing. The page itself is switched in updateView, not here.
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int) { scheduleUpdate(); });
}

// Until updateView has run for the selected tab, this is still the earlier page, or a blank
// placeholder at the very start.
QWidget* DictionaryManagementTab::currentView() const { return views_->currentWidget(); }

// Goes through the bar, so a call from code takes the same path as a click. Selecting the tab that
// is already current emits no signal and so schedules no update.
void DictionaryManagementTab::setCurrentIndex(int index) { tabBar_->setCurrentIndex(index); }

// Returns the page at the index in the given language. A page that is already built is recognised
// by its type, gets the language and is reused with its widget state; a plain placeholder matches
// none of the casts and falls through to be replaced. A new kind of view needs a cast here as
// well, or it would be built again on each update.
QWidget* DictionaryManagementTab::viewAt(int index, const QString& language) {
  QWidget* existing = views_->widget(index);
  if (auto* v = qobject_cast<CustomDictionaryView*>(existing)) {
    v->setLanguage(language);
    return v;
  }
  if (auto* v = qobject_cast<StopwordsView*>(existing)) {
    v->setLanguage(language);
    return v;
  }
  if (auto* v = qobject_cast<SynonymsView*>(existing)) {
    v->setLanguage(language);
    return v;
  }
  if (auto* v = qobject_cast<AnalysisAssetsView*>(existing)) {
    v->setLanguage(language);
    return v;
  }
  // Sub-views are built the first time they are shown.
  QWidget* view = nullptr;
  const auto tabs = dictionarySubTabs(this);
  if (index == 0) {
    view = new CustomDictionaryView(language);
  } else if (index == 1) {
    view = new StopwordsView(language);
  } else if (index == 2) {
    view = new SynonymsView(language);
  } else {
    // Index 3 and up share one view class, told apart by the spec. The dereference holds because
    // just the first three tabs lack an asset.
    view = new AnalysisAssetsView(language, *tabs[index].asset);
  }
  // The old page leaves before the new one enters at the same index, so the pages behind it keep
  // their places. Removing a widget from the stack does not delete it, hence the deleteLater. The
  // insertion also gives the new view its parent.
  views_->removeWidget(existing);
  existing->deleteLater();
  views_->insertWidget(index, view);
  return view;
}

void DictionaryManagementTab::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // The watch above is there for the dependency alone: a change of the interface language runs
  // this method again, and the caption and tab labels are looked up anew.
  caption_->setText(dictText(this, "plugin_manager.dictionary.language_label", "语言："));
  const auto tabs = dictionarySubTabs(this);
  for (int i = 0; i < tabs.size() && i < tabBar_->count(); ++i) {
    tabBar_->setTabText(i, core::widgets::escapeMnemonics(dictText(this, tabs[i].labelKey, tabs[i].label)));
  }
  // New label texts can change the width of the tabs, so the bar is sized again after the loop.
  tabBar_->adjustSize();
  // Read before the chooser and the page are updated, so both get the same language in one run.
  language_ = watch(selectedLanguageProvider);
  showLanguages(watch(supportedLanguagesProvider), language_);
  // A bar without a selection reports -1, which becomes 0 so that viewAt gets a usable index.
  const int index = std::max(0, tabBar_->currentIndex());
  QWidget* view = viewAt(index, language_);
  views_->setCurrentWidget(view);
  // The views not shown take the language when they are shown next.
}

// Puts one of three things into the chooser slot and remembers which in chooserKind_: 0 the combo
// box, 1 the failure text, 2 the spinner; the initial -1 matches none, so the first call always
// fills the slot. An unchanged state keeps its widget, as this runs on each update.
void DictionaryManagementTab::showLanguages(const core::state::AsyncValue<QList<SupportedLanguage>>& languages,
                                            const QString& language) {
  const AsyncKind kind = asyncKindOf(languages);
  if (kind == AsyncKind::error) {
    if (chooserKind_ != 1) {
      auto* failed = core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.languages_failed", "加载失败"), TextRole::bodySmall,
                             nullptr, "error");
      failed->setObjectName(QStringLiteral("analysis_dictionary_languages_failed"));
      chooser_->set(failed);
      // The combo is no longer in the slot, so the pointer is cleared; the check in the activated
      // handler relies on that.
      combo_ = nullptr;
    }
    chooserKind_ = 1;
    return;
  }
  if (!languages.hasValue()) {
    if (chooserKind_ != 2) {
      chooser_->set(new PluginSpinner(20, nullptr));
      combo_ = nullptr;
    }
    chooserKind_ = 2;
    return;
  }
  // The combo is rebuilt only when it was not showing or when the list differs. Otherwise an
  // update would replace it even while the user has it open.
  if (chooserKind_ != 0 || shownLanguages_ != languages.requireValue()) {
    chooserKind_ = 0;
    shownLanguages_ = languages.requireValue();
    combo_ = new QComboBox;
    combo_->setObjectName(QStringLiteral("analysis_dictionary_language"));
    core::widgets::setComboBoxTitle(combo_, dictText(this, "plugin_manager.dictionary.language", "语言"));
    combo_->setMinimumWidth(160);
    for (const auto& l : *shownLanguages_) {
      combo_->addItem(l.name, l.code);
    }
    // The activated signal comes from a user's choice only, not from setCurrentIndex, so showing
    // the working language below does not write it back.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
      if (combo_ == nullptr || index < 0) {
        return;
      }
      if (auto* scope = this->scope()) {
        scope->read(selectedLanguageProvider.notifier()).setState(combo_->itemData(index).toString());
      }
    });
    chooser_->set(combo_);
  }
  if (combo_ != nullptr) {
    // A working language the list does not hold shows no selection.
    const QSignalBlocker block(combo_);
    // findData gives -1 for an unknown code, and index -1 clears the selection.
    combo_->setCurrentIndex(combo_->findData(language));
  }
}

}  // namespace features::plugin_manager::analysis
