/*
 * Lets a user try out speech synthesis: it loads the plugin's models, voices and languages, shows
 * the batch editor that fits the selected model, and runs one synthesis at a time. Everything the
 * user edits lives in input_, which belongs to the tab, so the editor widgets can be thrown away
 * and built again without losing a value. Changes go through selectModel, addItem and removeItem,
 * which update the state first and then refresh the widgets. The coroutines take a lifetime token
 * before they wait and test it before touching a member again, since the tab may be gone by then.
 */
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_tab.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>

#include "core/async/worker.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/active_space_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_batch_editors.h"
#include "features/plugins/presentation/pages/settings/tts/providers/tts_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

constexpr char kTTSDebugTabLog[] = "TTSDebug";

// Passes no fallback text to the lookup, so every key used here has to exist in the table.
QString ttsTabKey(const TTSTable& t, const char* key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(t, QString::fromLatin1(key), std::nullopt, args);
}

}  // namespace

TTSDebugTab::TTSDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("tts_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  column->addWidget(new OutputSettingsCard(holder));
  card_ = new PluginCard(QStringLiteral("record_voice_over"), QString(), holder);
  card_->setObjectName(QStringLiteral("tts_synthesis_card"));
  auto* editorHolder = new QWidget(card_);
  editor_ = new QVBoxLayout(editorHolder);
  editor_->setContentsMargins(Insets::none);
  editor_->setSpacing(Spacing::lg);
  card_->body()->addWidget(editorHolder);
  speedLabel_ = pluginText(QString(), core::theme::TextRole::bodyMedium, card_);
  card_->body()->addWidget(speedLabel_);
  speed_ = new QSlider(Qt::Horizontal, card_);
  speed_->setObjectName(QStringLiteral("tts_speed"));
  // The slider holds whole numbers, so 15 stands for a speed of 1.5. Range and value are set
  // before the signal is connected: the handler calls renderStart, which needs start_, and that
  // button is only created further down.
  speed_->setRange(5, 20);  // tenths: 0.5 to 2.0 in 15 steps
  // Has to agree with the default speed of 1.0 in TTSDebugInput, because the handler does not run
  // for this first value.
  speed_->setValue(10);
  speedLabel_->setBuddy(speed_);
  connect(speed_, &QSlider::valueChanged, this, [this](int tenths) {
    input_.speed = tenths / 10.0;
    renderStart();
  });
  card_->body()->addWidget(speed_);
  start_ = core::widgets::pageButton(QString(), "filled", card_, QStringLiteral("play_arrow"));
  start_->setObjectName(QStringLiteral("tts_start_synthesis"));
  connect(start_, &QPushButton::clicked, this, [this] {
    // Dropping a QCoro task does not cancel it; the coroutine runs on until it finishes, and
    // performSynthesis itself catches what the synthesis throws.
    auto task = performSynthesis();
    (void)task;
  });
  card_->body()->addWidget(start_);
  column->addWidget(card_);
  auto* outcomeHolder = new QWidget(holder);
  auto* outcome = new QVBoxLayout(outcomeHolder);
  outcome->setContentsMargins(Insets::none);
  outcome->setSpacing(Spacing::xl);
  // Closing the card clears error_ as well, otherwise the next renderOutcome would show the same
  // text again.
  errorCard_ = new PluginErrorCard(outcomeHolder, [this] {
    error_.reset();
    renderOutcome();
  });
  errorCard_->hide();
  outcome->addWidget(errorCard_);
  column->addWidget(outcomeHolder);
  auto* resultHolder = new QWidget(holder);
  resultSlot_ = new QVBoxLayout(resultHolder);
  resultSlot_->setContentsMargins(Insets::none);
  column->addWidget(resultHolder);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// Makes the sample items before the plugin is asked for anything, so the editor has content even
// when no client exists and loadPluginData returns early.
void TTSDebugTab::attachedToScope() {
  // The sample items, their texts looked up once.
  const auto t = read(core::i18n::effectiveI18nProvider);
  input_.customVoice = {std::make_shared<CustomVoiceBatchItemData>(ttsTabKey(t, "plugin_manager.tts.sample.custom_voice_zh")),
                        std::make_shared<CustomVoiceBatchItemData>(ttsTabKey(t, "plugin_manager.tts.sample.custom_voice_en"))};
  input_.voiceDesign = {std::make_shared<VoiceDesignBatchItemData>(
      ttsTabKey(t, "plugin_manager.tts.sample.voice_design_text"),
      ttsTabKey(t, "plugin_manager.tts.sample.voice_design_instruction"))};
  input_.voiceClone = {
      std::make_shared<VoiceCloneBatchItemData>(ttsTabKey(t, "plugin_manager.tts.sample.voice_clone_text"))};
  // From here on updateView may build the editor; before this the item lists are still empty.
  samplesMade_ = true;
  auto task = loadPluginData();
  (void)task;
}

// Public, so it can run again for a reload: lists that arrive replace the old ones, and a model
// that is already selected stays selected by its index.
QCoro::Task<void> TTSDebugTab::loadPluginData() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(ttsClientProvider);
  if (!client) {
    co_return;
  }
  const auto alive = lifetime_.token();
  // The three lists load side by side; each failure leaves its list as it was.
  auto models = client->getModels();
  // QCoro tasks start when they are called, not when they are awaited. Creating all three before
  // the first co_await is what makes the requests overlap.
  auto voices = client->getVoices();
  auto languages = client->getSupportedLanguages();
  try {
    const auto answer = co_await models;
    if (alive) {
      models_ = answer;
      // Only the first successful load picks a model. The model type is copied into input_ along
      // with the index, since the request is built from input_ alone.
      if (!models_.isEmpty() && selected_ < 0) {
        selected_ = 0;
        input_.modelType = models_.front().modelType;
      }
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load models error: "), kTTSDebugTabLog, std::current_exception(), false);
  }
  try {
    const auto answer = co_await voices;
    if (alive) {
      voices_ = answer;
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load voices error: "), kTTSDebugTabLog, std::current_exception(), false);
  }
  try {
    const auto answer = co_await languages;
    if (alive) {
      languages_ = answer;
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load languages error: "), kTTSDebugTabLog, std::current_exception(), false);
  }
  if (!alive) {
    co_return;
  }
  // Comes after all three answers because it needs languages and voices together, and before the
  // rebuild so that the new editor shows the filled items.
  fillTTSSampleItems(languages_, voices_, input_);
  rebuildEditor();
}

// An index outside the list, such as the initial -1, counts as no model and gives the mode none.
TTSSynthesisMode TTSDebugTab::mode() const {
  return ttsEditorModeFor(selected_ >= 0 && selected_ < models_.size() ? &models_[selected_] : nullptr);
}

// Only the selection and the model type change. The items of all three modes stay in input_, so
// going back to an earlier model brings its batch back as it was left.
void TTSDebugTab::selectModel(int index) {
  if (index < 0 || index >= models_.size()) {
    return;
  }
  selected_ = index;
  input_.modelType = models_[index].modelType;
  rebuildEditor();
}

// Appends an item with empty text and the default language to the batch of the current mode;
// without a mode nothing changes.
void TTSDebugTab::addItem() {
  switch (mode()) {
    case TTSSynthesisMode::customVoice:
      input_.customVoice.push_back(std::make_shared<CustomVoiceBatchItemData>());
      break;
    case TTSSynthesisMode::voiceDesign:
      input_.voiceDesign.push_back(std::make_shared<VoiceDesignBatchItemData>());
      break;
    case TTSSynthesisMode::voiceClone:
      input_.voiceClone.push_back(std::make_shared<VoiceCloneBatchItemData>());
      break;
    case TTSSynthesisMode::none:
      return;
  }
  showItems();
}

// With three items, index 1 erases the second and the third moves up to index 1. An index out of
// range, or the last remaining item, leaves the batch alone.
void TTSDebugTab::removeItem(int index) {
  const auto drop = [index](auto& items) {
    // A batch keeps at least one item.
    if (items.size() > 1 && index >= 0 && index < static_cast<int>(items.size())) {
      items.erase(items.begin() + index);
    }
  };
  switch (mode()) {
    case TTSSynthesisMode::customVoice:
      drop(input_.customVoice);
      break;
    case TTSSynthesisMode::voiceDesign:
      drop(input_.voiceDesign);
      break;
    case TTSSynthesisMode::voiceClone:
      drop(input_.voiceClone);
      break;
    case TTSSynthesisMode::none:
      return;
  }
  showItems();
}

// Updates the existing batch editor in place if it was built for the current mode. Otherwise
// setItems would hand it items of another type, so the whole editor is built anew.
void TTSDebugTab::showItems() {
  if (batch_ == nullptr || batchMode_ != mode()) {
    rebuildEditor();
    return;
  }
  switch (batchMode_) {
    case TTSSynthesisMode::customVoice:
      batch_->setItems(input_.customVoice);
      break;
    case TTSSynthesisMode::voiceDesign:
      batch_->setItems(input_.voiceDesign);
      break;
    case TTSSynthesisMode::voiceClone:
      batch_->setItems(input_.voiceClone);
      break;
    case TTSSynthesisMode::none:
      break;
  }
}

void TTSDebugTab::rebuildEditor() {
  // The editor's controls follow the model's mode: built again, keeping the scroll position and
  // the focus on the control of the same name. Items coming and going keep the other cards.
  auto* holder = editor_->parentWidget();
  // Must be created before the old parts go, and lives to the end of the function, so that it
  // spans both the removal and the new build.
  const core::widgets::KeptPlace keep(holder, editor_);
  // Out of the tree at once, so that lookups see only the new editor; deleted later, since one of
  // them may be the sender of the click being handled.
  for (auto* part : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Leaving the parent also takes the widget out of the holder's layout, so buildEditor starts
    // with an empty one.
    part->hide();
    part->setParent(nullptr);
    part->deleteLater();
  }
  buildEditor();
}

// Only appends to the layout, so the holder has to be empty first; rebuildEditor sees to that.
void TTSDebugTab::buildEditor() {
  const auto& t = table_;
  auto* host = editor_->parentWidget();
  editor_->addWidget(ttsModelSelector(models_, selected_, t, [this](int index) { selectModel(index); }, host));
  const TTSBatchEditorActions actions{[this] { addItem(); }, [this](int index) { removeItem(index); }, [] {}};
  // Remembered for showItems, which compares it with the mode at that later time.
  batchMode_ = mode();
  // The old editor is already on its way to deletion. Without this reset, the mode none would
  // leave a pointer to it behind.
  batch_ = nullptr;
  switch (batchMode_) {
    case TTSSynthesisMode::customVoice:
      batch_ = customVoiceBatchEditor(input_.customVoice, voices_, languages_, t, actions, host);
      editor_->addWidget(batch_);
      break;
    case TTSSynthesisMode::voiceDesign:
      batch_ = voiceDesignBatchEditor(input_.voiceDesign, languages_, t, actions, host);
      editor_->addWidget(batch_);
      break;
    case TTSSynthesisMode::voiceClone:
      batch_ = voiceCloneBatchEditor(input_.voiceClone, languages_, t, actions, host);
      editor_->addWidget(batch_);
      editor_->addWidget(ttsVoiceCloneRefSection(input_, t, [] {}, host));
      break;
    case TTSSynthesisMode::none:
      break;
  }
  editor_->addWidget(new GenerationParamsPanel(input_.params, t, [] {}, host));
}

// Problems found before the run starts go to the operation provider and leave the last result in
// view; problems during the run go to the error card.
QCoro::Task<void> TTSDebugTab::performSynthesis() {
  auto* container = scope();
  if (container == nullptr || synthesizing_) {
    co_return;
  }
  const auto& t = table_;
  auto& operations = container->read(ttsOperationProvider.notifier());
  if (selected_ < 0 || selected_ >= models_.size()) {
    operations.setError(ttsTabKey(t, "plugin_manager.tts.select_model_first"));
    co_return;
  }
  const auto client = container->read(ttsClientProvider);
  if (!client) {
    operations.setError(ttsTabKey(t, "plugin_manager.plugin_disconnected"));
    co_return;
  }
  // Tested above and set here with no co_await in between, so a second click cannot start another
  // run.
  synthesizing_ = true;
  error_.reset();
  resultPath_.reset();
  resultSize_ = 0;
  // Disables the button, hides the old error and stops the playback of the previous result before
  // the wait begins.
  renderOutcome();
  const auto alive = lifetime_.token();
  // Read before the wait, like the request below, so later changes to the folder or the editors do
  // not affect this run.
  const auto folderSetting = container->read(core::services::ttsSaveDirectoryProvider);
  try {
    auto request = buildSynthesizeRequest(pluginRequestId(), input_);
    const auto collected = co_await collectSynthesis(
        client, std::move(request),
        ttsTabKey(t, "plugin_manager.tts.audio_too_large",
                  {{QStringLiteral("size"), ttsSizeText(SynthesisCollector::kMaxAudioBytes)}}));
    if (!alive) {
      co_return;
    }
    // An error wins over audio that had already arrived: nothing is written in that case.
    if (collected.error()) {
      error_ = collected.error();
    } else if (!collected.hasAudio()) {
      error_ = ttsTabKey(t, "plugin_manager.tts.no_audio_data");
    } else {
      const QString folder = folderSetting && !folderSetting->isEmpty() ? *folderSetting : QDir::tempPath();
      // One stamp serves the whole run, so its files differ only in the index, as in
      // tts_debug_<stamp>_0.wav and tts_debug_<stamp>_1.wav.
      const qint64 stamp = core::async::now().toMSecsSinceEpoch();
      const auto audio = collected.audio();
      // The worker gets its own copies and never touches the tab, which may be destroyed while the
      // files are being written. Copying the map shares the byte arrays instead of duplicating the
      // audio.
      const auto files =
          co_await core::async::runOnWorker([folder, stamp, audio] { return writeSynthesisFiles(folder, stamp, audio); });
      if (!alive) {
        co_return;
      }
      // There is at least one path here: the audio is not empty, and a failed write would have
      // thrown. The first path belongs to the lowest item index, while the size covers all files.
      resultPath_ = files.paths.front();
      resultSize_ = files.totalBytes;
      container->read(ttsOperationProvider.notifier())
          .setMessage(ttsTabKey(t, "plugin_manager.tts.synthesis_completed",
                                {{QStringLiteral("count"), collected.totalItems()},
                                 {QStringLiteral("size"), ttsSizeText(files.totalBytes)}}));
    }
  } catch (...) {
    // Logged before the token is tested, which works because no member is used, so a failure is
    // recorded even if the tab is gone.
    pluginLogFailure(QStringLiteral("Synthesize error: "), kTTSDebugTabLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    error_ = core::services::publicErrorMessage(std::current_exception());
    resultPath_.reset();
  }
  // Success, a reported error and an exception all arrive here as long as the tab exists; the
  // early returns above happen only once it is gone.
  synthesizing_ = false;
  renderOutcome();
}

// Stores the watched table first, since all the rendering below reads its texts from table_. The
// editor parts take their texts when they are built, so a new table means building them again.
void TTSDebugTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  card_->setTitle(ttsTabKey(table_, "plugin_manager.tts.synthesis_test"));
  if (samplesMade_) {
    rebuildEditor();
  }
  renderStart();
  renderOutcome();
}

void TTSDebugTab::renderStart() {
  const auto& t = table_;
  const QString speed =
      ttsTabKey(t, "plugin_manager.tts.speed_value", {{QStringLiteral("value"), QString::number(input_.speed, 'f', 1)}});
  core::widgets::setPlainText(speedLabel_, speed);
  speed_->setAccessibleName(speed);
  start_->setEnabled(!synthesizing_);
  start_->setText(synthesizing_ ? ttsTabKey(t, "plugin_manager.tts.synthesizing")
                                : ttsTabKey(t, "plugin_manager.tts.start_synthesis"));
  start_->setAccessibleName(start_->text());
}

// Brings button, error card and result card in line with the members, so it can be called after
// any change to them.
void TTSDebugTab::renderOutcome() {
  renderStart();
  const auto& t = table_;
  errorCard_->setVisible(error_.has_value());
  errorCard_->setCloseTip(ttsTabKey(t, "common.close"));
  if (error_) {
    errorCard_->setTexts(QString(), *error_);
  }
  if (!resultPath_) {
    // Kept for the next result; what it played stops with it.
    if (result_ != nullptr) {
      result_->stopAudio();
      result_->hide();
    }
    return;
  }
  // The result card is created with the first result and reused afterwards, so at most one exists
  // in the slot.
  if (result_ == nullptr) {
    result_ = new SynthesisResultCard(*resultPath_, resultSize_, t, resultSlot_->parentWidget());
    // The result stays in view while a bar reports the run.
    core::widgets::keepSnackBarsClearOf(result_);
    resultSlot_->addWidget(result_);
  } else {
    result_->setResult(*resultPath_, resultSize_);
    result_->show();
  }
}

}  // namespace features::plugin_manager
