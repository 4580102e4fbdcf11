/*
 * Turns provider data into Qt widgets for the settings pages: coloured labels and badges, icon
 * tiles, a validation report card, a tool capability editor and a list of declared capabilities.
 * The three larger widgets share one pattern: the constructor builds a skeleton of empty children,
 * stores pointers to them and ends with show(), which fills in texts, colours and visibility. A
 * later show() with a new report, entry or text table runs the same path over the same children.
 * Colours are read from the theme at the moment of the call, so widgets styled through these
 * helpers need another call to take new ones.
 */
#include "features/agent/settings/presentation/providers/provider_views.h"

#include "core/theme/spacing.h"
#include "core/widgets/keyed_rows.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Hands the whole optional table to tr() with the fallback carried by the key, so callers need no
// test for a table that is absent.
QString providerText(const ProviderTable& table, const ProviderTextKey& text, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(table, text.key, text.fallback, args);
}

// Draws on two palettes: the accent tones come from the colour scheme, the others from the status
// visuals. Nothing is cached here, so the result belongs to the theme in force for the context
// widget at the time of the call.
QColor providerToneColour(const QWidget* context, ProviderTone tone) {
  const auto& scheme = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (tone) {
    case ProviderTone::primary: return toQColor(scheme.primary);
    case ProviderTone::secondary: return toQColor(scheme.secondary);
    case ProviderTone::tertiary: return toQColor(scheme.tertiary);
    case ProviderTone::success: return toQColor(status.success);
    case ProviderTone::info: return toQColor(status.info);
    case ProviderTone::warning: return toQColor(status.warning);
    case ProviderTone::error: return toQColor(status.error);
    case ProviderTone::neutral: break;
  }
  // Serves neutral and also a value that matches no case. Without a default label the compiler can
  // still warn when a new tone is left out of the switch.
  return toQColor(status.neutral);
}

QString providerCapabilityShortLabel(const ProviderTable& table, ProviderCapability capability) {
  if (capability == ProviderCapability::translation) {
    return core::i18n::tr(table, QStringLiteral("settings.provider.capability.translation_short"), QString::fromUtf8("翻译"));
  }
  return providerCapabilityPresentation(capability).shortLabel;
}

// The role goes in first because queryAccessibleInterface() creates an interface when the widget
// has none, and one created here should already find the role. The query is made only while
// accessibility is active, so that otherwise no interface is built just for this check. With no
// name given, the widget keeps the name it has.
void providerAccessible(QWidget* widget, int role, const std::optional<QString>& name) {
  core::widgets::setAccessibleRole(widget, static_cast<QAccessible::Role>(role));
  if (QAccessible::isActive()) {
    if (auto* existing = QAccessible::queryAccessibleInterface(widget); existing && existing->role() != role) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
  }
  if (name) widget->setAccessibleName(*name);
}

namespace {

// Replaces whatever alpha the colour had and writes it as a style sheet value; the parameter is a
// copy, so the caller's colour stays as it was. Pure red at opacity 0.1 gives
// "rgba(255,0,0,0.100)". QString::number() uses a decimal point in every locale, which the style
// sheet syntax needs.
QString rgba(QColor colour, double opacity) {
  colour.setAlphaF(opacity);
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(QString::number(colour.alphaF(), 'f', 3));
}

// Used below mostly with an empty text and QColor(), as a placeholder that show() fills later. An
// invalid QColor names itself as opaque black, so the placeholder's sheet is still well formed.
QLabel* small(QWidget* parent, const QString& text, const QColor& colour, int size, bool bold = false) {
  return providerColouredLabel(parent, text, colour, size, bold);
}

}  // namespace

namespace {

// setStyleSheet() makes Qt parse the sheet and polish the widget and its children again even when
// the text is the same. The comparison avoids that cost when show() runs repeatedly with an
// unchanged status.
void setSheet(QWidget* widget, const QString& css) {
  if (widget->styleSheet() != css) widget->setStyleSheet(css);
}

}  // namespace

// The sheet is rebuilt whole on each call, so nothing from an earlier call survives. A caller that
// restyles a label must pass its size and weight again: a label made with 11 and bold loses both
// if it is later styled with a colour alone.
void styleProviderLabel(QLabel* label, const QColor& colour, int pixelSize, bool bold) {
  QString css = QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb));
  if (pixelSize > 0) css += QStringLiteral("font-size:%1px;").arg(pixelSize);
  if (bold) css += QStringLiteral("font-weight:600;");
  setSheet(label, css);
}

QLabel* providerColouredLabel(QWidget* parent, const QString& text, const QColor& colour, int pixelSize, bool bold) {
  auto* label = new QLabel(text, parent);
  // QLabel's default format guesses whether a text is markup. Plain text makes names and messages
  // appear literally, even if they contain angle brackets.
  label->setTextFormat(Qt::PlainText);
  styleProviderLabel(label, colour, pixelSize, bold);
  return label;
}

// The one colour serves three times: in full for the text, at `fill` opacity behind it and at
// `border` opacity for the outline. `extra` must be complete declarations; it is appended last, so
// it overrides an earlier declaration of the same property, such as the padding.
void styleProviderBadge(QLabel* badge, const QColor& colour, double fill, double border, const QString& extra) {
  QString css = QStringLiteral("color:%1;background:%2;border-radius:6px;padding:1px 6px;font-size:11px;")
                    .arg(colour.name(QColor::HexArgb), rgba(colour, fill));
  if (border > 0) css += QStringLiteral("border:1px solid %1;").arg(rgba(colour, border));
  setSheet(badge, css + extra);
}

QLabel* providerBadge(QWidget* parent, const QString& text, const QColor& colour, double fill, double border) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  styleProviderBadge(label, colour, fill, border);
  // Maximum keeps the badge from growing past the width of its text when a layout has room to
  // spare.
  label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return label;
}

QLabel* providerIcon(QWidget* parent, const QString& name, int size, const QColor& colour) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  // A parent's sheet of bare declarations, like that of the icon tile, applies to its children
  // too. The icon's own sheet overrides it; otherwise the tile's translucent fill would be painted
  // a second time behind the glyph.
  label->setStyleSheet(QStringLiteral("background:transparent;"));
  core::theme::MaterialIcons::setOn(label, name, size, colour);
  return label;
}

// The glyph takes 11/20 of the tile in integer arithmetic: a tile of 40 gets a glyph of 22, one of
// 36 gets 19 (396 / 20, rounded down). The glyph has to exist before the styling call at the end,
// which finds it by searching the tile's children.
QWidget* providerIconTile(QWidget* parent, const QString& icon, const QColor& colour, int size) {
  auto* tile = new QFrame(parent);
  tile->setFixedSize(size, size);
  auto* layout = new QHBoxLayout(tile);
  layout->setContentsMargins(Insets::none);
  layout->addWidget(providerIcon(tile, icon, size * 11 / 20, colour), 0, Qt::AlignCenter);
  styleProviderIconTile(tile, icon, colour);
  return tile;
}

// Works on the width of the tile, which setFixedSize() has already applied by the time
// providerIconTile() calls this, even though the tile was never shown. The ratio must stay the
// same as there, or a restyled glyph would change its size within the fixed label.
void styleProviderIconTile(QWidget* tile, const QString& icon, const QColor& colour) {
  setSheet(tile, QStringLiteral("background:%1;border-radius:10px;").arg(rgba(colour, 0.1)));
  // Takes the first label found, so a tile should hold no other QLabel than its glyph. A widget
  // without a label gets just the fill.
  if (auto* glyph = tile->findChild<QLabel*>()) {
    core::theme::MaterialIcons::setOn(glyph, icon, tile->width() * 11 / 20, colour);
  }
}

// ---- Report card ----

// One check of a report: its kind, what it found and how long it took.
class ProviderValidationCheckRow final : public QWidget {
 public:
  // Builds the line with empty labels; the owner must call show() with a check before the row
  // means anything.
  explicit ProviderValidationCheckRow(QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::none);
    line->setSpacing(Spacing::sm);
    icon_ = providerIcon(this, QString(), 14, QColor());
    line->addWidget(icon_);
    kind_ = small(this, QString(), QColor(), 11, true);
    // A fixed width makes the details of all rows start at the same x position, whatever the
    // length of the kind. The detail label takes the remaining width and wraps.
    kind_->setFixedWidth(76);
    line->addWidget(kind_);
    detail_ = small(this, QString(), QColor(), 11);
    detail_->setWordWrap(true);
    line->addWidget(detail_, 1);
    latency_ = small(this, QString(), QColor(), 11);
    line->addWidget(latency_);
    // The row is presented as one static text. Its name is left out here because show() composes
    // it from the check.
    providerAccessible(this, QAccessible::StaticText);
  }

  // Fills the row for a check and can be repeated for another one. The name hides QWidget::show(),
  // so a call without arguments on this type does not compile; visibility goes through
  // setVisible().
  void show(const QString& name, const ProviderValidationCheck& check, const ProviderTable& table) {
    setObjectName(name);
    const auto status = providerCheckStatusPresentation(check.status);
    const QColor colour = providerToneColour(this, status.tone);
    core::theme::MaterialIcons::setOn(icon_, status.icon, 14, colour);
    core::widgets::setPlainText(kind_, providerText(table, providerCheckKindLabel(check.kind)));
    styleProviderLabel(kind_, toQColor(ThemeContextX::scheme(this).onSurface), 11, true);
    core::widgets::setPlainText(detail_, providerText(table, providerCheckDetail(check)));
    styleProviderLabel(detail_, colour, 11);
    // Read back from the labels, so both must be filled before this line. The result has the form
    // "kind: detail, 120 ms", with the last part present only for a positive latency.
    QString spoken = kind_->text() + QStringLiteral(": ") + detail_->text();
    // Zero or less counts as no measurement. The label then keeps its former text but is hidden,
    // and the spoken name leaves the latency out.
    latency_->setVisible(check.latencyMs > 0);
    if (check.latencyMs > 0) {
      const QString ms = QString::number(check.latencyMs) + QStringLiteral(" ms");  // visible-text-ok: unit symbol
      core::widgets::setPlainText(latency_, ms);
      styleProviderLabel(latency_, toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 11);
      spoken += QStringLiteral(", ") + ms;
    }
    setAccessibleName(spoken);
  }

 private:
  // Created once in the constructor and owned by the row through Qt's parent chain; show() changes
  // their contents and never replaces them.
  QLabel* icon_ = nullptr;
  QLabel* kind_ = nullptr;
  QLabel* detail_ = nullptr;
  QLabel* latency_ = nullptr;
};

// The key source is kept because show() needs it again for the object names of the check rows.
// `compact` is fixed for the life of the card: it sets the margins and spacing here and the size
// of the status text here and in show().
ProviderValidationReportCard::ProviderValidationReportCard(const QString& keySource,
                                                           const ProviderValidationReport& report, bool compact,
                                                           const ProviderTable& table, QWidget* parent)
    : QFrame(parent), keySource_(keySource), compact_(compact) {
  setObjectName(core::debug::MCPDebugKeys::providerValidationReport(keySource));
  auto* column = new QVBoxLayout(this);
  const int pad = compact ? 8 : 12;
  column->setContentsMargins(pad, pad, pad, pad);
  column->setSpacing(compact ? 4 : 6);

  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::sm);
  statusIcon_ = providerIcon(this, QString(), 16, QColor());
  head->addWidget(statusIcon_);
  // show() passes the same 12 or 13 again when it sets the colour, as styling replaces the whole
  // sheet. Change both places together.
  status_ = small(this, QString(), QColor(), compact ? 12 : 13, true);
  head->addWidget(status_, 1);
  latency_ = small(this, QString(), QColor(), 11);
  head->addWidget(latency_);
  column->addLayout(head);

  checkedAt_ = small(this, QString(), QColor(), 11);
  column->addWidget(checkedAt_);

  // The checks sit between the time and the tool line, spaced as the card's own lines.
  auto* checks = new QVBoxLayout;
  checks->setContentsMargins(Insets::none);
  checks->setSpacing(column->spacing());
  column->addLayout(checks);
  checks_ = std::make_unique<core::widgets::KeyedRowList<ProviderValidationCheckRow>>(checks);

  // Icon, text and source sit in a widget of their own so that show() can hide the whole line,
  // with its spacing, in one call.
  tools_ = new QWidget(this);
  auto* row = new QHBoxLayout(tools_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  toolsIcon_ = providerIcon(tools_, QString(), 14, QColor());
  row->addWidget(toolsIcon_);
  toolsText_ = small(tools_, QString(), QColor(), 11);
  row->addWidget(toolsText_, 1);
  toolsSource_ = small(tools_, QString(), QColor(), 11);
  row->addWidget(toolsSource_);
  column->addWidget(tools_);

  cost_ = small(this, QString(), QColor(), 11);
  cost_->setWordWrap(true);
  column->addWidget(cost_);
  providerAccessible(this, QAccessible::StaticText);
  // Has to come last: show() uses every child pointer and the row list without testing them.
  show(report, table);
}

// Defined here and not in the header, where KeyedRowList is only declared: unique_ptr needs the
// complete type to delete the list.
ProviderValidationReportCard::~ProviderValidationReportCard() = default;

// Updates every part in place. Each optional part follows the same order: visibility is set from
// the report first, then text and colour only if the part is shown, so a hidden label may still
// hold the text of an earlier report.
void ProviderValidationReportCard::show(const ProviderValidationReport& report, const ProviderTable& table) {
  const auto status = providerReportStatusPresentation(report.status);
  const QColor colour = providerToneColour(this, status.tone);
  const QColor variant = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
  const QString css = QStringLiteral("ProviderValidationReportCard#%1{background:%2;border:1px solid %3;border-radius:8px;}")
                          .arg(objectName(), rgba(colour, 0.07), rgba(colour, 0.25));
  if (styleSheet() != css) setStyleSheet(css);

  core::theme::MaterialIcons::setOn(statusIcon_, status.icon, 16, colour);
  const QString statusText = providerText(table, status.text);
  core::widgets::setPlainText(status_, statusText);
  styleProviderLabel(status_, colour, compact_ ? 12 : 13, true);
  // Collects the card's accessible name in reading order: status, then total latency if positive,
  // then the time if there is one. The check rows carry names of their own and are not repeated in
  // it.
  QStringList spoken{statusText};
  latency_->setVisible(report.totalLatencyMs > 0);
  if (report.totalLatencyMs > 0) {
    const QString latency = core::i18n::tr(table, QStringLiteral("settings.provider.validation.latency"),
                                           QString::fromUtf8("{latency} ms"), {{"latency", report.totalLatencyMs}});
    core::widgets::setPlainText(latency_, latency);
    styleProviderLabel(latency_, variant, 11);
    spoken.append(latency);
  }

  checkedAt_->setVisible(report.checkedAt.has_value());
  if (report.checkedAt) {
    const QString when = core::i18n::tr(table, QStringLiteral("settings.provider.validation.checked_at"),
                                        QString::fromUtf8("验证时间：{time}"),
                                        {{"time", providerCheckedAtText(*report.checkedAt)}});
    core::widgets::setPlainText(checkedAt_, when);
    styleProviderLabel(checkedAt_, variant, 11);
    spoken.append(when);
  }

  const QString slug = core::debug::MCPDebugKeys::slug(keySource_);
  // Counts the rows as they are updated, so object names end in _0, _1 and so on for the current
  // report, while a row's identity is its kind. A kept row can therefore get a new object name
  // when the checks before it change.
  int index = 0;
  // The key is the number of the check's kind, so two checks of one kind in a report would have
  // the same key. New rows get the card as parent. The update lambda refers to local variables of
  // this call, so it must not be kept beyond it.
  checks_->sync(
      report.checks, [](const ProviderValidationCheck& check) { return QString::number(static_cast<int>(check.kind)); },
      [this](const ProviderValidationCheck&) { return new ProviderValidationCheckRow(this); },
      [&](ProviderValidationCheckRow& row, const ProviderValidationCheck& check) {
        row.show(QStringLiteral("provider_validation_check_%1_%2").arg(slug, QString::number(index++)), check, table);
      });

  // Without a stated source the parallel flag is not shown at all, so its false value does not
  // appear as a finding that parallel calls are unsupported.
  tools_->setVisible(report.toolCapabilitySource != ModelToolCapabilitySource::unspecified);
  if (report.toolCapabilitySource != ModelToolCapabilitySource::unspecified) {
    const bool parallel = report.supportsParallelToolCalls;
    core::theme::MaterialIcons::setOn(toolsIcon_, parallel ? QStringLiteral("account_tree") : QStringLiteral("more_horiz"), 14,
                                      parallel ? providerToneColour(this, ProviderTone::success) : variant);
    core::widgets::setPlainText(toolsText_, parallel ? core::i18n::tr(table, QStringLiteral("settings.provider.validation.parallel_tools.enabled"),
                                                  QString::fromUtf8("支持并行工具调用"))
                                 : core::i18n::tr(table, QStringLiteral("settings.provider.validation.parallel_tools.disabled"),
                                                  QString::fromUtf8("不支持并行工具调用")));
    styleProviderLabel(toolsText_, toQColor(ThemeContextX::scheme(this).onSurface), 11);
    core::widgets::setPlainText(toolsSource_, providerText(table, providerCapabilitySourceLabel(report.toolCapabilitySource)));
    styleProviderLabel(toolsSource_, variant, 11);
  }
  cost_->setVisible(report.mayIncurCost);
  if (report.mayIncurCost) {
    core::widgets::setPlainText(cost_, core::i18n::tr(table, QStringLiteral("settings.provider.validation.may_incur_cost"),
                                  QString::fromUtf8("验证会发送真实请求，可能产生少量费用")));
    styleProviderLabel(cost_, providerToneColour(this, ProviderTone::warning), 11);
  }
  setAccessibleName(spoken.join(QStringLiteral(", ")));
}

// ---- Tool capability editor ----

namespace {

// Appends a switch to the column and, if `hint` is not null, an empty wrapped label directly below
// it, returned through the pointer. Title, value and enabled state come later from showSwitch().
QCheckBox* switchRow(QWidget* parent, QVBoxLayout* column, const QString& key, QLabel** hint) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(core::debug::MCPDebugKeys::providerField(key));
  core::theme::setVariant(box, "variant", "switch");
  column->addWidget(box);
  if (hint != nullptr) {
    *hint = core::widgets::plainLabel(QString(), parent);
    (*hint)->setWordWrap(true);
    core::theme::setTextRole(*hint, core::theme::TextRole::bodySmall);
    core::theme::setVariant(*hint, "tone", "secondary");
    column->addWidget(*hint);
  }
  return box;
}

// A value shown by the form, not a change of the user's.
void showSwitch(QCheckBox* box, const QString& title, bool value, bool enabled) {
  // A checkbox takes an ampersand in its text as the mark of a keyboard shortcut; escaping makes
  // it appear as a character.
  box->setText(core::widgets::escapeMnemonics(title));
  // setChecked() emits toggled when the value changes, and the editor forwards toggled to the
  // form's callbacks. Without the block, showing a value would be reported to the form as an edit.
  // The block ends when the function returns.
  const QSignalBlocker quiet(box);
  box->setChecked(value);
  box->setEnabled(enabled);
}

}  // namespace

ModelToolCapabilityEditor::ModelToolCapabilityEditor(ModelToolCapabilityEditorInput input, const ProviderTable& table,
                                                     QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("model_tool_capability_editor"));
  core::theme::onThemeChange(this, [this] {
    setStyleSheet(QStringLiteral("ModelToolCapabilityEditor{background:%1;border-radius:8px;}")
                      .arg(toQColor(ThemeContextX::scheme(this).surfaceContainerLow).name()));
  });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::md);
  auto* head = new QHBoxLayout;
  title_ = new QLabel(this);
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  head->addWidget(title_, 1);
  source_ = core::widgets::plainLabel(QString(), this);
  source_->setObjectName(core::debug::MCPDebugKeys::providerField(QStringLiteral("tool_capability_source")));
  core::theme::setVariant(source_, "variant", "chip");
  core::theme::setTextRole(source_, core::theme::TextRole::labelMedium);
  head->addWidget(source_);
  column->addLayout(head);
  manual_ = switchRow(this, column, QStringLiteral("manual_tool_override"), &manualHint_);
  // The handlers look up the callback in input_ when the switch is toggled, not when they are
  // connected. So show() can replace the callbacks without connecting again. The test is needed
  // because calling an empty std::function throws.
  connect(manual_, &QCheckBox::toggled, this, [this](bool on) {
    if (input_.onManualOverrideChanged) input_.onManualOverrideChanged(on);
  });
  tools_ = switchRow(this, column, QStringLiteral("supports_tool_calls"), nullptr);
  connect(tools_, &QCheckBox::toggled, this, [this](bool on) {
    if (input_.onSupportsToolCallsChanged) input_.onSupportsToolCallsChanged(on);
  });
  parallel_ = switchRow(this, column, QStringLiteral("supports_parallel_tool_calls"), nullptr);
  connect(parallel_, &QCheckBox::toggled, this, [this](bool on) {
    if (input_.onSupportsParallelToolCallsChanged) input_.onSupportsParallelToolCallsChanged(on);
  });
  show(std::move(input), table);
}

// Takes over values and callbacks together, so each call must bring the callbacks again; ones left
// empty silence their switches. After the move only input_ may be read, as the parameter has given
// up its contents.
void ModelToolCapabilityEditor::show(ModelToolCapabilityEditorInput input, const ProviderTable& table) {
  input_ = std::move(input);
  title_->setText(core::i18n::tr(table, QStringLiteral("settings.provider.model_capabilities"), QString::fromUtf8("模型工具能力")));
  core::widgets::setPlainText(source_, providerText(table, providerCapabilitySourceLabel(input_.source)));
  // The switch and its hint disappear together. manualOverride() follows the same flag and returns
  // null while they are hidden.
  manual_->setVisible(input_.allowManualOverride);
  manualHint_->setVisible(input_.allowManualOverride);
  showSwitch(manual_,
             core::i18n::tr(table, QStringLiteral("settings.provider.manual_capability_override"),
                            QString::fromUtf8("手动设置工具能力")),
             input_.manualOverrideEnabled, true);
  const QString notice = core::i18n::tr(table, QStringLiteral("settings.provider.manual_override_probe_notice"),
                                        QString::fromUtf8("保存时仍会用真实请求验证这些能力"));
  core::widgets::setPlainText(manualHint_, notice);
  // The notice is also tied to the switch as its description, so a screen reader can give it along
  // with the switch and not only as a separate label.
  manual_->setAccessibleDescription(notice);
  // The capability switches accept input only under an active manual override; otherwise they just
  // display the values. The parallel switch also needs tool calls to be on: with the override on
  // and tool calls off, the tool switch is enabled and the parallel one is disabled, though it
  // still shows the value it was given.
  const bool editable = input_.allowManualOverride && input_.manualOverrideEnabled;
  showSwitch(tools_, core::i18n::tr(table, QStringLiteral("settings.provider.supports_tool_calls"), QString::fromUtf8("支持工具调用")),
             input_.supportsToolCalls, editable);
  showSwitch(parallel_,
             core::i18n::tr(table, QStringLiteral("settings.provider.supports_parallel_tool_calls"),
                            QString::fromUtf8("支持并行工具调用")),
             input_.supportsParallelToolCalls, editable && input_.supportsToolCalls);
}

// ---- Capability details ----

namespace {

// Returns a table key and a built-in text, both string literals, so the pointers stay valid for
// the whole run. Callers decode the key as Latin-1 and the text as UTF-8; mixing the two up would
// garble the Chinese texts.
std::pair<const char*, const char*> capabilityText(ProviderModelCapability capability) {
  switch (capability) {
    case ProviderModelCapability::textInput: return {"settings.provider.claim.textInput", "文本输入"};
    case ProviderModelCapability::imageInput: return {"settings.provider.claim.imageInput", "图片输入"};
    case ProviderModelCapability::audioInput: return {"settings.provider.claim.audioInput", "音频输入"};
    case ProviderModelCapability::videoInput: return {"settings.provider.claim.videoInput", "视频输入"};
    case ProviderModelCapability::textOutput: return {"settings.provider.claim.textOutput", "文本输出"};
    case ProviderModelCapability::imageOutput: return {"settings.provider.claim.imageOutput", "图片输出"};
    case ProviderModelCapability::audioOutput: return {"settings.provider.claim.audioOutput", "音频输出"};
    case ProviderModelCapability::videoOutput: return {"settings.provider.claim.videoOutput", "视频输出"};
    case ProviderModelCapability::tools: return {"settings.provider.claim.tools", "工具调用"};
    case ProviderModelCapability::parallelTools: return {"settings.provider.claim.parallelTools", "并行工具调用"};
  }
  // A value that no case names gets the text input label, so the caller never receives null
  // pointers.
  return {"settings.provider.claim.textInput", "文本输入"};
}

// The claim line's source and the discovery origin share the names and the texts.
std::pair<const char*, const char*> sourceName(ProviderModelCatalogSource source, bool origin) {
  switch (source) {
    case ProviderModelCatalogSource::verifiedProvider:
      return origin ? std::pair{"settings.provider.discovery.source.verifiedProvider", "Provider 接口"}
                    : std::pair{"settings.provider.claim.source.verifiedProvider", "Provider 接口"};
    case ProviderModelCatalogSource::localRuntime:
      return origin ? std::pair{"settings.provider.discovery.source.localRuntime", "本地运行时"}
                    : std::pair{"settings.provider.claim.source.localRuntime", "本地运行时"};
    case ProviderModelCatalogSource::pluginRuntime:
      return origin ? std::pair{"settings.provider.discovery.source.pluginRuntime", "插件运行时"}
                    : std::pair{"settings.provider.claim.source.pluginRuntime", "插件运行时"};
    case ProviderModelCatalogSource::builtinExact:
      return origin ? std::pair{"settings.provider.discovery.source.builtinExact", "内置精确目录"}
                    : std::pair{"settings.provider.claim.source.builtinExact", "内置精确目录"};
    case ProviderModelCatalogSource::unspecified: break;
  }
  // Reached for an unspecified source and for a value without a case. `origin` still picks the key
  // family here, so both uses can be translated separately although their built-in texts agree.
  return origin ? std::pair{"settings.provider.discovery.source.unspecified", "未说明"}
                : std::pair{"settings.provider.claim.source.unspecified", "未说明"};
}

std::pair<const char*, const char*> supportName(ProviderModelSupport support) {
  switch (support) {
    case ProviderModelSupport::supported: return {"settings.provider.claim.support.supported", "支持"};
    case ProviderModelSupport::unsupported: return {"settings.provider.claim.support.unsupported", "不支持"};
    case ProviderModelSupport::unknown: break;
  }
  return {"settings.provider.claim.support.unknown", "未知"};
}

}  // namespace

// Gives one line for each of the ten capabilities in a fixed order, whether or not the entry
// declares them, so the list keeps its length and order from model to model.
QStringList modelCapabilityClaimLines(const std::optional<ProviderModelCatalogEntry>& entry, const ProviderTable& table) {
  static const ProviderModelCapability order[] = {
      ProviderModelCapability::textInput,   ProviderModelCapability::imageInput,  ProviderModelCapability::audioInput,
      ProviderModelCapability::videoInput,  ProviderModelCapability::textOutput,  ProviderModelCapability::imageOutput,
      ProviderModelCapability::audioOutput, ProviderModelCapability::videoOutput, ProviderModelCapability::tools,
      ProviderModelCapability::parallelTools};
  QStringList lines;
  for (const auto capability : order) {
    // Reset for each capability: without an entry or a matching claim the line reads as unknown
    // from an unspecified source, in the built-in texts "文本输入：未知（未说明）".
    ProviderModelSupport support = ProviderModelSupport::unknown;
    ProviderModelCatalogSource source = ProviderModelCatalogSource::unspecified;
    if (entry) {
      for (const auto& claim : entry->declaredCapabilities) {
        // The search goes on after a match, so if an entry declares a capability twice, the last
        // claim decides both support and source.
        if (claim.capability == capability) {
          support = claim.support;
          source = claim.source;
        }
      }
    }
    const auto [capabilityKey, capabilityFallback] = capabilityText(capability);
    const auto [supportKey, supportFallback] = supportName(support);
    const auto [sourceKey, sourceFallback] = sourceName(source, false);
    const QString capabilityShown =
        core::i18n::tr(table, QString::fromLatin1(capabilityKey), QString::fromUtf8(capabilityFallback));
    const QString supportText = core::i18n::tr(table, QString::fromLatin1(supportKey), QString::fromUtf8(supportFallback));
    const QString sourceText = core::i18n::tr(table, QString::fromLatin1(sourceKey), QString::fromUtf8(sourceFallback));
    // The three parts are translated first and then put in by name, so a translation can change
    // their order and punctuation. An image input claim, supported and from the exact built-in
    // catalogue, becomes "图片输入：支持（内置精确目录）".
    lines.append(core::i18n::tr(table, QStringLiteral("settings.provider.claim.line"),
                                QString::fromUtf8("{capability}：{support}（{source}）"),
                                {{"capability", capabilityShown}, {"support", supportText}, {"source", sourceText}}));
  }
  return lines;
}

ModelCapabilityDetails::ModelCapabilityDetails(const std::optional<ProviderModelCatalogEntry>& entry,
                                               const ProviderTable& table, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("model_capability_details"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  // Adds the label to the column at once, so the order of the calls below is the order on screen.
  const auto body = [this, column] {
    auto* label = new QLabel(this);
    label->setWordWrap(true);
    core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
    column->addWidget(label);
    return label;
  };
  listed_ = body();
  origin_ = body();
  heading_ = new QLabel(this);
  core::theme::setTextRole(heading_, core::theme::TextRole::titleSmall);
  providerAccessible(heading_, QAccessible::Heading);
  column->addWidget(heading_);
  boundary_ = body();
  claims_ = std::make_unique<core::widgets::KeyedRowList<QLabel>>(column);
  show(entry, table);
}

// Out of line for the same reason as the card's destructor: the header only declares KeyedRowList.
ModelCapabilityDetails::~ModelCapabilityDetails() = default;

// An absent entry is a normal case: the first line then says that the model is not in the
// catalogue, the origin is hidden, and the claims are still listed, all as unknown.
void ModelCapabilityDetails::show(const std::optional<ProviderModelCatalogEntry>& entry, const ProviderTable& table) {
  core::widgets::setPlainText(
      listed_, entry ? core::i18n::tr(table, QStringLiteral("settings.provider.discovery.listed"),
                                      QString::fromUtf8("该模型在 Provider 的模型目录中"))
                     : core::i18n::tr(table, QStringLiteral("settings.provider.discovery.not_listed"),
                                      QString::fromUtf8("该模型不在 Provider 的模型目录中")));
  origin_->setVisible(entry.has_value());
  if (entry) {
    // Passing true selects the discovery keys for the origin of the entry itself; the claim lines
    // use the other family.
    const auto [key, fallback] = sourceName(entry->source, true);
    const QString source = core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
    core::widgets::setPlainText(origin_, core::i18n::tr(table, QStringLiteral("settings.provider.discovery.origin"),
                                                        QString::fromUtf8("来源：{source}"), {{"source", source}}));
  }
  // These two texts do not depend on the entry, but they are set on each call so that a new text
  // table reaches them as well.
  heading_->setText(core::i18n::tr(table, QStringLiteral("settings.provider.claim.title"), QString::fromUtf8("目录声明的能力")));
  boundary_->setText(core::i18n::tr(table, QStringLiteral("settings.provider.claim.boundary"),
                                    QString::fromUtf8("这些是目录的声明，不代表已经验证")));
  // The finished line is its own key. A claim whose support, source or translation changes
  // therefore comes under a new key, while an unchanged line keeps its old one. This relies on the
  // lines being distinct, which the built-in texts ensure by starting each with a different
  // capability.
  claims_->sync(
      modelCapabilityClaimLines(entry, table), [](const QString& line) { return line; },
      [this](const QString&) {
        auto* label = new QLabel(this);
        label->setWordWrap(true);
        core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
        return label;
      },
      [](QLabel& label, const QString& line) { core::widgets::setPlainText(&label, line); });
}

}  // namespace features::agent
