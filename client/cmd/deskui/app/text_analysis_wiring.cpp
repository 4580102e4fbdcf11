/*
 * Builds the set of factories through which the text analysis page gets widgets owned by other
 * features, so the page itself needs no include of them. Each factory takes the parent from its
 * caller, and nothing is constructed until the page calls one. The second function works the other
 * way round: it gives text analysis a callback that drops cached plugin manager lists by language
 * and space.
 */
#include "app/text_analysis_wiring.h"

#include "app/guarded_tab.h"
#include "features/classifier_manager/presentation/pages/classifier_management_page.h"
#include "features/lan/presentation/widgets/lan_setup_prompt.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_management_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_operation_feedback.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/settings/presentation/network/lan_password_dialog.h"
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"

namespace app {

features::text_analysis::TextAnalysisParts textAnalysisParts() {
  namespace analysis = features::plugin_manager::analysis;
  namespace ls = features::lan_sharing;
  features::text_analysis::TextAnalysisParts parts;
  parts.resourcesTab = [](QWidget* parent) -> QWidget* { return new analysis::DictionaryManagementTab(parent); };
  // The classifier is the signed-in user's: as a tab it asks for the sign-in as its route does.
  parts.classifierTab = [](const std::optional<QString>& reviewId, QWidget* parent) -> QWidget* {
    // `reviewId` is captured by value because it arrives by reference and the guard may build the
    // page after this call has returned.
    return guardedTab(
        QStringLiteral("/text-analysis/classifier"),
        [reviewId] { return new features::classifier_manager::ClassifierManagementPage(reviewId); }, parent);
  };
  parts.operationFeedback = [](QWidget* parent) -> QWidget* { return new analysis::DictionaryOperationFeedback(parent); };
  parts.assetSync.lanSetupPrompt = [](const features::text_analysis::LanSetupPromptInputs& in, QWidget* parent) -> QWidget* {
    // Copied out of `in`, since the user can act on the prompt long after that reference has
    // ended.
    const auto onAction = in.onAction;
    return new ls::LanSetupPrompt(in.hasPassword, in.lanEnabled, in.capabilityEnabled, in.featureName, in.scope,
                                  [onAction](ls::LanSetupPromptAction action) {
                                    // The action crosses as its slug, so the receiver needs no LAN
                                    // sharing enum; an unset callback is skipped.
                                    if (onAction) onAction(ls::lanSetupPromptSlug(action));
                                  },
                                  parent);
  };
  parts.assetSync.askLanPassword = [](QWidget* context, bool hasPassword) {
    return features::settings::LanPasswordDialog::show(context, hasPassword);
  };
  parts.assetSync.selectedLanguage = &analysis::selectedLanguageProvider;
  return parts;
}

core::state::Override textAnalysisVocabularyRefresh() {
  namespace analysis = features::plugin_manager::analysis;
  return features::text_analysis::analysisVocabularyRefreshProvider.overrideWithValue(
      [](core::state::ProviderContainer& container, const QString& language, const QString& spaceId) {
        // The lists are cached per pair: a key of ("zh", "team-1") leaves other languages and
        // other spaces cached.
        const analysis::LanguageSpaceKey key{language, spaceId};
        container.invalidate(analysis::dictionariesBySpaceProvider(key));
        container.invalidate(analysis::stopwordsBySpaceProvider(key));
        container.invalidate(analysis::synonymGroupsBySpaceProvider(key));
      });
}

}  // namespace app
