#pragma once

// What the user tells the agent about themselves and how their searches are used
// ("/settings/self-profile"); each section is saved with its own button.

#include "core/i18n/i18n_service.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/self_profile.h"
#include "features/knowledge/search/domain/search_behavior.h"

#include <QCoroTask>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace core::widgets {
class AppTextField;
class BusyButton;
}  // namespace core::widgets

namespace features::identity {

class SelfProfilePage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SelfProfilePage(QWidget* parent = nullptr);

  // "signed_out", "loading", "failed" or "form".
  [[nodiscard]] QString bodyState() const;
  [[nodiscard]] UserSelfProfileDraft profileDraft() const;

  QCoro::Task<> saveProfile();
  QCoro::Task<> saveSearch();
  QCoro::Task<> clearSearch();

 protected:
  void updateView() override;

 private:
  QWidget* setupForm();
  void applyTexts(const std::optional<core::i18n::I18nService>& table);
  // A stored version into the section's fields; the answer of the section's own save leaves
  // the fields the user changed after pressing save as the user left them.
  void copyProfile(const UserSelfProfileDraft& stored, qint64 revision);
  void copySearch(const features::search::SearchBehaviorDraft& stored, qint64 revision);
  [[nodiscard]] features::search::SearchBehaviorDraft searchDraft() const;
  void setPolicy(SelfLanguagePolicy policy);
  void syncPersonalization();

  std::optional<core::services::ProfileIdentityScope> syncedProfileScope_;
  std::optional<qint64> syncedProfileRevision_;
  std::optional<core::services::ProfileIdentityScope> syncedSearchScope_;
  std::optional<qint64> syncedSearchRevision_;
  // What a section's save sent, with the revision its answer stored, until that answer is copied in.
  struct ProfileAnswer {
    qint64 revision = 0;
    UserSelfProfileDraft asked;
  };
  struct SearchAnswer {
    qint64 revision = 0;
    features::search::SearchBehaviorDraft asked;
  };
  std::optional<ProfileAnswer> profileAnswer_;
  std::optional<SearchAnswer> searchAnswer_;
  SelfLanguagePolicy policy_ = SelfLanguagePolicy::automatic;
  int retentionDays_ = 30;

  QLabel* title_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* signedOut_ = nullptr;
  QLabel* loadFailed_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* retryHolder_ = nullptr;
  QWidget* spinner_ = nullptr;
  QList<QLabel*> texts_;  // headings and explanations, in form order
  QCheckBox* context_ = nullptr;
  QLabel* contextDesc_ = nullptr;
  core::widgets::AppTextField* name_ = nullptr;
  QLabel* languageLabel_ = nullptr;
  QLabel* languageHint_ = nullptr;
  QComboBox* language_ = nullptr;
  core::widgets::AppTextField* explicitLanguage_ = nullptr;
  core::widgets::AppTextField* timeZone_ = nullptr;
  core::widgets::AppTextField* occupation_ = nullptr;
  QLabel* expertiseLabel_ = nullptr;
  QComboBox* expertise_ = nullptr;
  QLabel* communicationLabel_ = nullptr;
  QComboBox* communication_ = nullptr;
  QLabel* descriptionLabel_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  core::widgets::BusyButton* saveProfile_ = nullptr;
  QCheckBox* collection_ = nullptr;
  QLabel* collectionDesc_ = nullptr;
  QCheckBox* personalization_ = nullptr;
  QLabel* personalizationDesc_ = nullptr;
  QLabel* retentionLabel_ = nullptr;
  QComboBox* retention_ = nullptr;
  core::widgets::BusyButton* clear_ = nullptr;
  core::widgets::BusyButton* saveSearch_ = nullptr;
};

}  // namespace features::identity
