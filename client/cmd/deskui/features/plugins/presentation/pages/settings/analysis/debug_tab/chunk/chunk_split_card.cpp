/*
 * Sends typed text to a chunk-splitting service and shows the answer as a text report, a short
 * summary and a page of details. The constructor builds the inputs and connects the run button to
 * run(), which copies the options, clears the old result and starts a coroutine. When the answer
 * or a failure arrives, the coroutine stores the report and the response, then calls showResult(),
 * which rebuilds the result area from those two members. A report without a response stands for a
 * failure. The free functions only turn a response into widgets and keep no state.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/chunk/chunk_split_card.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The value is stored as the item data that run() reads back, while the key and the fallback go to
// dictText() for the visible name.
struct ChunkOption {
  const char* value;
  const char* key;
  const char* fallback;
};
// run() compares against "auto" to send no language, so that value has to stay the same in both
// places. The values are read as Latin-1 and must stay plain ASCII; the fallbacks may hold any
// UTF-8 text.
constexpr ChunkOption kChunkLanguages[] = {
    {"auto", "analysis.debug.language.auto_detect", "🔍 自动检测"}, {"zh", "analysis.debug.language.zh", "🇨🇳 中文"},
    {"en", "analysis.debug.language.en", "🇺🇸 English"},          {"ja", "analysis.debug.language.ja", "🇯🇵 日本語"},
    {"de", "analysis.debug.language.de", "🇩🇪 Deutsch"},          {"fr", "analysis.debug.language.fr", "🇫🇷 Français"},
    {"es", "analysis.debug.language.es", "🇪🇸 Español"},
};

// Stacks a label, the input and an optional helper line. The context widget serves only to look up
// texts. The input may come without a parent, since adding it to the layout places it under the
// new box.
QWidget* chunkField(QWidget* context, const char* key, const char* fallback, QWidget* input, const char* helperKey = nullptr,
                    const char* helper = nullptr) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  column->addWidget(core::widgets::pageLabel(dictText(context, key, fallback), TextRole::labelSmall, box, "secondary"));
  // Inside this branch box means the combo box and hides the container of the same name. The title
  // repeats the visible label, so assistive tools can name the input.
  if (auto* box = qobject_cast<QComboBox*>(input)) {
    core::widgets::setComboBoxTitle(box, dictText(context, key, fallback));
  } else {
    input->setAccessibleName(dictText(context, key, fallback));
  }
  column->addWidget(input);
  // Without a helper key no helper line is added, even if a helper text was given.
  if (helperKey != nullptr) {
    column->addWidget(core::widgets::pageLabel(dictText(context, helperKey, helper), TextRole::labelSmall, box, "muted"));
  }
  return box;
}

// Up to 100 UTF-16 units stay as they are. With 101 units the first 100 are kept and the ellipsis
// is added after them, so the result is slightly longer than the limit.
QString chunkPreview(const QString& content, const QString& ellipsis) {
  return content.size() <= 100 ? content : content.left(100) + ellipsis;
}

// Draws one chunk in one of two forms: a shortened preview for the summary in the card, or the
// whole text with its offsets for the detail page. The card starts without a parent and gets one
// from the layout it is added to.
QWidget* chunkCard(QWidget* context, const AnalysisTextChunk& chunk, bool preview) {
  // The fill is fully transparent, so just the outline sets the card apart. The colour is worked
  // out from the widget passed in, which ties it to that widget's theme.
  auto* card = new RoundedBox([](const QWidget* w) { return BoxColors{QColor(0, 0, 0, 0), toQColor(ThemeContextX::scheme(w).outlineVariant)}; },
                              10, nullptr);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::sm);
  auto* header = new QHBoxLayout;
  // Chunk indexes start at zero, so index 0 is shown as #1.
  header->addWidget(new PluginChip(QStringLiteral("#") + QString::number(chunk.index + 1), primaryContainerChipPalette(), card, 11));
  const QString content = chunk.content;
  if (preview) {
    header->addWidget(core::widgets::pageLabel(QStringLiteral("%1 chars, %2 sentences").arg(content.size()).arg(chunk.sentenceCount),
                              TextRole::labelSmall, card, "secondary"));
    header->addStretch(1);
    column->addLayout(header);
    // Works on the already shortened text, so a very long chunk is not laid out in full for the
    // preview.
    auto* text = core::widgets::pageLabel(chunkPreview(content, QStringLiteral("…")), TextRole::bodySmall, card, nullptr, true);
    // Limits the text to about three lines. With a line spacing of 16 pixels the limit is 16 * 3 +
    // 4 = 52 pixels.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 4);
    column->addWidget(text);
  } else {
    header->addStretch(1);
    header->addWidget(core::widgets::pageLabel(dictText(context, "analysis.debug.chunk.chunk_meta", "Length: {length} | Sentences: {sentences}",
                                       {{QStringLiteral("length"), static_cast<int>(content.size())},
                                        {QStringLiteral("sentences"), chunk.sentenceCount}}),
                              TextRole::labelSmall, card, "secondary"));
    auto* info = core::widgets::pageIcon(QStringLiteral("info"), 16, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }, card);
    // The offsets sit in a tooltip on the icon, which keeps the header row short.
    core::widgets::setPlainToolTip(info, dictText(context, "analysis.debug.chunk.offset_range", "Offset: {start} - {end}",
                                                  {{QStringLiteral("start"), chunk.startOffset},
                                                   {QStringLiteral("end"), chunk.endOffset}}));
    header->addWidget(info);
    column->addLayout(header);
    auto* text = core::widgets::pageLabel(content, TextRole::bodyMedium, card, nullptr, true);
    // Lets the user mark and copy part of a chunk; the preview form leaves this out.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
  }
  return card;
}

// Puts the items below each other in a scroll area. They are passed without a parent, and the
// holder's layout takes them over.
QWidget* chunkScroll(const QList<QWidget*>& items, int spacing) {
  auto* scroll = pmScrollArea(nullptr);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(spacing);
  for (auto* item : items) {
    column->addWidget(item);
  }
  // The stretch takes up spare height, so a few items stay at the top instead of being spread over
  // the page.
  column->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

}  // namespace

// Builds the short view inside the card: chips with the totals and the first chunks. An empty
// answer gives just a note and returns early, so the code below can count on at least one chunk.
QWidget* chunkSplitResultSummary(QWidget* context, const AnalysisChunkSplitResult& response) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  if (static_cast<int>(response.chunks.size()) == 0) {
    column->addWidget(core::widgets::pageLabel(dictText(context, "analysis.debug.chunk.no_chunks", "未返回任何切分块。"), TextRole::bodyMedium, box, "muted"));
    return box;
  }
  // Sums the chunk lengths, not the input length: text that occurs in two overlapping chunks
  // counts twice.
  qint64 total = 0;
  for (const auto& chunk : response.chunks) {
    total += chunk.content.size();
  }
  column->addWidget(debugWrap({debugStatChip(QStringLiteral("Language"),
                                             response.detectedLanguage.isEmpty() ? dictText(context, "analysis.debug.common.unknown", "未知")
                                                                                  : response.detectedLanguage,
                                             nullptr),
                               debugStatChip(QStringLiteral("Chunks"), QString::number(static_cast<int>(response.chunks.size())), nullptr),
                               debugStatChip(dictText(context, "analysis.debug.chunk.total_chars_chip", "总字符"), QString::number(total), nullptr)},
                              8, 6));
  column->addWidget(core::widgets::pageLabel(dictText(context, "analysis.debug.chunk.preview_first_five", "预览前 5 个块:"), TextRole::labelLarge, box));
  // Shows at most five previews. With 7 chunks five cards appear and the line below says that 2
  // are left; with exactly 5 that line is missing.
  for (int i = 0; i < static_cast<int>(response.chunks.size()) && i < 5; ++i) {
    column->addWidget(chunkCard(context, response.chunks[i], true));
  }
  if (static_cast<int>(response.chunks.size()) > 5) {
    column->addWidget(core::widgets::pageLabel(dictText(context, "analysis.debug.chunk.more_chunks", "... 还有 {count} 个块",
                                       {{QStringLiteral("count"), static_cast<int>(response.chunks.size()) - 5}}),
                              TextRole::bodySmall, box, "secondary"));
  }
  return box;
}

// Builds the detail page with three tabs: figures, chunk list and raw output. The input text is
// used only for its length. The response is read while the page is being built and not kept, so
// the page does not depend on what the card does with its own result later.
QWidget* chunkResultPage(QWidget* context, const AnalysisChunkSplitResult& response, const QString& inputText) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("analysis_chunk_result_page"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* copy = core::widgets::pageIconButton(QStringLiteral("data_object"), dictText(context, "analysis.debug.common.copy_json", "复制JSON结构"), page, {}, 20);
  copy->setObjectName(QStringLiteral("analysis_chunk_copy_json"));
  // The JSON text is made once and copied into the click handler, so the button still works after
  // the card has dropped its response.
  const QString json = fieldNumberJson(response.fields);
  // Uses the button itself as context, so the connection ends with it and the handler cannot run
  // on a destroyed button.
  QObject::connect(copy, &QToolButton::clicked, copy, [copy, json] {
    QGuiApplication::clipboard()->setText(json);
    core::feedback::showSuccess(copy, dictText(copy, "analysis.debug.json_copied", "已复制完整 JSON 结果"));
  });
  column->addWidget(pluginDetailAppBar(page, dictText(context, "analysis.debug.chunk.detail_title", "切分结果详情"), {copy}));
  auto* tabs = new QTabWidget(page);
  tabs->setObjectName(QStringLiteral("analysis_chunk_detail_tabs"));
  core::widgets::setAccessibleRole(tabs, QAccessible::PageTabList);
  tabs->setFocusPolicy(Qt::NoFocus);  // its tab bar takes the focus and carries the names
  tabs->setDocumentMode(true);
  qint64 total = 0;
  qint64 largest = 0;
  // A start value above the expected lengths, replaced by the first shorter chunk. For lengths 120
  // and 480 the loop gives a total of 600, a largest of 480 and a smallest of 120.
  qint64 smallest = 9999999;
  for (const auto& chunk : response.chunks) {
    const qint64 length = chunk.content.size();
    total += length;
    largest = std::max(largest, length);
    smallest = std::min(smallest, length);
  }
  // If the start value is still there, no chunk replaced it, and 0 is shown instead.
  if (smallest == 9999999) {
    smallest = 0;
  }
  const int count = static_cast<int>(response.chunks.size());
  // Avoids dividing by zero for an empty answer. The average is passed on as text so that its one
  // decimal survives: 600 characters in 2 chunks give "300.0".
  const QString average = count == 0 ? QStringLiteral("0.0") : QString::number(static_cast<double>(total) / count, 'f', 1);
  // The first tab holds two cards, the basic facts and the statistics. The duration arrives in
  // microseconds and is divided by 1000, so 2500 is shown as 2.50 ms.
  tabs->addTab(
      chunkScroll({debugInfoCard(dictText(context, "analysis.debug.detail.basic_info", "Basic info"),
                                 {{dictText(context, "analysis.debug.tokenize.detected_language", "检测语言"),
                                   response.detectedLanguage.isEmpty() ? dictText(context, "analysis.debug.tokenize.not_detected", "未检测")
                                                                        : response.detectedLanguage},
                                  {dictText(context, "analysis.debug.chunk.input_length", "原始文本长度"),
                                   dictText(context, "analysis.debug.detail.char_count", "{count} 字符",
                                            {{QStringLiteral("count"), static_cast<int>(inputText.size())}})},
                                  {dictText(context, "analysis.debug.detail.processing_duration", "处理耗时"),
                                   QString::number(static_cast<double>(response.processingTimeUs) / 1000.0, 'f', 2) +
                                       QStringLiteral(" ms")}}),
                   debugInfoCard(dictText(context, "analysis.debug.detail.statistics", "统计数据"),
                                 {{dictText(context, "analysis.debug.chunk.chunk_count", "切分块数量"), QString::number(count)},
                                  {dictText(context, "analysis.debug.chunk.total_chars_after_split", "总字符数 (切分后)"), QString::number(total)},
                                  {dictText(context, "analysis.debug.chunk.avg_chunk_size", "平均块大小"),
                                   dictText(context, "analysis.debug.detail.char_count", "{count} 字符", {{QStringLiteral("count"), average}})},
                                  {dictText(context, "analysis.debug.chunk.max_min_chunk", "最大/最小块"),
                                   QString::number(largest) + QStringLiteral(" / ") + QString::number(smallest)}})},
                  16),
      dictText(context, "analysis.debug.detail.overview", "概览"));
  // An empty answer still gets this tab, with a note in it, so the raw output remains the third
  // tab in both cases.
  if (count == 0) {
    auto* none = core::widgets::pageLabel(dictText(context, "analysis.debug.chunk.no_split_result", "无切分结果"), TextRole::bodyMedium, nullptr, "muted");
    none->setAlignment(Qt::AlignCenter);
    tabs->addTab(none, dictText(context, "analysis.debug.chunk.chunk_list", "切分块列表"));
  } else {
    QList<QWidget*> cards;
    for (const auto& chunk : response.chunks) {
      // The full form is built for every chunk when the page opens, not while scrolling.
      cards << chunkCard(context, chunk, false);
    }
    tabs->addTab(chunkScroll(cards, 12), dictText(context, "analysis.debug.chunk.chunk_list", "切分块列表"));
  }
  // Prints the response by field number, below a line with the length of the input.
  tabs->addTab(chunkScroll({debugMonoText(QStringLiteral("// Input Text Length: ") + QString::number(inputText.size()) +
                                          QStringLiteral("\n\n") + fieldNumberPrinted(response.fields))},
                           0),
               dictText(context, "analysis.debug.detail.raw_output", "原始输出"));
  // The stretch factor gives the tabs the height that the app bar leaves over.
  column->addWidget(tabs, 1);
  return page;
}

// Builds the card from top to bottom and connects the signals at the end, once the widgets they
// use exist. The texts are looked up here, during construction.
ChunkSplitCard::ChunkSplitCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("analysis_chunk_card"));
  // The frame gets the address of modelId_, and run() sends whatever that member holds at the
  // time. The member therefore has to stay valid as long as the frame uses the address.
  auto* frame = debugCardFrame(
      this, QStringLiteral("vertical_split"), dictText(this, "analysis.debug.chunk.title", "✂️ 段落切分调试"), DebugCardModel::spacy,
      &modelId_,
      {dictText(this, "analysis.debug.chunk.help_tooltip", "测试文本段落切分功能"),
       dictText(this, "analysis.debug.chunk.help_title", "段落切分调试"),
       dictText(this, "analysis.debug.chunk.help_content",
                "输入需要切分的长文本。系统会根据选择的切分模式将文本分割成多个块，适用于知识库索引、RAG 检索等场景。文本长度限制为 100000 字符。")});
  auto* body = frame->body();
  // The 100000 given here is the same limit that the help text above tells the user, so the two
  // should change together.
  const auto input = addDebugTextInput(
      body, frame,
      {QStringLiteral("analysis_chunk_split_text"),
       dictText(this, "analysis.debug.chunk.input_hint", "请输入需要切分的长文本...\n\n支持多段落、多句子的长文本。"),
       dictText(this, "analysis.debug.chunk.input_helper", "系统会根据选择的切分模式将文本分割成多个块"),
       dictText(this, "analysis.debug.common.clear", "清除"), QStringLiteral("analysis_chunk_clear_text"), 6, 100000});
  input_ = input.field;
  auto* options = new QWidget(frame);
  auto* wrap = new core::widgets::WrapLayout(options, 12, 12);
  wrap->setContentsMargins(Insets::none);
  // Created without a parent; the layout in chunkField() takes it over below. The same goes for
  // the mode box and the two number fields.
  language_ = new QComboBox;
  language_->setObjectName(QStringLiteral("analysis_chunk_language"));
  for (const auto& row : kChunkLanguages) {
    language_->addItem(dictText(this, row.key, row.fallback), QString::fromLatin1(row.value));
  }
  wrap->addWidget(new ResponsiveDebugControl(160, chunkField(this, "analysis.debug.language.label", "Language", language_)));
  mode_ = new QComboBox;
  mode_->setObjectName(QStringLiteral("analysis_chunk_mode"));
  // The mode is stored as an int in the item data, and both describe and run() convert it back. Qt
  // selects the first item added to an empty box, so splitting by sentence is the initial mode.
  mode_->addItem(dictText(this, "analysis.debug.chunk.mode_sentence", "📝 按句子"), static_cast<int>(AnalysisChunkSplitMode::sentence));
  mode_->addItem(dictText(this, "analysis.debug.chunk.mode_paragraph", "📄 按段落"), static_cast<int>(AnalysisChunkSplitMode::paragraph));
  mode_->addItem(dictText(this, "analysis.debug.chunk.mode_fixed", "📏 固定大小"), static_cast<int>(AnalysisChunkSplitMode::fixedSize));
  wrap->addWidget(new ResponsiveDebugControl(180, chunkField(this, "analysis.debug.chunk.mode", "切分模式", mode_)));
  maxChunk_ = new QLineEdit(QStringLiteral("500"));
  maxChunk_->setObjectName(QStringLiteral("analysis_chunk_max_size"));
  wrap->addWidget(new ResponsiveDebugControl(130, chunkField(this, "analysis.debug.chunk.max_chunk_size", "最大块大小", maxChunk_,
                                                             "analysis.debug.chunk.max_chunk_size_helper", "建议 200-2000")));
  overlap_ = new QLineEdit(QStringLiteral("0"));
  overlap_->setObjectName(QStringLiteral("analysis_chunk_overlap"));
  wrap->addWidget(new ResponsiveDebugControl(120, chunkField(this, "analysis.debug.chunk.overlap_size", "重叠大小", overlap_,
                                                             "analysis.debug.chunk.overlap_size_helper", "建议 0-200")));
  body->addWidget(options);
  auto* descriptionBox = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(s.infoBackground), toQColor(s.infoBorder)};
      },
      8, frame);
  auto* descriptionLayout = new QVBoxLayout(descriptionBox);
  descriptionLayout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  // Starts empty and is filled by describe, so the mode descriptions are kept in one place.
  description_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, descriptionBox, nullptr, true);
  colorLabel(description_, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).infoText); });
  descriptionLayout->addWidget(description_);
  body->addWidget(descriptionBox);
  auto* actions = new QHBoxLayout;
  runButton_ = core::widgets::pageButton(dictText(this, "analysis.debug.chunk.run", "执行切分"), "filled", frame, QStringLiteral("content_cut"));
  runButton_->setObjectName(QStringLiteral("analysis_chunk_split_run"));
  auto* clearAll = core::widgets::pageButton(dictText(this, "analysis.debug.common.clear_all", "Clear"), "outlined", frame, QStringLiteral("clear_all"));
  clearAll->setObjectName(QStringLiteral("analysis_chunk_clear_all"));
  actions->addWidget(runButton_);
  actions->addWidget(clearAll);
  actions->addStretch(1);
  body->addLayout(actions);
  // A lasting place for the result at the bottom of the card; showResult() swaps its content and
  // leaves the rest of the card alone.
  result_ = new DictionarySlot(frame);
  body->addWidget(result_);

  // Picks the explanation for the selected mode. A value outside the three modes clears the text,
  // so an old description does not stay next to another choice.
  const auto describe = [this] {
    switch (mode_->currentData().toInt()) {
      case static_cast<int>(AnalysisChunkSplitMode::sentence):
        description_->setText(dictText(this, "analysis.debug.chunk.mode_sentence_description", "📝 按句子切分：以句号、问号等为边界切分，保持句子完整性"));
        break;
      case static_cast<int>(AnalysisChunkSplitMode::paragraph):
        description_->setText(dictText(this, "analysis.debug.chunk.mode_paragraph_description", "📄 按段落切分：以换行符为边界切分，适合文章结构清晰的文本"));
        break;
      case static_cast<int>(AnalysisChunkSplitMode::fixedSize):
        description_->setText(dictText(this, "analysis.debug.chunk.mode_fixed_description", "📏 固定长度切分：按字符数固定切分，适合需要精确控制块大小的场景"));
        break;
      default:
        description_->clear();
    }
  };
  // The first item was selected before the signal was connected, so the initial description has to
  // be set by hand.
  describe();
  connect(mode_, &QComboBox::currentIndexChanged, this, describe);
  // textEdited reports typing but not text set by code, so the starting "500" does not pass
  // through here and the member needs its own initial value. Text that is not a number counts as
  // 500, although the field goes on showing what was typed.
  connect(maxChunk_, &QLineEdit::textEdited, this, [this](const QString& t) { maxChunkSize_ = debugIntegerOr(t, 500); });
  connect(overlap_, &QLineEdit::textEdited, this, [this](const QString& t) { overlapSize_ = debugIntegerOr(t, 0); });
  // This button empties just the input field, while the one connected below also removes the
  // result.
  connect(input.clear, &QToolButton::clicked, input_, &QPlainTextEdit::clear);
  connect(clearAll, &QPushButton::clicked, this, &ChunkSplitCard::clear);
  connect(runButton_, &QPushButton::clicked, this, &ChunkSplitCard::run);
}

// Watching the provider brings the card back here when the list changes. The last list is kept
// while there is no value, so a reload does not take the language names away from the next report.
void ChunkSplitCard::updateView() {
  const auto languages = watch(supportedLanguagesProvider);
  if (languages.hasValue()) {
    languages_ = languages.requireValue();
  }
}

// Resets the text and the result but leaves the language, mode and size options as chosen. The
// slot empties because showResult() finds no report.
void ChunkSplitCard::clear() {
  input_->clear();
  resultText_.reset();
  response_.reset();
  showResult();
}

// Checks the input, takes a snapshot of the options and starts the request without waiting for it.
// Only a completely empty text is refused; blanks count as input and are sent unchanged.
void ChunkSplitCard::run() {
  const QString text = input_->toPlainText();
  if (text.isEmpty()) {
    core::feedback::showWarning(this, dictText(this, "analysis.debug.enter_chunk_text_first", "请先输入要切分的文本"));
    return;
  }
  // Without a provider scope there is no service to ask. Leaving before the state changes keeps
  // the button from staying disabled with no coroutine to enable it again.
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  running_ = true;
  // A disabled button keeps a second click from starting another request; the coroutine enables it
  // again after success and after failure.
  runButton_->setEnabled(false);
  // The old result goes away before the request starts, so it cannot be taken for the answer to
  // the new input.
  resultText_.reset();
  response_.reset();
  showResult();
  const QString hint = language_->currentData().toString();
  // "auto" becomes an absent language, while a choice such as "zh" is sent as it is.
  const std::optional<QString> language = hint == QLatin1String("auto") ? std::nullopt : std::optional<QString>(hint);
  const auto mode = static_cast<AnalysisChunkSplitMode>(mode_->currentData().toInt());
  // Copies of the sizes as they are now: the report is built after the wait and must name the
  // values that were sent, even if the fields were edited meanwhile.
  const int maxChunk = maxChunkSize_;
  const int overlap = overlapSize_;
  auto service = container->read(analysisDebugServiceProvider);
  QPointer<ChunkSplitCard> self(this);
  // The lambda captures nothing and gets what it needs as parameters. A coroutine copies its
  // parameters into its own frame, but captures belong to the lambda object, which is gone when
  // run() returns while the request is still under way.
  auto work = [](QPointer<ChunkSplitCard> self, std::shared_ptr<AnalysisDebugService> service, std::optional<QString> language,
                 int maxChunk, AnalysisChunkSplitMode mode, std::optional<QString> model, int overlap,
                 QString text) -> QCoro::Task<> {
    std::optional<AnalysisChunkSplitResult> response;
    QString report;
    // A failure is turned into report text and the response stays empty, which makes showResult()
    // show plain text instead of the summary.
    try {
      response = co_await service->chunkSplit(language, maxChunk, mode, model, overlap, text);
    } catch (...) {
      report = dictText(self, "analysis.debug.common.error_prefix", "❌ 错误: ") + debugFailureText(std::current_exception());
      response.reset();
    }
    // The card may have been destroyed during the wait; the QPointer is then null and the result
    // is dropped.
    if (!self) {
      co_return;
    }
    if (response) {
      // Built after the check because it reads the card's language list and translations, in the
      // state they have when the answer arrives.
      report = buildChunkReport(*response, self->languages_, maxChunk, overlap, self->read(core::i18n::effectiveI18nProvider));
    }
    self->running_ = false;
    self->runButton_->setEnabled(true);
    // Both members must be set before showResult(), which reads nothing else to decide what to
    // show.
    self->resultText_ = report;
    self->response_ = response;
    self->showResult();
  };
  // Dropping a QCoro task does not cancel it: the coroutine has already started and runs on to its
  // end, and its frame keeps the service and the text alive.
  auto task = work(self, service, language, maxChunk, mode, modelId_, overlap, text);
  (void)task;
}

// Rebuilds the result area from scratch on each call. No report empties it, a report alone is
// shown as plain text, and a report with a response gives the summary and a button to the details.
void ChunkSplitCard::showResult() {
  if (!resultText_) {
    result_->set(nullptr);
    return;
  }
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->addWidget(core::widgets::pageIcon(QStringLiteral("list"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, inner));
  header->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.chunk.result_title", "📋 切分结果"), TextRole::titleSmall, inner), 1);
  auto* copy = core::widgets::pageIconButton(QStringLiteral("content_copy"), dictText(this, "analysis.debug.common.copy_result", "复制结果"), inner, {}, 20);
  copy->setObjectName(QStringLiteral("analysis_chunk_copy"));
  auto* open = core::widgets::pageIconButton(QStringLiteral("open_in_new"), dictText(this, "analysis.debug.common.open_details", "在独立页面查看详情"), inner, {}, 20);
  open->setObjectName(QStringLiteral("analysis_chunk_open"));
  header->addWidget(copy);
  header->addWidget(open);
  column->addLayout(header);
  QPointer<ChunkSplitCard> self(this);
  // Shared by the icon in the header and the text button below the summary. It reads the members
  // at the time of the click: a failure opens the report text in full screen, a success opens the
  // detail page.
  const auto openDetails = [self] {
    if (!self || !self->resultText_) {
      return;
    }
    if (!self->response_) {
      showFullScreenResult(self, dictText(self, "analysis.debug.chunk.result_dialog_title", "切分结果"), *self->resultText_);
      return;
    }
    pushDebugPage(self, chunkResultPage(self, *self->response_, self->input_->toPlainText()));
  };
  if (response_) {
    column->addWidget(chunkSplitResultSummary(this, *response_));
    auto* more = core::widgets::pageButton(dictText(this, "analysis.debug.common.view_full_details", "查看完整详情与列表"), "text", inner,
                          QStringLiteral("read_more"));
    more->setObjectName(QStringLiteral("analysis_chunk_view_details"));
    connect(more, &QPushButton::clicked, this, openDetails);
    column->addWidget(more, 0, Qt::AlignHCenter);
  } else {
    auto* text = debugMonoText(*resultText_);
    text->setObjectName(QStringLiteral("analysis_chunk_report"));
    column->addWidget(text);
  }
  connect(open, &QToolButton::clicked, this, openDetails);
  // Copies the readable report, unlike the button on the detail page, which copies JSON. The text
  // is checked again at the click because the result may have been cleared since.
  connect(copy, &QToolButton::clicked, this, [self] {
    if (!self) {
      return;
    }
    if (self->resultText_ && !self->resultText_->isEmpty()) {
      QGuiApplication::clipboard()->setText(*self->resultText_);
      core::feedback::showSuccess(self, dictText(self, "analysis.debug.chunk_copied", "切分结果已复制"));
    } else {
      core::feedback::showWarning(self, dictText(self, "analysis.debug.no_copy_content", "没有可复制的内容"));
    }
  });
  auto* box = debugResultBox(inner, std::nullopt, 0.25);
  // Limits the box to 500 pixels, so a long report does not stretch the card without end.
  box->setMaximumHeight(500);
  // The gap above the result belongs to this wrapper and not to the card's layout, so it
  // disappears together with the result when the slot is emptied.
  auto* wrapper = new QWidget;
  auto* wrapperColumn = new QVBoxLayout(wrapper);
  wrapperColumn->setContentsMargins(Spacing::none, Spacing::xl, Spacing::none, Spacing::none);
  wrapperColumn->addWidget(box);
  result_->set(wrapper);
}

}  // namespace features::plugin_manager::analysis
