/*
 * Runs one picture at a time through text recognition and shows, copies or exports what was read.
 * A path from the dialog or a drop reaches choose(), which clears the old result and has the file
 * checked on a worker; startOCR() checks it again, awaits the recognizer and stores text,
 * statistics and result for refresh(), copyText() and exportText(). The member fields are the only
 * state: handlers change them and call changed(), and refresh() rewrites the widgets that build()
 * created from them. Work that outlives a co_await must first test the page's lifetime token, and
 * then the run_ or pictureCheck_ number where the answer belongs to one picture.
 */
#include "features/tools/image/presentation/pages/image_ocr_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::ThemeDataVisualX;
using core::theme::toQColor;

// Shared by the file dialog and the drop search, so both ways of picking accept the same endings.
// The ending only admits a path; whether the content is a picture is settled later by
// ocrPictureProblem().
const QStringList& ocrImageExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                      QStringLiteral("tiff")};
  return extensions;
}

// One language chip: code is what enters languages_ and goes to the recognizer, key is looked up
// for the chip's label, and fallback is the English label passed along with the key. Plain char
// pointers keep the table constexpr.
struct OcrLanguage final {
  const char* code;
  const char* key;
  const char* fallback;
};
// The chips appear in this order. The page's default selection, "zh" and "en", names codes from
// this table; a default missing here would be sent to the recognizer with no chip to switch it
// off.
constexpr OcrLanguage kOcrLanguages[] = {
    {"zh", "image_tools.ocr.lang_zh", "Chinese"}, {"en", "image_tools.ocr.lang_en", "English"},
    {"ja", "image_tools.ocr.lang_ja", "Japanese"}, {"ko", "image_tools.ocr.lang_ko", "Korean"},
    {"fr", "image_tools.ocr.lang_fr", "French"},   {"de", "image_tools.ocr.lang_de", "German"},
};

// The value half of a statistic. font() hands back the label's font as a value to copy, so the
// bold copy has to be set on the label again to take effect.
QLabel* ocrStatValue(QWidget* parent) {
  auto* label = pageText(parent, core::theme::TextRole::labelLarge);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

QByteArray formatImageOcrExportContent(const QString& format, const QString& text,
                                       const std::optional<ImageOcrResult>& result) {
  // Only the exact word "json" selects JSON; any other format value exports the bare text as
  // UTF-8.
  if (format != QLatin1String("json")) {
    return text.toUtf8();
  }
  // The full result writes its own JSON. The short form below serves a text that comes without a
  // result.
  if (result) {
    return result->toJsonBytes();
  }
  // Qt escapes a string only as part of a document, so the text is wrapped in a one-element array
  // and the brackets are cut off again. For the text a"b the compact array is ["a\"b"]; mid(1)
  // drops the opening bracket and chopped(1) the closing one, leaving "a\"b" with its quotes.
  const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
  // The size counts UTF-16 units, so a character outside the basic plane, such as an emoji, adds 2
  // to totalChars.
  return "{\n  \"text\": " + quoted + ",\n  \"totalChars\": " + QByteArray::number(text.size()) + "\n}\n";
}

QString imageOcrOutputDirectory(const QString& customFolder, const QString& imagePath, const QString& location) {
  if (location == QLatin1String("same")) {
    // For /a/b/c.png this gives /a/b. A relative path is resolved against the current directory.
    return QFileInfo(imagePath).absolutePath();
  }
  return customFolder;
}

// Serves as the line statistic when the recognizer returns text without separate lines. For "a\n\n
// b \r\n" the outer trim leaves "a\n\n b", the split gives "a", "" and " b", and the blank piece
// is skipped, so the answer is 2.
int imageOcrCountLines(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return 0;
  // Static, so the pattern is compiled once and not on each call. The optional \r makes Windows
  // and Unix line ends count alike.
  static const QRegularExpression breaks(QStringLiteral("\\r?\\n"));
  int count = 0;
  for (const QString& piece : trimmed.split(breaks)) {
    if (!piece.trimmed().isEmpty()) ++count;
  }
  return count;
}

namespace {

// The check decodes a copy this small to hear whether the pixel data decodes.
constexpr int kOcrCheckSide = 256;

// A task cannot carry an exception_ptr itself.
struct OcrRefusal final {
  // Null when the picture passed; otherwise the exception that explains the refusal, ready for
  // imageToolErrorMessage() or for rethrowing.
  std::exception_ptr problem;
};

// The formats OCR's pick reads: the image tools' and TIFF.
const QByteArrayList& ocrPictureFormats() {
  // Built on first use. The first call comes from a worker thread, and two checks may overlap; the
  // language guarantees that a local static is initialised once even then.
  static const QByteArrayList formats = kImageToolFormats + QByteArrayList{"tiff"};
  return formats;
}

// What no picture tool takes, in the words they all use: the check every tool's pick makes (too
// large, not a picture, cut short, pixel data that does not decode).
OcrRefusal ocrPictureProblem(const QString& path) {
  // Only the problem is kept and the small decoded preview is dropped. This reads and decodes a
  // file, so both callers run it on a worker to keep the interface responsive.
  return {loadCheckedPreview(path, kOcrCheckSide, ocrPictureFormats()).problem};
}

}  // namespace

int imageOcrCompactPanelHeight(std::optional<int> maxHeight) {
  // With no height given, (760 - 16) / 2 = 372. A height of 500 gives 242 and is raised to 280;
  // 1100 gives 542 and is cut to 494. The bounds are met at heights of 576 and 1004.
  return std::clamp((maxHeight.value_or(760) - 16) / 2, 280, 494);
}

ImageOCRPage::ImageOCRPage(QWidget* parent) : ImageToolPageBase(QStringLiteral("image_ocr_page"), parent) {}

// Every way of picking a picture ends here. Raising run_ first disowns a recognition still under
// way for the previous picture, so its late answer cannot land beside the new one. The settings
// are left alone, and the old statistics may stay because refresh() writes them only while there
// is text.
void ImageOCRPage::choose(const QString& path) {
  ++run_;
  imagePath_ = path;
  // Takes what follows the last slash. Without a slash lastIndexOf() gives -1, so mid(0) keeps the
  // whole string.
  fileName_ = path.mid(path.lastIndexOf(u'/') + 1);
  recognizedText_.reset();
  result_.reset();
  isRecognizing_ = false;
  unusable_ = nullptr;
  // Comes before changed(), because it sets pictureChecked_ to false before its first wait; the
  // page is then never shown with the start offered on the strength of the previous picture's
  // check.
  checkChosenPicture();
  changed();
}

// Starts the check and returns without waiting for it. The coroutine is a lambda without captures
// that takes everything as parameters: parameters are copied into the coroutine's own frame, while
// captures would live in the temporary lambda object and be gone after the first suspension.
void ImageOCRPage::checkChosenPicture() {
  // Each check gets its own number, so when two pictures are chosen quickly only the answer for
  // the second one is accepted, whichever finishes first.
  const quint64 check = ++pictureCheck_;
  pictureChecked_ = false;
  (void)[](ImageOCRPage* self, QString path, quint64 check, core::async::LifetimeToken alive) -> QCoro::Task<> {
    const std::exception_ptr problem =
        (co_await core::async::runOnWorker([path] { return ocrPictureProblem(path); })).problem;
    // The token has to be tested first: once the page is destroyed, reading self->pictureCheck_
    // would touch freed memory.
    if (!alive || check != self->pictureCheck_) co_return;
    self->pictureChecked_ = true;
    // Null here means the picture is usable. Together with pictureChecked_ it gives three states:
    // still checking, passed, and refused with a reason.
    self->unusable_ = problem;
    self->changed();
    if (problem) {
      if (auto* fb = self->feedback()) fb->warning(imageToolErrorMessage(self, problem));
    }
  }(this, *imagePath_, check, alive());
}

void ImageOCRPage::selectFile() {
  const QStringList picked = platform()->openFiles(
      this, t("image_tools.ocr.select_image", QString::fromUtf8("Select image to recognize")), ocrImageExtensions(), false);
  // An empty list, as after a cancelled dialog, leaves the current picture and its result in
  // place.
  if (!picked.isEmpty()) choose(picked.first());
}

// The paths are taken by value because the coroutine still needs them after it suspends, when a
// list the caller passed by reference may be gone.
QCoro::Task<> ImageOCRPage::handleDroppedFiles(QStringList paths) {
  // The token is fetched before the first co_await, while the page certainly exists; afterwards it
  // is the only thing that may be asked before touching a member.
  const auto alive = this->alive();
  const QStringList found = co_await findDroppedFiles(paths, ocrImageExtensions(), false, true);
  if (!alive) co_return;
  if (found.isEmpty()) {
    if (auto* fb = feedback()) {
      fb->warning(t("image_tools.qrcode.feedback.no_supported_image", QString::fromUtf8("No supported image files found")));
    }
    co_return;
  }
  // One picture is handled at a time, so the first one found is taken and the others are ignored.
  choose(found.first());
}

// Removing before appending keeps a code from appearing twice. It also makes the list follow the
// order of switching on: from zh, en, turning zh off and on again gives en, zh, and that order is
// passed to the recognizer. The list may become empty; startOCR() then declines with a warning.
void ImageOCRPage::toggleLanguage(const QString& code, bool on) {
  languages_.removeAll(code);
  if (on) languages_.append(code);
  changed();
}

// The format matters only when exporting. Text and result are both kept, so switching between
// plain text and JSON needs no new recognition.
void ImageOCRPage::setOutputFormat(const QString& format) {
  outputFormat_ = format;
  changed();
}

// Only records the choice. The folder for "custom" is asked for when exportText() runs or when the
// folder row is tapped.
void ImageOCRPage::setOutputLocation(const QString& location) {
  outputLocation_ = location;
  changed();
}

void ImageOCRPage::reselect() {
  ++run_;  // a recognition still running belongs to the image cleared
  // choose() leaves this to checkChosenPicture(), but no new check starts here, so the number is
  // raised by hand. Otherwise a check still running would mark the emptied page as checked and
  // might warn about a picture no longer shown.
  ++pictureCheck_;
  pictureChecked_ = false;
  unusable_ = nullptr;
  imagePath_.reset();
  fileName_.reset();
  recognizedText_.reset();
  result_.reset();
  isRecognizing_ = false;
  changed();
}

// Checks the picture, awaits the recognizer and publishes the outcome. After each wait it goes on
// only if the page lives and run still equals run_; a stale run leaves without touching state,
// since isRecognizing_ then belongs to whoever raised the number.
QCoro::Task<> ImageOCRPage::startOCR() {
  // A check still pending does not stop the start here, because the file is checked again below;
  // the button itself is held back by refresh().
  if (!imagePath_ || isRecognizing_ || unusable_) co_return;
  if (languages_.isEmpty()) {
    if (auto* fb = feedback()) {
      fb->warning(t("image_tools.ocr.select_language_warning", QString::fromUtf8("Select at least one recognition language")));
    }
    co_return;
  }
  const auto alive = this->alive();
  const quint64 run = ++run_;
  // Set before the first suspension, so a second call made while this one waits returns at the
  // guard above.
  isRecognizing_ = true;
  // The old text goes at once, which puts the placeholder back and keeps the action bar visible to
  // show progress. If this run fails, the earlier text is not restored.
  recognizedText_.reset();
  result_.reset();
  changed();
  // The provider lets a scope supply another recognizer. A page without a scope falls back to the
  // same function the provider uses by default.
  const ImageOcrRecognizer recognize =
      scope() != nullptr ? scope()->read(imageOcrRecognizerProvider) : nodeAgentImageOcrRecognizer();
  try {
    // Checked again as it is now (the file may have changed since it was chosen): what no tool takes
    // is never sent, and the node agent would read whatever the file holds.
    const QString path = *imagePath_;
    // The path is copied into the lambda so that the worker thread never reads imagePath_, which
    // the interface thread may reset meanwhile.
    const OcrRefusal refused = co_await core::async::runOnWorker([path] { return ocrPictureProblem(path); });
    if (!alive || run != run_) co_return;
    if (refused.problem) {
      unusable_ = refused.problem;
      // Throwing into the handler below gives a refusal the same reset and message as a failed
      // recognition. Because unusable_ is already set, the next refresh() withdraws the start
      // action and shows the reason in the picture's place.
      std::rethrow_exception(refused.problem);
    }
    // imagePath_ still holds the checked path, since choose() and reselect() both raise run_ and
    // would have ended this run above. The settings are read only now, so a switch changed during
    // the check still counts.
    ImageOcrResult result = co_await recognize(*imagePath_, {.engine = engine_,
                                                             .languages = languages_,
                                                             .detectOrientation = detectOrientation_,
                                                             .enableLayoutAnalysis = layoutAnalysis_,
                                                             .enableTableRecognition = tableRecognition_});
    if (!alive || run != run_) co_return;
    isRecognizing_ = false;
    recognizedText_ = result.text;
    confidence_ = result.confidence;
    // The recognizer's own lines win; only when it gives none is the text counted.
    lineCount_ = result.lines.isEmpty() ? imageOcrCountLines(result.text) : static_cast<int>(result.lines.size());
    processingTimeMs_ = result.processingTimeMs;
    // Read before the move on the next line, after which result must not be relied on; the message
    // below still needs the number.
    const int totalChars = result.totalChars;
    result_ = std::move(result);
    changed();
    if (auto* fb = feedback()) {
      fb->success(t("image_tools.ocr.recognized_chars", QString::fromUtf8("Recognized {count} characters"),
                    {{QStringLiteral("count"), totalChars}}),
                  t("image_tools.ocr.complete", QString::fromUtf8("Recognition complete!")));
    }
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // A failure of a replaced or cleared run is dropped silently, as it would be reported against
    // the wrong picture.
    if (!alive || run != run_) co_return;
    const QString error = imageToolErrorMessage(this, failure);
    // A recognizer failure leaves unusable_ null and the picture chosen, so the same picture can
    // be started again.
    isRecognizing_ = false;
    changed();
    if (auto* fb = feedback()) {
      fb->error(imageToolFailureOrigin(failure), t("image_tools.ocr.failed", QString::fromUtf8("OCR recognition failed: {error}"),
                  {{QStringLiteral("error"), error}}), std::nullopt, std::nullopt, kImageToolServiceForm);
    }
  }
}

// Copies the whole recognised text from the member, whatever part is selected in the text view.
void ImageOCRPage::copyText() {
  if (!recognizedText_) return;
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(*recognizedText_);
  if (auto* fb = feedback()) fb->info(t("image_tools.qrcode.feedback.copied", QString::fromUtf8("Copied to clipboard")));
}

void ImageOCRPage::selectOutputDir() {
  const auto folder =
      platform()->pickFolder(this, t("image_tools.common.select_output_dir", QString::fromUtf8("Select output directory")));
  // A cancelled dialog or an empty answer keeps the folder chosen earlier.
  if (folder && !folder->isEmpty()) {
    outputDirectory_ = *folder;
    changed();
  }
}

// Writes the text in the chosen format on a worker. Path and content are fixed before the wait, so
// picking another picture meanwhile does not alter what is written.
QCoro::Task<> ImageOCRPage::exportText() {
  if (!recognizedText_ || !imagePath_) co_return;
  const auto alive = this->alive();
  // The custom location asks for a folder on each export. If the dialog is cancelled and no folder
  // was kept from before, the export ends at the empty check below without a message.
  if (outputLocation_ == QLatin1String("custom")) {
    selectOutputDir();
    if (!alive) co_return;
  }
  const QString folder = imageOcrOutputDirectory(outputDirectory_, *imagePath_, outputLocation_);
  // Remembers the folder last used, for "same" too, so it is what the folder row shows if the
  // location is switched to custom afterwards.
  outputDirectory_ = folder;
  if (folder.isEmpty()) co_return;
  const bool json = outputFormat_ == QLatin1String("json");
  const QString target = core::file::LiteOutputFileTarget::fromInput(*imagePath_, folder, QStringLiteral("_ocr"),
                                                                     json ? QStringLiteral("json") : QStringLiteral("txt"))
                             .expectedPath();
  const QByteArray content = formatImageOcrExportContent(outputFormat_, *recognizedText_, result_);
  try {
    // The message reports the path that writeBytes() returns, not target, so it names the file
    // actually written.
    const QString written = co_await core::async::runOnWorker(
        [target, content] { return core::file::SafeOutputFile::writeBytes(target, content); });
    // Only the page's life is tested, not run_: the export is still worth reporting after the
    // picture was changed.
    if (!alive) co_return;
    postImageToolSaved(this, {.title = t("image_tools.ocr.export_complete", QString::fromUtf8("OCR result exported")),
                              .message = t("image_tools.ocr.exported_to", QString::fromUtf8("Exported to: {path}"),
                                           {{QStringLiteral("path"), QDir::toNativeSeparators(written)}}),
                              .path = written});
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (!alive) co_return;
    const QString error = imageToolErrorMessage(this, failure);
    if (auto* fb = feedback()) {
      fb->error(imageToolFailureOrigin(failure),
                t("image_tools.ocr.export_failed", QString::fromUtf8("Export failed: {error}"), {{QStringLiteral("error"), error}}),
                std::nullopt, std::nullopt, kImageToolServiceForm);
    }
  }
}

// Builds the picture side: file name, reselect button and image view. The card starts without a
// parent and is handed to the AdaptivePair in build(); name and picture are filled in by
// refresh().
QWidget* ImageOCRPage::buildPreviewCard() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("image_ocr_preview_card"));
  stylePageCard(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout();
  header->addWidget(pageIcon(card, QStringLiteral("image"), 20,
                             [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }));
  fileNameLabel_ = pageText(card, core::theme::TextRole::titleSmall);
  // Ignoring the text's own width keeps a long file name from forcing the card wider; the label
  // takes what the header has left.
  fileNameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(fileNameLabel_, 1);
  auto* again = pageButton(card, QStringLiteral("image_ocr_reselect"), "text", QStringLiteral("refresh"));
  again->setText(t("image_tools.ocr.reselect", QString::fromUtf8("Reselect")));
  connect(again, &QPushButton::clicked, this, [this] { reselect(); });
  header->addWidget(again);
  column->addLayout(header);
  image_ = new FittedImageView(card);
  image_->setObjectName(QStringLiteral("image_ocr_image"));
  column->addWidget(image_, 1);
  return card;
}

// Builds the text side: a header with copy and export, the statistics strip, and a stack that
// shows either the text or a placeholder. The widgets that refresh() updates are stored in members
// on the way.
QWidget* ImageOCRPage::buildResultCard() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("image_ocr_result_card"));
  stylePageCard(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout();
  header->addWidget(pageIcon(card, QStringLiteral("text_snippet"), 20,
                             [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }));
  auto* title = pageText(card, core::theme::TextRole::titleSmall);
  core::widgets::setPlainText(title, t("image_tools.ocr.result", QString::fromUtf8("Recognition result")));
  header->addWidget(title, 1);
  // The icon is drawn in the theme's primary colour, so it is made inside the theme callback and
  // not once. Name and button are captured by value because the callback outlives this call. With
  // no text on the button, the tooltip doubles as its accessible name.
  const auto iconButton = [this, card](const char* name, const char* icon, const QString& tip) {
    auto* button = new QToolButton(card);
    button->setObjectName(QString::fromLatin1(name));
    core::theme::setVariant(button, "variant", "icon");
    const QString iconName = QString::fromLatin1(icon);
    core::theme::onThemeChange(button, [button, iconName] {
      button->setIcon(core::theme::MaterialIcons::icon(iconName, toQColor(ThemeContextX::scheme(button).primary), 20));
    });
    core::widgets::setPlainToolTip(button, tip);
    button->setAccessibleName(tip);
    return button;
  };
  copy_ = iconButton("image_ocr_copy", "content_copy", t("image_tools.ocr.copy_all", QString::fromUtf8("Copy all")));
  export_ = iconButton("image_ocr_export", "download", t("image_tools.ocr.export", QString::fromUtf8("Export")));
  connect(copy_, &QToolButton::clicked, this, [this] { copyText(); });
  // exportText() is a coroutine; the click does not wait for it, and it reports its own success or
  // failure.
  connect(export_, &QToolButton::clicked, this, [this] { (void)exportText(); });
  header->addWidget(copy_);
  header->addWidget(export_);
  column->addLayout(header);

  stats_ = new QWidget(card);
  auto* strip = new QHBoxLayout(stats_);
  strip->setContentsMargins(Insets::none);
  strip->setSpacing(Spacing::xl);
  // Adds one "label: value" entry and hands the value label back through a pointer for refresh()
  // to fill. The icon is handed back only on request, which confidence needs because its icon
  // changes colour with the score.
  const auto stat = [this, strip](const char* icon, const QString& label, QLabel** value, QLabel** iconOut) {
    auto* item = new QWidget(stats_);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::xs);
    auto* glyph = pageIcon(item, QString::fromLatin1(icon), 16, [](const core::theme::ThemeData& th) {
      return toQColor(ThemeDataVisualX::statusVisual(th).neutral);
    });
    auto* name = pageText(item, core::theme::TextRole::labelMedium, "secondary");
    core::widgets::setPlainText(name, label + QStringLiteral(": "));
    *value = ocrStatValue(item);
    row->addWidget(glyph);
    row->addWidget(name);
    row->addWidget(*value);
    if (iconOut != nullptr) *iconOut = glyph;
    strip->addWidget(item);
  };
  stat("text_fields", t("image_tools.ocr.chars", QString::fromUtf8("Chars")), &charsValue_, nullptr);
  stat("format_list_numbered", t("image_tools.ocr.lines", QString::fromUtf8("Lines")), &linesValue_, nullptr);
  stat("verified", t("image_tools.ocr.confidence", QString::fromUtf8("Confidence")), &confidenceValue_, &confidenceIcon_);
  elapsed_ = pageText(stats_, core::theme::TextRole::labelMedium, "muted");
  strip->addWidget(elapsed_);
  strip->addStretch(1);
  column->addWidget(stats_);

  resultStack_ = new QStackedWidget(card);
  text_ = new QPlainTextEdit(resultStack_);
  text_->setObjectName(QStringLiteral("image_ocr_text"));
  text_->setReadOnly(true);
  // Set after setReadOnly(), which changes the interaction flags itself; in the other order the
  // keyboard selection asked for here could be lost.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setAccessibleName(t("image_tools.ocr.result", QString::fromUtf8("Recognition result")));
  auto* empty = new QWidget(resultStack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(pageIcon(empty, QStringLiteral("text_snippet"), 56,
                                  [](const core::theme::ThemeData& th) { return toQColor(th.scheme.outline); }),
                         0, Qt::AlignHCenter);
  auto* emptyTitle = pageText(empty, core::theme::TextRole::bodyLarge, "secondary");
  emptyTitle->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(emptyTitle, t("image_tools.ocr.empty_result", QString::fromUtf8("Recognition results will appear here")));
  auto* emptyHint = pageText(empty, core::theme::TextRole::bodySmall, "muted");
  emptyHint->setAlignment(Qt::AlignCenter);
  emptyHint->setWordWrap(true);
  core::widgets::setPlainText(emptyHint, t("image_tools.ocr.start_hint", QString::fromUtf8("Click \"Start recognition\" button")));
  emptyColumn->addWidget(emptyTitle);
  emptyColumn->addWidget(emptyHint);
  emptyColumn->addStretch(1);
  // The order of adding fixes the page numbers that refresh() uses: 0 is the text, 1 the
  // placeholder.
  resultStack_->addWidget(text_);
  resultStack_->addWidget(empty);
  column->addWidget(resultStack_, 1);
  // The recognised text is what the run was for: a bar reporting it never covers a line of it.
  core::widgets::keepSnackBarsClearOf(card);
  return card;
}

// Creates the widgets and wires them to the handlers, with the tiles starting from the members'
// values. What depends on state afterwards, such as visibility, labels and checked chips, is left
// to refresh().
QWidget* ImageOCRPage::build() {
  // Page 0 is the drop zone and page 1 the picture with its result; refresh() picks between them
  // by whether a picture is chosen.
  stack_ = new QStackedWidget;
  auto* emptyHolder = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(emptyHolder);
  emptyColumn->setContentsMargins(Insets::all(Spacing::xxl));
  dropZone_ = new ImageDropZone({.title = t("image_tools.ocr.select_image", QString::fromUtf8("Select image to recognize")),
                                 .subtitle = t("image_tools.ocr.supported_formats",
                                               QString::fromUtf8("Supports multiple image formats and auto-detects text")),
                                 .icon = QStringLiteral("document_scanner"),
                                 .onSelectFiles = [this] { selectFile(); },
                                 .allowMultiple = false,
                                 .allowedExtensions = {QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"),
                                                       QStringLiteral("GIF"), QStringLiteral("BMP")},
                                 .onFilesDropped = [this](const QStringList& paths) { (void)handleDroppedFiles(paths); }});
  emptyColumn->addWidget(dropZone_);
  stack_->addWidget(emptyHolder);
  // C++ does not fix which of the two builders runs first. That is harmless as long as neither
  // uses a member the other one sets.
  auto* pair = new AdaptivePair(buildPreviewCard(), buildResultCard(), {.rowWidth = 900, .rowGap = 16, .columnGap = 16,
                                                                        .margin = 24});
  stack_->addWidget(pair);

  // The second string of each choice is the value stored in engine_ and sent to the recognizer;
  // only the first is translated for display.
  engineTile_ = new SelectSettingTile<QString>(
      t("image_tools.ocr.engine_select", QString::fromUtf8("Engine selection")),
      t("image_tools.ocr.engine_hint", QString::fromUtf8("Different engines work better for different scenarios")), engine_,
      {{t("image_tools.ocr.engine_auto", QString::fromUtf8("Auto select")), QStringLiteral("auto"), QString()},
       {t("image_tools.ocr.engine_paddle_server", QString::fromUtf8("PaddleOCR server")), QStringLiteral("paddle_server"),
        QString()},
       {t("image_tools.ocr.engine_paddle_mobile", QString::fromUtf8("PaddleOCR mobile")), QStringLiteral("paddle_mobile"),
        QString()}},
      [this](QString engine) {
        engine_ = engine;
        changed();
      },
      true);
  auto* chips = new QWidget;
  auto* chipRow = new core::widgets::WrapLayout(chips, 6, 6);
  chipRow->setContentsMargins(Insets::none);
  // The list holds plain pointers, so it is emptied before new chips are added, or refresh() would
  // also visit chips from an earlier build.
  languageChips_.clear();
  for (const auto& language : kOcrLanguages) {
    auto* chip = pageButton(chips, QStringLiteral("image_ocr_lang_") + QString::fromLatin1(language.code), "outlined");
    chip->setCheckable(true);
    chip->setText(t(language.key, QString::fromUtf8(language.fallback)));
    // Lets refresh() tell which language a chip stands for without depending on its position or
    // its translated label.
    chip->setProperty("languageCode", QString::fromLatin1(language.code));
    // clicked is used and not toggled, because the setChecked() in refresh() emits toggled as
    // well; that would feed each refresh back into toggleLanguage().
    connect(chip, &QPushButton::clicked, this,
            [this, code = QString::fromLatin1(language.code)](bool on) { toggleLanguage(code, on); });
    chipRow->addWidget(chip);
    languageChips_.append(chip);
  }
  orientationTile_ = new SwitchSettingTile({.title = t("image_tools.ocr.detect_orientation", QString::fromUtf8("Detect orientation")),
                                            .subtitle = t("image_tools.ocr.auto_orientation",
                                                          QString::fromUtf8("Auto-detect text direction")),
                                            .value = detectOrientation_,
                                            .onChanged =
                                                [this](bool on) {
                                                  detectOrientation_ = on;
                                                  changed();
                                                }});
  layoutTile_ = new SwitchSettingTile({.title = t("image_tools.ocr.layout_analysis", QString::fromUtf8("Layout analysis")),
                                       .subtitle = t("image_tools.ocr.layout_analysis_hint",
                                                     QString::fromUtf8("Recognize paragraph structure for documents and screenshots")),
                                       .value = layoutAnalysis_,
                                       .onChanged =
                                           [this](bool on) {
                                             layoutAnalysis_ = on;
                                             changed();
                                           }});
  tableTile_ = new SwitchSettingTile({.title = t("image_tools.ocr.table_recognition", QString::fromUtf8("Table recognition")),
                                      .subtitle = t("image_tools.ocr.table_recognition_hint",
                                                    QString::fromUtf8("Try to preserve table text structure")),
                                      .value = tableRecognition_,
                                      .onChanged =
                                          [this](bool on) {
                                            tableRecognition_ = on;
                                            changed();
                                          }});
  // The value "json" is compared literally in exportText() and formatImageOcrExportContent(), so
  // it must be spelled the same in all three places.
  formatTile_ = new SelectSettingTile<QString>(
      t("image_tools.ocr.format", QString::fromUtf8("Format")), std::nullopt, outputFormat_,
      {{t("image_tools.ocr.export_plain_text", QString::fromUtf8("Plain text")), QStringLiteral("text"), QString()},
       {QStringLiteral("JSON"), QStringLiteral("json"), QString()}},
      [this](QString format) { setOutputFormat(format); });
  // "same" is tested in imageOcrOutputDirectory() and "custom" in exportText() and refresh(). A
  // further location would need handling in each of them.
  locationTile_ = new SelectSettingTile<QString>(
      t("image_tools.ocr.export_location", QString::fromUtf8("Export location")), std::nullopt, outputLocation_,
      {{t("image_tools.common.same_directory", QString::fromUtf8("Original folder")), QStringLiteral("same"), QString()},
       {t("image_tools.common.custom", QString::fromUtf8("Custom")), QStringLiteral("custom"), QString()}},
      [this](QString location) { setOutputLocation(location); });
  folderRow_ = new OutputFolderRow(QStringLiteral("image_ocr_output_dir"));
  connect(folderRow_, &OutputFolderRow::tapped, this, [this] { selectOutputDir(); });

  auto* panel = new SettingsPanel(
      t("image_tools.ocr.settings_title", QString::fromUtf8("OCR settings")),
      {new SettingsSection({.title = t("image_tools.ocr.engine", QString::fromUtf8("Recognition engine")),
                            .icon = QStringLiteral("memory"),
                            .children = {engineTile_}}),
       new SettingsSection({.title = t("image_tools.ocr.language", QString::fromUtf8("Recognition language")),
                            .icon = QStringLiteral("translate"),
                            .children = {chips}}),
       new SettingsSection({.title = t("image_tools.ocr.preprocess", QString::fromUtf8("Image preprocessing")),
                            .icon = QStringLiteral("tune"),
                            .children = {orientationTile_, layoutTile_, tableTile_}}),
       new SettingsSection({.title = t("image_tools.ocr.output_format", QString::fromUtf8("Output format")),
                            .icon = QStringLiteral("description"),
                            .children = {formatTile_}}),
       new SettingsSection({.title = t("image_tools.ocr.export_settings", QString::fromUtf8("Export settings")),
                            .icon = QStringLiteral("output"),
                            .children = {locationTile_, folderRow_}})});
  // This action only stands until refresh() replaces it, which offers the start or takes it away
  // depending on the picture's check.
  bar_ = new ActionBottomBar({.primaryLabel = t("image_tools.ocr.start_recognize", QString::fromUtf8("Start recognition")),
                              .primaryIcon = QStringLiteral("text_snippet"),
                              .onPrimary = [this] { (void)startOCR(); }});
  bar_->setObjectName(QStringLiteral("image_ocr_bar"));
  return new ImageToolLayout({.title = t("image_tools.ocr.title", QString::fromUtf8("OCR Text Recognition")),
                              .subtitle = t("image_tools.ocr.subtitle", QString::fromUtf8("Extract text from images")),
                              .icon = QStringLiteral("document_scanner"),
                              .content = stack_,
                              .settingsPanel = panel,
                              .bottomBar = bar_});
}

// Brings the widgets in line with the members and changes no member itself, so it can run after
// any change and any number of times. It relies on build() having created the widgets.
void ImageOCRPage::refresh() {
  stack_->setCurrentIndex(imagePath_ ? 1 : 0);
  core::widgets::setPlainText(fileNameLabel_, imagePath_ ? fileName_.value_or(QStringLiteral("image.jpg")) : QString());
  // With no picture the view keeps its last path, which is not seen because the stack then shows
  // the drop zone.
  if (imagePath_) image_->setPath(*imagePath_);
  image_->setBusy(isRecognizing_, t("image_tools.ocr.recognizing_text", QString::fromUtf8("Recognizing text...")));
  const bool hasText = recognizedText_.has_value();
  copy_->setVisible(hasText);
  export_->setVisible(hasText);
  stats_->setVisible(hasText);
  resultStack_->setCurrentIndex(hasText ? 0 : 1);
  if (hasText) {
    // Setting the text again would reset cursor, selection and scroll position, so it is skipped
    // when nothing changed, for example when only a setting was switched.
    if (text_->toPlainText() != *recognizedText_) text_->setPlainText(*recognizedText_);
    // The recognizer's own count is preferred. The fallback counts UTF-16 units, as the short JSON
    // export does.
    const int chars = result_ ? result_->totalChars : static_cast<int>(recognizedText_->size());
    core::widgets::setPlainText(charsValue_, QString::number(chars));
    core::widgets::setPlainText(linesValue_, QString::number(lineCount_));
    // Confidence is treated as a fraction: 0.876 is shown as 87.6%.
    core::widgets::setPlainText(confidenceValue_, QString::number(confidence_ * 100, 'f', 1) + QStringLiteral("%"));
    const double confidence = confidence_;
    // Both limits are strict: 0.95 gets the success colour, exactly 0.9 the warning colour, and
    // exactly 0.7 the error colour. The score is captured by value, so the function does not
    // depend on the page.
    const auto tone = [confidence](const core::theme::ThemeData& th) {
      const auto& status = ThemeDataVisualX::statusVisual(th);
      return toQColor(confidence > 0.9 ? status.success : confidence > 0.7 ? status.warning : status.error);
    };
    confidenceValue_->setStyleSheet(QStringLiteral("color: %1;").arg(tone(ThemeContextX::theme(this)).name(QColor::HexArgb)));
    // The same grading as a number, 2, 1 or 0. Its limits repeat those of tone and must be changed
    // together with them.
    confidenceValue_->setProperty("confidenceTone", confidence > 0.9 ? 2 : confidence > 0.7 ? 1 : 0);
    setPageIcon(confidenceIcon_, QStringLiteral("verified"), 16, tone);
    core::widgets::setPlainText(elapsed_, t("image_tools.ocr.elapsed_time", QString::fromUtf8("Elapsed {time}ms"),
                                            {{QStringLiteral("time"), processingTimeMs_}}));
  }
  for (auto* chip : languageChips_) {
    // languages_ decides, not the chip: a click has already flipped the chip, and this sets it to
    // what the list says. The variant is read from isChecked(), so it has to follow.
    chip->setChecked(languages_.contains(chip->property("languageCode").toString()));
    core::theme::setVariant(chip, "variant", chip->isChecked() ? "tonal" : "outlined");
  }
  engineTile_->setValue(engine_);
  orientationTile_->setValue(detectOrientation_);
  layoutTile_->setValue(layoutAnalysis_);
  tableTile_->setValue(tableRecognition_);
  formatTile_->setValue(outputFormat_);
  locationTile_->setValue(outputLocation_);
  folderRow_->setVisible(outputLocation_ == QLatin1String("custom"));
  folderRow_->setFolder(outputDirectory_, t("image_tools.common.select_output_dir", QString::fromUtf8("Select output directory")));
  // The bar goes once there is text. It stays during a run, because startOCR() clears the text
  // first and the bar carries the progress label.
  bar_->setVisible(imagePath_.has_value() && !hasText);
  // A picture no tool takes cannot be started on; the view names why instead of a bare icon.
  // Offered once the chosen picture passed its check.
  const bool usable = pictureChecked_ && !unusable_;
  // An empty function takes the action away, both while the check is running and after a refusal.
  bar_->setPrimaryAction(usable ? std::function<void()>([this] { (void)startOCR(); }) : std::function<void()>());
  // An empty string removes the reason left by an earlier refused picture.
  image_->setBrokenText(unusable_ ? imageToolErrorMessage(this, unusable_) : QString());
  bar_->setProcessing(isRecognizing_);
  bar_->setPrimaryLabel(isRecognizing_ ? t("image_tools.ocr.recognizing", QString::fromUtf8("Recognizing..."))
                                       : t("image_tools.ocr.start_recognize", QString::fromUtf8("Start recognition")));
}

}  // namespace features::image_tools

namespace features::image_tools {

// A const at namespace scope is normally private to its source file; the extern declaration in the
// header is what makes this one visible to others. Reading it through a scope gives the node
// agent's recognizer by default.
const core::state::Provider<ImageOcrRecognizer> imageOcrRecognizerProvider(
    [](core::state::Ref&) { return nodeAgentImageOcrRecognizer(); }, {.name = "imageOcrRecognizerProvider"});

}  // namespace features::image_tools
