/*
 * Supplies the shared building blocks of the dictionary pages: placeholders, a card, a one-child
 * slot, tables, labelled fields, file picking and form dialogs. A form runs in two stages: the
 * reader checks the fields while the dialog is open and returns a send function, which runs after
 * the dialog has closed and typically reaches the operation notifier through the widget's scope.
 * File pickers come from a provider, with the native dialogs as its default. Most builders return
 * widgets without a parent, so the caller has to place them in a layout or dialog. Colours are
 * looked up from the theme of the widget concerned.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"

#include <functional>

#include <QBoxLayout>
#include <QEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/plugin_style.h"
#include "core/widgets/file_pick.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The key is read as Latin-1 but the fallback as UTF-8, because fallbacks may hold Chinese text. A
// key must therefore stay plain ASCII.
QString dictText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return pmText(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QWidget* dictionaryPlaceholderRows(int count) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
  layout->setSpacing(Spacing::lg);
  for (int i = 0; i < count; ++i) {
    layout->addWidget(new core::widgets::ShimmerListTile(40, 160, 240));
  }
  // Takes up the spare height so that the rows stay packed at the top; with a count of 0 it is the
  // only item.
  layout->addStretch(1);
  return new core::widgets::ShimmerLoading(column);
}

// The context serves only the text lookup and does not become the parent of the returned box.
// Equal stretches above and below the label centre it vertically.
QWidget* dictionaryLoadFailed(QWidget* context) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->addStretch(1);
  auto* label = core::widgets::pageLabel(dictText(context, "plugin_manager.dictionary.load_failed_short", "Load failed"),
                        core::theme::TextRole::bodyMedium, box, "error");
  label->setObjectName(QStringLiteral("analysis_dictionary_load_failed"));
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  layout->addStretch(1);
  return box;
}

DictionarySlot::DictionarySlot(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(Insets::none);
}

// Replaces the shown child; nullptr empties the slot. Passing the current child again changes
// nothing, and that early return matters: without it the widget would be scheduled for deletion
// and then shown again.
void DictionarySlot::set(QWidget* child) {
  if (child_ == child) {
    return;
  }
  if (child_ != nullptr) {
    // The old child is deleted only when control returns to the event loop, so a signal handler of
    // that child may call this. Hiding it first takes it out of the layout at once; otherwise old
    // and new would share the space until then.
    child_->hide();
    child_->deleteLater();
  }
  child_ = child;
  if (child_ != nullptr) {
    layout_->addWidget(child_);
    // A child added to a parent that is already on screen is not visible straight away, so it is
    // shown explicitly.
    child_->show();
  }
}

// An accessible press emits the same signal as a mouse click, so receivers need to connect only to
// clicked.
DictionaryCard::DictionaryCard(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, false);
  setCursor(Qt::PointingHandCursor);
  core::widgets::setAccessiblePress(this, [this] { emit clicked(); });
}

// Reads the scheme on each paint instead of storing colours, so a repaint is enough to pick up a
// changed theme.
void DictionaryCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  QPainterPath path;
  // A 1 px pen is centred on its path, so the half-pixel inset keeps the outline sharp and inside
  // the widget: a card 200 px wide gets a path from 0.5 to 199.5, and the line fills pixel columns
  // 0 and 199.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(path, toQColor(s.surfaceContainerLow));
  painter.setPen(QPen(toQColor(s.outlineVariant), 1));
  painter.drawPath(path);
}

// Counts as a click only if the left button is released inside the card, so dragging off before
// release cancels it. The base handler still runs after the signal, so a receiver must not delete
// the card directly; deleteLater, as DictionarySlot uses, is fine.
void DictionaryCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QWidget::mouseReleaseEvent(event);
}

// Both pickers turn the empty path of a cancelled dialog into nullopt, so callers test one thing
// only. The filter helper is captured by value because the returned functions outlive this call.
DictionaryPickers nativeDictionaryPickers() {
  // A named filter ("文本文件 (*.txt)"), as the system's file dialogs show them.
  const auto filterOf = [](const QWidget* parent, const QStringList& extensions) {
    // Several extensions share one filter, separated by spaces: {"txt", "csv"} ends in "(*.txt
    // *.csv)".
    QStringList patterns;
    for (const auto& e : extensions) {
      patterns.append(QStringLiteral("*.") + e);
    }
    return dictText(parent, "plugin_manager.dictionary.text_file_filter", "文本文件") + QStringLiteral(" (") +
           patterns.join(u' ') + QLatin1Char(')');
  };
  DictionaryPickers pickers;
  pickers.pickFile = [filterOf](QWidget* parent, const QStringList& extensions) -> std::optional<QString> {
    const QString path = core::widgets::pickExistingFile(parent, QString(), QString(), filterOf(parent, extensions));
    if (path.isEmpty()) {
      return std::nullopt;
    }
    return path;
  };
  pickers.pickSaveFile = [filterOf](QWidget* parent, const QString& title, const QString& suggested,
                                    const QStringList& extensions) -> std::optional<QString> {
    const QString path = core::widgets::pickSaveFile(parent, title, suggested, filterOf(parent, extensions));
    if (path.isEmpty()) {
      return std::nullopt;
    }
    return path;
  };
  return pickers;
}

// Climbs from the widget through its parents and rejects the nearest dialog; outside a dialog it
// does nothing. Submitting a form closes through here too, so a rejected result does not mean that
// the user cancelled.
void closeDictionaryDialog(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
      dialog->reject();
      return;
    }
  }
}

DictionaryFormBody dictionaryFormBody(int spacing) {
  auto* widget = new QWidget;
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(Insets::none);
  column->setSpacing(spacing);
  return {widget, column};
}

// The primary button calls read, and an empty function from it means the input was refused: the
// dialog stays open and the reader itself has to tell the user why. A cancel button passed in must
// close the dialog by its own connection, as dictionaryCancelButton does, since nothing is
// connected to it here.
void openDictionaryForm(QWidget* context, const QString& title, QWidget* body, QPushButton* primary,
                        const QString& objectName, std::function<DictionaryFormSend()> read, bool scrollable,
                        QPushButton* cancel) {
  core::widgets::openPageDialog(context, title, scrollable ? new FittedScroll(body, context, 560) : body,
                                {cancel != nullptr ? cancel : dictionaryCancelButton(context), primary}, objectName, true);
  // The context can be destroyed while the dialog is open, and read and send may hold it as a
  // plain pointer, so neither runs once the guard is empty. With primary as the receiver, the
  // connection ends with the button.
  QObject::connect(primary, &QPushButton::clicked, primary, [guard = QPointer<QWidget>(context), primary, read = std::move(read)] {
    if (!guard) {
      return;
    }
    // The order matters: read needs the live fields, then the dialog closes, then send starts the
    // work. What send needs from the fields must have been copied by read.
    const DictionaryFormSend send = read();
    if (!send) {
      return;
    }
    closeDictionaryDialog(primary);
    send();
  });
}

// Returns nullptr when the view is in no scope, so each caller has to check before use.
DictionaryOperationNotifier* dictionaryOperations(QWidget* view) {
  auto* scope = core::state::findScope(view);
  return scope != nullptr ? &scope->read(analysisOperationProvider.notifier()) : nullptr;
}

// Builds the read function for openDictionaryForm. Without a chosen file it warns and returns an
// empty send, which keeps the dialog open. The file box is held as a plain pointer and must live
// as long as the reader can be called.
std::function<DictionaryFormSend()> dictionaryImportReader(QWidget* view, DictionaryFileBox* file, DictionaryType type,
                                                           std::function<QString()> language) {
  return [view, file, type, language = std::move(language)]() -> DictionaryFormSend {
    if (file->path().isEmpty()) {
      core::feedback::showWarning(view, dictText(view, "plugin_manager.dictionary.import_file_required", "请选择要导入的文件"));
      return {};
    }
    // The path is copied now, while the file box exists. The language function is called only when
    // the send runs, after the dialog was closed, so it must not rely on the dialog's fields.
    return [view, type, path = file->path(), language] {
      // The import runs on after its dialog closed, and holds the window's close until it ended.
      if (auto* ops = dictionaryOperations(view)) (void)ops->importDictionary(path, language(), type);
    };
  };
}

// An empty key gives the button the common object name; a caller passes its own key where the
// button must be told apart.
QPushButton* dictionaryCancelButton(QWidget* context, const QString& key) {
  auto* button = pmDialogButton(dictText(context, "plugin_manager.dictionary.cancel", "取消"), "text",
                                key.isEmpty() ? QStringLiteral("analysis_dictionary_dialog_cancel") : key);
  core::widgets::setDialogActionRole(button, core::widgets::DialogActionRole::cancel);
  QObject::connect(button, &QPushButton::clicked, button, [button] { closeDictionaryDialog(button); });
  return button;
}

QPushButton* dictionaryPrimaryButton(const QString& text, const QString& key, const QString& icon) {
  auto* button = pmDialogButton(text, "filled", key);
  if (!icon.isEmpty()) {
    // The icon colour is given as a function of the widget, not as a fixed value, so it can be
    // worked out from the scheme in force.
    core::widgets::setThemedIcon(
        button, icon, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimary); }, 16);
  }
  return button;
}

// A style sheet holds colours as fixed text, so the whole sheet is built anew from the current
// scheme on a theme change. HexArgb keeps the alpha part: opaque red becomes "#ffff0000".
void styleDictionaryTable(QTableWidget* table) {
  core::theme::onThemeChange(table, [table] {
    const auto& s = ThemeContextX::scheme(table);
    const auto css = [](core::theme::Argb c) { return toQColor(c).name(QColor::HexArgb); };
    table->setStyleSheet(QStringLiteral("QTableWidget { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                        " gridline-color: %3; }"
                                        "QHeaderView::section { background: %4; color: %5; border: none;"
                                        " border-bottom: 1px solid %3; padding: 6px 8px; font-weight: 600; }"
                                        "QTableWidget::item { padding: 4px 8px; border-bottom: 1px solid %3; }")
                             .arg(css(s.surfaceContainerLowest), css(s.onSurface), css(s.outlineVariant),
                                  css(s.surfaceContainer), css(s.onSurfaceVariant)));
  });
}

// Replaces the table's own header with a row of captions in a rounded box. The table must already
// have at least as many columns as there are captions, because resize modes are set per column. A
// width of 0 or a missing one means the column stretches: with three captions and widths {120, 0},
// the first column is 120 px and the other two share the rest.
QWidget* tableWithCaptions(QTableWidget* table, const QStringList& captions, const QList<int>& widths) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* header = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainer), toQColor(s.outlineVariant)};
      },
      8, box);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
  row->setSpacing(Spacing::none);
  table->horizontalHeader()->hide();
  for (int i = 0; i < captions.size(); ++i) {
    auto* caption = core::widgets::pageLabel(captions[i], core::theme::TextRole::labelMedium, header, "secondary");
    caption->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::none));
    const int width = i < widths.size() ? widths[i] : 0;
    // Caption and column get the same fixed width, which keeps them aligned. The caption's side
    // margins lie within that width and do not add to it.
    if (width > 0) {
      caption->setFixedWidth(width);
      table->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Fixed);
      table->setColumnWidth(i, width);
      row->addWidget(caption);
    } else {
      table->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Stretch);
      // Stretched captions all have factor 1, matching the table, which divides its spare width
      // equally among stretched sections.
      row->addWidget(caption, 1);
    }
  }
  column->addWidget(header);
  column->addWidget(table, 1);
  return box;
}

namespace {

// Calls fit when the watched bar receives one of three event types that can change its size hint.
// It is a child of the bar and so lives exactly as long as needed; it returns false so that the
// bar still handles the event itself.
class StripFollower final : public QObject {
 public:
  StripFollower(QTabBar* bar, std::function<void()> fit) : QObject(bar), fit_(std::move(fit)) { bar->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
      fit_();
    }
    return false;
  }

 private:
  std::function<void()> fit_;
};

}  // namespace

// Puts the tab bar in a scroll area, so tabs that do not fit are scrolled to instead of being
// squeezed. The bar's own scroll buttons are off, and the area does not resize it, so fit has to
// give it its full size. The scroll area takes ownership of the bar.
QWidget* scrollingTabStrip(QTabBar* bar, QWidget* parent) {
  bar->setUsesScrollButtons(false);
  bar->setExpanding(false);
  auto* strip = new QScrollArea(parent);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(false);
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setWidget(bar);
  strip->setFocusPolicy(Qt::NoFocus);
  strip->viewport()->setAutoFillBackground(false);
  // The bar's texts arrive (and change with the language) after it is built: the strip follows
  // its size and leaves room for the scroll bar below the tabs.
  const auto fit = [bar, strip] {
    bar->resize(bar->sizeHint());
    // Room for the scroll bar is kept even while none is shown, so the strip's height does not
    // jump: tabs 36 px high and a scroll bar of 14 px give 50 px.
    strip->setFixedHeight(bar->sizeHint().height() + strip->horizontalScrollBar()->sizeHint().height());
  };
  // The follower reacts only to later events, so the first size is set here.
  fit();
  new StripFollower(bar, fit);
  return strip;
}

namespace {

QLabel* dictionaryCaption(const QString& label, QWidget* parent) {
  return core::widgets::pageLabel(label, core::theme::TextRole::labelMedium, parent, "secondary");
}

}  // namespace

LabelledLine labelledLine(const QString& label, const QString& text, const QString& objectName, const QString& hint) {
  LabelledLine line;
  line.box = new QWidget;
  auto* column = new QVBoxLayout(line.box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  column->addWidget(dictionaryCaption(label, line.box));
  line.edit = new QLineEdit(text, line.box);
  line.edit->setObjectName(objectName);
  // The caption is a separate label with no link to the field, so the field needs the text as its
  // own accessible name.
  line.edit->setAccessibleName(label);
  line.edit->setPlaceholderText(hint);
  column->addWidget(line.edit);
  return line;
}

LabelledText labelledText(const QString& label, const QString& text, const QString& objectName, int lines,
                          const QString& hint, bool monospace) {
  LabelledText field;
  field.box = new QWidget;
  auto* column = new QVBoxLayout(field.box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  column->addWidget(dictionaryCaption(label, field.box));
  field.edit = new QPlainTextEdit(field.box);
  field.edit->setPlainText(text);
  field.edit->setObjectName(objectName);
  field.edit->setAccessibleName(label);
  field.edit->setPlaceholderText(hint);
  // Tab moves to the next field instead of typing a tab character, so keyboard users can leave the
  // editor.
  field.edit->setTabChangesFocus(true);
  if (monospace) {
    field.edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }
  // Measured after the font choice above, since the fixed-width font can have another line height.
  // With a line spacing of 16 and 5 lines the field is 16 * 5 + 18 = 98 px high.
  const int lineHeight = field.edit->fontMetrics().lineSpacing();
  field.edit->setFixedHeight(lineHeight * lines + 18);
  column->addWidget(field.edit);
  return field;
}

// Shows the chosen file beside a select button. The path changes only in pick, and
// dictionaryImportReader treats an empty one as no choice made.
DictionaryFileBox::DictionaryFileBox(QWidget* context, QWidget* parent) : QWidget(parent), context_(context) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  column->addWidget(dictionaryCaption(dictText(context, "plugin_manager.dictionary.import_file", "导入文件"), this));
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::md);
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerLowest), toQColor(s.outlineVariant)};
      },
      8, this);
  auto* boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  shown_ = core::widgets::pageLabel(dictText(context, "plugin_manager.dictionary.no_file", "未选择文件"), core::theme::TextRole::bodyMedium,
                   box, "muted");
  shown_->setObjectName(QStringLiteral("analysis_dictionary_import_path"));
  shown_->setMinimumWidth(120);
  boxRow->addWidget(shown_, 1);
  row->addWidget(box, 1);
  select_ = core::widgets::pageButton(dictText(context, "plugin_manager.dictionary.select_file", "Select file"), "outlined", this,
                     QStringLiteral("attach_file"));
  select_->setObjectName(QStringLiteral("analysis_dictionary_select_file"));
  row->addWidget(select_);
  column->addLayout(row);
  connect(select_, &QPushButton::clicked, this, &DictionaryFileBox::pick);
}

// Takes the pickers from the scope, so an override of the provider applies here, and uses the
// native ones when there is no scope. A cancelled dialog or an unset pickFile leaves the earlier
// choice and its label as they were.
void DictionaryFileBox::pick() {
  auto* scope = core::state::findScope(this);
  const auto pickers = scope != nullptr ? scope->read(dictionaryPickersProvider) : nativeDictionaryPickers();
  const auto picked = pickers.pickFile ? pickers.pickFile(window(), {QStringLiteral("txt")}) : std::nullopt;
  if (!picked) {
    return;
  }
  path_ = *picked;
  core::widgets::setPlainText(shown_, path_);
  shown_->setProperty("tone", QString());
  // Style sheet rules that select on a dynamic property are not evaluated again when it changes,
  // so the label is unpolished and polished to lose its earlier tone.
  shown_->style()->unpolish(shown_);
  shown_->style()->polish(shown_);
}

}  // namespace features::plugin_manager::analysis

namespace features::plugin_manager::analysis {

// The default depends on no other provider, so the Ref goes unused.
const core::state::Provider<DictionaryPickers> dictionaryPickersProvider(
    [](core::state::Ref&) { return nativeDictionaryPickers(); }, {.name = "dictionaryPickersProvider"});

}  // namespace features::plugin_manager::analysis
