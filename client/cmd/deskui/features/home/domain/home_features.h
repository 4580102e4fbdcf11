#pragma once

// The rules of the home page that do not depend on widgets: the feature cards and their
// filter, the grid geometry, the four first-task steps and their status, and the navigation
// targets of the readiness card.

#include "features/first_task/domain/first_task_progress.h"

#include <QList>
#include <QString>

namespace features::home {

// The accent of a card: a role of the theme's colour scheme or of its status colours.
enum class HomeAccent { primary, secondary, tertiary, info, success, warning, error, neutral };

struct HomeFeature final {
  const char* icon;
  const char* titleKey;
  const char* titleFallback;
  const char* descriptionKey;
  const char* descriptionFallback;
  const char* location;
  HomeAccent accent;
};

// The eight cards, in page order.
[[nodiscard]] const QList<HomeFeature>& homeFeatures();

// Whether a card shows for the query: an empty query shows all; otherwise the lower-cased
// query (not trimmed) is looked for in the lower-cased title and description.
[[nodiscard]] bool homeFeatureMatches(const QString& query, const QString& title, const QString& description);

// The tools section title: "<search> “<query>”" while a query is entered, else "more tools".
[[nodiscard]] QString homeToolsTitle(const QString& query, const QString& searchText, const QString& moreToolsText);

struct GridGeometry final {
  int columns = 1;
  double tileWidth = 0;
  double tileHeight = 0;
  bool operator==(const GridGeometry&) const = default;
};
inline constexpr double kHomeGridSpacing = 20;
// Tiles at most 400 wide at a 1.6 ratio from a 1600 wide grid, else at most 320 at 1.4.
[[nodiscard]] GridGeometry homeFeatureGridGeometry(double width);
// Columns of the readiness items: 3 from 840, 2 from 420, else 1.
[[nodiscard]] int readinessItemColumns(double contentWidth);
// The search field's width beside the title: 32 % of the row, at least 220, at most 320.
[[nodiscard]] double homeSearchFieldWidth(double available);

enum class FirstTaskStepStatus { completed, current, pending };

struct FirstTaskStep final {
  int number;
  const char* cardKey;
  const char* statusKey;  // the step's name in its automation key
  const char* icon;
  const char* titleKey;
  const char* titleFallback;
  const char* descriptionKey;
  const char* descriptionFallback;
  const char* actionKey;
  const char* actionFallback;
  first_task::FirstTaskStage stage;
};

[[nodiscard]] const QList<FirstTaskStep>& firstTaskSteps();
[[nodiscard]] bool firstTaskStepDone(const first_task::FirstTaskProgress& progress, first_task::FirstTaskStage stage);
// Completed by its own flag; current when the progress stands at its stage; else pending.
[[nodiscard]] FirstTaskStepStatus firstTaskStepStatus(const first_task::FirstTaskProgress& progress,
                                                      const FirstTaskStep& step);

// Where a step's card opens; the ask step carries the example prompt.
[[nodiscard]] QString firstTaskStepLocation(const FirstTaskStep& step, const QString& examplePrompt);
// Where the readiness card's configure button opens: the sign-in page (returning to the
// settings) when sign-in is needed, else the settings.
[[nodiscard]] QString readinessConfigureLocation(bool requiresAuthentication);

}  // namespace features::home
