/*
 * Builds collapsible cards that edit an AnalysisRuntimeConfig, one card per section of the config.
 * A card starts as a header only; the first expand makes its field container and runs the card's
 * build function, and later expands or rebuild() run that same function again to push current
 * values into the widgets already made. Values flow in through inputs.working() and out through
 * inputs.update(), which receives a small closure that changes one member of the config. The slots
 * object ties the passes together: it holds the layout and a map from object name to field, so its
 * layout has to be set before a build function runs.
 */
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_cards.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QToolButton>

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using Column = ConfigFieldSlots;

// The key is plain ASCII, but the fallback holds Chinese text from this source, so it has to be
// decoded as UTF-8; fromLatin1 would turn each of its bytes into a separate character. The context
// widget is handed on to pmText for the lookup.
QString cardText(const QWidget* context, const char* key, const char* fallback) {
  return pmText(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// One field per call; each names its key prefix, label and description texts.
struct FieldTexts final {
  // These are bare pointers that own nothing. The callers fill them with string literals, which
  // live for the whole program, so a FieldTexts may be copied or captured freely.
  const char* labelKey;
  const char* label;
  // Set this to null together with description when a field has no help text, as the dictionary
  // toggles do.
  const char* descriptionKey;
  const char* description;
};

QString fieldLabel(const QWidget* c, const FieldTexts& t) { return cardText(c, t.labelKey, t.label); }
QString fieldDescription(const QWidget* c, const FieldTexts& t) {
  // Only description is tested. A null there gives an empty string and skips cardText, so the null
  // key beside it is not looked up.
  return t.description == nullptr ? QString() : cardText(c, t.descriptionKey, t.description);
}

// The field of `name` is made the first time and shown the value on every later pass.
template <class Field, class Make>
void place(Column* column, const char* name, Make make, const auto& value) {
  // An unknown name yields a null pointer from the map, and qobject_cast passes null through, so
  // the first pass falls to the creation branch below. The name must be unique within a card: a
  // second field of the same type under a used name would not be made, and its value would land in
  // the first one.
  if (auto* kept = qobject_cast<Field*>(column->made.value(QString::fromLatin1(name)))) {
    // Only the value is refreshed. The label, description and signal connection stay as they were
    // when the field was made, and make is not called again, so a second pass does not connect
    // twice.
    kept->setValue(value);
    return;
  }
  // make runs here, before place returns, which is why the callers' lambdas can capture their
  // locals by reference. The starting value goes in through the field's constructor, so setValue
  // is not needed on this pass.
  Field* field = make();
  column->made.insert(QString::fromLatin1(name), field);
  // Fields are appended, so the order of calls in a build function on the first pass fixes their
  // order on screen. Later passes do not move them.
  column->layout->addWidget(field);
}

// Adds or refreshes a whole-number field. The caller's set function names the one config member to
// write; the field knows nothing about the config. The same objectName serves as the key in the
// map and as the name of the inner edit widget.
template <class Setter>
void addInt(Column* column, QWidget* parent, const ConfigCardInputs& in, const FieldTexts& t, int value,
            const char* objectName, Setter set) {
  place<ConfigIntField>(column, objectName, [&] {
    auto* field = new ConfigIntField(fieldLabel(parent, t), value, fieldDescription(parent, t), parent);
    field->edit()->setObjectName(QString::fromLatin1(objectName));
    // The slot outlives this call, so it copies update and set instead of holding the reference to
    // in. Entering 30 for the idle timeout calls update with a closure that sets
    // general.idleTimeoutMinutes to 30 and touches no other member, so edits made through other
    // fields are not overwritten by a stale copy of the section.
    QObject::connect(field, &ConfigIntField::valueChanged, parent,
                     [update = in.update, set](qint32 v) { update([set, v](AnalysisRuntimeConfig& c) { set(c, v); }); });
    return field;
  }, value);
}

// Works like addInt, but the object name goes on the toggle inside the field's row, so a lookup by
// that name finds the switch and not the surrounding field.
template <class Setter>
void addBool(Column* column, QWidget* parent, const ConfigCardInputs& in, const FieldTexts& t, bool value,
             const char* objectName, Setter set) {
  place<ConfigBoolField>(column, objectName, [&] {
    auto* field = new ConfigBoolField(fieldLabel(parent, t), value, fieldDescription(parent, t), parent);
    field->row()->toggle()->setObjectName(QString::fromLatin1(objectName));
    QObject::connect(field, &ConfigBoolField::valueChanged, parent,
                     [update = in.update, set](bool v) { update([set, v](AnalysisRuntimeConfig& c) { set(c, v); }); });
    return field;
  }, value);
}

// Differs from addInt in passing in.picker to the field. The picker matters only on the first
// pass, since a kept field is given nothing but its new value.
template <class Setter>
void addDirectory(Column* column, QWidget* parent, const ConfigCardInputs& in, const FieldTexts& t,
                  const QString& value, const char* objectName, Setter set) {
  place<ConfigDirectoryField>(column, objectName, [&] {
    auto* field = new ConfigDirectoryField(fieldLabel(parent, t), value, fieldDescription(parent, t), in.picker, parent);
    field->edit()->setObjectName(QString::fromLatin1(objectName));
    QObject::connect(field, &ConfigDirectoryField::valueChanged, parent, [update = in.update, set](const QString& v) {
      // s is a copy of the string. The signal's argument is a reference that may be gone once the
      // slot returns, so the closure carries its own value in case update keeps it for later.
      update([set, s = v](AnalysisRuntimeConfig& c) { set(c, s); });
    });
    return field;
  }, value);
}

// autoOffered is fixed when the field is made; a later pass with a different flag would not change
// the kept dropdown.
template <class Setter>
void addLanguage(Column* column, QWidget* parent, const ConfigCardInputs& in, const FieldTexts& t,
                 const QString& value, bool autoOffered, const char* objectName, Setter set) {
  place<ConfigLanguageDropdownField>(column, objectName, [&] {
    auto* field = new ConfigLanguageDropdownField(fieldLabel(parent, t), value, fieldDescription(parent, t),
                                                  autoOffered, parent);
    // The object name is set on the field itself here, not on an inner widget as for the int, bool
    // and directory fields.
    field->setObjectName(QString::fromLatin1(objectName));
    QObject::connect(field, &ConfigLanguageDropdownField::valueChanged, parent,
                     [update = in.update, set](const QString& v) {
                       update([set, s = v](AnalysisRuntimeConfig& c) { set(c, s); });
                     });
    return field;
  }, value);
}

// A missing section is read as a default-constructed one, so the card has values to show without
// adding the section to the config. The setters go through analysisConfigSection because the
// member they write to is an optional.
void buildGeneral(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const auto g = in.working().general.value_or(AnalysisGeneralConfig{});
  addLanguage(column, parent, in, {"plugin_manager.analysis.config.default_language", "默认语言", "plugin_manager.analysis.config.default_language_desc", "\"auto\" 表示自动检测"}, g.defaultLanguage, true,
              "analysis_config_default_language",
              [](AnalysisRuntimeConfig& c, const QString& v) { analysisConfigSection(c.general).defaultLanguage = v; });
  addBool(column, parent, in, {"plugin_manager.analysis.config.auto_detect", "启用自动语言检测", "plugin_manager.analysis.config.auto_detect_desc", "开启后优先尝试检测文本语言"}, g.autoDetect,
          "analysis_config_auto_detect",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.general).autoDetect = v; });
  // The number is passed on as typed, with no clamping here, because zero and negative values have
  // a meaning of their own: they turn idle unloading off.
  addInt(column, parent, in, {"plugin_manager.analysis.config.idle_timeout_minutes", "模型空闲卸载时间（分钟）", "plugin_manager.analysis.config.idle_timeout_minutes_desc", "0 或负数表示禁用空闲卸载"},
         g.idleTimeoutMinutes, "analysis_config_idle_timeout_minutes",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.general).idleTimeoutMinutes = v; });
}

// The section is read afresh on each pass, so the fields show what working() returns at that
// moment and not what it held when the card was first opened.
void buildTokenize(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const auto t = in.working().tokenize.value_or(AnalysisTokenizeConfig{});
  addBool(column, parent, in, {"plugin_manager.analysis.config.include_pos", "返回词性标注 (POS)", "plugin_manager.analysis.config.include_pos_desc", "输出中是否附带词性信息"}, t.includePos,
          "analysis_config_include_pos",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.tokenize).includePos = v; });
  addBool(column, parent, in, {"plugin_manager.analysis.config.include_stopwords", "保留停用词", "plugin_manager.analysis.config.include_stopwords_desc", "输出中是否包含停用词"}, t.includeStopwords,
          "analysis_config_include_stopwords",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.tokenize).includeStopwords = v; });
  addInt(column, parent, in, {"plugin_manager.analysis.config.min_token_length", "最小 token 长度", "plugin_manager.analysis.config.min_token_length_desc", "小于该长度的 token 将被过滤"},
         t.minTokenLength, "analysis_config_min_token_length",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.tokenize).minTokenLength = v; });
  addInt(column, parent, in, {"plugin_manager.analysis.config.max_token_length", "最大 token 长度", "plugin_manager.analysis.config.max_token_length_desc", "大于该长度的 token 将被截断或过滤"},
         t.maxTokenLength, "analysis_config_max_token_length",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.tokenize).maxTokenLength = v; });
}

// The mode field is placed directly because it takes an int and reports an AnalysisChunkMode,
// which fits none of the add helpers.
void buildChunking(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const auto k = in.working().chunking.value_or(AnalysisChunkingConfig{});
  const FieldTexts modeTexts{"plugin_manager.analysis.config.chunk_mode", "切分策略", "plugin_manager.analysis.config.chunk_mode_desc", "选择文本切分的策略"};
  place<ConfigChunkModeField>(column, "analysis_config_chunk_mode", [&] {
    // The enum is cast to int on the way in, and again for the refresh value below. No cast back
    // is needed in the slot, since the signal already carries the enum. Both casts must read the
    // same member, or a reopened card would show something other than the first opening did.
    auto* mode = new ConfigChunkModeField(fieldLabel(parent, modeTexts), static_cast<int>(k.mode),
                                          fieldDescription(parent, modeTexts), parent);
    mode->combo()->setObjectName(QStringLiteral("analysis_config_chunk_mode"));
    QObject::connect(mode, &ConfigChunkModeField::valueChanged, parent, [update = in.update](AnalysisChunkMode v) {
      update([v](AnalysisRuntimeConfig& c) { analysisConfigSection(c.chunking).mode = v; });
    });
    return mode;
  }, static_cast<int>(k.mode));
  // Chunk size stays visible in every mode. Its description tells the user that it takes effect
  // only with fixed-size splitting.
  addInt(column, parent, in, {"plugin_manager.analysis.config.chunk_size", "目标 chunk 大小", "plugin_manager.analysis.config.chunk_size_desc", "在固定大小切分模式下生效"}, k.chunkSize,
         "analysis_config_chunk_size",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.chunking).chunkSize = v; });
  addInt(column, parent, in, {"plugin_manager.analysis.config.overlap_size", "重叠大小", "plugin_manager.analysis.config.overlap_size_desc", "相邻 chunk 的重叠字符数"}, k.overlapSize,
         "analysis_config_overlap_size",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.chunking).overlapSize = v; });
}

// Mixes two directly placed fields with two added by helpers. They share one column and one name
// map, so their order on screen is still the order of the calls.
void buildLangDetect(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const auto l = in.working().langDetect.value_or(AnalysisLangDetectConfig{});
  const FieldTexts modelTexts{"plugin_manager.analysis.config.detect_model", "检测模型", "plugin_manager.analysis.config.detect_model_desc", "选择用于语言检测的 FastText 模型"};
  place<ConfigFastTextModelDropdownField>(column, "analysis_config_detect_model", [&] {
    auto* model = new ConfigFastTextModelDropdownField(fieldLabel(parent, modelTexts), l.model,
                                                       fieldDescription(parent, modelTexts), parent);
    model->setObjectName(QStringLiteral("analysis_config_detect_model"));
    QObject::connect(model, &ConfigFastTextModelDropdownField::valueChanged, parent,
                     [update = in.update](const QString& v) {
                       // The setter is written inline as this field type is used once. As in the
                       // helpers, the closure owns its copy of the string.
                       update([s = v](AnalysisRuntimeConfig& c) { analysisConfigSection(c.langDetect).model = s; });
                     });
    return model;
  }, l.model);
  const FieldTexts thresholdTexts{"plugin_manager.analysis.config.confidence_threshold", "置信度阈值", "plugin_manager.analysis.config.confidence_threshold_desc", "0~1，低于阈值则使用回退语言"};
  place<ConfigDoubleField>(column, "analysis_config_confidence_threshold", [&] {
    auto* threshold = new ConfigDoubleField(fieldLabel(parent, thresholdTexts), l.confidenceThreshold,
                                            fieldDescription(parent, thresholdTexts), parent);
    threshold->edit()->setObjectName(QStringLiteral("analysis_config_confidence_threshold"));
    // The slot takes a double, so the threshold reaches the config without passing through an
    // integer; a value such as 0.65 would otherwise be cut to 0.
    QObject::connect(threshold, &ConfigDoubleField::valueChanged, parent, [update = in.update](double v) {
      update([v](AnalysisRuntimeConfig& c) { analysisConfigSection(c.langDetect).confidenceThreshold = v; });
    });
    return threshold;
  }, l.confidenceThreshold);
  addInt(column, parent, in, {"plugin_manager.analysis.config.min_text_length", "最小文本长度", "plugin_manager.analysis.config.min_text_length_desc", "小于该长度的文本跳过检测"}, l.minTextLength,
         "analysis_config_min_text_length",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.langDetect).minTextLength = v; });
  // Passes false for autoOffered, unlike the default language in the general card, since this
  // value is used once detection has already failed.
  addLanguage(column, parent, in, {"plugin_manager.analysis.config.fallback_language", "回退语言", "plugin_manager.analysis.config.fallback_language_desc", "检测失败时使用的语言"}, l.fallbackLanguage,
              false, "analysis_config_fallback_language",
              [](AnalysisRuntimeConfig& c, const QString& v) { analysisConfigSection(c.langDetect).fallbackLanguage = v; });
}

// An empty directory is a valid value that stands for the default location, so it is stored as it
// is and not replaced with a path here.
void buildModelSelection(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const auto m = in.working().models.value_or(AnalysisModelSelectionConfig{});
  addBool(column, parent, in, {"plugin_manager.analysis.config.preload_models", "启动时预加载模型", "plugin_manager.analysis.config.preload_models_desc", "减少首次请求延迟，但启动更慢"},
          m.preloadModels, "analysis_config_preload_models",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.models).preloadModels = v; });
  addDirectory(column, parent, in, {"plugin_manager.analysis.config.models_dir", "模型存储目录", "plugin_manager.analysis.config.models_dir_desc", "为空使用默认目录"}, m.modelsDir,
               "analysis_config_models_dir",
               [](AnalysisRuntimeConfig& c, const QString& v) { analysisConfigSection(c.models).modelsDir = v; });
}

void buildModelDownload(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const FieldTexts t{"plugin_manager.analysis.config.model_mirror", "下载镜像", "plugin_manager.analysis.config.model_mirror_desc", "选择模型下载镜像源"};
  // Taken out before place because it is used twice: by the constructor on the first pass and by
  // setValue on later ones.
  const QString value = in.working().modelDownload.value_or(AnalysisModelDownloadConfig{}).modelMirror;
  place<ConfigMirrorDropdownField>(column, "analysis_config_model_mirror", [&] {
    auto* mirror = new ConfigMirrorDropdownField(fieldLabel(parent, t), value, fieldDescription(parent, t), parent);
    mirror->combo()->setObjectName(QStringLiteral("analysis_config_model_mirror"));
    QObject::connect(mirror, &ConfigMirrorDropdownField::valueChanged, parent, [update = in.update](const QString& v) {
      update([s = v](AnalysisRuntimeConfig& c) { analysisConfigSection(c.modelDownload).modelMirror = s; });
    });
    return mirror;
  }, value);
}

void buildDictionary(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const auto d = in.working().dictionary.value_or(AnalysisDictionaryConfig{});
  // Both description pointers are null, so fieldDescription returns an empty string for this
  // toggle and the next two.
  addBool(column, parent, in, {"plugin_manager.analysis.config.enable_custom_dictionary", "启用自定义词典", nullptr, nullptr}, d.enableCustomDictionary,
          "analysis_config_enable_custom_dictionary",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.dictionary).enableCustomDictionary = v; });
  addBool(column, parent, in, {"plugin_manager.analysis.config.enable_custom_stopwords", "启用自定义停用词", nullptr, nullptr}, d.enableCustomStopwords,
          "analysis_config_enable_custom_stopwords",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.dictionary).enableCustomStopwords = v; });
  addBool(column, parent, in, {"plugin_manager.analysis.config.enable_synonyms", "启用同义词词典", nullptr, nullptr}, d.enableSynonyms,
          "analysis_config_enable_synonyms",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.dictionary).enableSynonyms = v; });
  addDirectory(column, parent, in, {"plugin_manager.analysis.config.dictionary_cache_dir", "词典缓存目录", "plugin_manager.analysis.config.dictionary_cache_dir_desc", "为空使用默认缓存目录"},
               d.dictionaryCacheDir, "analysis_config_dictionary_cache_dir",
               [](AnalysisRuntimeConfig& c, const QString& v) { analysisConfigSection(c.dictionary).dictionaryCacheDir = v; });
}

void buildSpacy(Column* column, QWidget* parent, const ConfigCardInputs& in) {
  const auto s = in.working().spacy.value_or(AnalysisSpacyRuntimeConfig{});
  addInt(column, parent, in, {"plugin_manager.analysis.config.max_instances", "最大并发实例数", "plugin_manager.analysis.config.max_instances_desc", "建议最小值为 1"}, s.maxInstances,
         "analysis_config_max_instances",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.spacy).maxInstances = v; });
  // This timeout is in seconds and belongs to the spacy section, while the one in the general card
  // is in minutes: five minutes is 300 here and 5 there. Zero or less is left for the server to
  // interpret.
  addInt(column, parent, in, {"plugin_manager.analysis.config.idle_timeout_seconds", "空闲卸载时间（秒）", "plugin_manager.analysis.config.idle_timeout_seconds_desc", "0 或负数由服务端决定默认行为"},
         s.idleTimeoutSeconds, "analysis_config_idle_timeout_seconds",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.spacy).idleTimeoutSeconds = v; });
  addBool(column, parent, in, {"plugin_manager.analysis.config.enable_memory_limit", "启用内存限制", nullptr, nullptr}, s.enableMemoryLimit,
          "analysis_config_enable_memory_limit",
          [](AnalysisRuntimeConfig& c, bool v) { analysisConfigSection(c.spacy).enableMemoryLimit = v; });
  // Placed whether or not the limit is enabled, so switching the toggle does not change the layout
  // and the number entered is kept.
  addInt(column, parent, in, {"plugin_manager.analysis.config.max_memory_mb", "单实例内存上限（MB）", "plugin_manager.analysis.config.max_memory_mb_desc", "仅当启用内存限制时生效"}, s.maxMemoryMb,
         "analysis_config_max_memory_mb",
         [](AnalysisRuntimeConfig& c, qint32 v) { analysisConfigSection(c.spacy).maxMemoryMb = v; });
}

// One row of the card table. The rows are filled by position, so the order of these members must
// match the initializers in buildAnalysisConfigCards.
struct CardTexts final {
  const char* name;
  const char* icon;
  const char* titleKey;
  const char* title;
  const char* subtitleKey;
  const char* subtitle;
  // Has the same parameters as the build functions above, and may run many times on one card, so a
  // function stored here has to be repeatable. Going through place gives it that.
  ConfigCardBase::BuildFields build;
};

}  // namespace

// Makes the header only. The build function and inputs are stored for the first expand, so a card
// that is not opened creates no field widgets.
ConfigCardBase::ConfigCardBase(const QString& objectName, const QString& icon, const QString& title,
                               const QString& subtitle, BuildFields build, ConfigCardInputs inputs, QWidget* parent)
    : QWidget(parent), build_(std::move(build)), inputs_(std::move(inputs)) {
  setObjectName(objectName);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  column_->setSpacing(Spacing::xs);
  header_ = new QToolButton(this);
  header_->setObjectName(objectName + QStringLiteral("_header"));
  header_->setAutoRaise(true);
  // The button has no text of its own, because the title is a child label. Without this name a
  // screen reader would have nothing to announce for it.
  header_->setAccessibleName(title);
  header_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::md));
  row->setSpacing(Spacing::lg);
  row->addWidget(core::widgets::pageIcon(icon, 22,
                        [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).primary); },
                        header_));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::none);
  auto* titleLabel = core::widgets::pageLabel(title, core::theme::TextRole::titleSmall, header_);
  // font() gives read-only access, so a copy is changed and set back. This keeps the size and
  // family the label got from its text role.
  QFont bold = titleLabel->font();
  bold.setBold(true);
  titleLabel->setFont(bold);
  texts->addWidget(titleLabel);
  texts->addWidget(core::widgets::pageLabel(subtitle, core::theme::TextRole::bodySmall, header_, "secondary"));
  row->addLayout(texts, 1);
  chevron_ = core::widgets::pageIcon(QStringLiteral("expand_more"), 22,
                    [](const QWidget* w) {
                      return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).onSurfaceVariant);
                    },
                    header_);
  row->addWidget(chevron_);
  // Lets the mouse pass through the icons and labels so that the button itself gets hover and
  // clicks across the whole header. This has to run after the last child is added; a widget added
  // later would not get the attribute.
  for (auto* child : header_->findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // QToolButton works out its size hint from its own icon and text and ignores a layout placed
  // inside it. With the fixed vertical policy the row would be squeezed, so the height is taken
  // from the layout once it is full.
  header_->setMinimumHeight(row->sizeHint().height());
  column_->addWidget(header_);
  connect(header_, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

void ConfigCardBase::setExpanded(bool expanded) {
  // Besides saving work, this check protects the collapse branch: a card can only be collapsed
  // after an expand, and an expand makes fields_, so hide() has a widget to act on.
  if (expanded == isExpanded()) {
    return;
  }
  expanded_ = expanded;
  // The arrow is drawn again with the scheme colour in force now, at the same 22 pixels as the
  // icon made in the constructor, so the header does not shift when it toggles.
  chevron_->setPixmap(core::theme::MaterialIcons::icon(expanded ? QStringLiteral("expand_less")
                                                                : QStringLiteral("expand_more"),
                                                       core::theme::toQColor(
                                                           core::theme::ThemeContextX::scheme(this).onSurfaceVariant),
                                                       22)
                          .pixmap(22, 22));
  if (!expanded) {
    // The container is hidden, not deleted. The map in slots_ keeps pointers to the fields, and
    // the next expand relies on them.
    fields_->hide();
    return;
  }
  if (fields_ == nullptr) {
    // This widget is the parent of the fields and the context of their connections, so both go
    // away with the card.
    fields_ = new QWidget(this);
    auto* fieldColumn = new QVBoxLayout(fields_);
    fieldColumn->setContentsMargins(Spacing::xs, Spacing::none, Spacing::xs, Spacing::md);
    fieldColumn->setSpacing(Spacing::md);
    // Must come before build_, because place adds new fields through this pointer.
    slots_.layout = fieldColumn;
    column_->addWidget(fields_);
  }
  // Made on the first opening; every later one shows the working copy on the same fields.
  build_(&slots_, fields_, inputs_);
  // Shown after the build, so a reopened card already has the current values when it appears.
  fields_->show();
}

// Call this after the working copy changes by some way other than the card's own fields. A
// collapsed card is skipped, since its next expand runs the build function anyway; fields_ exists
// whenever the card is open.
void ConfigCardBase::rebuild() {
  if (isExpanded()) {
    build_(&slots_, fields_, inputs_);
  }
}

void ConfigCardBase::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  QPainterPath path;
  // A pen 1 wide is centred on the path, so the half-pixel inset puts the outline on whole pixels
  // inside the widget. At a width of 200 the path runs from 0.5 to 199.5 and the right edge covers
  // 199 to 200.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(path, core::theme::toQColor(scheme.surfaceContainerLow));
  // The outline comes after the fill, which would otherwise cover its inner half. The painter has
  // no brush set, so drawPath strokes the border without filling again.
  painter.setPen(QPen(core::theme::toQColor(scheme.outlineVariant), 1));
  painter.drawPath(path);
}

// Returns the cards in table order. They belong to parent, so the pointers are valid only while it
// lives and the caller must not delete them on its own behalf. Adding them to a layout is left to
// the caller.
std::vector<ConfigCardBase*> buildAnalysisConfigCards(QWidget* parent, const ConfigCardInputs& inputs) {
  const std::vector<CardTexts> cards{
      {"general", "settings", "plugin_manager.analysis.config.card_general", "通用配置", "plugin_manager.analysis.config.card_general_subtitle", "与具体模型无关的通用设置", buildGeneral},
      {"tokenize", "text_fields", "plugin_manager.analysis.config.card_tokenize", "分词配置", "plugin_manager.analysis.config.card_tokenize_subtitle", "影响分词/解析接口的输出", buildTokenize},
      {"chunking", "content_cut", "plugin_manager.analysis.config.card_chunking", "文本切分配置", "plugin_manager.analysis.config.card_chunking_subtitle", "影响 chunk/split 类接口", buildChunking},
      {"lang_detect", "language", "plugin_manager.analysis.config.card_lang_detect", "语言检测配置", "plugin_manager.analysis.config.card_lang_detect_subtitle", "FastText 语言检测相关设置", buildLangDetect},
      {"models", "model_training", "plugin_manager.analysis.config.card_models", "模型选择配置", "plugin_manager.analysis.config.card_models_subtitle", "模型选择与激活", buildModelSelection},
      {"model_download", "cloud_download", "plugin_manager.analysis.config.card_model_download", "模型下载配置", "plugin_manager.analysis.config.card_model_download_subtitle", "在线下载/镜像设置", buildModelDownload},
      {"dictionary", "menu_book", "plugin_manager.analysis.config.card_dictionary", "词典配置", "plugin_manager.analysis.config.card_dictionary_subtitle", "自定义词典、停用词、同义词设置", buildDictionary},
      {"spacy", "memory", "plugin_manager.analysis.config.card_spacy", "SpaCy 运行时配置", "plugin_manager.analysis.config.card_spacy_subtitle", "控制并发与内存占用", buildSpacy},
  };
  std::vector<ConfigCardBase*> built;
  for (const auto& card : cards) {
    // The name becomes part of the object names: "general" gives analysis_config_general_card, and
    // its header gets analysis_config_general_card_header. Title and subtitle are resolved once,
    // here, and each card keeps its own copy of inputs.
    built.push_back(new ConfigCardBase(
        QStringLiteral("analysis_config_%1_card").arg(QString::fromLatin1(card.name)), QString::fromLatin1(card.icon),
        cardText(parent, card.titleKey, card.title), cardText(parent, card.subtitleKey, card.subtitle), card.build,
        inputs, parent));
  }
  return built;
}

}  // namespace features::plugin_manager::analysis
