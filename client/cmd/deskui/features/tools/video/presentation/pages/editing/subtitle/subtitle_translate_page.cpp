/*
 * Turns a chosen subtitle file into cues, has their texts translated group by group and puts each
 * answer back at the index it came from, so only the text of a cue changes. The work runs in
 * process(), a coroutine that copies what it needs from the page first and asks after each wait
 * whether its run still counts. rebuild() makes the widgets and ends in render(), which sets the
 * current choice on them. A language change needs just render(), while a new file or a finished
 * run goes through rebuild(), because the content of the page changes.
 */
#include "features/tools/video/presentation/pages/editing/subtitle/subtitle_translate_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/safe_output_file.h"
#include "core/services/node_agent_return.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"
#include "features/translation/data/services/translation_facade_gateway_factory.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>


using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// "auto" stands in the source table alone, since a target has to be a real language. rebuild()
// passes the length of each table as a number, so a code added here needs that number raised too.
const char* const kSourceLanguages[] = {"auto", "zh", "en", "ja", "ko", "fr", "de", "es", "ru", "ar"};
const char* const kTargetLanguages[] = {"zh", "en", "ja", "ko", "fr", "de", "es", "ru", "ar"};

using core::file::LocalFailureCause;
using core::file::LocalFileError;

// The largest subtitle file read: far more cues than any film has.
constexpr qint64 kSubtitleFileBytes = qint64(32) << 20;

// The whole file as UTF-8; a file that is not valid UTF-8 is no subtitle file, rather than shown
// garbled.
QString readSubtitleText(const QString& path) {
  // Through the one opener: a pipe or a device, a file past the limit or one that changed while
  // it was read is refused with its cause.
  const QByteArray bytes = core::file::readOutsideFile(path, kSubtitleFileBytes);
  // Stateless makes a sequence cut off at the end of the bytes count as an error; a decoder with
  // state would hold it back and wait for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() does its work when the result is converted to a QString, so hasError() has an answer
  // only after this line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw LocalFileError(LocalFailureCause::notAnExpectedFile, path, QStringLiteral("not UTF-8: ") + path);
  return text;
}

struct TranslateWork {
  QList<SubtitleSrtEntry> cues;
};

}  // namespace

const core::state::Provider<std::shared_ptr<translation::TranslationFacadeGateway>> subtitleTranslationGatewayProvider(
    [](core::state::Ref&) { return translation::makeTranslationFacadeGateway(); },
    {.name = "subtitleTranslationGatewayProvider"});

// Fills a batch greedily and closes it when the next text would break either limit. Order is kept
// and nothing is dropped, so the batches laid end to end are the input again; process() relies on
// that to find its cues. With maxTexts 2, five short texts give batches of 2, 2 and 1. An empty
// list gives no batch at all.
QList<QStringList> subtitleTranslationBatches(const QStringList& texts, int maxTexts, qsizetype maxBytes) {
  QList<QStringList> batches;
  QStringList current;
  qsizetype bytes = 0;
  for (const QString& text : texts) {
    // A repeated field costs the text's bytes and a few bytes of framing.
    const qsizetype size = text.toUtf8().size() + 8;
    // The check for an empty batch comes first so that a text over the limit still goes somewhere,
    // and no empty batch is ever added. With maxBytes 30, two texts of 10 bytes count 18 each: 18
    // + 18 is 36, so the second starts a new batch.
    if (!current.isEmpty() && (current.size() >= maxTexts || bytes + size > maxBytes)) {
      batches.append(current);
      current.clear();
      bytes = 0;
    }
    current.append(text);
    bytes += size;
  }
  // The loop closes a batch only when another text follows, so the last one is added here.
  if (!current.isEmpty()) batches.append(current);
  return batches;
}

// The title and description stay empty here because rebuild() sets them, and it runs before the
// constructor ends.
SubtitleTranslatePage::SubtitleTranslatePage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("translate"), QColor()}, VideoPageFallbacks::chinese,
                        parent) {
  setObjectName(QStringLiteral("subtitle_translate_page"));
  rebuild();
}

void SubtitleTranslatePage::pickFile() {
  const auto path = pickOne(t("video_tools.subtitle_translate.select_subtitle_file", "选择字幕文件"),
                            {QStringLiteral("srt"), QStringLiteral("ass"), QStringLiteral("vtt")});
  if (path) selectFile(*path);
}

// The earlier translation belongs to the earlier file, so it is dropped and the rebuilt page shows
// the hint in its place.
void SubtitleTranslatePage::selectFile(const QString& path) {
  subtitlePath_ = path;
  translated_.reset();
  rebuild();
}

// A new language is set on the chips made by rebuild().
void SubtitleTranslatePage::setSourceLanguage(const QString& code) {
  source_ = code;
  render();
}

void SubtitleTranslatePage::setTargetLanguage(const QString& code) {
  target_ = code;
  render();
}

// One run from file to saved translation. It does nothing without a file or while another run is
// going. Errors end in the catch block below and become messages, which is why callers can discard
// the task.
QCoro::Task<> SubtitleTranslatePage::process() {
  if (!subtitlePath_ || processing_) co_return;
  const auto token = alive();
  // The number marks this run. Once a later run has raised runGeneration_, the comparison below
  // fails for this one.
  const std::uint64_t run = ++runGeneration_;
  cancelled_ = false;
  setProcessing(true);
  // Superseded or stopped: the page is gone (the file is still written then) or a newer run or a
  // cancel came.
  const auto superseded = [this, token, run] { return token && (runGeneration_ != run || cancelled_); };
  // Not the opposite of superseded(): with the page gone both are false, so the work goes on but
  // nothing on the page is touched. The token is tested first in both, because runGeneration_ and
  // cancelled_ are members and may not be read after the page is destroyed.
  const auto current = [this, token, run] { return token && runGeneration_ == run && !cancelled_; };
  // Path, languages and message texts are copied before the first wait. A choice made during the
  // run does not change it, and the later steps need no member of a page that may be gone.
  const QString path = *subtitlePath_;
  // "auto" is a code of this page's chips; the gateway is given an empty source instead.
  const QString source = source_ == QLatin1String("auto") ? QString() : source_;
  const QString target = target_;
  const QString failure = t("video_tools.feedback.translation_failed", "翻译失败: {error}");
  const QString parseFailed = t("video_tools.feedback.subtitle_parse_failed", "无法解析字幕文件");
  const QString savedText = t("video_tools.feedback.generic_saved", "已保存到 {file}");
  const QString savedTitle = t("video_tools.feedback.translation_complete_title", "翻译完成");
  auto* fb = feedback();
  auto service = scope() != nullptr ? scope()->read(subtitleTranslationGatewayProvider) : nullptr;
  try {
    const QString extension = QFileInfo(path).suffix();
    auto cues = co_await core::async::runOnWorker([path, extension] { return parseSubtitleDocument(readSubtitleText(path), extension); });
    if (superseded()) co_return;
    if (cues.isEmpty()) {
      if (current() && fb != nullptr) fb->localError(parseFailed);
    } else if (service) {
      QStringList texts;
      texts.reserve(cues.size());
      // One text per cue, blank ones included, keeps an index in texts equal to the index in cues.
      for (const auto& cue : cues) texts.append(cue.text);
      // Index in cues of the current batch's first text. With 1200 short cues the batches hold
      // 500, 500 and 200 texts and position is 0, 500 and 1000, so result 3 of the last batch goes
      // to cue 1003.
      qsizetype position = 0;
      std::optional<QString> refused;
      for (const auto& batch : subtitleTranslationBatches(texts)) {
        const auto answer = co_await service->translateBatch(source, target, batch);
        if (superseded()) co_return;
        // A refusal ends the whole run: the batches already answered are in cues, but no file is
        // written from them.
        if (answer.errorMessage) {
          refused = answer.errorMessage;
          break;
        }
        // Bounded by both lists, so an answer with fewer results leaves the remaining cues with
        // their source text and one with more cannot reach into the next batch.
        for (qsizetype i = 0; i < batch.size() && i < answer.results.size(); ++i) {
          cues[position + i].text = answer.results.at(i).translatedText;
        }
        // Moves on by what was sent, not by what came back, which keeps the following batches
        // aligned after a short answer.
        position += batch.size();
      }
      if (refused) {
        // A refusal's error is its public text, which names its id and guidance.
        if (current() && fb != nullptr) {
          fb->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                    QString(failure).replace(QStringLiteral("{error}"), *refused));
        }
      } else {
        const QString srt = buildSubtitleSrt(cues);
        const QString wanted = videoOutputPath(path, QStringLiteral("_translated"), std::nullopt, QStringLiteral("srt"));
        // The lambda holds its own copies of the name and the text, so the write does not depend
        // on the page. The name returned can differ from the wanted one, and the message below
        // shows the returned one.
        const QString written = co_await core::async::runOnWorker([wanted, srt] {
          return core::file::SafeOutputFile::writeString(wanted, srt);
        });
        if (current()) {
          // Set after the write has succeeded, so a text shown as the result has also been saved.
          translated_ = srt;
          if (fb != nullptr) {
            fb->success(QString(savedText).replace(QStringLiteral("{file}"), QFileInfo(written).fileName()), savedTitle);
          }
        }
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (current()) {
      if (fb != nullptr) {
        // A full disk or a folder that takes no file names its own next step.
        const auto caught = core::feedback::caughtFailure(this, error);
        core::feedback::postFailure(*fb, caught.told(QString(failure).replace(QStringLiteral("{error}"), caught.text)));
      }
      // The offered run enters process() from the top: it takes the file and languages chosen by
      // then and sends every batch again.
      if (core::services::lostNodeAgent(error)) offerRunAgainWhenBack([this] { (void)this->process(); });
    }
  }
  // A run that was replaced or cancelled leaves the processing state alone, since it may already
  // belong to a newer run.
  if (current()) {
    setProcessing(false);
    rebuild();
  }
}

// Makes the file card, both chip rows and the settings area anew from the members, then lets
// render() set the checked chips and the button.
void SubtitleTranslatePage::rebuild() {
  frame()->setTexts(t("video_tools.subtitle_translate.title", "翻译字幕"),
                    t("video_tools.subtitle_translate.description", "将字幕文件翻译为其他语言，保留时间轴不变"));
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* card = new QPushButton(area);
  card->setObjectName(QStringLiteral("video_subtitle_file"));
  card->setAutoDefault(false);
  card->setMinimumHeight(72);
  const QString cardText = subtitlePath_ ? videoFileAccessibleName(this, QFileInfo(*subtitlePath_).fileName())
                                         : t("video_tools.subtitle_translate.select_subtitle_hint", "选择字幕文件 (SRT/ASS/VTT)");
  // A button reads "&" as the mark of a shortcut key, so a name such as "a&b.srt" would lose it
  // without the escape. The accessible name takes the plain text.
  card->setText(core::widgets::escapeMnemonics(cardText));
  const bool chosen = subtitlePath_.has_value();
  card->setAccessibleName(cardText);
  followVideoTheme(card, [card, chosen] {
    const auto& s = core::theme::ThemeContextX::scheme(card);
    const auto& status = core::theme::ThemeContextX::statusVisual(card);
    card->setIcon(core::theme::MaterialIcons::icon(chosen ? QStringLiteral("description") : QStringLiteral("add"),
                                                   core::theme::toQColor(chosen ? s.onSecondaryContainer : status.neutral), 24));
    card->setStyleSheet(QStringLiteral("QPushButton#video_subtitle_file { background: %1; color: %2; border: 1px dashed %3; "
                                       "border-radius: 14px; padding: 12px; }")
                            .arg(videoCss(core::theme::toQColor(chosen ? s.secondaryContainer : status.neutralBackground)),
                                 videoCss(core::theme::toQColor(chosen ? s.onSecondaryContainer : s.onSurface)),
                                 videoCss(core::theme::toQColor(s.outlineVariant))));
  });
  connect(card, &QPushButton::clicked, this, [this] { pickFile(); });
  column->addWidget(card);
  // Emptied before the rows are made again, so that render() works on the new chips and the list
  // does not grow with each rebuild.
  languageChips_.clear();
  const auto chipRow = [this, area, column](const char* key, const char* fallback, const char* const* codes, int count,
                                            bool source) {
    auto* heading = videoLabel(t(key, fallback), area);
    core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
    column->addWidget(heading);
    auto* chips = new QWidget(area);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    for (int i = 0; i < count; ++i) {
      const QString code = QString::fromLatin1(codes[i]);
      const QString language = videoKeyText(this, QStringLiteral("video_tools.language.") + code);
      auto* chip = new QPushButton(core::widgets::escapeMnemonics(language), chips);
      chip->setObjectName((source ? QStringLiteral("video_translate_source_") : QStringLiteral("video_translate_target_")) + code);
      // A click on a checkable button flips it, so clicking the chosen chip would uncheck it. The
      // setter called by the click ends in render(), which checks it again.
      chip->setCheckable(true);
      chip->setAutoDefault(false);
      // The row is part of the key because a code such as "zh" has a chip in both rows.
      languageChips_.append({{source, code}, chip});
      chip->setAccessibleName(language);
      core::theme::setVariant(chip, "variant", "chip");
      connect(chip, &QPushButton::clicked, this, [this, code, source] {
        source ? setSourceLanguage(code) : setTargetLanguage(code);
      });
      wrap->addWidget(chip);
    }
    column->addWidget(chips);
  };
  chipRow("video_tools.subtitle_translate.source_language", "源语言", kSourceLanguages, 10, true);
  chipRow("video_tools.subtitle_translate.target_language", "目标语言", kTargetLanguages, 9, false);
  frame()->setPreview(area);
  if (!translated_) {
    frame()->setSettings(buildEmptySettings(QStringLiteral("translate"),
                                            t("video_tools.subtitle_translate.select_subtitle_first", "请先选择字幕文件")));
  } else {
    auto* result = new QWidget;
    auto* col = new QVBoxLayout(result);
    col->setContentsMargins(Insets::none);
    auto* heading = videoLabel(t("video_tools.subtitle_translate.result", "翻译结果"), result);
    core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
    col->addWidget(heading);
    auto* text = new QPlainTextEdit(result);
    text->setObjectName(QStringLiteral("video_translate_result"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(*translated_);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setAccessibleName(t("video_tools.subtitle_translate.result", "翻译结果"));
    text->setFixedHeight(240);
    col->addWidget(text);
    frame()->setSettings(result);
  }
  render();
}

// Sets the current state on widgets that exist already, so it can run after every change without
// making new ones.
void SubtitleTranslatePage::render() {
  // The target row leaves out the source language.
  for (const auto& [which, chip] : languageChips_) {
    // The pointer turns null when its chip is deleted.
    if (!chip) continue;
    const auto& [source, code] = which;
    chip->setChecked(code == (source ? source_ : target_));
    // With "en" as the source, the "en" target chip is hidden; "auto" equals no target code, so
    // all nine stay visible.
    if (!source) chip->setVisible(code != source_);
  }
  const QColor accent = videoAccentColor(this, VideoAccent::secondary);
  frame()->setAccent(accent);
  // Without a chosen file the button is given an empty action.
  frame()->processButton()->setState(t("video_tools.subtitle_translate.action", "开始翻译"), QStringLiteral("translate"),
                                     subtitlePath_ ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools
