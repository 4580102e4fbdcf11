/*
 * Sends one text to the tokenize, dependency and relation calls, singly or in sequence, and shows
 * the answers together. A button click goes through runTask, which refuses blank text, to
 * runTaskBody, which stores each answer in tokenize_, parse_ or relations_ and a failure in
 * errorText_. showResult rebuilds the result area from those four fields alone, so code that
 * changes one must call it afterwards. The card can be deleted while a call is pending, so the
 * coroutine checks a QPointer after each wait before it touches a member.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/spacy/spacy_extraction_card.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "core/feedback/app_feedback_listener.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_utils.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Two sentences with a person, organizations and places, and with a "works for" and a "created"
// statement, the same two predicates the allowlist placeholder suggests.
constexpr char kSpacySample[] =
    "Alice Chen works for Vantrel Labs in Shanghai. Vantrel Labs created the Corvane assistant in Hangzhou.";

// Creates the wrapped, muted line shown in place of an empty list. It has no parent yet; the
// layout it is added to gives it one.
QLabel* spacyMuted(const QString& text) {
  auto* label = core::widgets::pageLabel(text, TextRole::bodySmall, nullptr, "muted", true);
  return label;
}

}  // namespace

// Joins the raw fields of the answers present, in a fixed order that does not depend on which call
// ran first. With tokenize and relations but no parse, the text has two headed blocks and no
// ParseDependencies heading. Trimming each block before adding the newline leaves exactly one line
// break at its end. With no answers the result is an empty string.
QString spacyCopyText(const std::optional<AnalysisTokenizeResult>& tokenize,
                      const std::optional<AnalysisParseDependenciesResult>& parse,
                      const std::optional<AnalysisExtractRelationsResult>& relations) {
  QString text;
  if (tokenize) {
    text += QStringLiteral("Tokenize/Entities:\n") + fieldNumberJson(tokenize->fields).trimmed() + u'\n';
  }
  if (parse) {
    text += QStringLiteral("ParseDependencies:\n") + fieldNumberJson(parse->fields).trimmed() + u'\n';
  }
  if (relations) {
    text += QStringLiteral("ExtractRelations:\n") + fieldNumberJson(relations->fields).trimmed() + u'\n';
  }
  return text;
}

// Builds the widgets first and connects them at the end, so values set during construction do not
// run the handlers.
SpacyExtractionCard::SpacyExtractionCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("analysis_spacy_card"));
  // The frame gets the address of modelId_, and nothing in this class assigns that member
  // directly. runTaskBody reads it again before each call.
  auto* frame = debugCardFrame(
      this, QStringLiteral("hub"), dictText(this, "analysis.debug.spacy.title", "spaCy 实体 / 关系抽取"), DebugCardModel::spacy,
      &modelId_,
      {dictText(this, "analysis.debug.spacy.help_tooltip", "测试 spaCy 实体、依存句法和关系抽取"),
       dictText(this, "analysis.debug.spacy.help_title", "spaCy 抽取测试"),
       dictText(this, "analysis.debug.spacy.help_content",
                "该区域直接调用 analysis 插件：\n- 实体抽取：AnalysisTokenizeService.Tokenize + ENTITIES\n- 依存解析：AnalysisDependencyService.ParseDependencies\n- 关系抽取：AnalysisDependencyService.ExtractRelations\n\n请求会携带当前 active space，用于验证 per-space 词典、规则和 KG schema overlay。")});
  auto* body = frame->body();
  const auto input = addDebugTextInput(
      body, frame,
      {QStringLiteral("analysis_spacy_extraction_text"),
       dictText(this, "analysis.debug.spacy.input_hint", "输入用于实体、依存和关系抽取的文本"),
       dictText(this, "analysis.debug.spacy.input_helper", "实体抽取和关系抽取会使用当前 active space 的 analysis 资产覆盖层"),
       dictText(this, "analysis.debug.common.clear_text", "清除文本"), QStringLiteral("analysis_spacy_clear_text"), 5, 10000,
       QString::fromUtf8(kSpacySample)});
  input_ = input.field;
  auto* options = new QWidget(frame);
  auto* wrap = new core::widgets::WrapLayout(options, 12, 12);
  wrap->setContentsMargins(Insets::none);
  auto* languageBox = new QWidget(options);
  auto* languageColumn = new QVBoxLayout(languageBox);
  languageColumn->setContentsMargins(Insets::none);
  languageColumn->setSpacing(Spacing::xxs);
  languageColumn->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.language.label_zh", "语言"), TextRole::labelSmall, languageBox, "secondary"));
  language_ = new QComboBox(languageBox);
  language_->setObjectName(QStringLiteral("analysis_spacy_extraction_language"));
  core::widgets::setComboBoxTitle(language_, dictText(this, "analysis.debug.language.label_zh", "语言"));
  // visible-text-ok: "auto" is the item's value, not its text
  language_->addItem(dictText(this, "analysis.debug.language.auto_detect_plain", "自动检测"), QStringLiteral("auto"));
  languageColumn->addWidget(language_);
  wrap->addWidget(new ResponsiveDebugControl(220, languageBox));
  auto* allowBox = new QWidget(options);
  auto* allowColumn = new QVBoxLayout(allowBox);
  allowColumn->setContentsMargins(Insets::none);
  allowColumn->setSpacing(Spacing::xxs);
  allowColumn->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.spacy.predicate_allowlist", "谓词白名单"), TextRole::labelSmall, allowBox, "secondary"));
  allowlist_ = new QLineEdit(allowBox);
  allowlist_->setObjectName(QStringLiteral("analysis_spacy_allowlist"));
  allowlist_->setAccessibleName(dictText(this, "analysis.debug.spacy.predicate_allowlist", "谓词白名单"));
  allowlist_->setPlaceholderText(dictText(this, "analysis.debug.spacy.predicate_allowlist_hint", "works_for, created"));
  allowColumn->addWidget(allowlist_);
  wrap->addWidget(new ResponsiveDebugControl(260, allowBox));
  auto* dependencies = core::widgets::pageButton(dictText(this, "analysis.debug.spacy.include_dependencies", "返回依存结果"), "tonal", options);
  dependencies->setObjectName(QStringLiteral("analysis_spacy_include_dependencies"));
  dependencies->setCheckable(true);
  // Set before the toggled handler is connected, so this does not write includeDependencies_. The
  // field's starting value has to agree with the checked state.
  dependencies->setChecked(true);
  core::widgets::setPlainToolTip(dependencies, dictText(this, "analysis.debug.spacy.include_dependencies_tooltip",
                                                        "关系抽取响应中包含 dependency parse 结果"));
  wrap->addWidget(dependencies);
  body->addWidget(options);
  auto* sliderRow = new QHBoxLayout;
  sliderRow->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.spacy.min_relation_confidence", "关系最小置信度:"), TextRole::bodyMedium, frame));
  auto* slider = new QSlider(Qt::Horizontal, frame);
  slider->setObjectName(QStringLiteral("analysis_spacy_min_confidence"));
  slider->setAccessibleName(dictText(this, "analysis.debug.spacy.min_relation_confidence", "关系最小置信度:"));
  // QSlider holds whole numbers, so the range counts steps of 0.05: 20 steps reach 1.00.
  slider->setRange(0, 20);
  sliderRow->addWidget(slider, 1);
  // Matches the slider's starting position of 0, because valueChanged is not emitted until the
  // slider moves.
  confidenceValue_ = core::widgets::pageLabel(QStringLiteral("0.00"), TextRole::labelLarge, frame);
  confidenceValue_->setFixedWidth(48);
  confidenceValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sliderRow->addWidget(confidenceValue_);
  body->addLayout(sliderRow);
  struct ButtonRow {
    const char* key;
    const char* label;
    const char* variant;
    const char* icon;
    const char* objectName;
  };
  // The order of the rows matters: the connections below pick the buttons by index, 0 to 4. A row
  // inserted or moved here needs the same change there, or a button will start another button's
  // task.
  const ButtonRow rows[] = {
      {"analysis.debug.spacy.run_entities", "实体抽取", "filled", "sell", "analysis_spacy_run_entities"},
      {"analysis.debug.spacy.run_relations", "关系抽取", "filled", "account_tree", "analysis_spacy_run_relations"},
      {"analysis.debug.spacy.run_dependencies", "依存解析", "outlined", "scale", "analysis_spacy_run_dependencies"},
      {"analysis.debug.spacy.run_all", "一键测试", "tonal", "play_arrow", "analysis_spacy_run_all"},
      {"analysis.debug.common.clear_form", "清空", "outlined", "clear_all", "analysis_spacy_clear_all"},
  };
  QList<QWidget*> buttonWidgets;
  for (const auto& row : rows) {
    auto* button = core::widgets::pageButton(dictText(this, row.key, row.label), row.variant, frame, QString::fromLatin1(row.icon));
    button->setObjectName(QString::fromLatin1(row.objectName));
    // Kept in a member as well as in the local list, because setRunning switches these buttons on
    // and off later.
    buttons_.append(button);
    buttonWidgets.append(button);
  }
  body->addWidget(debugWrap(buttonWidgets, 8, 8));
  error_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, frame, nullptr, true);
  error_->setObjectName(QStringLiteral("analysis_spacy_error"));
  colorLabel(error_, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  error_->hide();
  body->addWidget(error_);
  result_ = new DictionarySlot(frame);
  body->addWidget(result_);

  // Drops the answers and the error along with the text they came from. The allowlist stays, which
  // is the difference from clearAll.
  connect(input.clear, &QToolButton::clicked, this, [this] {
    input_->clear();
    tokenize_.reset();
    parse_.reset();
    relations_.reset();
    errorText_.reset();
    showResult();
  });
  connect(slider, &QSlider::valueChanged, this, [this](int step) {
    // Step 7 gives 0.35, and the label shows it with two decimals. The value is used by the next
    // relations call; moving the slider sends nothing.
    minConfidence_ = step * 0.05;
    confidenceValue_->setText(QString::number(minConfidence_, 'f', 2));
  });
  connect(dependencies, &QPushButton::toggled, this, [this, dependencies](bool on) {
    includeDependencies_ = on;
    // Qt does not reapply style sheet rules when a dynamic property changes, so the button must be
    // unpolished and polished again for the new variant to show.
    dependencies->setProperty("variant", on ? QStringLiteral("tonal") : QStringLiteral("outlined"));
    dependencies->style()->unpolish(dependencies);
    dependencies->style()->polish(dependencies);
  });
  connect(buttons_[0], &QPushButton::clicked, this, [this] { runTask(Task::entities); });
  connect(buttons_[1], &QPushButton::clicked, this, [this] { runTask(Task::relations); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] { runTask(Task::dependencies); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { runTask(Task::all); });
  connect(buttons_[4], &QPushButton::clicked, this, &SpacyExtractionCard::clearAll);
}

// Refills the language list when the watched provider has a value that differs from the last one
// used. While it is loading or has failed, the present items stay. Skipping an equal list avoids
// rebuilding the box under the user on unrelated updates.
void SpacyExtractionCard::updateView() {
  const auto languages = watch(supportedLanguagesProvider);
  if (languages.hasValue() && languages.requireValue() != languages_) {
    languages_ = languages.requireValue();
    // Taken before the items go, since removing the selected one moves the selection.
    const QString current = language_->currentData().toString();
    // Keeps the box from announcing selection changes while its items are being replaced.
    const QSignalBlocker block(language_);
    // Item 0 is the automatic choice added in the constructor and is never removed, so the removal
    // stops at one item.
    while (language_->count() > 1) {
      language_->removeItem(1);
    }
    for (const auto& l : languages_) {
      language_->addItem(l.name + QStringLiteral(" (") + l.code + u')', l.code);
    }
    // Restores the choice by its code, not its position. If "en" was chosen and the new list is
    // "zh", "en", findData gives 2. If the code is gone it gives -1, and max turns that into 0,
    // the automatic choice.
    language_->setCurrentIndex(std::max(0, language_->findData(current)));
  }
}

// Covers all five buttons, clear-all included, so a second task cannot be started from the card's
// buttons while one is running.
void SpacyExtractionCard::setRunning(bool running) {
  running_ = running;
  for (auto* button : buttons_) {
    button->setEnabled(!running);
  }
}

// Empties both text fields and forgets the answers and the error. Language, model, confidence and
// the dependencies switch keep their settings.
void SpacyExtractionCard::clearAll() {
  input_->clear();
  allowlist_->clear();
  tokenize_.reset();
  parse_.reset();
  relations_.reset();
  errorText_.reset();
  showResult();
}

// Text of nothing but whitespace counts as empty and gives a warning with no call made. The
// trimming is for this test alone; the text is sent as typed.
void SpacyExtractionCard::runTask(Task task) {
  if (input_->toPlainText().trimmed().isEmpty()) {
    core::feedback::showWarning(this, dictText(this, "analysis.debug.enter_test_text_first", "请先输入测试文本"));
    return;
  }
  // The task is not awaited. Dropping a QCoro task does not cancel its coroutine, so the work goes
  // on after this function returns, and failures of the calls have to be reported inside
  // runTaskBody.
  auto run = runTaskBody(task);
  (void)run;
}

// Runs the chosen step, or for Task::all entities, then dependencies, then relations, one after
// another. A failed step throws to the shared handler, which skips the later steps but keeps the
// answers already stored. Text, language and model are read separately for each step.
QCoro::Task<> SpacyExtractionCard::runTaskBody(Task task) {
  QPointer<SpacyExtractionCard> self(this);
  auto* container = scope();
  // Leaves before setRunning, so the buttons are not left disabled when there is no container to
  // read from.
  if (container == nullptr) {
    co_return;
  }
  setRunning(true);
  errorText_.reset();
  // Hides the previous error at once. Earlier answers are not reset, so running entities and then
  // relations ends with both on the card and in the copied text.
  showResult();
  const auto service = container->read(analysisDebugServiceProvider);
  // Gives no language when the automatic item, whose data is "auto", is selected or when there is
  // no data; otherwise gives the item's code. It dereferences self unchecked, so it may be called
  // only where the card is known to exist, as after the checks below.
  const auto languageNow = [self]() -> std::optional<QString> {
    const QString hint = self->language_->currentData().toString();
    return hint.isEmpty() || hint == QLatin1String("auto") ? std::nullopt : std::optional<QString>(hint);
  };
  try {
    if (task == Task::entities || task == Task::all) {
      TokenizeDebugOptions options;
      options.features = {AnalysisFeature::tokenize, AnalysisFeature::entities, AnalysisFeature::keywords,
                          AnalysisFeature::detectLanguage};
      options.language = languageNow();
      options.modelId = modelId_;
      options.text = input_->toPlainText();
      auto response = co_await service->tokenize(std::move(options));
      // The card may have been destroyed during the wait. Its members are then gone, so the
      // coroutine ends without storing or showing anything.
      if (!self) {
        co_return;
      }
      // Stored before the failure test, so the raw fields of an answer that reports a failure can
      // still be shown and copied. Throwing the failure then sends it the same way as an exception
      // from the call itself.
      tokenize_ = response;
      if (response.failure) {
        throw *response.failure;
      }
    }
    if (task == Task::dependencies || task == Task::all) {
      auto response = co_await service->parseDependencies(languageNow(), modelId_, input_->toPlainText());
      if (!self) {
        co_return;
      }
      parse_ = response;
      if (response.failure) {
        throw *response.failure;
      }
    }
    if (task == Task::relations || task == Task::all) {
      // The allowlist, threshold and dependencies switch are read here, when this step starts, not
      // when the button was clicked. In a Task::all run that is after the first two answers.
      auto response = co_await service->extractRelations(includeDependencies_, languageNow(), modelId_,
                                                         parsePredicateAllowlist(allowlist_->text()), input_->toPlainText(),
                                                         minConfidence_);
      if (!self) {
        co_return;
      }
      relations_ = response;
      if (response.failure) {
        throw *response.failure;
      }
    }
  } catch (...) {
    if (self) {
      // The same text goes to the label, where it stays until the next run or a clear, and to the
      // feedback message. Both helpers need the exception in flight, so they must be called inside
      // this handler.
      errorText_ = dictText(self, "analysis.debug.spacy.failed_prefix", "执行失败：") + debugFailureText(std::current_exception());
      core::feedback::showError(self, debugFailureForm(std::current_exception()), *errorText_);
    }
  }
  // Needed even after the checks above: a call can throw after the card is gone, and the handler
  // then falls through to here.
  if (!self) {
    co_return;
  }
  setRunning(false);
  showResult();
}

// Rebuilds the result area from scratch out of the stored answers and swaps it into the slot. An
// error and answers can be visible together, as when the second step of a Task::all run fails.
void SpacyExtractionCard::showResult() {
  if (errorText_) {
    core::widgets::setPlainText(error_, *errorText_);
  }
  error_->setVisible(errorText_.has_value());
  if (!tokenize_ && !parse_ && !relations_) {
    // With nothing to show the slot is emptied, so the copy button exists only when there is at
    // least one answer.
    result_->set(nullptr);
    return;
  }
  std::optional<AnalysisDependencyParse> dependency;
  // The parse that came with the relations wins over the separate one. If relations ran without
  // dependencies, the answer of parseDependencies is used, and with neither the sentence count is
  // 0.
  if (relations_ && relations_->dependencies) {
    dependency = relations_->dependencies;
  } else if (parse_) {
    dependency = parse_->result;
  }
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout;
  header->addWidget(core::widgets::pageIcon(QStringLiteral("analytics"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, inner));
  header->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.spacy.result_title", "抽取结果"), TextRole::titleSmall, inner), 1);
  auto* copy = core::widgets::pageIconButton(QStringLiteral("content_copy"), dictText(this, "analysis.debug.spacy.copy_raw_json", "复制原始 JSON"), inner, {}, 20);
  copy->setObjectName(QStringLiteral("analysis_spacy_copy"));
  header->addWidget(copy);
  column->addLayout(header);
  QPointer<SpacyExtractionCard> self(this);
  // Reads the answers at the time of the click instead of holding copies made when the button was
  // built.
  connect(copy, &QToolButton::clicked, this, [self] {
    if (!self) {
      return;
    }
    QGuiApplication::clipboard()->setText(spacyCopyText(self->tokenize_, self->parse_, self->relations_));
    core::feedback::showSuccess(self, dictText(self, "analysis.debug.spacy_copied", "spaCy 抽取结果已复制"));
  });
  // A count of 0 stands both for a call that was not run and for one that found nothing; the
  // sections below appear just for answers that exist.
  column->addWidget(debugWrap(
      {debugStatChip(dictText(this, "analysis.debug.spacy.entities", "实体"), QString::number(tokenize_ ? tokenize_->entities.size() : 0), nullptr),
       debugStatChip(dictText(this, "analysis.debug.spacy.keywords", "关键词"), QString::number(tokenize_ ? tokenize_->keywords.size() : 0), nullptr),
       debugStatChip(dictText(this, "analysis.debug.spacy.sentences", "句子"), QString::number(dependency ? dependency->sentences.size() : 0), nullptr),
       debugStatChip(dictText(this, "analysis.debug.spacy.relations", "关系"), QString::number(relations_ ? relations_->triples.size() : 0), nullptr)}));
  QList<QWidget*> metadata;
  const QString relationPrint = relations_ ? relations_->assetFingerprint.trimmed() : QString();
  const QString dependencyPrint = dependency ? dependency->assetFingerprint.trimmed() : QString();
  // At most one fingerprint chip is shown, the relations' before the parse's. The chip displays a
  // shortened form and is also given the full value.
  if (!relationPrint.isEmpty()) {
    metadata << debugStatChip(dictText(this, "analysis.debug.spacy.relation_asset_fingerprint", "关系资产指纹"),
                              compactMetadataValue(relationPrint), nullptr, relationPrint);
  } else if (!dependencyPrint.isEmpty()) {
    metadata << debugStatChip(dictText(this, "analysis.debug.spacy.dependency_asset_fingerprint", "依存资产指纹"),
                              compactMetadataValue(dependencyPrint), nullptr, dependencyPrint);
  }
  // Falls back in the same order as the fingerprint: the relations' profile first, then the
  // parse's if the first is blank.
  QString profile = relations_ ? relations_->modelProfileId.trimmed() : QString();
  if (profile.isEmpty() && dependency) {
    profile = dependency->modelProfileId.trimmed();
  }
  if (!profile.isEmpty()) {
    metadata << debugStatChip(dictText(this, "analysis.debug.spacy.model_profile", "模型配置"), profile, nullptr);
  }
  if (!metadata.isEmpty()) {
    column->addWidget(debugWrap(metadata));
  }
  if (tokenize_) {
    QList<QWidget*> parts;
    if (tokenize_->entities.size() == 0) {
      parts << spacyMuted(dictText(this, "analysis.debug.spacy.no_entities", "未返回实体"));
    } else {
      QList<QWidget*> chips;
      for (const auto& entity : tokenize_->entities) {
        // An entity without a label shows its type instead. The score appears only above 0: text
        // "Hangzhou", type "GPE" and score 0.874 give "Hangzhou [GPE] 0.87", while score 0 leaves
        // nothing after the bracket.
        const QString label = entity.label.isEmpty() ? entity.type : entity.label;
        chips << debugChip(entity.text + QStringLiteral(" [") + label + QStringLiteral("] ") +
                               (entity.score > 0 ? QString::number(entity.score, 'f', 2) : QString()),
                           nullptr);
      }
      parts << debugWrap(chips);
    }
    // Missing keywords add no line, whereas missing entities get a note of their own above.
    if (tokenize_->keywords.size() > 0) {
      QList<QWidget*> chips;
      for (const auto& keyword : tokenize_->keywords) {
        chips << debugChip(keyword.text + u' ' + QString::number(keyword.score, 'f', 3), nullptr);
      }
      parts << debugWrap(chips);
    }
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(Insets::none);
    contentColumn->setSpacing(Spacing::md);
    for (auto* part : parts) {
      contentColumn->addWidget(part);
    }
    column->addWidget(debugSection(QStringLiteral("sell"), dictText(this, "analysis.debug.spacy.entities_keywords", "实体 / 关键词"), content));
  }
  if (dependency) {
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(Insets::none);
    contentColumn->setSpacing(Spacing::xs);
    // Lists the first three sentences at most. The chip above still counts them all, so ten
    // sentences show as 10 with three rows.
    for (int i = 0; i < dependency->sentences.size() && i < 3; ++i) {
      const auto& sentence = dependency->sentences.at(i);
      contentColumn->addWidget(core::widgets::pageLabel(QString::number(sentence.sentenceIndex) + QStringLiteral(": ") + sentence.text +
                                           QStringLiteral("  (") + QString::number(sentence.tokenCount) + QStringLiteral(" tokens)"),
                                       TextRole::bodySmall, content, nullptr, true));
    }
    column->addWidget(debugSection(QStringLiteral("scale"), dictText(this, "analysis.debug.spacy.dependencies", "依存句法"), content));
  }
  if (relations_) {
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(Insets::none);
    contentColumn->setSpacing(Spacing::xs);
    if (relations_->triples.size() == 0) {
      contentColumn->addWidget(spacyMuted(dictText(this, "analysis.debug.spacy.no_relations", "未抽取到关系")));
    }
    // Shows six triples at most; the copied text is made from the whole answer and is not cut to
    // these rows.
    for (int i = 0; i < relations_->triples.size() && i < 6; ++i) {
      const auto& triple = relations_->triples.at(i);
      // A copy, so that shortening it for display leaves the stored triple as it came.
      QString predicate = triple.predicate;
      const int at = static_cast<int>(predicate.indexOf(QStringLiteral("vt:")));
      if (at >= 0) {
        // Removes the first "vt:" wherever it stands, 3 being its length: "vt:works_for" becomes
        // "works_for". A predicate without it is shown unchanged.
        predicate.remove(at, 3);
      }
      auto* row = new QHBoxLayout;
      row->addWidget(core::widgets::pageLabel(triple.subjectLabel + QStringLiteral("  ->  ") + predicate + QStringLiteral("  ->  ") +
                                 triple.objectLabel,
                             TextRole::bodySmall, content),
                     1);
      row->addWidget(core::widgets::pageLabel(QString::number(triple.confidence, 'f', 2), TextRole::bodySmall, content, "muted"));
      contentColumn->addLayout(row);
    }
    column->addWidget(debugSection(QStringLiteral("account_tree"), dictText(this, "analysis.debug.spacy.relation_triples", "关系三元组"), content));
  }
  auto* wrapper = new QWidget;
  auto* wrapperColumn = new QVBoxLayout(wrapper);
  // The gap above the result belongs to the wrapper, so it disappears with the result when the
  // slot is emptied.
  wrapperColumn->setContentsMargins(Spacing::none, Spacing::xl, Spacing::none, Spacing::none);
  wrapperColumn->addWidget(debugResultBox(inner, std::nullopt, 0.22));
  result_->set(wrapper);
}

}  // namespace features::plugin_manager::analysis
