/*
 * Answers the gateway's operations from lists held in memory, so the code under test needs no node
 * agent. Each operation first awaits enter, which records the call, lets the test hold it and then
 * throws if that operation is armed to fail. The lists are read and changed only after that, so a
 * failed call shows in the record and leaves them as they were. Some operations change the lists,
 * others only return an answer; where a test needs the effect of the latter, it sets the lists
 * itself.
 */
#pragma once

// An in-memory gateway for the state and widget tests: lists a test fills in, every call recorded
// by name with its arguments, and a failure or refusal a test can arm per operation.

#include "core/services/state_error.h"
#include "features/voice_production/domain/voice_production_gateway.h"

#include <QMap>

#include <functional>
#include <optional>
#include <utility>

namespace features::voice_production::testing {

class FakeVoiceProductionGateway final : public VoiceProductionGateway {
 public:
  QList<VoiceProductionProject> projects;
  QMap<QString, QList<VoiceProductionChapter>> chapters;  // by project id
  QMap<QString, QList<DialogueLine>> lines;               // by chapter id
  QMap<QString, QList<RoleInfo>> roles;                   // by project id
  TTSCapabilities capabilities;
  QList<TTSModelInfo> models;
  QStringList exported;
  // What deleteProject and deleteRole answer; false is a refusal without an exception.
  bool deleteAnswer = true;

  // "operation argument…" per call, in order.
  QStringList calls;
  // Operation name → what it throws (once per arming; a count of 0 fails every call).
  QMap<QString, int> failing;
  // The text an armed failure carries.
  QString failureText = QStringLiteral("fake failure");
  // Runs inside every call before it answers; a test can hold a call there.
  std::function<QCoro::Task<void>(const QString& operation)> before;
  // The number a chapter's listing counts, when it is not the number of its lines.
  std::optional<int> countedLines;
  // What the node agent keeps as a project's output folder instead of the one asked, when set.
  std::optional<QString> keptOutputDir;
  // The latest arguments of four operations, stored before enter runs, so a test can read them
  // while the call is held and after it has failed.
  LineChanges lastLineChanges;
  RoleChanges lastRoleChanges;
  CreateProjectArgs lastCreate;
  AutoDetectArgs lastDetect;

  QCoro::Task<ProjectPage> listProjects() override {
    co_await enter(QStringLiteral("listProjects"));
    co_return ProjectPage{projects, static_cast<int>(projects.size())};
  }
  QCoro::Task<VoiceProductionProject> getProject(QString id) override {
    co_await enter(QStringLiteral("getProject ") + id);
    for (const auto& p : projects) {
      if (p.id == id) co_return p;
    }
    // An unknown id gets a default project rather than a failure; a failure has to be armed.
    co_return VoiceProductionProject{};
  }
  QCoro::Task<VoiceProductionProject> createProject(CreateProjectArgs args) override {
    lastCreate = args;
    co_await enter(QStringLiteral("createProject ") + args.filePath);
    VoiceProductionProject p;
    p.id = QStringLiteral("created-") + QString::number(projects.size() + 1);
    p.name = args.projectName;
    projects.append(p);
    co_return p;
  }
  QCoro::Task<bool> deleteProject(QString id) override {
    co_await enter(QStringLiteral("deleteProject ") + id);
    // A refusal keeps the project. An unknown id removes nothing and still gets deleteAnswer.
    if (deleteAnswer) projects.removeIf([&](const VoiceProductionProject& p) { return p.id == id; });
    co_return deleteAnswer;
  }
  QCoro::Task<ChapterPage> listChapters(QString id) override {
    co_await enter(QStringLiteral("listChapters ") + id);
    co_return ChapterPage{chapters.value(id), static_cast<int>(chapters.value(id).size())};
  }
  QCoro::Task<VoiceProductionProject> updateProject(QString id, QString dir, std::optional<TTSConfig> tts) override {
    co_await enter(QStringLiteral("updateProject ") + id + u' ' + dir +
                   (tts ? QStringLiteral(" lang=") + tts->languageCode : QString()));
    for (auto& p : projects) {
      if (p.id != id) continue;
      // With keptOutputDir set, that folder is stored and answered, while the record in calls
      // still shows the dir that was asked.
      p.outputDir = keptOutputDir.value_or(dir);
      if (tts) p.defaultTtsConfig = *tts;
      co_return VoiceProductionProject(p);  // a copy: co_return moves from what it is given
    }
    co_return VoiceProductionProject{};
  }
  QCoro::Task<AnnotationTask> processAllChapters(QString id, QString provider, int max, bool pipeline, int batch) override {
    // The flag is written as a digit: with max 5, pipeline on and batch 10 the record ends in "5 1
    // 10".
    co_await enter(QStringLiteral("processAllChapters %1 %2 %3 %4 %5")
                       .arg(id, provider)
                       .arg(max)
                       .arg(pipeline ? 1 : 0)
                       .arg(batch));
    co_return AnnotationTask{QStringLiteral("task"), 1};
  }
  QCoro::Task<VoiceProductionChapter> createChapter(QString id, QString title) override {
    co_await enter(QStringLiteral("createChapter ") + id + u' ' + title);
    VoiceProductionChapter c;
    // The id is the same at each call, so a test can fill lines under "chapter-new" beforehand.
    c.id = QStringLiteral("chapter-new");
    c.title = title;
    chapters[id].append(c);
    co_return c;
  }
  QCoro::Task<LinePage> getChapterLines(QString id) override {
    co_await enter(QStringLiteral("getChapterLines ") + id);
    co_return LinePage{lines.value(id), countedLines.value_or(static_cast<int>(lines.value(id).size()))};
  }
  QCoro::Task<DialogueLine> insertLine(QString project, QString chapter, int after, QString role, QString text) override {
    co_await enter(QStringLiteral("insertLine %1 %2 %3 %4 %5").arg(project, chapter).arg(after).arg(role, text));
    DialogueLine l;
    // The id counts the lines held: with two in the chapter the new one is "inserted-3". The value
    // of after sets only the sequence (2 gives 3); the line goes to the end of the list and no
    // other line is renumbered.
    l.id = QStringLiteral("inserted-") + QString::number(lines[chapter].size() + 1);
    l.sequence = after + 1;
    l.role = role;
    l.text = text;
    lines[chapter].append(l);
    co_return l;
  }
  QCoro::Task<DialogueLine> updateLine(QString id, LineChanges changes) override {
    lastLineChanges = changes;
    co_await enter(QStringLiteral("updateLine ") + id);
    // A voice override, when sent, replaces the line's five voice values (what is left out is none).
    const bool voice = changes.ttsVoiceId || changes.ttsLanguageCode || changes.ttsSpeed || changes.ttsVolume || changes.ttsPitch;
    // Only the line's id is known, so the lists of all chapters are searched. Without a voice
    // value nothing matches and the answer is a default line; any other change is then seen only
    // in lastLineChanges.
    for (auto& list : lines) {
      for (auto& l : list) {
        if (l.id != id || !voice) continue;
        // A change with only a speed of 1.2 leaves voice and language empty and sets volume and
        // pitch to 0.
        l.ttsVoiceId = changes.ttsVoiceId.value_or(QString());
        l.ttsLanguageCode = changes.ttsLanguageCode.value_or(QString());
        l.ttsSpeed = changes.ttsSpeed.value_or(0);
        l.ttsVolume = changes.ttsVolume.value_or(0);
        l.ttsPitch = changes.ttsPitch.value_or(0);
        co_return DialogueLine(l);  // a copy: co_return moves from what it is given
      }
    }
    co_return DialogueLine{};
  }
  QCoro::Task<void> deleteLine(QString id) override {
    co_await enter(QStringLiteral("deleteLine ") + id);
    for (auto& list : lines) list.removeIf([&](const DialogueLine& l) { return l.id == id; });
  }
  QCoro::Task<void> deleteLineAudio(QString id) override { co_await enter(QStringLiteral("deleteLineAudio ") + id); }
  QCoro::Task<ChapterTextImport> importChapterText(QString project, QString chapter, QString text, QString role,
                                                   QString mode) override {
    // The record holds the text's length in UTF-16 units, not the text, and the chapter's lines
    // stay as they are.
    co_await enter(QStringLiteral("importChapterText %1 %2 %3 %4 %5").arg(project, chapter, role, mode).arg(text.size()));
    co_return ChapterTextImport{static_cast<int>(text.size()), 1};
  }
  QCoro::Task<QList<RoleInfo>> listRoles(QString id) override {
    co_await enter(QStringLiteral("listRoles ") + id);
    co_return roles.value(id);
  }
  QCoro::Task<RoleInfo> upsertRole(QString id, QString name, RoleChanges changes) override {
    lastRoleChanges = changes;
    co_await enter(QStringLiteral("upsertRole ") + id + u' ' + name);
    RoleInfo r;
    r.role = name;
    r.voiceId = changes.voiceId.value_or(QString());
    // The node agent keeps the voice it was asked.
    if (changes.voiceId) {
      // Only a role already held takes the voice; a new name is answered but not added to the
      // list.
      for (auto& held : roles[id]) {
        if (held.role == name) held.voiceId = *changes.voiceId;
      }
    }
    co_return r;
  }
  QCoro::Task<bool> deleteRole(QString id, QString name) override {
    co_await enter(QStringLiteral("deleteRole ") + id + u' ' + name);
    // Unlike deleteProject, this leaves the list as it is even when the answer is true.
    co_return deleteAnswer;
  }
  QCoro::Task<ImportRolesResult> importRolesFromProject(QString target, QString source, bool overwrite,
                                                        QStringList names) override {
    co_await enter(QStringLiteral("importRolesFromProject %1 %2 %3 %4")
                       .arg(target, source, overwrite ? QStringLiteral("1") : QStringLiteral("0"), names.join(u',')));
    co_return ImportRolesResult{static_cast<int>(names.size()), {}};
  }
  QCoro::Task<int> batchAssignRole(QStringList ids, QString project, QString role) override {
    co_await enter(QStringLiteral("batchAssignRole %1 %2 %3").arg(ids.join(u','), project, role));
    // Every id counts as assigned, known or not, and the held lines keep their roles.
    co_return static_cast<int>(ids.size());
  }
  QCoro::Task<AutoDetectRolesResult> autoDetectRoles(AutoDetectArgs args) override {
    lastDetect = args;
    co_await enter(QStringLiteral("autoDetectRoles ") + args.projectId);
    co_return AutoDetectRolesResult{3, {}};
  }
  QCoro::Task<SynthesisTask> synthesizeAll(QString id, QString model) override {
    co_await enter(QStringLiteral("synthesizeAll ") + id + u' ' + model);
    co_return SynthesisTask{QStringLiteral("t"), 1, 1};
  }
  QCoro::Task<QStringList> exportProject(QString id, QString dir) override {
    co_await enter(QStringLiteral("exportProject ") + id + u' ' + dir);
    co_return std::as_const(exported);
  }
  QCoro::Task<TTSCapabilities> getTTSCapabilities() override {
    co_await enter(QStringLiteral("getTTSCapabilities"));
    co_return std::as_const(capabilities);  // QCoro moves from a non-const lvalue
  }
  QCoro::Task<QList<TTSModelInfo>> getTTSModels() override {
    co_await enter(QStringLiteral("getTTSModels"));
    co_return std::as_const(models);
  }

  // Matches by prefix, so "deleteLine" also counts the calls of deleteLineAudio; with a space
  // after it, it counts its own alone.
  [[nodiscard]] int count(const QString& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.startsWith(prefix) ? 1 : 0;
    return n;
  }

 private:
  QCoro::Task<void> enter(QString call) {
    // Recorded before the hold, so a test can see that a call has begun while it still waits.
    calls.append(call);
    const QString operation = call.section(u' ', 0, 0);
    if (before) co_await before(operation);
    // Looked up after the hold, so what a test arms or clears meanwhile still counts for this
    // call.
    const auto armed = failing.find(operation);
    if (armed != failing.end()) {
      // The last armed failure erases its entry instead of counting down to 0, since 0 would fail
      // every later call. With 2, the first call leaves 1, the second erases the entry and the
      // third succeeds.
      if (armed.value() == 1) {
        failing.erase(armed);
      } else if (armed.value() > 1) {
        --armed.value();
      }
      throw core::services::StateError(failureText);
    }
  }
};

}  // namespace features::voice_production::testing
