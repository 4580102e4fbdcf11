/*
 * Builds the two pages behind the project list from a route's query parameters, as a map from
 * route name to builder function.
 */
#include "features/voice_production/presentation/voice_production_routes.h"

#include "features/voice_production/presentation/pages/chapter_editor_page.h"
#include "features/voice_production/presentation/pages/project_detail_page.h"

namespace features::voice_production {

std::map<QString, core::router::PageBuilder> voiceProductionPageBuilders() {
  using core::router::RouteState;
  return {
      {QStringLiteral("voice-project"),
       [](const RouteState& s) -> QWidget* {
         // A missing parameter becomes an empty string, so the page is built all the same. It gets
         // no parent here, so the caller has to take it.
         return new ProjectDetailPage(s.queryParameter(u"projectId").value_or(QString()));
       }},
      {QStringLiteral("voice-chapter"),
       [](const RouteState& s) -> QWidget* {
         return new ChapterEditorPage(s.queryParameter(u"projectId").value_or(QString()),
                                      s.queryParameter(u"chapterId").value_or(QString()),
                                      s.queryParameter(u"title").value_or(QString()));
       }},
  };
}

}  // namespace features::voice_production
