#pragma once

// The state the voice production pages share: the project list, the chapters of the open project,
// the lines of the open chapter, the roles of a project, the selections, and what the speech
// synthesis offers. Every failure becomes a display text (publicErrorMessage); the failure itself
// is kept beside it so that a page can tell an access problem from the rest.

#include "core/state/state.h"
#include "features/voice_production/domain/voice_production_gateway.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace features::voice_production {

struct ProjectListState final {
  QList<VoiceProductionProject> projects;
  bool isLoading = false;
  std::optional<QString> error;
  std::exception_ptr failure;
  int total = 0;
  bool operator==(const ProjectListState&) const = default;
};

struct ChapterListState final {
  QList<VoiceProductionChapter> chapters;
  bool isLoading = false;
  std::optional<QString> error;
  std::exception_ptr failure;
  bool operator==(const ChapterListState&) const = default;
};

struct LineListState final {
  QList<DialogueLine> lines;
  bool isLoading = false;
  std::optional<QString> error;
  std::exception_ptr failure;
  bool operator==(const LineListState&) const = default;
};

// The lists belong to the session: a sign-out empties them at once and drops every load in flight;
// signed out nothing is read; a new sign-in reads again what was asked for last.
class ProjectListNotifier final : public core::state::Notifier<ProjectListState> {
 public:
  ProjectListState build() override;
  // Keeps the projects while loading and after a failure; a new load clears the error at once.
  QCoro::Task<void> load();
  // Removes the project only when the node agent deleted it: a refusal (success false) or a failure
  // keeps it listed and sets the error. Answers the text to show, none when it was deleted.
  QCoro::Task<std::optional<QString>> deleteProject(QString projectId);

 private:
  int loadNumber_ = 0;
  bool asked_ = false;
};

class ChapterListNotifier final : public core::state::Notifier<ChapterListState> {
 public:
  ChapterListState build() override;
  // Only the latest load writes: a slow answer for a project opened before never shows.
  QCoro::Task<void> load(QString projectId);

 private:
  std::optional<QString> projectId_;
  int loadNumber_ = 0;
};

class LineListNotifier final : public core::state::Notifier<LineListState> {
 public:
  LineListState build() override;
  // Remembers the chapter; only the latest load writes.
  QCoro::Task<void> load(QString chapterId);
  // The remembered chapter again; nothing before the first load.
  QCoro::Task<void> reload();
  [[nodiscard]] const QString& chapterId() const { return chapterId_; }

 private:
  QString chapterId_;
  int loadNumber_ = 0;
};

extern const core::state::NotifierProvider<ProjectListNotifier> projectListProvider;
extern const core::state::NotifierProvider<ChapterListNotifier> chapterListProvider;
extern const core::state::NotifierProvider<LineListNotifier> lineListProvider;

extern const core::state::Family<core::state::FutureProvider<QList<RoleInfo>>, QString> roleListProvider;

extern const core::state::StateProvider<std::optional<QString>> selectedProjectIdProvider;
extern const core::state::StateProvider<std::optional<QString>> selectedChapterIdProvider;

extern const core::state::FutureProvider<std::optional<VoiceProductionProject>> selectedProjectProvider;
// A write of the selected project's record (output folder, default synthesis language) is on its
// way or its answer is being read back. Each such write carries the whole record as last read, so
// the next one waits: sent from the copy read before, it would put back what this one changed.
extern const core::state::StateProvider<bool> projectWriteRunningProvider;

// Whether the speech synthesis worker runs; a change makes the offer below be read again.
extern const core::state::Provider<bool> ttsWorkerRunningProvider;

// What the speech synthesis offers: read on first use and again whenever the worker starts or
// stops or the node agent reconnects. Never an error: the empty offer stands for every failure.
extern const core::state::FutureProvider<TTSCapabilities> ttsCapabilitiesProvider;
// The models; also read again by the model card's refresh. An empty list for every failure.
extern const core::state::FutureProvider<QList<TTSModelInfo>> ttsModelsProvider;
// The model "开始合成" sends; empty lets the node agent choose.
extern const core::state::StateProvider<QString> selectedTTSModelIdProvider;

}  // namespace features::voice_production
