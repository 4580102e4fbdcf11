#pragma once

// Pieces shared by the speech, embedding, rerank, translation and image OCR tabs: list rows, label
// and value rows, centred spinner and error views, code badges, the instance header with its
// refresh interval, and the periodic refresh a tab owns. Outside text shows as plain text.

#include <QFrame>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/async/clock.h"
#include "core/state/state.h"
#include "core/theme/app_style.h"

class QComboBox;
class QStackedLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class OutsideTextLabel;
}  // namespace core::widgets

namespace features::plugin_manager {

class HardwareMonitorCard;
class HardwareMonitoringClient;

using PluginColorFn = std::function<QColor(const QWidget*)>;

[[nodiscard]] PluginColorFn pluginPrimaryColor();
[[nodiscard]] PluginColorFn pluginHintColor();
[[nodiscard]] PluginColorFn pluginSuccessColor();
[[nodiscard]] PluginColorFn pluginWarningColor();
[[nodiscard]] PluginColorFn pluginErrorColor();

// A plain label in a text role, optionally coloured.
[[nodiscard]] QLabel* pluginText(const QString& text, core::theme::TextRole role, QWidget* parent,
                                 PluginColorFn color = {}, bool wrap = false);
// The same for a plugin's answer of any length (a translation, a transcript, a document): its
// start, wrapped, and the rest on asking.
[[nodiscard]] core::widgets::OutsideTextLabel* pluginOutsideText(core::theme::TextRole role, QWidget* parent,
                                                                 PluginColorFn color = {});
// A dense row of a list: a leading glyph (or widget), a title and, when not empty, subtitle lines.
// setTexts() changes it in place, so that a list updated from new answers keeps its rows.
class PluginListRow final : public QWidget {
  Q_OBJECT

 public:
  PluginListRow(const QString& glyph, QWidget* parent, QWidget* leading = nullptr);
  void setTexts(const QString& title, const QString& subtitle);
  [[nodiscard]] QWidget* leading() const { return leading_; }

 private:
  QWidget* leading_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};
[[nodiscard]] PluginListRow* pluginListRow(const QString& glyph, const QString& title, const QString& subtitle,
                                           QWidget* parent, QWidget* leading = nullptr);
// A fixed-width label in the hint colour and the value on one line; setTexts() changes both.
class PluginValueRow final : public QWidget {
  Q_OBJECT

 public:
  PluginValueRow(int labelWidth, QWidget* parent, bool boldValue = false);
  void setTexts(const QString& label, const QString& value);
  [[nodiscard]] QString value() const;

 private:
  QLabel* name_ = nullptr;
  QLabel* shown_ = nullptr;
};
[[nodiscard]] PluginValueRow* pluginValueRow(const QString& label, const QString& value, int labelWidth,
                                             QWidget* parent, bool boldValue = false);
// A square on the primary container showing a short code.
[[nodiscard]] QWidget* pluginCodeBadge(const QString& code, int size, QWidget* parent);
// A spinner in the middle of the space.
[[nodiscard]] QWidget* pluginCenteredSpinner(QWidget* parent);
// An error glyph in the error colour over an optional title and the text, centred.
class PluginErrorView final : public QWidget {
  Q_OBJECT

 public:
  explicit PluginErrorView(QWidget* parent);
  void setTexts(const QString& title, const QString& text);

 private:
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
};
[[nodiscard]] PluginErrorView* pluginErrorView(const QString& title, const QString& text, QWidget* parent);
// A hint-coloured text in the middle of the space.
[[nodiscard]] QLabel* pluginCenteredHint(const QString& text, QWidget* parent);
// A card in the error container colour with an error glyph and the text; with onClose a close
// button (tooltip closeTip).
class PluginErrorCard final : public QFrame {
  Q_OBJECT

 public:
  explicit PluginErrorCard(QWidget* parent, std::function<void()> onClose = {});
  void setTexts(const QString& title, const QString& text);
  void setCloseTip(const QString& tip);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QToolButton* close_ = nullptr;
};
[[nodiscard]] PluginErrorCard* pluginErrorCard(const QString& title, const QString& text, QWidget* parent,
                                               std::function<void()> onClose = {}, const QString& closeTip = {});

// How an instance header sits: its margins, the room between its parts (-1: the style's) and the
// text role of the interval's label.
struct PluginInstanceHeaderLook final {
  QMargins margins{16, 8, 16, 8};
  int spacing = 8;
  core::theme::TextRole intervalRole = core::theme::TextRole::bodySmall;
};

// The header of an instance tab: a dashboard glyph and title, an optional status slot, the
// refresh-interval drop-down (none without intervals) and the refresh-now button.
class PluginInstanceHeader final : public QWidget {
  Q_OBJECT

 public:
  PluginInstanceHeader(std::vector<int> intervals, int current, QWidget* parent = nullptr,
                       PluginInstanceHeaderLook look = {});
  void setTexts(const QString& title, const QString& intervalLabel, const std::function<QString(int)>& secondsText,
                const QString& refreshTip);
  [[nodiscard]] QHBoxLayout* statusSlot() const { return status_; }
  [[nodiscard]] QComboBox* intervalBox() const { return interval_; }
  [[nodiscard]] QToolButton* refreshButton() const { return refresh_; }

 signals:
  void intervalChosen(int seconds);
  void refreshRequested();

 private:
  QLabel* title_ = nullptr;
  QLabel* intervalLabel_ = nullptr;
  QComboBox* interval_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QHBoxLayout* status_ = nullptr;
};

// The body of an instance tab: either a centred error view, or a scrolling column of cards above
// the plugin's hardware monitor, which keeps its watch. The tab makes its cards once and updates
// them on each refresh, so that the scroll position and the focus stay where they are.
class PluginInstanceBody final : public QWidget {
  Q_OBJECT

 public:
  explicit PluginInstanceBody(QWidget* parent = nullptr);
  void showError(const QString& title, const QString& text);
  // Shows the column; the tab's cards go into the layout answered, once.
  QVBoxLayout* showCards();
  void setHardwareClient(std::shared_ptr<HardwareMonitoringClient> client);
  [[nodiscard]] bool showsError() const;
  [[nodiscard]] QWidget* cardsHolder() const { return cards_; }
  [[nodiscard]] QVBoxLayout* cardsLayout() const { return cardsLayout_; }
  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

 private:
  QStackedLayout* stack_ = nullptr;
  PluginErrorView* error_ = nullptr;
  QWidget* cards_ = nullptr;
  QVBoxLayout* cardsLayout_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  HardwareMonitorCard* hardware_ = nullptr;
};

// The one periodic refresh of a tab: start cancels a running one; it ends with its owner.
class PluginAutoRefresh final {
 public:
  void start(int seconds, std::function<void()> tick) {
    timer_.cancel();
    timer_ = core::async::periodic(std::chrono::seconds(seconds), std::move(tick));
  }
  void cancel() { timer_.cancel(); }
  [[nodiscard]] bool isActive() const { return timer_.isActive(); }

 private:
  core::async::Timer timer_;
};

// Logs "<prefix><the failure's text>" under the tab's name, at error level with the failure, or
// at trace level without it.
void pluginLogFailure(const QString& prefix, const char* name, const std::exception_ptr& error, bool withError = true);

// The platform's pickers, replaceable in tests: one file of the name filter, or a folder; an
// empty text when the user cancels.
struct PluginFilePickers final {
  std::function<QString(QWidget*, const QString& title, const QString& filter)> pickFile;
  std::function<QString(QWidget*, const QString& title)> pickFolder;
};
extern const core::state::Provider<PluginFilePickers> pluginFilePickersProvider;

// The height of a text area of `lines` lines in the page's text style (set by the style sheet
// after construction, so measured here with room to spare).
[[nodiscard]] int pluginTextAreaHeight(const QWidget* edit, int lines);

// The current time in milliseconds since the epoch, as decimal text.
[[nodiscard]] QString pluginRequestId();

}  // namespace features::plugin_manager
