#pragma once

// The state the voice production pages share: the project list, the chapters of the open project,
// the lines of the open chapter, the roles of a project, the selections, and what the speech
// synthesis offers. Every failure becomes a display text (publicErrorMessage); the failure itself
// is kept beside it so that a page can tell an access problem from the rest.

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/voice_production/domain/voice_production_gateway.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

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
  // Every line of the chapter, read page after page.
  QList<DialogueLine> lines;
  // The number of lines the node agent says the chapter holds; more than lines when it held more
  // than it listed (say so: "显示 N 行，共 M 行").
  int total = 0;
  // When the read of these lines started: a line's record store takes what they say as a read of
  // that moment (no write on its way or answered since).
  core::state::RecordTicket ticket = 0;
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
  // Remembers the chapter; only the latest load writes. Reads every page of the chapter.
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

// What a project keeps for its synthesis: the output folder and the default synthesis settings.
struct VoiceProjectSettings final {
  QString outputDir;
  TTSConfig defaultTtsConfig;
  bool operator==(const VoiceProjectSettings&) const = default;
};
[[nodiscard]] VoiceProjectSettings settingsOf(const VoiceProductionProject& project);

// One store per project id for the settings the synthesis panel writes (output folder, output
// language): each write is built on the settings as read, after the writes before it, and the
// node agent's answer (read back when it names no project) says what it holds. The output folder
// is sent with every write, the synthesis settings only when a change touched them.
class VoiceProjectSettingsStore final : public core::state::RecordStore<VoiceProjectSettings> {
 public:
  explicit VoiceProjectSettingsStore(QString projectId) : projectId_(std::move(projectId)) {}

 protected:
  QCoro::Task<VoiceProjectSettings> readRecord() override;
  QCoro::Task<VoiceProjectSettings> writeRecord(VoiceProjectSettings settings) override;
  // Numbers travel as single precision: compared as such.
  [[nodiscard]] bool holds(const VoiceProjectSettings& asked, const VoiceProjectSettings& answer) const override;

 private:
  QString projectId_;
};
extern const core::state::Family<core::state::NotifierProvider<VoiceProjectSettingsStore>, QString>
    voiceProjectSettingsProvider;

// A line's own voice (its synthesis override) as the node agent holds it: an empty id or language
// and a speed, volume or pitch of 0 are none.
struct LineVoice final {
  QString voiceId;
  QString languageCode;
  double speed = 0;
  double volume = 0;
  double pitch = 0;
  bool operator==(const LineVoice&) const = default;
};
[[nodiscard]] LineVoice lineVoiceOf(const DialogueLine& line);

// One store per (chapter id, line id) for the line's voice, shared by every tile that shows the
// line: the tile seeds it with the line as listed; a change goes after the writes before it, a
// failed one shows the stored voice again. Every write carries the whole override, so that what
// the panel shows is what the node agent holds.
using LineVoiceKey = std::pair<QString, QString>;
class LineVoiceStore final : public core::state::RecordStore<LineVoice> {
 public:
  explicit LineVoiceStore(LineVoiceKey key) : key_(std::move(key)) {}

 protected:
  QCoro::Task<LineVoice> readRecord() override;
  QCoro::Task<LineVoice> writeRecord(LineVoice voice) override;
  [[nodiscard]] bool holds(const LineVoice& asked, const LineVoice& answer) const override;

 private:
  LineVoiceKey key_;
};
extern const core::state::Family<core::state::NotifierProvider<LineVoiceStore>, LineVoiceKey> lineVoiceProvider;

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
