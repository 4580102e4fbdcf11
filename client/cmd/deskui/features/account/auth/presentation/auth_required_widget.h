#pragma once

// In place of a feature that needs an account: the feature itself while somebody is signed
// in, else a full-page prompt to sign in.

#include "core/state/consumer.h"

#include <QString>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace features::auth {

// A lock in a circle of the primary container colour; the circle is twice the icon.
[[nodiscard]] QLabel* lockBadge(QWidget* parent, int iconSize);

class AuthRequiredWidget final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  AuthRequiredWidget(QString featureName, QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] bool showsPrompt() const;

 protected:
  void updateView() override;

 private:
  QString featureName_;
  QWidget* child_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* prompt_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* login_ = nullptr;
};

}  // namespace features::auth
