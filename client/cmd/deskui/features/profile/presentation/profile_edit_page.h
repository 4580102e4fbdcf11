#pragma once

// The signed-in user's account page ("/settings/profile"): the account header, the display
// name and e-mail, the real-name state, and the password change and account deletion.

#include "core/state/consumer.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace core::widgets {
class AppTextField;
class BusyButton;
class ProgressRing;
}  // namespace core::widgets

namespace features::identity {

class ProfileEntryRow;
class ProfileHeader;
class RealNameStatusView;

class ProfileEditPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // At this width and above the basic information and the security column sit side by side.
  static constexpr int kSideBySideFrom = 900;

  explicit ProfileEditPage(QWidget* parent = nullptr);

  [[nodiscard]] bool profileLoaded() const { return profileLoaded_; }
  // The public message of the last failed read of the stored profile (empty for an answer without
  // a profile); none after one that worked.
  [[nodiscard]] const std::optional<QString>& profileReadFailure() const { return profileReadFailure_; }
  [[nodiscard]] bool columnsSideBySide() const;
  // "loading", "failed" or "content".
  [[nodiscard]] QString bodyState() const;

  QCoro::Task<> saveProfile();

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupAppBar(QBoxLayout* column);
  void setupBody(QBoxLayout* column);
  QWidget* setupContent();
  QWidget* setupBasicInfo();
  QWidget* setupSecurityColumn();
  QCoro::Task<> loadProfile();
  void relayout(int width);
  void leavePage();

  bool profileLoaded_ = false;
  bool profileReading_ = false;
  // Only the latest read fills the fields.
  int profileRead_ = 0;
  // Typed since the latest read began: that read leaves the field as typed.
  bool nameTyped_ = false;
  bool emailTyped_ = false;
  std::optional<QString> profileReadFailure_;
  QWidget* appBar_ = nullptr;
  QLabel* title_ = nullptr;
  core::widgets::ProgressRing* busy_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorMessage_ = nullptr;
  QWidget* content_ = nullptr;
  ProfileHeader* header_ = nullptr;
  QBoxLayout* columns_ = nullptr;
  QWidget* basicInfo_ = nullptr;
  QWidget* security_ = nullptr;
  QLabel* basicTitle_ = nullptr;
  core::widgets::AppTextField* displayName_ = nullptr;
  core::widgets::AppTextField* email_ = nullptr;
  core::widgets::BusyButton* save_ = nullptr;
  QLabel* readFailure_ = nullptr;
  QPushButton* readRetry_ = nullptr;
  RealNameStatusView* realName_ = nullptr;
  ProfileEntryRow* changePassword_ = nullptr;
  ProfileEntryRow* deleteAccount_ = nullptr;
  QList<QLabel*> sectionTitles_;
};

}  // namespace features::identity
