/*
 * Shows one set of recognition options as form controls and reports each real change to the
 * owner's callback. User input travels from a control's signal as a patch with one field set to
 * updateOptions, which merges it into options_ and calls onChanged_ if the result differs. Values
 * from outside come through setOptions and showOptions, which write to the controls without
 * reporting back. arrange moves the controls between side-by-side and stacked cells as the width
 * changes, and applyTexts fills in all the wording.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/debug_options_panel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/wrap_layout.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using ocr_debug::OcrEngineType;

// The position here is the combo box index, and the names in applyTexts follow the same order, so
// a new engine must be added to both at the same place.
constexpr std::array<OcrEngineType, 3> kPanelEngines{OcrEngineType::auto_, OcrEngineType::paddleServer,
                                                     OcrEngineType::paddleMobile};

// Describes one check box. The two member pointers must name the same option: field is read to
// show the state and patch is written when the user toggles it.
struct PanelCheck final {
  const char* key;
  const char* fallback;
  const char* objectName;
  bool ocr_debug::OcrOptions::*field;
  std::optional<bool> ocr_debug::OcrOptionsPatch::*patch;
};

// The row number is also the index into checks_ and the argument of checkBox(), so reordering rows
// changes which box a caller gets.
const std::array<PanelCheck, 7> kPanelChecks{{
    {"plugin_manager.image.detect_orientation", "方向检测", "ocr_option_detect_orientation",
     &ocr_debug::OcrOptions::detectOrientation, &ocr_debug::OcrOptionsPatch::detectOrientation},
    {"plugin_manager.image.layout_analysis", "版面分析", "ocr_option_layout_analysis",
     &ocr_debug::OcrOptions::enableLayoutAnalysis, &ocr_debug::OcrOptionsPatch::enableLayoutAnalysis},
    {"plugin_manager.image.table_recognition", "表格识别", "ocr_option_table_recognition",
     &ocr_debug::OcrOptions::enableTableRecognition, &ocr_debug::OcrOptionsPatch::enableTableRecognition},
    {"plugin_manager.image.formula_recognition", "公式识别", "ocr_option_formula_recognition",
     &ocr_debug::OcrOptions::enableFormulaRecognition, &ocr_debug::OcrOptionsPatch::enableFormulaRecognition},
    {"plugin_manager.image.handwriting_recognition", "手写识别", "ocr_option_handwriting_recognition",
     &ocr_debug::OcrOptions::enableHandwritingRecognition, &ocr_debug::OcrOptionsPatch::enableHandwritingRecognition},
    {"plugin_manager.image.return_bounding_boxes", "返回文字框", "ocr_option_return_bounding_boxes",
     &ocr_debug::OcrOptions::returnBoundingBoxes, &ocr_debug::OcrOptionsPatch::returnBoundingBoxes},
    {"plugin_manager.image.return_char_level", "返回字符级结果", "ocr_option_return_char_level",
     &ocr_debug::OcrOptions::returnCharLevel, &ocr_debug::OcrOptionsPatch::returnCharLevel},
}};

QString panelText(const std::optional<core::i18n::I18nService>& t, const char* key, const char* fallback) {
  return core::i18n::tr(t, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// One slider step is five percentage points, so step 13 reads 65%.
QString confidencePercent(int step) { return QString::number(step * 5) + QStringLiteral("%"); }

}  // namespace

DebugOptionsPanel::DebugOptionsPanel(ocr_debug::OcrOptions options, Changed onChanged, QWidget* parent)
    : QWidget(parent), options_(options), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("ocr_debug_options_panel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  card_ = new PluginCard(QStringLiteral("tune"), QString(), this);
  outer->addWidget(card_);

  auto* engineHolder = new QWidget(card_);
  engineGrid_ = new QGridLayout(engineHolder);
  engineGrid_->setContentsMargins(Insets::none);
  engineGrid_->setHorizontalSpacing(Spacing::lg);
  engineGrid_->setVerticalSpacing(Spacing::xs);
  engineLabel_ = new QLabel(engineHolder);
  engineLabel_->setTextFormat(Qt::PlainText);
  engine_ = new QComboBox(engineHolder);
  engine_->setObjectName(QStringLiteral("ocr_option_engine"));
  // Items start without text, which applyTexts supplies; the engine's number is stored as item
  // data so that showOptions can find the row by value.
  for (const auto type : kPanelEngines) {
    engine_->addItem(QString(), static_cast<int>(type));
  }
  engineLabel_->setBuddy(engine_);
  card_->body()->addWidget(engineHolder);
  // The activated signal comes only from a user's choice, not from setCurrentIndex, so showing an
  // option does not count as a change.
  connect(engine_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(kPanelEngines.size())) {
      updateOptions({.engineType = kPanelEngines[static_cast<std::size_t>(index)]});
    }
  });

  auto* checksHolder = new QWidget(card_);
  auto* wrap = new core::widgets::WrapLayout(checksHolder, 16, 6);
  wrap->setContentsMargins(Insets::none);
  for (std::size_t i = 0; i < kPanelChecks.size(); ++i) {
    auto* check = new QCheckBox(checksHolder);
    check->setObjectName(QString::fromLatin1(kPanelChecks[i].objectName));
    wrap->addWidget(check);
    checks_[i] = check;
    // The member pointer is copied into the handler, so each box keeps its own target after the
    // loop has moved on.
    const auto patchField = kPanelChecks[i].patch;
    connect(check, &QCheckBox::toggled, this, [this, patchField](bool on) {
      // The other fields of the patch stay empty, and copyWith therefore leaves those options as
      // they are.
      ocr_debug::OcrOptionsPatch patch;
      patch.*patchField = on;
      updateOptions(patch);
    });
  }
  card_->body()->addWidget(checksHolder);

  confidenceBox_ = new QWidget(card_);
  auto* confidenceRow = new QHBoxLayout(confidenceBox_);
  confidenceRow->setContentsMargins(Insets::none);
  confidenceRow->setSpacing(Spacing::md);
  confidenceLabel_ = new QLabel(confidenceBox_);
  confidenceLabel_->setTextFormat(Qt::PlainText);
  confidence_ = new QSlider(Qt::Horizontal, confidenceBox_);
  confidence_->setObjectName(QStringLiteral("ocr_option_confidence"));
  // Twenty steps of 0.05 cover thresholds from 0.0 to 1.0, because the slider itself handles only
  // whole numbers.
  confidence_->setRange(0, 20);
  confidence_->setPageStep(1);
  confidenceValue_ = new QLabel(confidenceBox_);
  confidenceValue_->setTextFormat(Qt::PlainText);
  confidenceValue_->setMinimumWidth(40);
  confidenceLabel_->setBuddy(confidence_);
  confidenceRow->addWidget(confidenceLabel_);
  confidenceRow->addWidget(confidence_, 1);
  confidenceRow->addWidget(confidenceValue_);
  connect(confidence_, &QSlider::valueChanged, this, [this](int step) {
    confidenceValue_->setText(confidencePercent(step));
    confidence_->setAccessibleDescription(confidencePercent(step));
    updateOptions({.confidenceThreshold = step * 0.05});
  });

  timeoutBox_ = new QWidget(card_);
  timeoutBox_->setMaximumWidth(180);
  auto* timeoutRow = new QHBoxLayout(timeoutBox_);
  timeoutRow->setContentsMargins(Insets::none);
  timeoutRow->setSpacing(Spacing::sm);
  timeoutLabel_ = new QLabel(timeoutBox_);
  timeoutLabel_->setTextFormat(Qt::PlainText);
  timeout_ = new QLineEdit(timeoutBox_);
  timeout_->setObjectName(QStringLiteral("ocr_option_timeout"));
  timeout_->setMaximumWidth(72);
  timeoutUnit_ = new QLabel(timeoutBox_);
  timeoutLabel_->setBuddy(timeout_);
  timeoutRow->addWidget(timeoutLabel_);
  timeoutRow->addWidget(timeout_);
  timeoutRow->addWidget(timeoutUnit_);
  // Unlike textChanged, textEdited is silent when the program calls setText, so a value shown by
  // setOptions is not reported back. Text that is not a whole number counts as 30 seconds: " 45 "
  // gives 45, while an empty field or "12a" gives 30 and the typed text stays as it is.
  connect(timeout_, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    updateOptions({.timeoutSeconds = ok ? value : 30});
  });

  auto* tuningHolder = new QWidget(card_);
  tuning_ = new QGridLayout(tuningHolder);
  tuning_->setContentsMargins(Insets::none);
  tuning_->setHorizontalSpacing(Spacing::xl);
  tuning_->setVerticalSpacing(Spacing::md);
  // Both boxes were created under the card and move to the widget that owns the tuning grid;
  // arrange then gives them their cells.
  confidenceBox_->setParent(tuningHolder);
  timeoutBox_->setParent(tuningHolder);
  card_->body()->addWidget(tuningHolder);

  // The time limit is written here because showOptions leaves that field out. arrange must come
  // after both grids and their widgets exist, and the texts use the fallbacks until the owner
  // passes a table.
  timeout_->setText(QString::number(options_.timeoutSeconds));
  showOptions();
  arrange();
  applyTexts(std::nullopt);
}

void DebugOptionsPanel::applyTexts(const std::optional<core::i18n::I18nService>& t) {
  card_->setTitle(panelText(t, "plugin_manager.image.recognition_options", "识别选项"));
  engineLabel_->setText(panelText(t, "plugin_manager.image.ocr_engine", "识别引擎"));
  core::widgets::setComboBoxTitle(engine_, engineLabel_->text());
  const std::array<QString, 3> names{panelText(t, "plugin_manager.image.strategy_auto", "自动选择"),
                                     panelText(t, "plugin_manager.image.engine_paddle_server", "PaddleOCR 服务端模型"),
                                     panelText(t, "plugin_manager.image.engine_paddle_mobile", "PaddleOCR 移动端模型")};
  for (int i = 0; i < 3; ++i) {
    engine_->setItemText(i, names[static_cast<std::size_t>(i)]);
  }
  for (std::size_t i = 0; i < kPanelChecks.size(); ++i) {
    checks_[i]->setText(panelText(t, kPanelChecks[i].key, kPanelChecks[i].fallback));
  }
  confidenceLabel_->setText(panelText(t, "plugin_manager.image.confidence_threshold", "置信度阈值"));
  confidence_->setAccessibleName(confidenceLabel_->text());
  timeoutLabel_->setText(panelText(t, "plugin_manager.image.timeout_label", "超时"));
  timeout_->setAccessibleName(timeoutLabel_->text());
  timeoutUnit_->setText(panelText(t, "plugin_manager.image.seconds_unit", "秒"));
}

void DebugOptionsPanel::setOptions(const ocr_debug::OcrOptions& options) {
  // An owner that answers onChanged_ by passing the same options back stops here, so the controls
  // are not rewritten while the user works with them.
  if (options == options_) {
    return;
  }
  options_ = options;
  // Numbers are compared instead of text, so " 45 " is left alone for a limit of 45 and the cursor
  // does not jump. An empty field parses as 0 and is rewritten when the new limit is 30.
  if (timeout_->text().trimmed().toInt() != options_.timeoutSeconds) {
    timeout_->setText(QString::number(options_.timeoutSeconds));
  }
  showOptions();
}

void DebugOptionsPanel::updateOptions(const ocr_debug::OcrOptionsPatch& patch) {
  const auto next = options_.copyWith(patch);
  if (next == options_) {
    return;
  }
  // The copy is stored before the callback runs, so a setOptions call made from inside the
  // callback finds equal options and returns.
  options_ = next;
  if (onChanged_) {
    onChanged_(options_);
  }
}

// Signals are blocked because toggled and valueChanged also fire on changes made by the program. A
// threshold of 0.63 is shown at step 13, and an unblocked slider would report 0.65 and change the
// option merely by displaying it.
void DebugOptionsPanel::showOptions() {
  {
    const QSignalBlocker blocker(engine_);
    // An engine that is not in kPanelEngines gives index -1, which leaves the box with no
    // selection.
    engine_->setCurrentIndex(engine_->findData(static_cast<int>(options_.engineType)));
  }
  for (std::size_t i = 0; i < kPanelChecks.size(); ++i) {
    const QSignalBlocker blocker(checks_[i]);
    checks_[i]->setChecked(options_.*(kPanelChecks[i].field));
  }
  // Rounding picks the nearest step: 0.63 * 20 is 12.6 and becomes 13, where a plain cast would
  // give 12 and show 60%.
  const int step = static_cast<int>(std::lround(options_.confidenceThreshold * 20));
  {
    const QSignalBlocker blocker(confidence_);
    confidence_->setValue(step);
  }
  // The blocked slider does not run its handler, so the percentage and the accessible description
  // are set by hand.
  confidenceValue_->setText(confidencePercent(step));
  confidence_->setAccessibleDescription(confidencePercent(step));
}

void DebugOptionsPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void DebugOptionsPanel::arrange() {
  // The engine's label beside it from 360 wide, else above; the time limit under the confidence
  // row when compact (below 600), else beside it.
  const int engine = width() >= 360 ? 0 : 1;
  // The last arrangement is remembered, so resizing rebuilds the grid only when a threshold is
  // crossed. The initial -1 matches neither layout and makes the first call place the widgets.
  if (engine != engineLayout_) {
    engineLayout_ = engine;
    // removeWidget only takes a widget out of the grid; it stays a child of its holder and can be
    // added again in another cell.
    engineGrid_->removeWidget(engineLabel_);
    engineGrid_->removeWidget(engine_);
    if (engine == 0) {
      engineGrid_->addWidget(engineLabel_, 0, 0);
      engineGrid_->addWidget(engine_, 0, 1);
      engineGrid_->setColumnStretch(1, 1);
    } else {
      engineGrid_->addWidget(engineLabel_, 0, 0);
      engineGrid_->addWidget(engine_, 1, 0);
      // Column stretch stays with the grid after its widgets are gone, so it is cleared here;
      // otherwise the empty second column would take the width from the stacked combo box.
      engineGrid_->setColumnStretch(1, 0);
    }
  }
  // This choice is independent of the engine row: at 480 wide the engine label sits beside its box
  // while the time limit is already below the confidence row.
  const int tuning = width() < 600 ? 1 : 0;
  if (tuning != tuningLayout_) {
    tuningLayout_ = tuning;
    tuning_->removeWidget(confidenceBox_);
    tuning_->removeWidget(timeoutBox_);
    tuning_->addWidget(confidenceBox_, 0, 0);
    if (tuning == 0) {
      tuning_->addWidget(timeoutBox_, 0, 1);
      tuning_->setColumnStretch(0, 1);
    } else {
      tuning_->addWidget(timeoutBox_, 1, 0, Qt::AlignLeft);
      tuning_->setColumnStretch(0, 1);
    }
  }
}

}  // namespace features::plugin_manager
