/*
 * Lets the user list the speaker embedding models, extract an embedding from a chosen audio file
 * and compare the results of several extractions. The constructor builds the fixed widgets without
 * texts; updateView fills in the texts and runs the three render methods, which draw purely from
 * member state. Actions follow one pattern: change the members, then call the render methods that
 * show them. The two coroutines hold a lifetime token and test it after a wait before they use the
 * tab again. last_ and error_ describe the latest run, while entries_ collects successful runs
 * until it is cleared.
 */
#include "features/plugin_manager/presentation/pages/settings/diarization/debug_tab/diarization_debug_tab.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "core/widgets/accessible_role.h"
#include "core/async/worker.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/plugin_manager/presentation/pages/settings/diarization/providers/diarization_client_providers.h"
#include "features/plugin_manager/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugin_manager/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugin_manager/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugin_manager/presentation/plugin_style.h"

namespace features::plugin_manager {

namespace {

constexpr char kDiarizationDebugLog[] = "DiarizationDebug";

// The fixed texts of this tab, each under a key of its own.
QString diarizationText(const std::optional<core::i18n::I18nService>& t, const char* key, const char* fallback,
                        const core::i18n::I18nArgs& args = {}) {
  // The fallbacks contain Chinese text and have to be decoded as UTF-8; the keys are plain ASCII,
  // for which Latin-1 is enough.
  return core::i18n::tr(t, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Carries the result from the worker back to the tab. ok keeps a file that could not be opened
// apart from one that is merely empty, as both have no bytes.
struct DiarizationFileRead {
  QByteArray bytes;
  bool ok = false;
};

}  // namespace

// The samples are worked out once here, so repainting does not go through the full vector again.
EmbeddingBarChart::EmbeddingBarChart(std::vector<float> values, QWidget* parent)
    : QWidget(parent), samples_(embeddingBarSamples(values)) {
  core::widgets::setAccessibleRole(this, QAccessible::Chart);
  setFixedHeight(60);
  setAccessibleName(QStringLiteral("Embedding"));  // visible-text-ok: the chart's technical name, as the card calls it
}

// Draws one bar per sample around a middle line, scaled so that the largest magnitude fills half
// the height. For samples 0.5 and -0.25 in 100 by 60 pixels, a slot is 50 wide and a bar 40. The
// first bar is 30 high and goes up from the middle, the second is 15 high and goes down.
void EmbeddingBarChart::paintEvent(QPaintEvent*) {
  // Returning here also keeps the slot width below from being divided by zero.
  if (samples_.empty()) {
    return;
  }
  QPainter painter(this);
  const QColor color = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primary);
  const double w = width();
  const double y0 = height() / 2.0;
  float largest = 0;
  for (const float v : samples_) {
    largest = std::max(largest, std::fabs(v));
  }
  // With nothing but zeros the largest value is 0; dividing by 1 instead gives bars of height 0
  // rather than invalid numbers.
  const double scale = largest == 0 ? 1.0 : largest;
  const double slot = w / static_cast<double>(samples_.size());
  QColor above = color;
  above.setAlphaF(0.6F);
  QColor below = color;
  below.setAlphaF(0.3F);
  for (std::size_t k = 0; k < samples_.size(); ++k) {
    const double h = std::fabs(samples_[k]) / scale * y0;
    const double x = static_cast<double>(k) * slot;
    if (samples_[k] >= 0) {
      // y grows downwards in Qt, so a positive bar starts at y0 - h and ends on the middle line,
      // while a negative one starts there.
      painter.fillRect(QRectF(x, y0 - h, 0.8 * slot, h), above);
    } else {
      painter.fillRect(QRectF(x, y0, 0.8 * slot, h), below);
    }
  }
  QColor line = color;
  line.setAlphaF(0.2F);
  painter.setPen(QPen(line, 0.5));
  // Drawn last so that the line stays visible across the bars.
  painter.drawLine(QPointF(0, y0), QPointF(w, y0));
}

// Labels and buttons get empty texts here because the translations are not known until updateView.
// The order of creation is the order on screen: models, extraction, outcome.
DiarizationDebugTab::DiarizationDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("diarization_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);

  modelsCard_ = new PluginCard(QStringLiteral("model_training"), QString(), holder);
  modelsCard_->setObjectName(QStringLiteral("diarization_models"));
  modelsSpinner_ = new PluginSpinner(16, modelsCard_);
  // Spinner and refresh button both sit in the header; renderModels shows one and hides the other.
  modelsCard_->header()->addWidget(modelsSpinner_);
  refresh_ = pmIconButton(QStringLiteral("refresh"), QString(), modelsCard_);
  refresh_->setObjectName(QStringLiteral("diarization_models_refresh"));
  // The returned task can be dropped, since a QCoro coroutine keeps running without its task
  // object.
  connect(refresh_, &QToolButton::clicked, this, [this] {
    auto task = loadModels();
    (void)task;
  });
  modelsCard_->header()->addWidget(refresh_);
  // The body layout gets a widget of its own, so renderModels can clear it without touching the
  // card, and can use that widget as the parent of the new rows.
  auto* modelsHolder = new QWidget(modelsCard_);
  modelsBody_ = new QVBoxLayout(modelsHolder);
  modelsBody_->setContentsMargins(0, 0, 0, 0);
  modelsBody_->setSpacing(8);
  modelsCard_->body()->addWidget(modelsHolder);
  column->addWidget(modelsCard_);

  extractCard_ = new PluginCard(QStringLiteral("fingerprint"), QString(), holder);
  hint_ = pluginText(QString(), core::theme::TextRole::bodySmall, extractCard_, pluginHintColor(), true);
  extractCard_->body()->addWidget(hint_);
  auto* fileRow = new QHBoxLayout;
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        return BoxColors{QColor(Qt::transparent),
                         core::theme::toQColor(core::theme::ThemeContextX::scheme(w).outlineVariant)};
      },
      8, extractCard_);
  auto* boxLayout = new QHBoxLayout(box);
  boxLayout->setContentsMargins(10, 8, 10, 8);
  fileName_ = pluginText(QString(), core::theme::TextRole::bodyMedium, box);
  // A file's name is content, not a text of the interface.
  core::widgets::markAccessibleContent(fileName_);
  boxLayout->addWidget(fileName_);
  fileRow->addWidget(box, 1);
  pick_ = pmButton(QString(), "outlined", extractCard_, QStringLiteral("folder_open"));
  pick_->setObjectName(QStringLiteral("diarization_pick_audio"));
  connect(pick_, &QPushButton::clicked, this, &DiarizationDebugTab::pickAudioFile);
  fileRow->addWidget(pick_);
  extractCard_->body()->addLayout(fileRow);
  extract_ = pmButton(QString(), "filled", extractCard_, QStringLiteral("fingerprint"));
  extract_->setObjectName(QStringLiteral("diarization_extract"));
  connect(extract_, &QPushButton::clicked, this, [this] {
    auto task = extractEmbedding();
    (void)task;
  });
  extractCard_->body()->addWidget(extract_);
  column->addWidget(extractCard_);

  // Same arrangement as for the models: renderOutcome empties this layout and refills it, while
  // the cards above stay as they are.
  auto* outcomeHolder = new QWidget(holder);
  outcome_ = new QVBoxLayout(outcomeHolder);
  outcome_->setContentsMargins(0, 0, 0, 0);
  outcome_->setSpacing(16);
  column->addWidget(outcomeHolder);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// The first load waits for this call because loadModels needs scope() and returns without doing
// anything while it is null.
void DiarizationDebugTab::attachedToScope() {
  auto task = loadModels();
  (void)task;
}

// Fetches the model list and redraws before and after. If the request fails, models_ keeps its
// earlier content and the failure goes to the log, not to the screen.
QCoro::Task<void> DiarizationDebugTab::loadModels() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(diarizationClientProvider);
  if (!client) {
    co_return;
  }
  // Taken before the wait, this token tells afterwards whether the tab still exists; members may
  // be used only after testing it.
  const auto alive = lifetime_.token();
  // Set before drawing, so the refresh button is hidden during the request and a second click
  // cannot start another one.
  loadingModels_ = true;
  renderModels();
  try {
    const auto answer = co_await client->getModels({});
    if (!alive) {
      co_return;
    }
    // A failure can arrive in two ways: as an error field inside a normal answer, handled here, or
    // as an exception, handled below.
    if (answer.has_error()) {
      core::log::log(QStringLiteral("GetModels error: ") + core::services::safePublicMessage(answer.error()),
                     QString::fromLatin1(kDiarizationDebugLog));
    } else {
      // Copied into a list of its own, because the answer ends with this block while renderModels
      // needs the models later.
      models_ = QList<diarization_pb::DiarizationModelInfo>(answer.models().begin(), answer.models().end());
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load models error: "), kDiarizationDebugLog, std::current_exception());
  }
  // Tested a second time because an exception jumps past the check inside the try block.
  if (!alive) {
    co_return;
  }
  loadingModels_ = false;
  renderModels();
}

// Does nothing during an extraction, so the file shown and the run in progress stay together. An
// empty path from the picker leaves the previous choice untouched.
void DiarizationDebugTab::pickAudioFile() {
  auto* container = scope();
  if (container == nullptr || extracting_) {
    return;
  }
  const auto pickers = container->read(pluginFilePickersProvider);
  const QString path = pickers.pickFile(this, diarizationText(table_, "plugin_manager.diarization.pick_title", "选择音频文件"),
                                        QStringLiteral("Audio (*.wav *.mp3 *.flac *.ogg *.m4a *.aac *.pcm)"));
  if (!path.isEmpty()) {
    usePickedFile(path);
  }
}

// A new file makes the last result and error obsolete, so both are dropped. entries_ stays, as
// comparing different files depends on it.
void DiarizationDebugTab::usePickedFile(const QString& path) {
  path_ = path;
  name_ = QFileInfo(path).fileName();
  last_.reset();
  error_.reset();
  renderExtract();
  renderOutcome();
}

// Reads the chosen file on a worker, sends it to the plugin and stores either a result or an
// error. The checks come before the state changes, so a refused start leaves the previous outcome
// on screen.
QCoro::Task<void> DiarizationDebugTab::extractEmbedding() {
  auto* container = scope();
  if (container == nullptr || extracting_) {
    co_return;
  }
  auto& operations = container->read(diarizationOperationProvider.notifier());
  if (!path_) {
    operations.setError(diarizationText(table_, "plugin_manager.diarization.file_required", "请先选择音频文件"));
    co_return;
  }
  const auto client = container->read(diarizationClientProvider);
  if (!client) {
    operations.setError(QStringLiteral("Plugin disconnected"));
    co_return;
  }
  // Set before the first co_await: from here on a second call returns at the top, and
  // renderExtract disables both buttons.
  extracting_ = true;
  last_.reset();
  error_.reset();
  renderExtract();
  renderOutcome();
  const auto alive = lifetime_.token();
  // Path and name are copied so that the whole run refers to one file; usePickedFile itself does
  // not check for a running extraction and could replace the members.
  const QString path = *path_;
  const QString name = name_.value_or(QString());
  try {
    // The lambda runs off the interface thread, so it captures the path by value and touches no
    // member of the tab.
    const auto read = co_await core::async::runOnWorker([path] {
      DiarizationFileRead result;
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) {
        result.bytes = file.readAll();
        result.ok = true;
      }
      return result;
    });
    // Throwing sends an unreadable file down the same route as a failed request. This may come
    // before the alive test, because the catch block makes that test itself.
    if (!read.ok) {
      throw std::runtime_error("the audio file cannot be read");
    }
    if (!alive) {
      co_return;
    }
    core::log::log(QStringLiteral("Sending ExtractEmbedding, audio size: ") + QString::number(read.bytes.size()),
                   QString::fromLatin1(kDiarizationDebugLog));
    const auto answer = co_await client->extractEmbedding(buildExtractEmbeddingRequest(pluginRequestId(), read.bytes, name));
    if (!alive) {
      co_return;
    }
    if (answer.has_error()) {
      error_ = core::services::safePublicMessage(answer.error());
    } else {
      // One answer is kept twice: last_ feeds the result card and is replaced by the next run,
      // while entries_ grows by one with each success. Extracting the same file twice gives two
      // entries that can be compared.
      last_ = answer;
      entries_.push_back({name.isEmpty() ? QStringLiteral("unknown") : name,
                          std::vector<float>(answer.embedding().begin(), answer.embedding().end()),
                          QString::fromStdString(answer.model_name())});
      container->read(diarizationOperationProvider.notifier())
          .setMessage(diarizationText(table_, "plugin_manager.diarization.extracted", "声纹提取完成 ({dimension}维, {ms}ms)",
                                      {{QStringLiteral("dimension"), answer.dimension()},
                                       {QStringLiteral("ms"), QString::number(answer.processing_time_ms())}}));
    }
  } catch (...) {
    // Logging comes first because it needs no member of the tab; the failure is recorded even if
    // the tab is gone.
    pluginLogFailure(QStringLiteral("ExtractEmbedding error: "), kDiarizationDebugLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    // The log gets the exception itself, the screen the message that publicErrorMessage makes from
    // it.
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  // Reached after a success, an error answer and an exception alike, so the buttons come back in
  // each case. The early returns above skip it, but then there is no tab left to update.
  extracting_ = false;
  renderExtract();
  renderOutcome();
}

// Removes the collected embeddings but not last_, so the comparison card disappears and the latest
// result stays.
void DiarizationDebugTab::clearEntries() {
  entries_.clear();
  renderOutcome();
}

void DiarizationDebugTab::updateView() {
  // Kept in a member because the render methods also run from clicks and coroutines, where they
  // translate without watching the provider themselves.
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  modelsCard_->setTitle(diarizationText(t, "plugin_manager.diarization.models_title", "可用声纹模型"));
  const QString refreshTip = diarizationText(t, "plugin_manager.diarization.refresh_models", "刷新模型列表");
  core::widgets::setPlainToolTip(refresh_, refreshTip);
  refresh_->setAccessibleName(refreshTip);
  extractCard_->setTitle(diarizationText(t, "plugin_manager.diarization.extract_title", "声纹提取"));
  core::widgets::setPlainText(
      hint_, diarizationText(t, "plugin_manager.diarization.extract_hint",
                             "选择一段音频文件（建议 1-30 秒的语音），提取声纹 embedding "
                             "向量。可多次提取不同音频进行余弦相似度对比。"));
  pick_->setText(diarizationText(t, "plugin_manager.diarization.pick", "选择"));
  pick_->setAccessibleName(pick_->text());
  // The rows and cards made by the render methods contain translated texts too, so they have to be
  // drawn again with the new table.
  renderModels();
  renderExtract();
  renderOutcome();
}

// Throws away the rows and builds them anew from models_. During a refresh the rows of the earlier
// list stay visible next to the spinner, since models_ is not emptied first.
void DiarizationDebugTab::renderModels() {
  const auto& t = table_;
  modelsSpinner_->setVisible(loadingModels_);
  refresh_->setVisible(!loadingModels_);
  clearLayout(modelsBody_);
  auto* host = modelsBody_->parentWidget();
  // The "no models" note waits until loading has ended; during a first load the body is simply
  // empty.
  if (models_.isEmpty() && !loadingModels_) {
    modelsBody_->addWidget(pluginText(diarizationText(t, "plugin_manager.diarization.no_models", "暂无可用模型（插件可能未连接或未安装模型）"),
                                      core::theme::TextRole::bodyMedium, host, pluginHintColor(), true));
    return;
  }
  for (const auto& model : models_) {
    const auto& d = model.definition();
    const bool recommended = d.recommended();
    // The colour function is kept by the box and can run after this loop, so it captures the flag
    // by value and looks up the scheme when called.
    auto* row = new RoundedBox(
        [recommended](const QWidget* w) {
          const auto& s = core::theme::ThemeContextX::scheme(w);
          if (recommended) {
            return BoxColors{withAlpha(core::theme::toQColor(s.primaryContainer), 0.3),
                             withAlpha(core::theme::toQColor(s.primary), 0.3)};
          }
          return BoxColors{withAlpha(core::theme::toQColor(s.surfaceContainerHighest), 0.3), QColor()};
        },
        8, host);
    row->setObjectName(QStringLiteral("diarization_model_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(pmIcon(recommended ? QStringLiteral("star") : QStringLiteral("fingerprint"), 20,
                             recommended ? pluginPrimaryColor() : pluginHintColor(), row));
    auto* texts = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    first->addWidget(pluginText(QString::fromStdString(d.display_name()), core::theme::TextRole::labelLarge, row));
    if (recommended) {
      first->addWidget(new PluginChip(QStringLiteral("Default"), primaryContainerChipPalette(), row, 10));
    }
    first->addStretch(1);
    texts->addLayout(first);
    // Joins description, dimension and size label with dots; a dimension of 256 becomes "256"
    // directly followed by the translated suffix.
    texts->addWidget(pluginText(QString::fromStdString(d.description()) + QStringLiteral(" · ") +
                                    QString::number(model.embedding_dimension()) +
                                    diarizationText(t, "plugin_manager.diarization.dimension_suffix", "维") + QStringLiteral(" · ") +
                                    QString::fromStdString(d.parameter_size_label()),
                                core::theme::TextRole::bodySmall, row, pluginHintColor(), true));
    layout->addLayout(texts, 1);
    core::widgets::setAccessibleRole(row, QAccessible::ListItem);
    row->setAccessibleName(QString::fromStdString(d.display_name()));
    modelsBody_->addWidget(row);
  }
}

void DiarizationDebugTab::renderExtract() {
  const auto& t = table_;
  core::widgets::setPlainText(fileName_, name_.value_or(diarizationText(t, "plugin_manager.diarization.no_file", "未选择文件")));
  // A chosen name is drawn with the default colour function, the "no file" text in the hint
  // colour.
  colorLabel(fileName_, name_ ? PluginColorFn{} : pluginHintColor());
  pick_->setEnabled(!extracting_);
  // Mirrors the conditions in extractEmbedding: a file must be chosen and no run may be in
  // progress.
  extract_->setEnabled(path_.has_value() && !extracting_);
  extract_->setText(extracting_ ? diarizationText(t, "plugin_manager.diarization.extracting", "提取中...") : diarizationText(t, "plugin_manager.diarization.extract", "提取声纹"));
  extract_->setAccessibleName(extract_->text());
}

// Rebuilds up to three cards in a fixed order: error, latest result, comparison. They depend on
// separate members, so after a failed run the comparison of earlier entries is still shown.
void DiarizationDebugTab::renderOutcome() {
  const auto& t = table_;
  clearLayout(outcome_);
  auto* host = outcome_->parentWidget();
  if (error_) {
    outcome_->addWidget(pluginErrorCard(QString(), *error_, host,
                                        [this] {
                                          error_.reset();
                                          renderOutcome();
                                        },
                                        diarizationText(t, "plugin_manager.diarization.close", "关闭")));
  }
  if (last_) {
    auto* card = new PluginCard(QStringLiteral("check"), diarizationText(t, "plugin_manager.diarization.result_title", "提取结果"), host);
    card->setObjectName(QStringLiteral("diarization_result"));
    // A copy of the values, shared by the chart, the top-ten text and the copy button. The
    // button's callback holds its own, so it does not depend on last_ still being set at the
    // click.
    const std::vector<float> values(last_->embedding().begin(), last_->embedding().end());
    auto* copy = pmIconButton(QStringLiteral("content_copy"), diarizationText(t, "plugin_manager.diarization.copy", "复制 embedding 向量"), card);
    copy->setObjectName(QStringLiteral("diarization_copy"));
    const QString copied = diarizationText(t, "plugin_manager.diarization.copied", "Copied to clipboard");
    connect(copy, &QToolButton::clicked, this, [this, values, copied] {
      QApplication::clipboard()->setText(embeddingClipboardText(values));
      // The scope is looked up at the click. If it is null, the clipboard has been filled already
      // and just the message is left out.
      if (auto* container = scope()) {
        container->read(diarizationOperationProvider.notifier()).setMessage(copied);
      }
    });
    card->header()->addWidget(copy);
    card->body()->addWidget(pluginDivider(card));
    card->body()->addWidget(pluginValueRow(QStringLiteral("Model"), QString::fromStdString(last_->model_name()), 80, card, true));
    // This is the dimension the answer reports; the length row further down counts the values that
    // were really received.
    card->body()->addWidget(pluginValueRow(QStringLiteral("Dimensions"), QString::number(last_->dimension()), 80, card, true));
    card->body()->addWidget(pluginValueRow(diarizationText(t, "plugin_manager.diarization.time", "耗时"),
                                           QString::number(last_->processing_time_ms()) + QStringLiteral(" ms"), 80, card,
                                           true));
    card->body()->addWidget(pluginValueRow(diarizationText(t, "plugin_manager.diarization.length", "向量长度"),
                                           QString::number(last_->embedding_size()), 80, card, true));
    card->body()->addWidget(pluginText(diarizationText(t, "plugin_manager.diarization.preview", "Embedding 向量预览"),
                                       core::theme::TextRole::bodySmall, card, pluginHintColor()));
    card->body()->addWidget(new EmbeddingBarChart(values, card));
    auto* top = pluginText(diarizationText(t, "plugin_manager.diarization.top_ten", "Top-10 值: ") + embeddingTopTenText(values), core::theme::TextRole::bodySmall, card, pluginHintColor(), true);
    top->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    card->body()->addWidget(top);
    outcome_->addWidget(card);
  }
  // A comparison needs two embeddings, so the card appears with the second successful extraction
  // and goes away after Clear.
  if (entries_.size() >= 2) {
    auto* card = new PluginCard(QStringLiteral("compare_arrows"), diarizationText(t, "plugin_manager.diarization.compare_title", "声纹对比"), host);
    card->setObjectName(QStringLiteral("diarization_comparison"));
    auto* clear = pmButton(QStringLiteral("Clear"), "text", card, QStringLiteral("clear_all"));
    clear->setObjectName(QStringLiteral("diarization_clear"));
    connect(clear, &QPushButton::clicked, this, &DiarizationDebugTab::clearEntries);
    card->header()->addWidget(clear);
    card->body()->addWidget(pluginText(diarizationText(t, "plugin_manager.diarization.compare_hint",
                                                       "对比不同音频的声纹相似度（余弦相似度，越接近 1.0 表示越相似）"),
                                       core::theme::TextRole::bodySmall, card, pluginHintColor(), true));
    // Each row names its two entries by index into entries_, which is not changed while the cards
    // are being built.
    for (const auto& row : buildSimilarityMatrix(entries_)) {
      const bool same = row.sameSpeaker;
      auto* box = new RoundedBox(
          [same](const QWidget* w) {
            const auto& s = core::theme::ThemeContextX::statusVisual(w);
            return same ? BoxColors{core::theme::toQColor(s.successBackground), core::theme::toQColor(s.successBorder)}
                        : BoxColors{core::theme::toQColor(s.warningBackground), core::theme::toQColor(s.warningBorder)};
          },
          8, card);
      box->setObjectName(QStringLiteral("diarization_similarity_row"));
      core::widgets::setAccessibleRole(box, QAccessible::ListItem);
      auto* layout = new QHBoxLayout(box);
      layout->setContentsMargins(10, 10, 10, 10);
      const auto color = same ? pluginSuccessColor() : pluginWarningColor();
      layout->addWidget(pmIcon(same ? QStringLiteral("person") : QStringLiteral("people"), 18, color, box));
      auto* texts = new QVBoxLayout;
      // Labels are file names, so two extractions of one file show the same name on both sides.
      const QString pair = QStringLiteral("「") + entries_[row.first].label + QStringLiteral("」↔「") +
                           entries_[row.second].label + QStringLiteral("」");
      texts->addWidget(pluginText(pair, core::theme::TextRole::labelLarge, box));
      const QString verdict = same ? diarizationText(t, "plugin_manager.diarization.same", "可能同一人") : diarizationText(t, "plugin_manager.diarization.different", "可能不同人");
      const QString line = diarizationText(t, "plugin_manager.diarization.similarity", "相似度: {value} ({verdict})",
                                           {{QStringLiteral("value"), similarityText(row.similarity)},
                                            {QStringLiteral("verdict"), verdict}});
      texts->addWidget(pluginText(line, core::theme::TextRole::labelMedium, box, color));
      layout->addLayout(texts, 1);
      // Pair and verdict are joined into one name, so a screen reader announces the row as a
      // whole, without relying on its colour or icon.
      box->setAccessibleName(pair + QStringLiteral(" ") + line);
      card->body()->addWidget(box);
    }
    outcome_->addWidget(card);
  }
}

}  // namespace features::plugin_manager
