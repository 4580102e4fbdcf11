/*
 * Builds the widgets and helpers that plugin tabs are put together from. Rows, error views and the
 * header are laid out with empty labels, and setTexts() fills them later, so new answers or
 * another language change them in place; the free functions named after a widget do both steps at
 * once. Colours are passed as functions of a widget and looked up in its theme when called.
 * PluginInstanceHeader and PluginInstanceBody frame an instance tab: the first reports the user's
 * choices by signals, the second switches between an error and the cards.
 */
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"

#include <QBoxLayout>
#include <algorithm>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "core/log/log.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/hardware_monitor_card.h"
#include "features/plugins/presentation/plugin_style.h"
#include "core/widgets/file_pick.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {
using core::theme::ThemeContextX;
using core::theme::toQColor;
}  // namespace

// Answers a function rather than a colour, so the scheme is read afresh at each call and a changed
// theme shows the next time the colour is asked for.
PluginColorFn pluginPrimaryColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); };
}
PluginColorFn pluginHintColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); };
}
PluginColorFn pluginSuccessColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); };
}
PluginColorFn pluginWarningColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); };
}
// The status colour, used by PluginErrorView; PluginErrorCard takes the scheme's error colour
// instead, to go with its error container background.
PluginColorFn pluginErrorColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); };
}

QLabel* pluginText(const QString& text, core::theme::TextRole role, QWidget* parent, PluginColorFn color, bool wrap) {
  auto* label = core::widgets::pageLabel(text, role, parent, nullptr, wrap);
  // An empty function skips the colouring and leaves the label as pageLabel() made it.
  if (color) {
    colorLabel(label, std::move(color));
  }
  return label;
}

// Role and colour go to the inner label, not to the widget around it. The text is left to the
// caller.
core::widgets::OutsideTextLabel* pluginOutsideText(core::theme::TextRole role, QWidget* parent, PluginColorFn color) {
  auto* text = new core::widgets::OutsideTextLabel(parent);
  core::theme::setTextRole(text->label(), role);
  if (color) {
    colorLabel(text->label(), std::move(color));
  }
  return text;
}

PluginListRow::PluginListRow(const QString& glyph, QWidget* parent, QWidget* leading) : QWidget(parent) {
  // One entry of a list to a screen reader, named by what it shows (set before its children).
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  layout->setSpacing(Spacing::lg);
  // A leading widget wins over the glyph, and with neither the texts begin at the left edge. The
  // row becomes the widget's parent and so deletes it with itself; leading() stays null for a
  // glyph.
  if (leading != nullptr) {
    leading->setParent(this);
    leading_ = leading;
    layout->addWidget(leading, 0, Qt::AlignTop);
  } else if (!glyph.isEmpty()) {
    layout->addWidget(core::widgets::pageIcon(glyph, 20, pluginHintColor(), this), 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  title_ = pluginText(QString(), core::theme::TextRole::bodyMedium, this);
  texts->addWidget(title_);
  subtitle_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, pluginHintColor(), true);
  subtitle_->hide();
  texts->addWidget(subtitle_);
  layout->addLayout(texts, 1);
}

// A list that syncs its rows calls this for rows that may not have changed, so a label is touched
// only when its text differs.
void PluginListRow::setTexts(const QString& title, const QString& subtitle) {
  if (title_->text() != title) {
    core::widgets::setPlainText(title_, title);
  }
  if (subtitle_->text() != subtitle) {
    core::widgets::setPlainText(subtitle_, subtitle);
  }
  subtitle_->setVisible(!subtitle.isEmpty());
  // Title "Anna" with subtitle "zh" is read out as "Anna, zh"; without a subtitle the title stands
  // alone, with no trailing comma.
  setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
}

PluginListRow* pluginListRow(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent,
                             QWidget* leading) {
  auto* row = new PluginListRow(glyph, parent, leading);
  row->setTexts(title, subtitle);
  return row;
}

PluginValueRow::PluginValueRow(int labelWidth, QWidget* parent, bool boldValue) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
  layout->setSpacing(Spacing::md);
  name_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, pluginHintColor());
  // At least the column's width; a longer label (English) widens its row rather than being cut.
  name_->setMinimumWidth(labelWidth);
  layout->addWidget(name_);
  shown_ = pluginText(QString(), boldValue ? core::theme::TextRole::labelLarge : core::theme::TextRole::bodySmall, this);
  shown_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(shown_, 1);
  // A QLabel with a buddy takes "&" as a shortcut mark, which is why setTexts() escapes the label.
  name_->setBuddy(shown_);
}

void PluginValueRow::setTexts(const QString& label, const QString& value) {
  // Escaped before the comparison, because name_ holds the escaped form: "R&D" is kept as "R&&D",
  // and the raw label would differ on every call. The accessible name below uses the raw label,
  // since it knows no such marks.
  const QString name = core::widgets::escapeMnemonics(label);
  if (name_->text() != name) {
    core::widgets::setPlainText(name_, name);
  }
  if (shown_->text() != value) {
    core::widgets::setPlainText(shown_, value);
  }
  shown_->setAccessibleName(label + QStringLiteral(": ") + value);
}

// The label is the only store of the value, so this answers what setTexts() last put there.
QString PluginValueRow::value() const { return shown_->text(); }

PluginValueRow* pluginValueRow(const QString& label, const QString& value, int labelWidth, QWidget* parent,
                               bool boldValue) {
  auto* row = new PluginValueRow(labelWidth, parent, boldValue);
  row->setTexts(label, value);
  return row;
}

QWidget* pluginCodeBadge(const QString& code, int size, QWidget* parent) {
  auto* box = new RoundedBox(
      [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).primaryContainer), QColor()}; }, 8,
      parent);
  // Both sides are fixed, so a long code does not widen the badge.
  box->setFixedSize(size, size);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(Insets::none);
  auto* text = pluginText(code, core::theme::TextRole::labelMedium, box,
                          [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); });
  // font() answers a copy; the bold weight takes effect only through setFont().
  QFont font = text->font();
  font.setBold(true);
  text->setFont(font);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  return box;
}

QWidget* pluginCenteredSpinner(QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  // This stretch and its equal below share the free height, which keeps the spinner in the middle
  // when the holder is resized.
  layout->addStretch(1);
  layout->addWidget(new PluginSpinner(28, holder, 3), 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return holder;
}

PluginErrorView::PluginErrorView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::all(Spacing::xxl));
  layout->setSpacing(Spacing::lg);
  layout->addStretch(1);
  layout->addWidget(core::widgets::pageIcon(QStringLiteral("error_outline"), 48, pluginErrorColor(), this), 0, Qt::AlignHCenter);
  title_ = pluginText(QString(), core::theme::TextRole::titleSmall, this, pluginHintColor());
  title_->setAlignment(Qt::AlignCenter);
  title_->hide();
  layout->addWidget(title_);
  text_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, {}, true);
  text_->setAlignment(Qt::AlignCenter);
  layout->addWidget(text_);
  layout->addStretch(1);
}

void PluginErrorView::setTexts(const QString& title, const QString& text) {
  core::widgets::setPlainText(title_, title);
  // Hiding an empty title takes its line out of the layout, so the text moves up under the glyph.
  title_->setVisible(!title.isEmpty());
  core::widgets::setPlainText(text_, text);
}

PluginErrorView* pluginErrorView(const QString& title, const QString& text, QWidget* parent) {
  auto* view = new PluginErrorView(parent);
  view->setTexts(title, text);
  return view;
}

// The alignment centres the text within the label only; the label must be given the whole space by
// its layout to appear in the middle of it.
QLabel* pluginCenteredHint(const QString& text, QWidget* parent) {
  auto* label = pluginText(text, core::theme::TextRole::bodyMedium, parent, pluginHintColor(), true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

PluginErrorCard::PluginErrorCard(QWidget* parent, std::function<void()> onClose) : QFrame(parent) {
  setObjectName(QStringLiteral("plugin_error_card"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(Spacing::lgPlus, Spacing::lg, Spacing::md, Spacing::lg);
  layout->setSpacing(Spacing::mdPlus);
  layout->addWidget(core::widgets::pageIcon(QStringLiteral("error_outline"), 20,
                           [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).error); }, this),
                    0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  title_ = pluginText(QString(), core::theme::TextRole::labelLarge, this,
                      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).error); });
  title_->hide();
  texts->addWidget(title_);
  text_ = pluginText(QString(), core::theme::TextRole::bodyMedium, this,
                     [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onErrorContainer); }, true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texts->addWidget(text_);
  layout->addLayout(texts, 1);
  // Without a callback no button is made and close_ stays null, which setCloseTip() checks for.
  if (onClose) {
    close_ = core::widgets::pageIconButton(QStringLiteral("close"), QString(), this, {}, 20);
    close_->setObjectName(QStringLiteral("plugin_error_card_close"));
    // A click only calls onClose: the card neither hides nor deletes itself, so the callback has
    // to take it away.
    QObject::connect(close_, &QToolButton::clicked, this, [onClose] { onClose(); });
    layout->addWidget(close_, 0, Qt::AlignTop);
  }
}

void PluginErrorCard::setTexts(const QString& title, const QString& text) {
  if (title_->text() != title) {
    core::widgets::setPlainText(title_, title);
  }
  title_->setVisible(!title.isEmpty());
  if (text_->text() != text) {
    core::widgets::setPlainText(text_, text);
  }
  // Title "Failed" and text "no model" are read out as "Failed: no model"; without a title the
  // text stands alone.
  setAccessibleName(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

// Does nothing on a card without a close button, so pluginErrorCard() can call it in either case.
void PluginErrorCard::setCloseTip(const QString& tip) {
  if (close_ != nullptr) {
    core::widgets::setPlainToolTip(close_, tip);
    close_->setAccessibleName(tip);
  }
}

void PluginErrorCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Looked up at each paint, so a repaint after a theme change is enough to recolour the card.
  p.setBrush(toQColor(ThemeContextX::scheme(this).errorContainer));
  // The half-pixel inset keeps the smoothed edge inside the widget: a 100 by 40 card is painted 99
  // by 39, starting at 0.5, 0.5.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

PluginErrorCard* pluginErrorCard(const QString& title, const QString& text, QWidget* parent,
                                 std::function<void()> onClose, const QString& closeTip) {
  auto* card = new PluginErrorCard(parent, std::move(onClose));
  card->setTexts(title, text);
  card->setCloseTip(closeTip);
  return card;
}

PluginInstanceBody::PluginInstanceBody(QWidget* parent) : QWidget(parent) {
  stack_ = new QStackedLayout(this);
  error_ = new PluginErrorView(this);
  // The order of adding matters: the error view gets index 0 and the scroll area index 1, and
  // showError(), showCards() and showsError() use these numbers.
  stack_->addWidget(error_);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  cards_ = new QWidget(holder);
  cardsLayout_ = new QVBoxLayout(cards_);
  cardsLayout_->setContentsMargins(Insets::none);
  cardsLayout_->setSpacing(Spacing::xl);
  column->addWidget(cards_);
  // Starts without a client; setHardwareClient() supplies one later. The card sits beside cards_
  // in the column, not inside it, so changes to the tab's cards leave it alone.
  hardware_ = new HardwareMonitorCard(nullptr, holder);
  column->addWidget(hardware_);
  // Takes up the spare height, so short content stays at the top.
  column->addStretch(1);
  scroll->setWidget(holder);
  scroll_ = scroll;
  stack_->addWidget(scroll);
  // A stacked layout makes its first widget current, which is the error view, so the cards have to
  // be chosen explicitly.
  stack_->setCurrentIndex(1);
}

// The texts are set before the switch, so an earlier error does not show. The cards are only
// hidden and keep their contents.
void PluginInstanceBody::showError(const QString& title, const QString& text) {
  error_->setTexts(title, text);
  stack_->setCurrentIndex(0);
}

// Can be called on every render; a caller that has already placed its cards ignores the layout
// answered.
QVBoxLayout* PluginInstanceBody::showCards() {
  stack_->setCurrentIndex(1);
  return cardsLayout_;
}

void PluginInstanceBody::setHardwareClient(std::shared_ptr<HardwareMonitoringClient> client) {
  hardware_->setClient(std::move(client));
}

bool PluginInstanceBody::showsError() const { return stack_->currentIndex() == 0; }

PluginInstanceHeader::PluginInstanceHeader(std::vector<int> intervals, int current, QWidget* parent,
                                           PluginInstanceHeaderLook look)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(look.margins);
  row->setSpacing(look.spacing);
  row->addWidget(core::widgets::pageIcon(QStringLiteral("dashboard"), 20, pluginPrimaryColor(), this));
  title_ = pluginText(QString(), core::theme::TextRole::titleMedium, this);
  row->addWidget(title_);
  // An empty layout between title and stretch, so whatever a tab adds through statusSlot() sits
  // right beside the title.
  status_ = new QHBoxLayout;
  status_->setContentsMargins(Insets::none);
  row->addLayout(status_);
  row->addStretch(1);
  // Without intervals both the label and the box stay null, and intervalBox() answers null.
  if (!intervals.empty()) {
    intervalLabel_ = pluginText(QString(), look.intervalRole, this);
    row->addWidget(intervalLabel_);
    interval_ = new QComboBox(this);
    interval_->setObjectName(QStringLiteral("plugin_instance_refresh_interval"));
    for (const int seconds : intervals) {
      // The seconds are kept as item data, so the choice does not depend on the shown text, which
      // setTexts() replaces with a translated one.
      interval_->addItem(QString::number(seconds), seconds);
      // With intervals 3, 5, 10 and current 5, the second pass has two items and selects index 1.
      // If none matches, the box stays on its first item.
      if (seconds == current) {
        interval_->setCurrentIndex(interval_->count() - 1);
      }
    }
    intervalLabel_->setBuddy(interval_);
    row->addWidget(interval_);
    // activated comes from the user's choice only, so selecting an item in code does not restart
    // the timer. Choosing the same item again does emit, and the wait begins anew.
    connect(interval_, &QComboBox::activated, this, [this](int index) {
      const QVariant chosen = interval_->itemData(index);
      if (chosen.isValid()) {
        emit intervalChosen(chosen.toInt());
      }
    });
  }
  refresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), this, {}, 20);
  refresh_->setObjectName(QStringLiteral("plugin_instance_refresh_now"));
  row->addWidget(refresh_);
  connect(refresh_, &QToolButton::clicked, this, &PluginInstanceHeader::refreshRequested);
}

void PluginInstanceHeader::setTexts(const QString& title, const QString& intervalLabel,
                                    const std::function<QString(int)>& secondsText, const QString& refreshTip) {
  core::widgets::setPlainText(title_, title);
  // Testing the box covers the label too, as both are made together.
  if (interval_ != nullptr) {
    core::widgets::setPlainText(intervalLabel_, core::widgets::escapeMnemonics(intervalLabel));
    for (int i = 0; i < interval_->count(); ++i) {
      // Changes the text alone: the item's seconds and the current choice stay, so this can run
      // again on a language change.
      interval_->setItemText(i, secondsText(interval_->itemData(i).toInt()));
    }
    core::widgets::setComboBoxTitle(interval_, intervalLabel);
  }
  core::widgets::setPlainToolTip(refresh_, refreshTip);
  // The button shows only a glyph, so a screen reader needs the tip as its name.
  refresh_->setAccessibleName(refreshTip);
}

// An exception_ptr cannot be looked into directly, so it is thrown again here to reach what(). A
// null pointer, or an exception not derived from std::exception, leaves the text "unknown
// failure"; neither gets out of this function.
void pluginLogFailure(const QString& prefix, const char* name, const std::exception_ptr& error, bool withError) {
  QString text = QStringLiteral("unknown failure");
  try {
    if (error) {
      std::rethrow_exception(error);
    }
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
  }
  if (withError) {
    core::log::log(prefix + text, QString::fromLatin1(name), core::log::LogError::of(error), true);
  } else {
    core::log::log(prefix + text, QString::fromLatin1(name));
  }
}

// The parent widget comes with each call, so the provided value holds no widget and can serve
// several tabs.
const core::state::Provider<PluginFilePickers> pluginFilePickersProvider(
    [](core::state::Ref&) {
      return PluginFilePickers{
          [](QWidget* parent, const QString& title, const QString& filter) {
            return core::widgets::pickExistingFile(parent, title, QString(), filter);
          },
          [](QWidget* parent, const QString& title) { return core::widgets::pickExistingFolder(parent, title); }};
    },
    {.name = "pluginFilePickersProvider"});

int pluginTextAreaHeight(const QWidget* edit, int lines) {
  // At least 22 pixels count for a line: with a spacing of 18, four lines give 22 * 4 + 20 = 108,
  // and with a spacing of 26 they give 124.
  const int line = std::max(edit->fontMetrics().lineSpacing(), 22);
  return line * lines + 20;
}

// The time comes from core::async::now(), so the text follows that clock; 1.5 seconds after the
// epoch gives "1500".
QString pluginRequestId() { return QString::number(core::async::now().toMSecsSinceEpoch()); }

}  // namespace features::plugin_manager
