/*
 * Builds the form fields of the analysis configuration, each showing one value and reporting a
 * user's change through valueChanged. Most are built once around a fixed control. The language and
 * model fields watch a provider instead and swap their content as the list loads, fails or
 * arrives, keeping the value in a member so the next control can show it. Edits are taken from
 * textEdited and activated, which Qt emits for user input only, so setValue on those controls does
 * not report back. The rules in config_field_rules decide what typed text means and which option a
 * stored value shows.
 */
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_fields.h"

#include "core/widgets/file_pick.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/analysis_model_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_field_rules.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

QString configFieldText(const QWidget* context, const char* key, const char* fallback) {
  // The keys are ASCII, but the fallbacks hold Chinese text in UTF-8, which fromLatin1 would
  // garble.
  return pmText(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// A tinted note box: a small spinner or an icon, then a text.
QWidget* configNoteBox(QWidget* parent, StatusTone tone, const QString& icon, const QString& text, bool spinner) {
  auto* box = new RoundedBox(
      [tone](const QWidget* w) {
        const auto& s = core::theme::ThemeContextX::statusVisual(w);
        using core::theme::toQColor;
        switch (tone) {
          case StatusTone::warning:
            return BoxColors{toQColor(s.warningBackground), toQColor(s.warningBorder)};
          case StatusTone::error:
            return BoxColors{toQColor(s.errorBackground), toQColor(s.errorBorder)};
          default:
            // The neutral tone has an invalid QColor as its border, unlike the warning and error
            // tones.
            return BoxColors{toQColor(core::theme::ThemeContextX::semantic(w).surfaceMuted), QColor()};
        }
      },
      8, parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  row->setSpacing(Spacing::md);
  // The spinner takes precedence over the icon, so callers that show loading pass an empty icon
  // name.
  if (spinner) {
    row->addWidget(new PluginSpinner(16, box));
  } else {
    row->addWidget(core::widgets::pageIcon(icon, 18,
                          [tone](const QWidget* w) {
                            const auto& s = core::theme::ThemeContextX::statusVisual(w);
                            // Any tone other than error gets the warning colour for its icon.
                            return core::theme::toQColor(tone == StatusTone::error ? s.error : s.warning);
                          },
                          box));
  }
  auto* label = core::widgets::pageLabel(text, core::theme::TextRole::bodySmall, box, nullptr, true);
  row->addWidget(label, 1);
  return box;
}

}  // namespace

ConfigFieldFrame::ConfigFieldFrame(const QString& label, const QString& description, QWidget* parent,
                                   bool descriptionAbove)
    : QWidget(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  column_->setSpacing(Spacing::xs);
  column_->addWidget(core::widgets::pageLabel(label, core::theme::TextRole::labelLarge, this));
  if (descriptionAbove && !description.isEmpty()) {
    column_->addWidget(core::widgets::pageLabel(description, core::theme::TextRole::bodySmall, this, "secondary", true));
  }
  // Remembers the place of the control before the lower hint is added. With the description below,
  // the label is item 0 and the index is 1; the hint then takes 1 and moves to 2 when the control
  // is inserted. With the description above, the index is 2.
  controlIndex_ = column_->count();
  if (!descriptionAbove && !description.isEmpty()) {
    auto* hint = core::widgets::pageLabel(description, core::theme::TextRole::bodySmall, this, "secondary", true);
    // At most two lines.
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 2);
    column_->addWidget(hint);
  }
}

// Meant to be called once per field: a second call would put its control above the first one and
// leave both in the column. Adding to the layout also makes the frame the parent of the control.
void ConfigFieldFrame::setControl(QWidget* control) { column_->insertWidget(controlIndex_, control); }

ConfigIntField::ConfigIntField(const QString& label, int value, const QString& description, QWidget* parent)
    : ConfigFieldFrame(label, description, parent) {
  edit_ = new QLineEdit(QString::number(value), this);
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit_->setAccessibleName(label);
  setControl(edit_);
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Tests whether there is a result, not whether it is nonzero, so 0 is reported too. Text out
    // of range reports nothing: after typing 2147483648 digit by digit, the last value reported is
    // 214748364.
    if (const auto parsed = configIntFromText(text)) {
      emit valueChanged(*parsed);
    }
  });
}

void ConfigIntField::setValue(int value) {
  // Compares values and not texts, so that a report coming back as the new working copy leaves the
  // typing alone. A lone "-" is reported as 0, and setting 0 then keeps the "-" so that "-15" can
  // be completed. Text out of range equals no value and is replaced.
  if (configIntFromText(edit_->text()) != value) {
    edit_->setText(QString::number(value));
  }
}

ConfigDoubleField::ConfigDoubleField(const QString& label, double value, const QString& description, QWidget* parent)
    : ConfigFieldFrame(label, description, parent) {
  edit_ = new QLineEdit(configDoubleText(value), this);
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit_->setAccessibleName(label);
  setControl(edit_);
  // Unlike the integer field, this one reports on each edit, because the conversion has a result
  // for any text: "abc" reports 0.0.
  connect(edit_, &QLineEdit::textEdited, this,
          [this](const QString& text) { emit valueChanged(configDoubleFromText(text)); });
}

void ConfigDoubleField::setValue(double value) {
  // "1.50" already reads as 1.5, so setting 1.5 keeps the text. Rewriting it to "1.5" would drop
  // the zero while the user is still typing "1.505".
  if (configDoubleFromText(edit_->text()) != value) {
    edit_->setText(configDoubleText(value));
  }
}

ConfigBoolField::ConfigBoolField(const QString& label, bool value, const QString& description, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  row_ = new PluginSwitchRow(label, description, true, this);
  row_->setChecked(value);
  row_->toggle()->setAccessibleName(label);
  column->addWidget(row_);
  connect(row_, &PluginSwitchRow::toggled, this, &ConfigBoolField::valueChanged);
}

void ConfigBoolField::setValue(bool value) {
  // The row's toggled signal is forwarded as valueChanged, so it is blocked here. Otherwise
  // setting a new working copy would be reported as an edit by the user. The blocker ends with the
  // function.
  const QSignalBlocker quiet(row_);
  row_->setChecked(value);
}

ConfigChunkModeField::ConfigChunkModeField(const QString& label, int value, const QString& description,
                                           QWidget* parent)
    : ConfigFieldFrame(label, description, parent, true) {
  combo_ = new QComboBox(this);
  core::widgets::setComboBoxTitle(combo_, label);
  const std::array<std::pair<AnalysisChunkMode, std::pair<const char*, const char*>>, 4> modes{{
      {AnalysisChunkMode::unspecified, {"plugin_manager.analysis.config.chunk_mode_unspecified", "未指定（默认按句子）"}},
      {AnalysisChunkMode::sentence, {"plugin_manager.analysis.config.chunk_mode_sentence", "按句子切分"}},
      {AnalysisChunkMode::paragraph, {"plugin_manager.analysis.config.chunk_mode_paragraph", "按段落切分"}},
      {AnalysisChunkMode::fixedSize, {"plugin_manager.analysis.config.chunk_mode_fixed_size", "按固定大小切分"}},
  }};
  for (const auto& [mode, text] : modes) {
    // Stores the enum number as item data, which is what setValue searches for and what the
    // activated handler reads back.
    combo_->addItem(configFieldText(this, text.first, text.second), static_cast<int>(mode));
  }
  setValue(value);
  connect(combo_, &QComboBox::activated, this, [this](int i) {
    const int number = combo_->itemData(i).toInt();
    // setValue can add an item for a number outside the four modes. Choosing that item reports
    // nothing, so no cast yields a mode the enum does not name.
    if (number >= static_cast<int>(AnalysisChunkMode::unspecified) &&
        number <= static_cast<int>(AnalysisChunkMode::fixedSize)) {
      emit valueChanged(static_cast<AnalysisChunkMode>(number));
    }
  });
  setControl(combo_);
}

// A number without an item gets one appended, with its digits as text: 7 adds an item "7" at index
// 4. Setting 7 again finds that item, so it is not added twice. The item stays in the list after
// another value is set.
void ConfigChunkModeField::setValue(int value) {
  int index = combo_->findData(value);
  if (index < 0) {
    // A value the client does not know shows under its enum name.
    combo_->addItem(QString::number(value), value);
    index = combo_->count() - 1;
  }
  combo_->setCurrentIndex(index);
}

ConfigMirrorDropdownField::ConfigMirrorDropdownField(const QString& label, const QString& value,
                                                     const QString& description, QWidget* parent)
    : ConfigFieldFrame(label, description, parent) {
  combo_ = new QComboBox(this);
  core::widgets::setComboBoxTitle(combo_, label);
  // The item data must match the ids of configMirrorIds. configShownMirror returns one of those,
  // and an id without an item would make findData return -1 and leave the drop-down blank.
  combo_->addItem(configFieldText(this, "plugin_manager.analysis.config.mirror_official", "官方源"),
                  QStringLiteral("official"));  // visible-text-ok: the item value, not shown
  combo_->addItem(configFieldText(this, "plugin_manager.analysis.config.mirror_tsinghua", "清华镜像"),
                  QStringLiteral("tsinghua"));  // visible-text-ok: the item value, not shown
  combo_->addItem(configFieldText(this, "plugin_manager.analysis.config.mirror_aliyun", "阿里云镜像"),
                  QStringLiteral("aliyun"));  // visible-text-ok: the item value, not shown
  // An unknown stored mirror shows the official source without a report, so the stored value
  // changes only once the user picks an item.
  combo_->setCurrentIndex(combo_->findData(configShownMirror(value)));
  connect(combo_, &QComboBox::activated, this, [this](int i) { emit valueChanged(combo_->itemData(i).toString()); });
  setControl(combo_);
}

void ConfigMirrorDropdownField::setValue(const QString& mirror) {
  combo_->setCurrentIndex(combo_->findData(configShownMirror(mirror)));
}

ConfigFolderPicker nativeConfigFolderPicker() {
  return [](QWidget* parent) -> std::optional<QString> {
    const QString picked = core::widgets::pickExistingFolder(
        parent, configFieldText(parent, "plugin_manager.analysis.config.pick_directory", "选择目录"));
    // An empty path means that no folder was chosen. It becomes none, because an empty string
    // passed on as a value would clear the directory.
    if (picked.isEmpty()) {
      return std::nullopt;
    }
    return picked;
  };
}

ConfigDirectoryField::ConfigDirectoryField(const QString& label, const QString& path, const QString& description,
                                           ConfigFolderPicker picker, QWidget* parent)
    : ConfigFieldFrame(label, description, parent), picker_(std::move(picker)) {
  // The frame takes a single control, so the path and both buttons share one holder widget.
  auto* holder = new QWidget(this);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::xs);
  edit_ = new QLineEdit(holder);
  // The path can only come from the picker or the clear button. Read-only still leaves the edit
  // enabled, so it receives the clicks that eventFilter turns into opening the picker.
  edit_->setReadOnly(true);
  edit_->setAccessibleName(label);
  edit_->setPlaceholderText(
      configFieldText(this, "plugin_manager.analysis.config.directory_hint", "点击右侧按钮选择目录"));
  edit_->installEventFilter(this);
  row->addWidget(edit_, 1);
  folder_ = core::widgets::pageIconButton(QStringLiteral("folder_open"),
                         configFieldText(this, "plugin_manager.analysis.config.pick_directory", "选择目录"), holder, {}, 20);
  clear_ = core::widgets::pageIconButton(QStringLiteral("clear"), configFieldText(this, "plugin_manager.analysis.config.clear", "清除"),
                        holder, {}, 20);
  row->addWidget(folder_);
  row->addWidget(clear_);
  setControl(holder);
  connect(folder_, &QToolButton::clicked, this, &ConfigDirectoryField::pick);
  connect(clear_, &QToolButton::clicked, this, [this] {
    // Shows the empty path before reporting it, so the clear button is already hidden when
    // receivers of the signal run.
    show(QString());
    emit valueChanged(QString());
  });
  show(path);
}

// Reached from the folder button and from a click on the path. Without a picker, or when the
// picker returns none, the shown path stays and nothing is reported.
void ConfigDirectoryField::pick() {
  if (!picker_) {
    return;
  }
  if (const auto picked = picker_(this)) {
    show(*picked);
    emit valueChanged(*picked);
  }
}

// The one place that sets the path text, so the clear button is offered exactly when there is a
// path to clear. It reports nothing; callers that act for the user emit valueChanged themselves.
void ConfigDirectoryField::show(const QString& path) {
  edit_->setText(path);
  clear_->setVisible(!path.isEmpty());
}

bool ConfigDirectoryField::eventFilter(QObject* watched, QEvent* event) {
  // The picker opens on release, and returning true keeps that release from the line edit. Other
  // events, and clicks on a disabled edit, take the normal path.
  if (watched == edit_ && event->type() == QEvent::MouseButtonRelease && edit_->isEnabled()) {
    pick();
    return true;
  }
  return ConfigFieldFrame::eventFilter(watched, event);
}

ConfigLanguageDropdownField::ConfigLanguageDropdownField(const QString& label, const QString& code,
                                                         const QString& description, bool autoOffered, QWidget* parent)
    : ConsumerWidget(parent), code_(code), autoOffered_(autoOffered) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  column->setSpacing(Spacing::xs);
  column->addWidget(core::widgets::pageLabel(label, core::theme::TextRole::labelLarge, this));
  column->addWidget(core::widgets::pageLabel(description, core::theme::TextRole::bodySmall, this, "secondary", true));
  // Created without a parent; addLayout hands it to the column. It holds whichever content
  // updateView last built, below the fixed label and description.
  slot_ = new QVBoxLayout;
  column->addLayout(slot_);
  label_ = label;
}

void ConfigLanguageDropdownField::updateView() {
  const auto languages = watch(supportedLanguagesProvider);
  const auto kind = asyncKindOf(languages);
  const int next = static_cast<int>(kind);
  // A repeated loading or error state keeps its content, since rebuilding would take the focus and
  // cursor from a user typing a code in the free text field. Data is rebuilt even after data,
  // because the list itself may have changed.
  if (next == shownKind_ && kind != AsyncKind::data) {
    return;
  }
  shownKind_ = next;
  // Both pointers are cleared before the content is replaced. setValue tests them to learn which
  // control is present and must not reach one from the previous state.
  combo_ = nullptr;
  free_ = nullptr;
  QWidget* content = nullptr;
  if (kind == AsyncKind::loading) {
    content = configNoteBox(this, StatusTone::neutral, {},
                            configFieldText(this, "plugin_manager.analysis.config.languages_loading", "加载语言列表..."),
                            true);
  } else if (kind == AsyncKind::error) {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(Insets::none);
    column->addWidget(configNoteBox(
        holder, StatusTone::warning, QStringLiteral("warning"),
        configFieldText(this, "plugin_manager.analysis.config.languages_failed", "无法加载语言列表"), false));
    // Without a list the code can still be typed. The edit starts with the stored code itself and
    // not with a fallback.
    free_ = new QLineEdit(code_, holder);
    free_->setAccessibleName(label_);
    free_->setPlaceholderText(
        configFieldText(this, "plugin_manager.analysis.config.language_hint", "输入语言代码，如 zh、en、ja"));
    connect(free_, &QLineEdit::textEdited, this, [this](const QString& text) {
      // Remembers the typed code, so if the list loads later, the new drop-down starts from it: a
      // typed "en" is selected when "en" is listed.
      code_ = text;
      emit valueChanged(text);
    });
    column->addWidget(free_);
    content = holder;
  } else {
    combo_ = new QComboBox(this);
    core::widgets::setComboBoxTitle(combo_, label_);
    // The width follows from 12 characters plus an icon and not from the longest entry, so a long
    // name cannot widen the form.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(12);
    // Must agree with the flag passed to configShownLanguage, which may return "auto" only when
    // this item exists.
    if (autoOffered_) {
      combo_->addItem(configFieldText(this, "plugin_manager.analysis.config.language_auto", "自动检测 (auto)"),
                      QStringLiteral("auto"));  // visible-text-ok: the item value, not shown
    }
    const QColor loadedColor = core::theme::toQColor(core::theme::ThemeContextX::statusVisual(this).success);
    for (const auto& language : languages.requireValue()) {
      const QString text = language.name + QStringLiteral(" (") + language.code + QStringLiteral(")");
      if (language.isLoaded) {
        combo_->addItem(core::theme::MaterialIcons::icon(QStringLiteral("check"), loadedColor, 14), text, language.code);
      } else {
        combo_->addItem(text, language.code);
      }
    }
    // Keeps the list for setValue, which has to apply the same fallback rule outside a provider
    // update.
    languages_ = languages.requireValue();
    // The shown code may differ from code_: a stored "pt" that is not listed shows "auto" when
    // that is offered. code_ keeps "pt", so a later list that contains it selects it. With an
    // empty list and no auto, the result "zh" has no item and nothing is selected.
    const QString shown = configShownLanguage(code_, languages_, autoOffered_);
    combo_->setCurrentIndex(combo_->findData(shown));
    connect(combo_, &QComboBox::activated, this, [this](int i) {
      code_ = combo_->itemData(i).toString();
      emit valueChanged(code_);
    });
    content = combo_;
  }
  replaceShown(slot_, shown_, content);
}

// Stores the code in any state. While the list is loading there is no control to set, and the next
// updateView reads code_ when it builds one.
void ConfigLanguageDropdownField::setValue(const QString& code) {
  code_ = code;
  if (combo_ != nullptr) {
    combo_->setCurrentIndex(combo_->findData(configShownLanguage(code_, languages_, autoOffered_)));
  }
  // After typing, code_ already equals the text, so the report coming back does not call setText,
  // which would move the cursor to the end.
  if (free_ != nullptr && free_->text() != code_) {
    free_->setText(code_);
  }
}

ConfigFastTextModelDropdownField::ConfigFastTextModelDropdownField(const QString& label, const QString& modelId,
                                                                   const QString& description, QWidget* parent)
    : ConsumerWidget(parent), modelId_(modelId) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  column->setSpacing(Spacing::xs);
  column->addWidget(core::widgets::pageLabel(label, core::theme::TextRole::labelLarge, this));
  column->addWidget(core::widgets::pageLabel(description, core::theme::TextRole::bodySmall, this, "secondary", true));
  slot_ = new QVBoxLayout;
  column->addLayout(slot_);
  label_ = label;
}

// Rebuilds on each update, also when the state is the same. None of its contents holds typed text,
// and the chosen id survives in modelId_.
void ConfigFastTextModelDropdownField::updateView() {
  const auto models = watch(fastTextModelsProvider);
  combo_ = nullptr;
  QWidget* content = nullptr;
  switch (asyncKindOf(models)) {
    case AsyncKind::loading:
      content = configNoteBox(
          this, StatusTone::neutral, {},
          configFieldText(this, "plugin_manager.analysis.config.models_loading", "加载模型列表..."), true);
      break;
    case AsyncKind::error:
      content = configNoteBox(
          this, StatusTone::error, QStringLiteral("error"),
          configFieldText(this, "plugin_manager.analysis.config.models_failed", "加载模型列表失败"), false);
      break;
    case AsyncKind::data: {
      const auto installed = configInstalledModels(models.requireValue());
      // A list that loaded but has no installed model shows a note instead of an empty drop-down.
      // combo_ stays null, so setValue then only remembers the id.
      if (installed.isEmpty()) {
        content = configNoteBox(this, StatusTone::warning, QStringLiteral("warning"),
                                configFieldText(this, "plugin_manager.analysis.config.models_none_installed",
                                                "暂无已安装的 FastText 模型，请先在\"模型管理\"页面下载"),
                                false);
        break;
      }
      combo_ = new QComboBox(this);
      core::widgets::setComboBoxTitle(combo_, label_);
      combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      combo_->setMinimumContentsLength(12);
      for (const auto& model : installed) {
        // A model without a display name is listed under its id, so the entry is never just a
        // size.
        const QString name = model.displayName.isEmpty() ? model.modelId : model.displayName;
        combo_->addItem(name + QStringLiteral("  ·  ") + model.formattedSize(), model.modelId);
      }
      // Set together with combo_, so whenever setValue finds a drop-down, installed_ is the list
      // it was filled from.
      installed_ = installed;
      // The list is not empty here, so configShownModel has a result and the empty string is not
      // used. A stored model that is not installed shows the first installed one, without a report
      // and without changing modelId_.
      combo_->setCurrentIndex(combo_->findData(configShownModel(modelId_, installed).value_or(QString())));
      connect(combo_, &QComboBox::activated, this, [this](int i) {
        modelId_ = combo_->itemData(i).toString();
        emit valueChanged(modelId_);
      });
      content = combo_;
      break;
    }
  }
  replaceShown(slot_, shown_, content);
}

// Applies the same rule as updateView to the kept list. Without a drop-down the id waits in
// modelId_ until the models arrive.
void ConfigFastTextModelDropdownField::setValue(const QString& modelId) {
  modelId_ = modelId;
  if (combo_ != nullptr) {
    combo_->setCurrentIndex(combo_->findData(configShownModel(modelId_, installed_).value_or(QString())));
  }
}

}  // namespace features::plugin_manager::analysis
