/*
 * Builds the widgets the debug cards share: dialogs, chips, sections, result boxes, the text
 * input, the model pickers and the card frame. Builders that take no parent return a parentless
 * widget, which the caller must place in a layout or box so that it gets an owner. Colours are
 * mostly handed over as functions of a widget that read the theme from it, not as fixed values.
 * The two pickers turn a provider's models into choices and leave the display to
 * DebugModelSelector::showChoices, which rebuilds the field when state or choices differ. A user's
 * pick leaves through the changed signal, which debugCardFrame writes into the card's own
 * variable.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>

#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/analysis_model_providers.h"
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

QColor debugPrimary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }

QLabel* debugFieldCaption(const QString& text, QWidget* parent) {
  return core::widgets::pageLabel(text, TextRole::labelSmall, parent, "secondary");
}

}  // namespace

// The button is made before the dialog exists, so its handler captures the button and lets
// closeDictionaryDialog start from there.
void showHelpDialog(QWidget* context, const QString& title, const QString& content) {
  auto* body = core::widgets::pageLabel(content, TextRole::bodyMedium, nullptr, nullptr, true);
  auto* ok = pmDialogButton(dictText(context, "analysis.debug.common.ok", "了解了"), "text", QStringLiteral("analysis.debug.common.ok"));
  QObject::connect(ok, &QPushButton::clicked, ok, [ok] { closeDictionaryDialog(ok); });
  core::widgets::openPageDialog(context, title, body, {ok}, QStringLiteral("analysis_debug_help_dialog"), true);
}

// Builds the content first and then hands it to a ResponsiveDialog through its options. The dialog
// outlives this call, which is why it sits on the heap and deletes itself when closed.
void showFullScreenResult(QWidget* context, const QString& title, const QString& text) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  auto* heading = core::widgets::pageLabel(title, TextRole::titleMedium, content);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  header->addWidget(heading, 1);
  auto* close = core::widgets::pageIconButton(QStringLiteral("close"), dictText(context, "analysis.debug.common.close", "关闭"), content, {}, 20);
  close->setObjectName(QStringLiteral("analysis.debug.common.close"));
  header->addWidget(close);
  column->addLayout(header);
  column->addWidget(pluginDivider(content));
  // The result box takes 80% of the window's height less 120 for the rest of the dialog, and at
  // least 200. A window 900 high gives 720 and a box of 600; one 350 high gives 280, then 160,
  // which is raised to 200.
  const int height = context->window() != nullptr ? context->window()->height() * 8 / 10 : 600;
  auto* box = debugResultBox(debugMonoText(text), std::max(200, height - 120), 0.18);
  column->addWidget(box, 1);
  core::widgets::ResponsiveDialog::Options options;
  options.content = content;
  options.semanticLabel = title;
  options.cornerRadius = 16;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("analysis_debug_full_result"));
  dialog->setAccessibleName(title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Connected only here because the close button has to exist before the content, and the content
  // before the dialog.
  QObject::connect(close, &QToolButton::clicked, dialog, [dialog] { dialog->done(0); });
  dialog->open();
}

// The horizontal Preferred policy lets a layout shrink the control below maxWidth, while the
// maximum width stops it growing past it. The vertical Fixed policy keeps it at the height its
// hint asks for. The child is taken over through the layout.
ResponsiveDebugControl::ResponsiveDebugControl(int maxWidth, QWidget* child, QWidget* parent)
    : QWidget(parent), maxWidth_(maxWidth), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->addWidget(child_);
  setMaximumWidth(maxWidth_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Asks for the full maxWidth whatever the child would like, so a row with room gives that width.
// The height still comes from the layout around the child.
QSize ResponsiveDebugControl::sizeHint() const { return {maxWidth_, QWidget::sizeHint().height()}; }

QLabel* debugStatChip(const QString& label, const QString& value, QWidget* parent, const QString& tooltip) {
  auto* chip = new PluginChip(label + QStringLiteral(": ") + value,
                              [](const QWidget* w) {
                                const QColor p = debugPrimary(w);
                                return PluginChip::Colors{toQColor(ThemeContextX::scheme(w).onSurface), withAlpha(p, 0.08),
                                                          withAlpha(p, 0.15)};
                              },
                              parent, 12);
  if (!tooltip.isEmpty()) {
    core::widgets::setPlainToolTip(chip, tooltip);
  }
  return chip;
}

// muted is captured by value because the colour function outlives this call.
QLabel* debugChip(const QString& text, QWidget* parent, bool muted) {
  return new PluginChip(text,
                        [muted](const QWidget* w) {
                          const auto& s = ThemeContextX::scheme(w);
                          return PluginChip::Colors{toQColor(s.onSurface),
                                                    muted ? toQColor(ThemeContextX::semantic(w).surfaceMuted)
                                                          : toQColor(s.surfaceContainerHigh),
                                                    toQColor(s.outlineVariant)};
                        },
                        parent, 12);
}

// Takes over the items, which become children of the box through its layout. An empty list gives
// an empty box.
QWidget* debugWrap(const QList<QWidget*>& items, int gap, int lineGap) {
  auto* box = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(box, gap, lineGap);
  wrap->setContentsMargins(Insets::none);
  for (auto* item : items) {
    wrap->addWidget(item);
  }
  return box;
}

// The content is moved into the section's box, so it lives and dies with the section. debugPrimary
// is passed as a function, letting the icon ask for its colour itself.
QWidget* debugSection(const QString& icon, const QString& title, QWidget* content, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::sm);
  header->addWidget(core::widgets::pageIcon(icon, 16, debugPrimary, box));
  auto* heading = core::widgets::pageLabel(title, TextRole::labelLarge, box);
  QFont f = heading->font();
  f.setWeight(QFont::DemiBold);
  heading->setFont(f);
  header->addWidget(heading);
  header->addStretch(1);
  column->addLayout(header);
  column->addWidget(content);
  return box;
}

// Each row is its own horizontal layout with a stretch in the middle, so the label sits at the
// left edge and the value at the right. With no rows and a null content the card shows its heading
// alone.
QWidget* debugInfoCard(const QString& title, const QList<QPair<QString, QString>>& rows, QWidget* content) {
  auto* card = new RoundedBox([](const QWidget* w) { return BoxColors{QColor(0, 0, 0, 0), toQColor(ThemeContextX::scheme(w).outline)}; },
                              12, nullptr);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  auto* bar = new RoundedBox([](const QWidget* w) { return BoxColors{debugPrimary(w), QColor()}; }, 2, card);
  bar->setFixedSize(4, 16);
  header->addWidget(bar);
  auto* heading = core::widgets::pageLabel(title, TextRole::titleMedium, card);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  header->addWidget(heading, 1);
  column->addLayout(header);
  // Comes on top of the column's own spacing, to set the heading further apart from the rows than
  // the rows are from each other.
  column->addSpacing(8);
  for (const auto& [label, value] : rows) {
    auto* row = new QHBoxLayout;
    auto* l = core::widgets::pageLabel(label, TextRole::bodyMedium, card);
    colorLabel(l, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); });
    row->addWidget(l);
    row->addStretch(1);
    auto* v = core::widgets::pageLabel(value, TextRole::bodyMedium, card);
    // Lets the user mark and copy a value, which a plain label would not allow.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont vf = v->font();
    vf.setWeight(QFont::Medium);
    v->setFont(vf);
    row->addWidget(v);
    column->addLayout(row);
  }
  if (content != nullptr) {
    column->addWidget(content);
  }
  return card;
}

// Works in two ways. Without a height the body goes straight into the box, which grows with it;
// with one the box is fixed and the body sits in a scroll area. Either way the box takes over the
// body.
QWidget* debugResultBox(QWidget* body, std::optional<int> height, double lightTint) {
  auto* box = new RoundedBox(
      [lightTint](const QWidget* w) {
        const auto& theme = ThemeContextX::theme(w);
        const auto& s = theme.scheme;
        // Whether the theme is dark is judged from the lightness of its surface colour. lightTint
        // is the opacity of the fill in a light theme and has no effect in a dark one.
        const bool dark = toQColor(s.surface).lightnessF() < 0.5;
        return BoxColors{dark ? toQColor(s.surfaceContainerHighest) : withAlpha(toQColor(s.primaryContainer), lightTint),
                         withAlpha(toQColor(s.outline), 0.8)};
      },
      8, nullptr);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::all(Spacing::lg));
  if (!height) {
    column->addWidget(body);
    return box;
  }
  box->setFixedHeight(*height);
  auto* scroll = pmScrollArea(box);
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(Insets::none);
  holderColumn->addWidget(body);
  // Keeps a body shorter than the box at the top instead of spreading it over the whole height.
  holderColumn->addStretch(1);
  scroll->setWidget(holder);
  column->addWidget(scroll);
  return box;
}

QLabel* debugMonoText(const QString& text, QWidget* parent, int pixelSize) {
  auto* label = core::widgets::plainLabel(text, parent);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(pixelSize);
  label->setFont(mono);
  // Long lines break at the label's width, so the text grows downwards, the direction in which
  // debugResultBox scrolls.
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return label;
}

// Adds two items to body, the field and the helper row, and returns the parts a card connects to.
// The clear button comes back without a click handler.
DebugTextInput addDebugTextInput(QVBoxLayout* body, QWidget* frame, const DebugTextInputSpec& spec) {
  auto* field = new QPlainTextEdit(spec.initial, frame);
  field->setObjectName(spec.objectName);
  field->setPlaceholderText(spec.placeholder);
  field->setAccessibleName(spec.placeholder);
  // Tab moves on to the next control instead of typing a tab character, so keyboard users are not
  // caught in the field.
  field->setTabChangesFocus(true);
  // The height follows the font: with a line spacing of 16 and 4 lines it is 16 * 4 + 18 = 82.
  field->setFixedHeight(field->fontMetrics().lineSpacing() * spec.lines + 18);
  body->addWidget(field);
  auto* helperRow = new QHBoxLayout;
  helperRow->addWidget(core::widgets::pageLabel(spec.helper, TextRole::bodySmall, frame, "secondary"), 1);
  auto* counter = core::widgets::pageLabel(QString(), TextRole::labelSmall, frame, "muted");
  helperRow->addWidget(counter);
  auto* clear = core::widgets::pageIconButton(QStringLiteral("clear"), spec.clearText, frame, {}, 16);
  clear->setObjectName(spec.clearObjectName);
  helperRow->addWidget(clear);
  body->addLayout(helperRow);
  // Copied out because spec is a reference that may be gone when the lambda runs on a later edit.
  const int limit = spec.limit;
  // Cuts the text to the limit, then updates the count and the clear button from what is left.
  // With a limit of 10000, pasting 10003 units into an empty field leaves 10000 and shows
  // "10000/10000". The count is in UTF-16 units, so an emoji outside the basic plane counts as
  // two.
  const auto follow = [field, counter, clear, limit] {
    QString text = field->toPlainText();
    if (text.size() > limit) {
      // Without the block setPlainText would emit textChanged again from inside its own handler.
      // The listeners still hear of the edit through the signal now being delivered.
      const QSignalBlocker block(field);
      text.truncate(limit);
      field->setPlainText(text);
      // setPlainText puts the cursor back at the start, which would make further typing land in
      // front of the text.
      field->moveCursor(QTextCursor::End);
    }
    counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(limit));
    clear->setVisible(!text.isEmpty());
  };
  // The initial text is set in the constructor, before any connection, so it needs this direct
  // call to be cut and counted. An empty one gives "0/10000" at the default limit and hides the
  // clear button.
  follow();
  // Connected first, so the card's own listeners read the text already cut to the limit.
  QObject::connect(field, &QPlainTextEdit::textChanged, counter, follow);
  return {field, counter, clear};
}

// The caller gives up the page in both cases and must not use it afterwards unless it knows that a
// frame was found.
void pushDebugPage(QWidget* from, QWidget* page) {
  if (auto* frame = PluginSettingsFrame::of(from)) {
    frame->pushPage(page);
  } else {
    page->deleteLater();
  }
}

namespace {

// The picker's field: the caption above what the provider state shows.
QWidget* selectorField(const QString& caption, QWidget* inner) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  column->addWidget(debugFieldCaption(caption, box));
  column->addWidget(inner);
  return box;
}

// Used for the states without a combo box: a failed load and an empty list.
QLabel* selectorStatus(const QString& text, int pixelSize, std::function<QColor(const QWidget*)> color) {
  auto* label = core::widgets::plainLabel(text);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  label->setFont(f);
  colorLabel(label, std::move(color));
  return label;
}

}  // namespace

// Leaves the slot empty; the field appears with the first call of showChoices from a subclass's
// updateView.
DebugModelSelector::DebugModelSelector(std::optional<QString> picked, const QString& objectName, int maxWidth,
                                       QWidget* parent)
    : ConsumerWidget(parent), picked_(std::move(picked)) {
  setObjectName(objectName);
  setMaximumWidth(maxWidth);
  slot_ = new QVBoxLayout(this);
  slot_->setContentsMargins(Insets::none);
}

// Sets the pick from code without emitting changed. With no combo box on show the value is just
// kept, and showChoices applies it when it builds one.
void DebugModelSelector::setPicked(std::optional<QString> picked) {
  picked_ = std::move(picked);
  if (box_ != nullptr) {
    const QSignalBlocker block(box_);
    // findData returns -1 for an id that is not in the list, and max turns that into row 0, the
    // default model. picked_ keeps the id, so a later list that has it selects it again.
    box_->setCurrentIndex(std::max(0, box_->findData(picked_ ? QVariant(*picked_) : QVariant())));
  }
}

// Shows one of four things: an error text, a spinner, a note that nothing is installed, or the
// combo box. State and choices are first folded into a key, and an unchanged key returns early,
// which leaves the present combo box and an open popup alone. One active model "m1" named "Small"
// gives "data|m1Small*".
void DebugModelSelector::showChoices(const Look& look, ListState state, const QList<Choice>& choices) {
  QString key = state == ListState::failed ? QStringLiteral("error") : state == ListState::loading ? QStringLiteral("loading") : QStringLiteral("data");
  for (const auto& choice : choices) {
    key += u'|' + choice.id + choice.name + (choice.active ? u'*' : u' ');
  }
  if (key == shownKey_) {
    return;
  }
  QWidget* inner = nullptr;
  // The old combo box goes away with the old field below, so the pointer is dropped first;
  // setPicked and box() rely on it being null when no list is shown.
  box_ = nullptr;
  if (state == ListState::failed) {
    inner = selectorStatus(dictText(this, "analysis.debug.model_selector.load_failed", "加载失败"), look.failedPixelSize,
                           [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  } else if (state == ListState::loading) {
    inner = new PluginSpinner(20, nullptr);
  } else if (choices.isEmpty()) {
    inner = selectorStatus(dictText(this, "analysis.debug.model_selector.no_installed_models", "暂无已安装模型"), 13, look.emptyColor);
  } else {
    box_ = new QComboBox;
    box_->setObjectName(look.boxName);
    core::widgets::setComboBoxTitle(box_, look.caption);
    // Its invalid QVariant is what stands for "nothing picked"; the handler below maps it back to
    // nullopt. It has to stay the first row, since unknown ids fall back to row 0.
    box_->addItem(dictText(this, "analysis.debug.model_selector.use_default_model", "使用默认模型"), QVariant());
    for (const auto& choice : choices) {
      if (choice.active) {
        box_->addItem(core::theme::MaterialIcons::icon(QStringLiteral("check_circle"), debugPrimary(this), 14), choice.name, choice.id);
      } else {
        box_->addItem(choice.name, choice.id);
      }
    }
    box_->setCurrentIndex(std::max(0, box_->findData(picked_ ? QVariant(*picked_) : QVariant())));
    // activated fires on the user's choice and not on setCurrentIndex, so restoring a pick never
    // reports a change. The combo box is captured itself because box_ may by then be null or point
    // to a newer one.
    connect(box_, &QComboBox::activated, this, [this, box = box_](int index) {
      const QVariant data = box->itemData(index);
      picked_ = data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
      emit changed(picked_);
    });
    inner = box_;
  }
  shownKey_ = key;
  if (shown_ != nullptr) {
    // Deferred, so a rebuild set off from within one of the old field's own signals does not
    // destroy the sender while it is still running.
    shown_->deleteLater();
  }
  shown_ = selectorField(look.caption, inner);
  slot_->addWidget(shown_);
}

SpacyModelSelector::SpacyModelSelector(std::optional<QString> picked, QString label, int maxWidth, QWidget* parent)
    : DebugModelSelector(std::move(picked), QStringLiteral("analysis_debug_spacy_model"), maxWidth, parent),
      label_(std::move(label)) {}

// Passes the choices on together with the state. A failed state wins over a value that is still
// there, because listStateOf checks for the error first.
void SpacyModelSelector::updateView() {
  const auto models = watch(analysisModelsProvider(std::nullopt));
  QList<Choice> choices;
  if (models.hasValue()) {
    for (const auto& model : models.requireValue()) {
      // Any one sign is enough: a model whose isInstalled is false is still offered when its
      // status is loaded.
      const bool usable = model.isInstalled || model.status == AnalysisModelStatus::downloaded ||
                          model.status == AnalysisModelStatus::loaded || model.status == AnalysisModelStatus::active;
      if (usable) {
        choices.append({model.modelId, model.effectiveDisplayName().isEmpty() ? model.modelId : model.effectiveDisplayName(),
                        model.isActive});
      }
    }
  }
  showChoices({label_, QStringLiteral("analysis_debug_spacy_model_box"), 13,
               [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); }},
              listStateOf(models), choices);
}

FastTextModelSelector::FastTextModelSelector(std::optional<QString> picked, int maxWidth, QWidget* parent)
    : DebugModelSelector(std::move(picked), QStringLiteral("analysis_debug_fasttext_model"), maxWidth, parent) {}

// Goes by isInstalled alone, unlike the spaCy picker, which also accepts some statuses. A model
// without a display name is listed by id: "ft-small" with a size of "1 MB" reads "ft-small (1
// MB)".
void FastTextModelSelector::updateView() {
  const auto models = watch(fastTextModelsProvider);
  QList<Choice> choices;
  if (models.hasValue()) {
    for (const auto& model : models.requireValue()) {
      if (model.isInstalled) {
        choices.append({model.modelId,
                        (model.displayName.isEmpty() ? model.modelId : model.displayName) + QStringLiteral(" (") +
                            model.formattedSize() + u')',
                        model.isActive});
      }
    }
  }
  showChoices({dictText(this, "analysis.debug.model_selector.fasttext_model", "FastText 模型"),
               QStringLiteral("analysis_debug_fasttext_model_box"), 9,
               [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); }},
              listStateOf(models), choices);
}

// Installs a layout on card, so card must not have one yet. The caller goes on to fill
// frame->body(), below the divider added here.
PluginCard* debugCardFrame(QWidget* card, const QString& icon, const QString& title, DebugCardModel model,
                           std::optional<QString>* picked, const DebugCardHelp& help) {
  auto* frame = new PluginCard(icon, title, card);
  auto* outer = new QVBoxLayout(card);
  outer->setContentsMargins(Insets::none);
  outer->addWidget(frame);
  DebugModelSelector* picker = nullptr;
  if (model == DebugCardModel::spacy) {
    picker = new SpacyModelSelector(std::nullopt, dictText(card, "analysis.debug.model_selector.spacy_model", "SpaCy 模型"), 280, frame);
  } else {
    picker = new FastTextModelSelector(std::nullopt, 280, frame);
  }
  frame->header()->addWidget(picker);
  // *picked is written when the user chooses, not at the start, so the caller's variable must
  // already hold its initial value. It must also live as long as card, whose destruction ends the
  // connection; a member of the card fits.
  QObject::connect(picker, &DebugModelSelector::changed, card, [picked](std::optional<QString> id) { *picked = std::move(id); });
  auto* helpButton = core::widgets::pageIconButton(QStringLiteral("help_outline"), help.tooltip, frame, {}, 20);
  frame->header()->addWidget(helpButton);
  // help is captured by copy, since the reference is not valid beyond this call and the button is
  // clicked later.
  QObject::connect(helpButton, &QToolButton::clicked, card, [card, help] { showHelpDialog(card, help.title, help.content); });
  frame->body()->addWidget(pluginDivider(frame));
  return frame;
}

}  // namespace features::plugin_manager::analysis
