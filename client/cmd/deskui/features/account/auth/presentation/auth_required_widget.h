#pragma once

// In place of a feature that needs an account: the feature itself while somebody is signed
// in, else a full-page prompt to sign in.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/state/session.h"

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace features::auth {

// A lock in a circle of the primary container colour; the circle is twice the icon.
[[nodiscard]] QLabel* lockBadge(QWidget* parent, int iconSize);

class AuthRequiredWidget final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  using FeatureName = std::function<QString(const std::optional<core::i18n::I18nService>& table)>;

  AuthRequiredWidget(QString featureName, QWidget* child, QWidget* parent = nullptr);
  // The feature as a part that reads the account's data: made for each signed-in session and
  // destroyed with it, so that nothing of the last session is held while the prompt shows.
  AuthRequiredWidget(FeatureName featureName, std::function<QWidget*()> makeChild, QWidget* parent = nullptr);

  [[nodiscard]] bool showsPrompt() const;
  // The feature on show; none while the prompt shows.
  [[nodiscard]] QWidget* child() const { return child_; }

 protected:
  void updateView() override;

 private:
  void setupPrompt();
  void followSession(const std::optional<core::state::SessionScope>& session);

  QString featureName_;
  FeatureName nameOf_;
  std::function<QWidget*()> makeChild_;
  std::optional<core::state::SessionScope> childSession_;
  QWidget* child_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* prompt_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* login_ = nullptr;
};

}  // namespace features::auth
