#pragma once

// Translates a subtitle file (SRT, ASS or WebVTT) through the node agent's translation facade and
// writes the result as SRT beside the input, never over a file ("<name>_translated.srt", else with
// "_1", "_2", ...). The cue texts travel in batches that stay well inside gRPC's message limit, one
// batch after the other; stopping the wait drops the answer and sends no further batch.

#include "core/state/state.h"
#include "features/tools/video/domain/subtitle_srt_codec.h"
#include "features/tools/video/presentation/pages/editing/video_page_base.h"
#include "features/translation/domain/translation_facade_gateway.h"

#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>

class QPushButton;

namespace features::video_tools {

// The translation facade as the page reaches it (tests put their own in its place).
extern const core::state::Provider<std::shared_ptr<translation::TranslationFacadeGateway>>
    subtitleTranslationGatewayProvider;

// Consecutive runs of texts, each at most maxTexts long and at most maxBytes of UTF-8 (a text
// longer than that alone makes a batch of one).
[[nodiscard]] QList<QStringList> subtitleTranslationBatches(const QStringList& texts, int maxTexts = 500,
                                                            qsizetype maxBytes = 1024 * 1024);

class SubtitleTranslatePage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit SubtitleTranslatePage(QWidget* parent = nullptr);

  void pickFile();
  void selectFile(const QString& path);
  void setSourceLanguage(const QString& code);
  void setTargetLanguage(const QString& code);
  QCoro::Task<> process();

  [[nodiscard]] const std::optional<QString>& translatedText() const { return translated_; }
  [[nodiscard]] const QString& sourceLanguage() const { return source_; }
  [[nodiscard]] const QString& targetLanguage() const { return target_; }

 protected:
  void render() override;
  void rebuild() override;

 private:
  std::optional<QString> subtitlePath_;
  QString source_ = QStringLiteral("auto");
  QString target_ = QStringLiteral("zh");
  std::optional<QString> translated_;
  // Made by rebuild(), keyed by row (source or not) and language code.
  QList<QPair<QPair<bool, QString>, QPointer<QPushButton>>> languageChips_;
};

}  // namespace features::video_tools
