/*
 * Keeps a text field and the suggestion list under it in step through three values: whether the
 * list is open, which id is highlighted and what the query is. Typing, the toggle button and the
 * keys caught by the event filter change these values and then call showList, which redraws the
 * list from them. A pick by row, Enter or the manual button goes through select, which writes the
 * text, closes the list and tells the owner. The query follows typing alone, so text set from code
 * does not filter the list.
 */
#include "features/agent/settings/presentation/providers/provider_model_field.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QList<ProviderModelOption> providerModelMatches(const QList<ProviderModelOption>& options, const QString& query) {
  const QString needle = query.toLower();
  QSet<QString> seen;
  QList<ProviderModelOption> out;
  for (const auto& option : options) {
    if (seen.contains(option.id)) continue;
    // Marked as seen before the query is tested, so a later duplicate stays out even when the
    // first option of that id does not match.
    seen.insert(option.id);
    if (needle.isEmpty() || option.id.toLower().contains(needle) || option.label.toLower().contains(needle)) {
      out.append(option);
    }
  }
  return out;
}

std::optional<QString> providerModelNextHighlight(const QList<ProviderModelOption>& matches,
                                                  const std::optional<QString>& highlighted, bool down) {
  if (matches.isEmpty()) return std::nullopt;
  // Stays -1 without a highlight and also when the highlighted id is not among the matches; both
  // start again from an end.
  qsizetype at = -1;
  for (qsizetype i = 0; highlighted && i < matches.size(); ++i) {
    if (matches[i].id == *highlighted) at = i;
  }
  const qsizetype n = matches.size();
  qsizetype next = 0;
  if (at < 0) {
    next = down ? 0 : n - 1;
  } else {
    // Adding n keeps the left side of the remainder from going negative: with three matches, up
    // from 0 gives (0 - 1 + 3) % 3 = 2, the last.
    next = down ? (at + 1) % n : (at - 1 + n) % n;
  }
  return matches[next].id;
}

QString providerModelRowKey(const QString& name, const QString& id) {
  // encodeURIComponent's set: letters, digits and - _ . ! ~ * ' ( ) stay.
  const auto encode = [](const QString& text) {
    // Qt leaves letters, digits and - . _ ~ alone by itself; the second argument adds the rest of
    // the set. The result is pure ASCII, so fromLatin1 loses nothing: "org/model:1" becomes
    // "org%2Fmodel%3A1".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
  };
  return QStringLiteral("provider_model_") + encode(name) + QLatin1Char('_') + encode(id);
}

// Defined here because the header only declares KeyedRowList, and the unique_ptr needs the
// complete type to delete it.
ProviderModelField::~ProviderModelField() = default;

ProviderModelField::ProviderModelField(Config config, const std::optional<core::i18n::I18nService>& table,
                                       QWidget* parent)
    : QWidget(parent), config_(std::move(config)), table_(table) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  auto* caption = new QLabel(this);
  caption_ = caption;
  core::theme::setTextRole(caption, core::theme::TextRole::labelLarge);
  column->addWidget(caption);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::xs);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(config_.fieldKey);
  caption->setBuddy(edit_);
  // The filter sees keys and input method events before the line edit does, which lets the list
  // take the arrows, Enter and Escape.
  edit_->installEventFilter(this);
  row->addWidget(edit_, 1);
  toggle_ = new QToolButton(this);
  toggle_->setAutoRaise(true);
  toggle_->setObjectName(core::debug::MCPDebugKeys::providerField(name() + QStringLiteral("_options")));
  core::theme::onThemeChange(toggle_, [toggle = toggle_] {
    toggle->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("arrow_drop_down"),
                                                     toQColor(ThemeContextX::scheme(toggle).onSurfaceVariant), 22));
  });
  connect(toggle_, &QToolButton::clicked, this, [this] {
    setOpen(!open_);
    // The keyboard handling hangs on the edit, so the focus goes back there after a click on the
    // button.
    edit_->setFocus();
  });
  row->addWidget(toggle_);
  column->addLayout(row);
  error_ = new QLabel(this);
  core::theme::setTextRole(error_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(error_, "tone", "error");
  error_->hide();
  column->addWidget(error_);
  candidate_ = new QLabel(this);
  core::theme::setTextRole(candidate_, core::theme::TextRole::bodySmall);
  candidate_->hide();
  column->addWidget(candidate_);
  list_ = new QScrollArea(this);
  list_->setWidgetResizable(true);
  list_->setMaximumHeight(280);
  list_->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  auto* rows = new QVBoxLayout(inner);
  rows->setContentsMargins(Insets::all(Spacing::xs));
  rows->setSpacing(Spacing::xxs);
  none_ = new QLabel(inner);
  core::theme::setTextRole(none_, core::theme::TextRole::bodySmall);
  none_->hide();
  rows->addWidget(none_);
  auto* options = new QVBoxLayout;
  options->setContentsMargins(Insets::none);
  options->setSpacing(Spacing::xxs);
  rows->addLayout(options);
  rows_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(options);
  manual_ = new QPushButton(inner);
  core::theme::setVariant(manual_, "variant", "text");
  // Queued, so the list is hidden after the button has finished its click; the text is read when
  // the slot runs.
  connect(manual_, &QPushButton::clicked, this, [this] { select(edit_->text()); }, Qt::QueuedConnection);
  rows->addWidget(manual_);
  list_->setWidget(inner);
  core::theme::setVariant(list_, "surface", "card");
  list_->hide();
  column->addWidget(list_);

  // Needs all the child widgets and rows_ in place, since it writes to them and ends in showList.
  applyTexts(table_);
  // textEdited comes from user input and not from setText, so select and setText neither reopen
  // the list nor call onChanged.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    open_ = true;
    highlighted_.reset();
    query_ = text;
    error_->hide();
    showList();
    // Told last, so an owner that answers with reconfigure meets the new query and the cleared
    // highlight.
    if (config_.onChanged) config_.onChanged(text);
  });
}

void ProviderModelField::applyTexts(const std::optional<core::i18n::I18nService>& table) {
  table_ = table;
  const QString label = core::i18n::tr(table_, QStringLiteral("settings.provider.model.id"), QString::fromUtf8("模型 ID"));
  caption_->setText(label);
  edit_->setAccessibleName(label);
  edit_->setPlaceholderText(
      core::i18n::tr(table_, QStringLiteral("settings.provider.model.search"), QString::fromUtf8("输入或搜索模型")));
  const QString tip = core::i18n::tr(table_, QStringLiteral("settings.provider.select_model"), QString::fromUtf8("选择模型"));
  toggle_->setToolTip(tip);
  toggle_->setAccessibleName(tip);
  showList();
}

void ProviderModelField::reconfigure(Config config) {
  // Compared before the move below replaces the old identity.
  const bool identityChanged = config.fieldIdentity != config_.fieldIdentity;
  config_ = std::move(config);
  edit_->setObjectName(config_.fieldKey);
  toggle_->setObjectName(core::debug::MCPDebugKeys::providerField(name() + QStringLiteral("_options")));
  if (identityChanged) {
    open_ = false;
    highlighted_.reset();
    query_.clear();
  }
  // New options may no longer hold the highlighted id. It is dropped then, so the next arrow key
  // starts from an end of the list.
  if (highlighted_) {
    const auto current = matches();
    if (std::none_of(current.begin(), current.end(), [&](const auto& o) { return o.id == *highlighted_; })) {
      highlighted_.reset();
    }
  }
  showList();
}

QString ProviderModelField::text() const { return edit_->text(); }

void ProviderModelField::setText(const QString& text) {
  edit_->setText(text);
  edit_->setCursorPosition(int(text.size()));
}

void ProviderModelField::setError(const QString& message) {
  core::widgets::setPlainText(error_, message);
  error_->setVisible(!message.isEmpty());
}

// The state is reset and the list hidden before onSelected runs, so the callback sees a closed
// list and the new text. The text need not be one of the options.
void ProviderModelField::select(const QString& text) {
  setText(text);
  open_ = false;
  highlighted_.reset();
  query_.clear();
  showList();
  if (config_.onSelected) config_.onSelected(text);
  edit_->setFocus();
}

void ProviderModelField::setOpen(bool open) {
  open_ = open;
  if (!open) highlighted_.reset();
  showList();
}

bool ProviderModelField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    // A true result keeps the key from the line edit; false lets it act there as usual.
    return handleKey(static_cast<QKeyEvent*>(event));
  }
  if (watched == edit_ && event->type() == QEvent::InputMethod) {
    // Composition in progress: the keys belong to the input method.
    const auto* im = static_cast<QInputMethodEvent*>(event);
    // The event is only watched and still reaches the edit. A preedit such as "ni" starts the
    // composing state, and an event with an empty preedit ends it.
    composing_ = !im->preeditString().isEmpty();
  }
  return QWidget::eventFilter(watched, event);
}

bool ProviderModelField::handleKey(QKeyEvent* event) {
  if (composing_) return false;
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Closes the list but does not consume the key, so the focus still moves on.
      if (open_) setOpen(false);
      return false;
    case Qt::Key_Escape:
      // With the list closed Escape is passed on, so that whatever holds the field can react to
      // it.
      if (!open_) return false;
      setOpen(false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const auto current = matches();
      // The highlight counts only while the list is open and still offers it; otherwise Enter
      // takes the text as typed.
      if (open_ && highlighted_ &&
          std::any_of(current.begin(), current.end(), [&](const auto& o) { return o.id == *highlighted_; })) {
        select(*highlighted_);
      } else {
        select(edit_->text());
      }
      return true;
    }
    case Qt::Key_Down:
    case Qt::Key_Up: {
      // One press both opens the list and moves the highlight. Without matches the list still
      // opens and shows the no-match text.
      open_ = true;
      const auto current = matches();
      if (!current.isEmpty()) highlighted_ = providerModelNextHighlight(current, highlighted_, event->key() == Qt::Key_Down);
      showList();
      return true;
    }
    default: return false;
  }
}

void ProviderModelField::showList() {
  edit_->setProperty("expanded", open_);
  list_->setVisible(open_);
  // Hidden first and shown again by the highlighted row alone, so no old candidate text outlives
  // its highlight.
  candidate_->setVisible(false);
  if (!open_) return;
  const auto current = matches();
  const QString listName = name();
  none_->setText(core::i18n::tr(table_, QStringLiteral("settings.provider.model.no_match"), QString::fromUtf8("没有匹配的模型")));
  none_->setVisible(current.isEmpty());
  const QString secondary = toQColor(ThemeContextX::scheme(this).secondaryContainer).name();
  QWidget* highlightedRow = nullptr;
  int index = 0;
  rows_->sync(
      current, [](const ProviderModelOption& option) { return option.id; },
      [this](const ProviderModelOption&) {
        auto* rowButton = new QPushButton(this);
        rowButton->setFlat(true);
        rowButton->setCursor(Qt::PointingHandCursor);
        // Queued: the list may drop this row while its click is handled.
        connect(rowButton, &QPushButton::clicked, this,
                [this, rowButton] { select(rowButton->property("modelId").toString()); }, Qt::QueuedConnection);
        return rowButton;
      },
      [&](QPushButton& rowButton, const ProviderModelOption& option) {
        // Counts the update calls, so the position in the candidate text relies on rows being
        // updated in list order.
        const int i = index++;
        // An empty optional equals no id, so nothing is lit without a highlight.
        const bool lit = highlighted_ == option.id;
        rowButton.setProperty("modelId", option.id);
        rowButton.setObjectName(providerModelRowKey(listName, option.id));
        const QString title = option.label.isEmpty() ? option.id : option.label;
        QString text = (lit ? QStringLiteral("\u25B8 ") : QString()) + title;
        if (!option.label.isEmpty()) text += QStringLiteral("  ·  ") + option.id;
        // The tick needs an exact match with the text in the edit, case included, unlike the
        // search.
        if (option.id == edit_->text()) text += QStringLiteral("  \u2713");
        // visible-text-ok: model names and ids from the node agent
        rowButton.setText(core::widgets::escapeMnemonics(text));
        rowButton.setAccessibleName(title);
        const QString style = QStringLiteral("text-align:left;padding:6px 8px;%1")
                                  .arg(lit ? QStringLiteral("background:%1;").arg(secondary) : QString());
        // Setting a style sheet makes Qt restyle the widget, so an unchanged one is skipped.
        if (rowButton.styleSheet() != style) rowButton.setStyleSheet(style);
        if (!lit) return;
        highlightedRow = &rowButton;
        const QString candidate = core::i18n::tr(
            table_, QStringLiteral("settings.provider.model.candidate"), QString::fromUtf8("候选 {index}/{count}：{name}（{id}）"),
            {{"name", title}, {"id", option.id}, {"index", i + 1}, {"count", int(current.size())}});
        core::widgets::setPlainText(candidate_, candidate);
        candidate_->setObjectName(core::debug::MCPDebugKeys::providerField(listName + QStringLiteral("_candidate")));
        candidate_->setVisible(true);
        // The focus stays in the edit while the highlight moves, so a screen reader is told of the
        // new candidate through this label.
        QAccessibleEvent announce(candidate_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&announce);
      });
  manual_->setText(core::i18n::tr(table_, QStringLiteral("settings.provider.model.use_input"), QString::fromUtf8("使用输入的模型 ID")));
  manual_->setObjectName(core::debug::MCPDebugKeys::providerField(listName + QStringLiteral("_manual")));
  if (highlightedRow != nullptr) {
    QPointer<QWidget> row(highlightedRow);
    QPointer<ProviderModelField> self(this);
    // Put off to the next event loop turn, so that the layout can place new rows before the
    // scroll. Row or field may be gone by then, hence the guarded pointers.
    QTimer::singleShot(0, this, [self, row] {
      if (self && row && self->open_) self->list_->ensureWidgetVisible(row);
    });
  }
}

}  // namespace features::agent
