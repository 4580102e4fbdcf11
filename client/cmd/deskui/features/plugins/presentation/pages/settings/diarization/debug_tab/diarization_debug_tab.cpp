/*
 * Lets the user extract voiceprints from audio files through the diarization worker and compare
 * them with each other. The constructor builds the widgets once with mostly empty texts, and
 * updateView fills them from the current translations. Loading, picking, extracting and clearing
 * change the state fields first and then call renderModels, renderExtract or renderOutcome, which
 * derive the widgets from those fields. The two coroutines take a lifetime token before they
 * suspend and test it before they touch the tab again. Successful extractions pile up in entries_,
 * and two or more of them bring up the comparison.
 */
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_tab.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "core/async/worker.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/outside_file.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/diarization/providers/diarization_client_providers.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

constexpr char kDiarizationDebugLog[] = "DiarizationDebug";

// The fixed texts of this tab, each under a key of its own.
QString diarizationText(const std::optional<core::i18n::I18nService>& t, const char* key, const char* fallback,
                        const core::i18n::I18nArgs& args = {}) {
  // The fallbacks hold Chinese text and must be decoded as UTF-8, while the keys are plain ASCII,
  // for which Latin-1 is enough.
  return core::i18n::tr(t, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The largest audio file the tab sends for one embedding.
constexpr qint64 kDiarizationFileBytes = qint64(64) << 20;

// The render methods run after each state change and set the same labels again, so a label whose
// text did not change is left untouched.
void diarizationSetText(QLabel* label, const QString& text) {
  if (label->text() != text) {
    core::widgets::setPlainText(label, text);
  }
}

// One voiceprint model; becoming (or no longer being) the recommended one changes its look in place.
class DiarizationModelRow final : public QWidget {
 public:
  // The row is built in its ordinary look, with the fingerprint icon and a hidden chip. This must
  // match the initial recommended_ = false, because showModel changes the look only when the flag
  // differs.
  explicit DiarizationModelRow(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    box_ = new RoundedBox(
        [this](const QWidget* w) {
          const auto& s = core::theme::ThemeContextX::scheme(w);
          // The colours are chosen from the flag when the box asks for them, not fixed at
          // construction, so the same box serves both looks and follows the theme of the widget
          // passed in.
          if (recommended_) {
            return BoxColors{withAlpha(core::theme::toQColor(s.primaryContainer), 0.3),
                             withAlpha(core::theme::toQColor(s.primary), 0.3)};
          }
          return BoxColors{withAlpha(core::theme::toQColor(s.surfaceContainerHighest), 0.3), QColor()};
        },
        8, this);
    box_->setObjectName(QStringLiteral("diarization_model_row"));
    core::widgets::setAccessibleRole(box_, QAccessible::ListItem);
    outer->addWidget(box_);
    auto* layout = new QHBoxLayout(box_);
    layout->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    icon_ = new PluginIcon(QStringLiteral("fingerprint"), 20, pluginHintColor(), box_);
    layout->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    name_ = pluginText(QString(), core::theme::TextRole::labelLarge, box_);
    first->addWidget(name_);
    chip_ = new PluginChip(QStringLiteral("Default"), primaryContainerChipPalette(), box_, 10);
    chip_->hide();
    first->addWidget(chip_);
    first->addStretch(1);
    texts->addLayout(first);
    details_ = pluginText(QString(), core::theme::TextRole::bodySmall, box_, pluginHintColor(), true);
    texts->addWidget(details_);
    layout->addLayout(texts, 1);
  }
  void showModel(const QString& name, const QString& details, bool recommended) {
    diarizationSetText(name_, name);
    diarizationSetText(details_, details);
    box_->setAccessibleName(name);
    // Texts are refreshed on each call, but the icon, chip and box are touched only when the flag
    // turns. A new row shown with false therefore keeps the look the constructor gave it.
    if (recommended == recommended_) {
      return;
    }
    recommended_ = recommended;
    icon_->setGlyph(recommended ? QStringLiteral("star") : QStringLiteral("fingerprint"),
                    recommended ? pluginPrimaryColor() : pluginHintColor());
    chip_->setVisible(recommended);
    // The box takes its colours from recommended_ through its callback, so it needs a repaint once
    // the field holds the new value.
    box_->update();
  }

 private:
  bool recommended_ = false;
  RoundedBox* box_ = nullptr;
  PluginIcon* icon_ = nullptr;
  QLabel* name_ = nullptr;
  PluginChip* chip_ = nullptr;
  QLabel* details_ = nullptr;
};

// One pair of voiceprints and their similarity; a verdict that turns changes its look in place.
class DiarizationPairRow final : public QWidget {
 public:
  // The row starts as a pair of different speakers, with the people icon and warning colours, in
  // step with same_ = false. A first showPair with false then has only texts to set.
  explicit DiarizationPairRow(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    box_ = new RoundedBox(
        [this](const QWidget* w) {
          const auto& s = core::theme::ThemeContextX::statusVisual(w);
          return same_ ? BoxColors{core::theme::toQColor(s.successBackground), core::theme::toQColor(s.successBorder)}
                       : BoxColors{core::theme::toQColor(s.warningBackground), core::theme::toQColor(s.warningBorder)};
        },
        8, this);
    box_->setObjectName(QStringLiteral("diarization_similarity_row"));
    core::widgets::setAccessibleRole(box_, QAccessible::ListItem);
    outer->addWidget(box_);
    auto* layout = new QHBoxLayout(box_);
    layout->setContentsMargins(Insets::all(Spacing::mdPlus));
    icon_ = new PluginIcon(QStringLiteral("people"), 18, pluginWarningColor(), box_);
    layout->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    pair_ = pluginText(QString(), core::theme::TextRole::labelLarge, box_);
    texts->addWidget(pair_);
    line_ = pluginText(QString(), core::theme::TextRole::labelMedium, box_, pluginWarningColor());
    texts->addWidget(line_);
    layout->addLayout(texts, 1);
  }
  void showPair(const QString& pair, const QString& line, bool same) {
    diarizationSetText(pair_, pair);
    diarizationSetText(line_, line);
    // The accessible name joins the pair and its score line, so that a screen reader gets both
    // from the one list item.
    box_->setAccessibleName(pair + QStringLiteral(" ") + line);
    if (same == same_) {
      return;
    }
    // The field is set before the repaint below because the box callback reads it to choose
    // between the success and warning colours. Icon and line have colours of their own and are
    // changed directly.
    same_ = same;
    const auto color = same ? pluginSuccessColor() : pluginWarningColor();
    icon_->setGlyph(same ? QStringLiteral("person") : QStringLiteral("people"), color);
    colorLabel(line_, color);
    box_->update();
  }

 private:
  bool same_ = false;
  RoundedBox* box_ = nullptr;
  PluginIcon* icon_ = nullptr;
  QLabel* pair_ = nullptr;
  QLabel* line_ = nullptr;
};

}  // namespace

// The values are thinned here, outside painting, and the full vector is not kept. An empty vector
// is allowed and draws nothing, which is how setupOutcome creates the chart.
EmbeddingBarChart::EmbeddingBarChart(std::vector<float> values, QWidget* parent)
    : QWidget(parent), samples_(embeddingBarSamples(values)) {
  core::widgets::setAccessibleRole(this, QAccessible::Chart);
  setFixedHeight(60);
  setAccessibleName(QStringLiteral("Embedding"));  // visible-text-ok: the chart's technical name, as the card calls it
}

// Replaces the samples and schedules a repaint, so one chart widget serves each new extraction.
void EmbeddingBarChart::setValues(const std::vector<float>& values) {
  samples_ = embeddingBarSamples(values);
  update();
}

void EmbeddingBarChart::paintEvent(QPaintEvent*) {
  // Besides having nothing to draw, an empty list would make the slot width below a division by
  // zero.
  if (samples_.empty()) {
    return;
  }
  QPainter painter(this);
  const QColor color = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primary);
  const double w = width();
  const double y0 = height() / 2.0;
  // The tallest bar sets the scale, so the chart shows the shape of the vector and not its
  // absolute size. With height 60 the middle is at 30: samples 0.2 and -0.4 give a bar 15 high
  // above the line and one 30 high below it.
  float largest = 0;
  for (const float v : samples_) {
    largest = std::max(largest, std::fabs(v));
  }
  // A vector of zeros would divide by zero; with scale 1 its bars simply have no height.
  const double scale = largest == 0 ? 1.0 : largest;
  // Each sample gets an equal share of the width and fills 0.8 of it. At 600 pixels and 200
  // samples a slot is 3 wide, with a bar of 2.4 and a gap of 0.6.
  const double slot = w / static_cast<double>(samples_.size());
  QColor above = color;
  above.setAlphaF(0.6F);
  QColor below = color;
  below.setAlphaF(0.3F);
  for (std::size_t k = 0; k < samples_.size(); ++k) {
    const double h = std::fabs(samples_[k]) / scale * y0;
    const double x = static_cast<double>(k) * slot;
    if (samples_[k] >= 0) {
      painter.fillRect(QRectF(x, y0 - h, 0.8 * slot, h), above);
    } else {
      painter.fillRect(QRectF(x, y0, 0.8 * slot, h), below);
    }
  }
  // The middle line is drawn last so that it lies over the bars that start from it.
  QColor line = color;
  line.setAlphaF(0.2F);
  painter.setPen(QPen(line, 0.5));
  painter.drawLine(QPointF(0, y0), QPointF(w, y0));
}

// Only builds and connects widgets. Titles, tips and button texts stay empty until updateView sets
// them, and the model list is not requested before attachedToScope, because loading needs the
// provider scope.
DiarizationDebugTab::DiarizationDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("diarization_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);

  modelsCard_ = new PluginCard(QStringLiteral("model_training"), QString(), holder);
  modelsCard_->setObjectName(QStringLiteral("diarization_models"));
  modelsSpinner_ = new PluginSpinner(16, modelsCard_);
  modelsCard_->header()->addWidget(modelsSpinner_);
  refresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), modelsCard_, {}, 20);
  refresh_->setObjectName(QStringLiteral("diarization_models_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // The task handle is dropped at once, but the coroutine runs on. It therefore has to catch its
    // own failures, as no caller awaits it.
    auto task = loadModels();
    (void)task;
  });
  modelsCard_->header()->addWidget(refresh_);
  auto* modelsHolder = new QWidget(modelsCard_);
  auto* modelsBody = new QVBoxLayout(modelsHolder);
  modelsBody->setContentsMargins(Insets::none);
  modelsBody->setSpacing(Spacing::md);
  noModels_ = pluginText(QString(), core::theme::TextRole::bodyMedium, modelsHolder, pluginHintColor(), true);
  modelsBody->addWidget(noModels_);
  // The model rows go into the same layout as the empty-list hint. renderModels hides that hint
  // when there are models and uses its parent widget as the parent of new rows.
  modelRows_ = std::make_unique<core::widgets::KeyedRows>(modelsBody);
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
  boxLayout->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  fileName_ = pluginText(QString(), core::theme::TextRole::bodyMedium, box);
  fileName_->setObjectName(QStringLiteral("diarization_file_name"));
  // A file's name is content, not a text of the interface.
  core::widgets::markAccessibleContent(fileName_);
  boxLayout->addWidget(fileName_);
  fileRow->addWidget(box, 1);
  pick_ = core::widgets::pageButton(QString(), "outlined", extractCard_, QStringLiteral("folder_open"));
  pick_->setObjectName(QStringLiteral("diarization_pick_audio"));
  connect(pick_, &QPushButton::clicked, this, &DiarizationDebugTab::pickAudioFile);
  fileRow->addWidget(pick_);
  extractCard_->body()->addLayout(fileRow);
  extract_ = core::widgets::pageButton(QString(), "filled", extractCard_, QStringLiteral("fingerprint"));
  extract_->setObjectName(QStringLiteral("diarization_extract"));
  connect(extract_, &QPushButton::clicked, this, [this] {
    auto task = extractEmbedding();
    (void)task;
  });
  extractCard_->body()->addWidget(extract_);
  column->addWidget(extractCard_);

  auto* outcomeHolder = new QWidget(holder);
  auto* outcome = new QVBoxLayout(outcomeHolder);
  outcome->setContentsMargins(Insets::none);
  outcome->setSpacing(Spacing::xl);
  // The outcome widgets must exist before the first render, since renderOutcome uses them without
  // null checks.
  setupOutcome(outcomeHolder, outcome);
  column->addWidget(outcomeHolder);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

void DiarizationDebugTab::attachedToScope() {
  // The first load starts here and not in the constructor because loadModels reads the client from
  // the scope and returns at once without one.
  auto task = loadModels();
  (void)task;
}

// Fetches the model list and shows it. A missing scope or client ends the call before any state
// changes, and a failed request is only logged, so in these cases the models already listed stay.
QCoro::Task<void> DiarizationDebugTab::loadModels() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(diarizationClientProvider);
  if (!client) {
    co_return;
  }
  // The token is taken before the first suspension. The tab may be destroyed while the request is
  // pending, and then only locals such as this token may be used.
  const auto alive = lifetime_.token();
  // A refresh during a load starts a newer one; only the newest answers and ends the loading.
  const auto run = modelLoads_.next();
  loadingModels_ = true;
  renderModels();
  try {
    const auto answer = co_await client->getModels();
    // The token is tested first, so that modelLoads_, a member, is not read after the tab is gone.
    // An outdated run leaves loadingModels_ alone as well, because the newer run still needs the
    // spinner.
    if (!alive || !modelLoads_.isCurrent(run)) {
      co_return;
    }
    if (answer.error) {
      core::log::log(QStringLiteral("GetModels error: ") + *answer.error, QString::fromLatin1(kDiarizationDebugLog));
    } else {
      models_ = answer.models;
    }
  } catch (...) {
    // Logging uses no member of the tab, so it can come before the lifetime check that follows.
    pluginLogFailure(QStringLiteral("Load models error: "), kDiarizationDebugLog, std::current_exception());
  }
  // The check is repeated because an exception jumps over the one inside the try block, and the
  // lines below write to members.
  if (!alive || !modelLoads_.isCurrent(run)) {
    co_return;
  }
  loadingModels_ = false;
  renderModels();
}

void DiarizationDebugTab::pickAudioFile() {
  auto* container = scope();
  // A new file during an extraction would clear the outcome that is still being computed, so
  // picking waits until it ends. The button is disabled for the same time.
  if (container == nullptr || extracting_) {
    return;
  }
  const auto pickers = container->read(pluginFilePickersProvider);
  const QString path = pickers.pickFile(this, diarizationText(table_, "plugin_manager.diarization.pick_title", "选择音频文件"),
                                        core::i18n::tr(table_, QStringLiteral("common.file_filter.audio"), QStringLiteral("音频")) +
                                            QStringLiteral(" (*.wav *.mp3 *.flac *.ogg *.m4a *.aac *.pcm)"));
  // An empty path means that nothing was chosen; the earlier file and its result then stay as they
  // are.
  if (!path.isEmpty()) {
    usePickedFile(path);
  }
}

// Makes the path the current file, whether it comes from the picker or from a direct call. The
// last result and error belong to the previous file and are dropped, while entries_ is kept so
// that voiceprints of different files can be compared.
void DiarizationDebugTab::usePickedFile(const QString& path) {
  path_ = path;
  name_ = QFileInfo(path).fileName();
  last_.reset();
  error_.reset();
  renderExtract();
  renderOutcome();
}

// Reads the chosen file off the UI thread, sends it to the worker and stores either a result or an
// error. Missing preconditions are reported through the operation notifier and leave the previous
// outcome on screen; failures after that point go to the tab's own error card.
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
  // The flag is set before the first suspension, so a second click during the run ends at the
  // check above. Clearing the old result and error first means that a failed run does not leave an
  // earlier result beside its error.
  extracting_ = true;
  last_.reset();
  error_.reset();
  renderExtract();
  renderOutcome();
  const auto alive = lifetime_.token();
  // Path and name are copied because the members may change while the coroutine is suspended:
  // usePickedFile does not test extracting_. The lambda also takes its own copy of the path, as it
  // runs on another thread. The entry thus carries the name of the file that was really sent.
  const QString path = *path_;
  const QString name = name_.value_or(QString());
  try {
    // A pipe or a device, a file past the limit or one that changed while it was read is refused
    // with its cause.
    const QByteArray audio =
        co_await core::async::runOnWorker([path] { return core::file::readOutsideFile(path, kDiarizationFileBytes); });
    if (!alive) {
      co_return;
    }
    core::log::log(QStringLiteral("Sending ExtractEmbedding, audio size: ") + QString::number(audio.size()),
                   QString::fromLatin1(kDiarizationDebugLog));
    const auto answer = co_await client->extractEmbedding(buildExtractEmbeddingRequest(pluginRequestId(), audio));
    // Each await is a point where the tab can disappear, so the check after the file read does not
    // cover this one.
    if (!alive) {
      co_return;
    }
    if (answer.error) {
      // last_ was cleared at the start and stays empty here, so the error card appears without a
      // result card, and no entry joins the comparison.
      error_ = *answer.error;
    } else {
      last_ = answer;
      // Each success adds an entry, even for a file that was extracted before; extracting one file
      // twice is enough to bring up a comparison. The entry has its own copy of the vector and
      // outlives last_, which the next pick or run clears.
      entries_.push_back({name.isEmpty() ? QStringLiteral("unknown") : name, answer.embedding, answer.modelName});
      container->read(diarizationOperationProvider.notifier())
          .setMessage(diarizationText(table_, "plugin_manager.diarization.extracted", "声纹提取完成 ({dimension}维, {ms}ms)",
                                      {{QStringLiteral("dimension"), answer.dimension},
                                       {QStringLiteral("ms"), QString::number(answer.processingTimeMs)}}));
    }
  } catch (...) {
    // The failure is logged even when the tab is already gone, since this call uses none of its
    // members. The check below guards the writes to error_.
    pluginLogFailure(QStringLiteral("ExtractEmbedding error: "), kDiarizationDebugLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    const auto error = std::current_exception();
    // A failure that has a local text, looked up with the current translations, is shown with it;
    // any other falls back to the public error message.
    error_ = core::feedback::localFailureText(table_, error).value_or(core::services::publicErrorMessage(error));
  }
  // Success, an error answer and an exception all meet here, so the buttons become usable again in
  // each case. Only the returns for a destroyed tab skip it, where no widget is left to update.
  extracting_ = false;
  renderExtract();
  renderOutcome();
}

// Empties the comparison only. The last result stays on its card, and the next extraction starts a
// new list with one entry.
void DiarizationDebugTab::clearEntries() {
  entries_.clear();
  renderOutcome();
}

void DiarizationDebugTab::updateView() {
  // Watching the translations, and not just reading them, ties this view to their changes. The
  // table is stored because the render methods also run outside updateView, after loads, picks and
  // extractions.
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
  // The three renders set translated texts too, so a change of language must go through them as
  // well as through the titles above.
  renderModels();
  renderExtract();
  renderOutcome();
}

// Shows models_ and the loading state. During a refresh the spinner replaces the button while the
// old rows stay, and the empty-list hint appears only when no load is under way, so it is not
// shown before the first answer.
void DiarizationDebugTab::renderModels() {
  const auto& t = table_;
  modelsSpinner_->setVisible(loadingModels_);
  refresh_->setVisible(!loadingModels_);
  noModels_->setVisible(models_.isEmpty() && !loadingModels_);
  diarizationSetText(noModels_, diarizationText(t, "plugin_manager.diarization.no_models",
                                                "暂无可用模型（插件可能未连接或未安装模型）"));
  QStringList keys;
  for (const auto& model : models_) {
    keys.append(model.modelId);
  }
  auto* host = noModels_->parentWidget();
  // The factory only creates a blank row for a key; its contents are set in the loop below, which
  // also refreshes rows that were kept. It builds nothing but DiarizationModelRow, which is what
  // makes the static_cast there valid.
  modelRows_->setKeys(keys, [host](qsizetype) -> QWidget* { return new DiarizationModelRow(host); });
  for (qsizetype i = 0; i < modelRows_->count(); ++i) {
    // The keys were collected in list order, so row i belongs to models_[i]. A model with
    // dimension 192 gets the details line description, 192 with the translated suffix, and size
    // label, separated by middle dots.
    const auto& model = models_[i];
    static_cast<DiarizationModelRow*>(modelRows_->at(i))
        ->showModel(model.displayName,
                    model.description + QStringLiteral(" · ") + QString::number(model.embeddingDimension) +
                        diarizationText(t, "plugin_manager.diarization.dimension_suffix", "维") + QStringLiteral(" · ") +
                        model.parameterSizeLabel,
                    model.recommended);
  }
}

void DiarizationDebugTab::renderExtract() {
  const auto& t = table_;
  core::widgets::setPlainText(fileName_, name_.value_or(diarizationText(t, "plugin_manager.diarization.no_file", "未选择文件")));
  colorLabel(fileName_, name_ ? PluginColorFn{} : pluginHintColor());
  pick_->setEnabled(!extracting_);
  // Extraction needs a chosen file and no run in progress. Picking needs only the latter, so the
  // first file can be chosen while this button is still disabled.
  extract_->setEnabled(path_.has_value() && !extracting_);
  extract_->setText(extracting_ ? diarizationText(t, "plugin_manager.diarization.extracting", "提取中...") : diarizationText(t, "plugin_manager.diarization.extract", "提取声纹"));
  extract_->setAccessibleName(extract_->text());
}

// Builds the error, result and comparison cards in that order from top to bottom, all hidden.
// renderOutcome later shows each one according to error_, last_ and the number of entries.
void DiarizationDebugTab::setupOutcome(QWidget* holder, QVBoxLayout* outcome) {
  // Closing the card clears the error itself. Hiding the widget alone would not last, because the
  // next renderOutcome would show it again.
  errorCard_ = new PluginErrorCard(holder, [this] {
    error_.reset();
    renderOutcome();
  });
  errorCard_->hide();
  outcome->addWidget(errorCard_);

  resultCard_ = new PluginCard(QStringLiteral("check"), QString(), holder);
  resultCard_->setObjectName(QStringLiteral("diarization_result"));
  copy_ = core::widgets::pageIconButton(QStringLiteral("content_copy"), QString(), resultCard_, {}, 20);
  copy_->setObjectName(QStringLiteral("diarization_copy"));
  connect(copy_, &QToolButton::clicked, this, [this] {
    // The handler reads last_ at the moment of the click, so it copies the complete vector of the
    // current result and not the thinned chart samples or the ten values shown.
    if (!last_) {
      return;
    }
    QApplication::clipboard()->setText(embeddingClipboardText(last_->embedding));
    if (auto* container = scope()) {
      // The message was translated in the last renderOutcome that had a result, the same render
      // that shows this button, so it is filled by the time a click can happen.
      container->read(diarizationOperationProvider.notifier()).setMessage(copied_);
    }
  });
  resultCard_->header()->addWidget(copy_);
  resultCard_->body()->addWidget(pluginDivider(resultCard_));
  // renderOutcome fills these rows by position: model, dimensions, time and vector length. The
  // number of rows here and the indexes there must change together.
  for (int i = 0; i < 4; ++i) {
    auto* row = new PluginValueRow(80, resultCard_, true);
    resultCard_->body()->addWidget(row);
    resultRows_.append(row);
  }
  previewTitle_ = pluginText(QString(), core::theme::TextRole::bodySmall, resultCard_, pluginHintColor());
  resultCard_->body()->addWidget(previewTitle_);
  chart_ = new EmbeddingBarChart({}, resultCard_);
  resultCard_->body()->addWidget(chart_);
  topTen_ = pluginText(QString(), core::theme::TextRole::bodySmall, resultCard_, pluginHintColor(), true);
  // The fixed-width font has to be set after pluginText has created the label; it gives the digits
  // of the ten values equal widths.
  topTen_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  resultCard_->body()->addWidget(topTen_);
  resultCard_->hide();
  outcome->addWidget(resultCard_);

  comparisonCard_ = new PluginCard(QStringLiteral("compare_arrows"), QString(), holder);
  comparisonCard_->setObjectName(QStringLiteral("diarization_comparison"));
  auto* clear = core::widgets::pageButton(QStringLiteral("Clear"), "text", comparisonCard_, QStringLiteral("clear_all"));
  clear->setObjectName(QStringLiteral("diarization_clear"));
  connect(clear, &QPushButton::clicked, this, &DiarizationDebugTab::clearEntries);
  comparisonCard_->header()->addWidget(clear);
  compareHint_ = pluginText(QString(), core::theme::TextRole::bodySmall, comparisonCard_, pluginHintColor(), true);
  comparisonCard_->body()->addWidget(compareHint_);
  // The pair rows share the card's body layout with the hint added just before.
  pairs_ = std::make_unique<core::widgets::KeyedRows>(comparisonCard_->body());
  comparisonCard_->hide();
  outcome->addWidget(comparisonCard_);
}

// Brings the three cards in line with the state and can be called at any time after construction.
// Result texts are set only while last_ holds a value, so a hidden result card may keep old ones
// until the next extraction.
void DiarizationDebugTab::renderOutcome() {
  const auto& t = table_;
  errorCard_->setVisible(error_.has_value());
  errorCard_->setCloseTip(diarizationText(t, "plugin_manager.diarization.close", "关闭"));
  if (error_) {
    errorCard_->setTexts(QString(), *error_);
  }
  resultCard_->setVisible(last_.has_value());
  if (last_) {
    resultCard_->setTitle(diarizationText(t, "plugin_manager.diarization.result_title", "提取结果"));
    const QString copyTip = diarizationText(t, "plugin_manager.diarization.copy", "复制 embedding 向量");
    core::widgets::setPlainToolTip(copy_, copyTip);
    copy_->setAccessibleName(copyTip);
    copied_ = diarizationText(t, "plugin_manager.diarization.copied", "Copied to clipboard");
    const auto& values = last_->embedding;
    resultRows_[0]->setTexts(QStringLiteral("Model"), last_->modelName);
    resultRows_[1]->setTexts(QStringLiteral("Dimensions"), QString::number(last_->dimension));
    resultRows_[2]->setTexts(diarizationText(t, "plugin_manager.diarization.time", "耗时"),
                             QString::number(last_->processingTimeMs) + QStringLiteral(" ms"));
    // This is the real size of the received vector, shown apart from the dimension that the worker
    // reports, so a difference between the two can be seen.
    resultRows_[3]->setTexts(diarizationText(t, "plugin_manager.diarization.length", "向量长度"),
                             QString::number(values.size()));
    diarizationSetText(previewTitle_, diarizationText(t, "plugin_manager.diarization.preview", "Embedding 向量预览"));
    chart_->setValues(values);
    diarizationSetText(topTen_, diarizationText(t, "plugin_manager.diarization.top_ten", "Top-10 值: ") +
                                    embeddingTopTenText(values));
  }
  const bool comparing = entries_.size() >= 2;
  comparisonCard_->setVisible(comparing);
  // Fewer than two entries form no pair, so an empty matrix of the same type is used. The pairs
  // are computed anew at each render: four entries give six rows.
  const auto matrix = comparing ? buildSimilarityMatrix(entries_) : decltype(buildSimilarityMatrix(entries_))();
  QStringList keys;
  for (const auto& row : matrix) {
    keys.append(entries_[row.first].label + QLatin1Char('|') + entries_[row.second].label);
  }
  // This runs before the early return on purpose: after a clear it gets an empty key list, so that
  // the rows of the removed entries do not wait in the hidden card.
  pairs_->setKeys(keys, [this](qsizetype) -> QWidget* { return new DiarizationPairRow(comparisonCard_); });
  if (!comparing) {
    return;
  }
  comparisonCard_->setTitle(diarizationText(t, "plugin_manager.diarization.compare_title", "声纹对比"));
  diarizationSetText(compareHint_, diarizationText(t, "plugin_manager.diarization.compare_hint",
                                                   "对比不同音频的声纹相似度（余弦相似度，越接近 1.0 表示越相似）"));
  for (qsizetype i = 0; i < pairs_->count(); ++i) {
    // Row i shows matrix[i], as the keys were collected in matrix order. The indexes first and
    // second are valid because the matrix was built from entries_ in this same call.
    const auto& row = matrix[i];
    const QString pair = QStringLiteral("「") + entries_[row.first].label + QStringLiteral("」↔「") +
                         entries_[row.second].label + QStringLiteral("」");
    // The verdict comes from the unrounded score, while the line shows four decimals. A score of
    // 0.75003 reads 0.7500 and still counts as the same speaker, but exactly 0.75 does not.
    const QString verdict = row.sameSpeaker ? diarizationText(t, "plugin_manager.diarization.same", "可能同一人")
                                            : diarizationText(t, "plugin_manager.diarization.different", "可能不同人");
    const QString line = diarizationText(t, "plugin_manager.diarization.similarity", "相似度: {value} ({verdict})",
                                         {{QStringLiteral("value"), similarityText(row.similarity)},
                                          {QStringLiteral("verdict"), verdict}});
    static_cast<DiarizationPairRow*>(pairs_->at(i))->showPair(pair, line, row.sameSpeaker);
  }
}

}  // namespace features::plugin_manager
