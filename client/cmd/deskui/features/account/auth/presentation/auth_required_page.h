#pragma once

// The page the route guard sends a signed-out user to: asks for a sign-in and, once signed in,
// returns to the page the user wanted.

#include "core/state/consumer.h"

#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace core::router {
class Router;
}

namespace features::auth {

// The return location: the trimmed text when it is a path of this app ("/" first, not "//",
// not the page itself); "/" otherwise.
[[nodiscard]] QString normalizedAuthReturnTarget(const QString& returnTo);

class AuthRequiredPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  AuthRequiredPage(QString returnTo, QString featureName, core::router::Router* router = nullptr,
                   QWidget* parent = nullptr);

  [[nodiscard]] const QString& returnTo() const { return returnTo_; }
  [[nodiscard]] const QString& featureName() const { return featureName_; }
  [[nodiscard]] QString returnTarget() const { return normalizedAuthReturnTarget(returnTo_); }

 protected:
  void updateView() override;

 private:
  void setupLoading();
  void setupPrompt();
  void scheduleReturn();
  void navigate(const QString& location);

  QString returnTo_;
  QString featureName_;
  QPointer<core::router::Router> router_;
  bool returnScheduled_ = false;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QWidget* prompt_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* login_ = nullptr;
  QPushButton* home_ = nullptr;
};

}  // namespace features::auth
