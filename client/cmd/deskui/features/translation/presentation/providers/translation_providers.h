#pragma once

// The translation state holders: text, language detection, files and subtitles, and the engine
// choice that the text and file tabs share. They live for the whole run (work survives leaving
// the page) and never throw to the page: a failure is stored as text. A file or subtitle run that
// the node agent's loss cut short is offered again, once the node agent is back, by its holder
// (not its tab, which may be gone by then). What they hold belongs to the session: a sign-out
// empties them at once, stops their runs and drops every answer still on its way, and signed out
// they send nothing.

#include "core/state/state.h"
#include "features/translation/domain/models/translation_models.h"
#include "features/translation/domain/translation_facade_gateway.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace core::services {
class NodeAgentReturnWatch;
}

namespace features::translation {

struct FileTranslationFold;

extern const core::state::Provider<std::shared_ptr<TranslationFacadeGateway>> translationFacadeServiceProvider;

// Never an error: the built-in list stands in when the node agent cannot be asked.
extern const core::state::FutureProvider<QList<LanguageInfo>> supportedLanguagesProvider;

extern const core::state::StateProvider<TranslationMode> translationModeProvider;
extern const core::state::StateProvider<std::optional<LLMTranslationConfig>> llmTranslationConfigProvider;

class TextTranslationNotifier final : public core::state::Notifier<TextTranslationState> {
 public:
  TextTranslationState build() override;
  // The texts that are not blank, together: one batch on the plugin, one request per text on an
  // LLM provider.
  QCoro::Task<void> translate();
  void addText();
  // Only while more than one text is left; the results stay as they are.
  void removeText(int index);
  void updateText(int index, QString text);
  void swapLanguages();
  void setSourceLanguage(QString code);
  void setTargetLanguage(QString code);
  void clearHistory();

 private:
  void failTranslation(QString message);
};
extern const core::state::NotifierProvider<TextTranslationNotifier> textTranslationProvider;

class LanguageDetectNotifier final : public core::state::Notifier<LanguageDetectState> {
 public:
  LanguageDetectState build() override;
  void setInputText(QString text);
  QCoro::Task<void> detect();
};
extern const core::state::NotifierProvider<LanguageDetectNotifier> languageDetectProvider;

class FileTranslationNotifier final : public core::state::Notifier<FileTranslationState> {
 public:
  FileTranslationNotifier();
  ~FileTranslationNotifier() override;
  FileTranslationState build() override;
  void addFiles(const QList<FileToTranslate>& files);
  void removeFile(const QString& id);
  // Translates the files waiting at this moment, one after another.
  QCoro::Task<void> translateAll();
  QCoro::Task<void> retranslateFile(QString id);
  void clearAll();
  void setOutputConfig(FileTranslationOutputConfig config);
  void setSourceLanguage(QString code);
  void setTargetLanguage(QString code);

 private:
  QCoro::Task<void> translateSingleFile(FileTranslateItem item);
  // No item of that id any more: nothing changes (a removed file's late answers are dropped).
  void updateFile(const QString& id, const std::function<void(FileTranslateItem&)>& change);
  // Once the node agent is back: one offer for every file its loss cut short meanwhile.
  void offerAgainWhenBack(const QString& id);
  // The files of the offer that are still there and still failed, one after another.
  QCoro::Task<void> translateAgain(QStringList ids);

  QStringList interrupted_;
  std::unique_ptr<core::services::NodeAgentReturnWatch> returnWatch_;
  // The file streams in flight, ended by a sign-out.
  std::vector<std::weak_ptr<FileTranslationFold>> streams_;
};
extern const core::state::NotifierProvider<FileTranslationNotifier> fileTranslationProvider;

// Always the translation plugin, in batches of twenty cues.
class SubtitleTranslationNotifier final : public core::state::Notifier<SubtitleTranslationState> {
 public:
  SubtitleTranslationNotifier();
  ~SubtitleTranslationNotifier() override;
  SubtitleTranslationState build() override;
  QCoro::Task<void> loadSrtFile(QString path, QString fileName);
  QCoro::Task<void> translateAll();
  // Only the cues still without a translation, the others kept.
  QCoro::Task<void> translateRest();
  // The batch in flight still lands; the run stops before the next one.
  void cancelTranslation();
  void clear();
  void setSourceLanguage(QString code);
  void setTargetLanguage(QString code);

 private:
  // Advances the run and drops an offer to run the previous one again.
  quint64 nextRun();
  QCoro::Task<void> translateCues(QList<qsizetype> positions, int alreadyTranslated);
  // The cues a finished run left without a translation, named; none when there are none.
  std::optional<QString> untranslatedCuesText(const SubtitleTranslationState& s);
  // Once the node agent is back: offers the run again while it is still the latest.
  void offerAgainWhenBack(quint64 run);

  // Advanced by every load, clear and run: a run whose number is no longer current writes
  // nothing, so a cleared or replaced list never gets the old cues back.
  quint64 run_ = 0;
  std::unique_ptr<core::services::NodeAgentReturnWatch> returnWatch_;
};
extern const core::state::NotifierProvider<SubtitleTranslationNotifier> subtitleTranslationProvider;

}  // namespace features::translation
