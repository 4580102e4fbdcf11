#pragma once

// The page of the first shell branch: a welcome, the first knowledge task in four steps,
// whether this machine and the AI service are ready, and the main tool areas as a
// searchable grid. It stores nothing: it navigates, or asks readiness to check again.

#include "core/i18n/i18n_service.h"
#include "core/router/route.h"
#include "core/state/consumer.h"
#include "features/first_task/domain/first_task_progress.h"
#include "features/onboarding/domain/core_readiness.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace core::router {
class Router;
}

namespace features::home {

class CoreReadinessCard;
class FirstTaskPathCard;
class FeatureGrid;
class WelcomeHeader;
class ToolsHeader;

// Opens a location of the router (the sign-in redirect applies).
using HomeNavigate = std::function<void(const QString& location)>;

class HomePage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit HomePage(HomeNavigate navigate, QWidget* parent = nullptr);

  [[nodiscard]] QString query() const { return query_; }
  // The search field; every change of its text is the query at once.
  [[nodiscard]] QLineEdit* searchField() const;
  [[nodiscard]] CoreReadinessCard* readinessCard() const { return readinessCard_; }
  [[nodiscard]] FirstTaskPathCard* firstTaskCard() const { return firstTaskCard_; }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setupHeader();
  void setupCards();
  void setupTools();
  void setQuery(const QString& query);
  void applyTexts();
  void applyWidth();
  void refreshReadiness();
  void navigate(const QString& location) const;

  HomeNavigate navigate_;
  QString query_;
  std::optional<core::i18n::I18nService> texts_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  WelcomeHeader* welcome_ = nullptr;
  FirstTaskPathCard* firstTaskCard_ = nullptr;
  CoreReadinessCard* readinessCard_ = nullptr;
  ToolsHeader* toolsHeader_ = nullptr;
  FeatureGrid* grid_ = nullptr;
  bool refreshing_ = false;
};

// The builder of the "home" route: a HomePage that navigates with `navigate`.
[[nodiscard]] core::router::PageBuilder homePageBuilder(HomeNavigate navigate);
// The same, navigating with router->go once the router exists (the route table's cell).
[[nodiscard]] core::router::PageBuilder homePageBuilder(std::shared_ptr<QPointer<core::router::Router>> routerCell);

}  // namespace features::home
