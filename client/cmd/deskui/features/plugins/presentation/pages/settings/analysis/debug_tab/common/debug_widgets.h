#pragma once

// The debug console's shared pieces: the help and full-screen result dialogs, the width-capped
// wrapper of option fields, the card frame, compact chips, titled result sections, the info card of
// the detail pages, and the two model pickers (spaCy and fastText) over the analysis model lists.

#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/state/consumer.h"

class QComboBox;
class QPlainTextEdit;
class QToolButton;

namespace features::plugin_manager {
class PluginCard;
}
class QVBoxLayout;

namespace features::plugin_manager::analysis {

void showHelpDialog(QWidget* context, const QString& title, const QString& content);
void showFullScreenResult(QWidget* context, const QString& title, const QString& text);

// Takes the width its parent offers, never more than maxWidth.
class ResponsiveDebugControl final : public QWidget {
  Q_OBJECT

 public:
  ResponsiveDebugControl(int maxWidth, QWidget* child, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 private:
  int maxWidth_;
  QWidget* child_;
};

// "label: value" on a light primary tint; a tooltip when given.
[[nodiscard]] QLabel* debugStatChip(const QString& label, const QString& value, QWidget* parent, const QString& tooltip = {});
// One compact chip of a text; muted fill when muted.
[[nodiscard]] QLabel* debugChip(const QString& text, QWidget* parent, bool muted = false);
// A section: an icon and a semi-bold title, then its content 8 below.
[[nodiscard]] QWidget* debugSection(const QString& icon, const QString& title, QWidget* content, QWidget* parent = nullptr);
// A wrapping group of widgets.
[[nodiscard]] QWidget* debugWrap(const QList<QWidget*>& items, int gap = 8, int lineGap = 8);
// The titled card of a detail page's overview: an accent bar, a bold title, rows of label and value.
[[nodiscard]] QWidget* debugInfoCard(const QString& title, const QList<QPair<QString, QString>>& rows, QWidget* content = nullptr);
// A box at the given height (none: as tall as its content) that scrolls its body; the outline and
// tint of the result areas.
[[nodiscard]] QWidget* debugResultBox(QWidget* body, std::optional<int> height, double lightTint);
// A selectable monospace text.
[[nodiscard]] QLabel* debugMonoText(const QString& text, QWidget* parent = nullptr, int pixelSize = 13);
// The text a card works on: the field (lines high) over a helper line, a count of at most limit
// characters (more is cut off) and a clear button shown while there is text. What the button
// clears is the card's to say.
struct DebugTextInputSpec {
  QString objectName;
  QString placeholder;
  QString helper;
  QString clearText;
  QString clearObjectName;
  int lines = 4;
  int limit = 10000;
  QString initial;
};
struct DebugTextInput {
  QPlainTextEdit* field = nullptr;
  QLabel* counter = nullptr;
  QToolButton* clear = nullptr;
};
[[nodiscard]] DebugTextInput addDebugTextInput(QVBoxLayout* body, QWidget* frame, const DebugTextInputSpec& spec);

// Pushes a page above the settings page (the frame's own stack); deletes it when there is no frame.
void pushDebugPage(QWidget* from, QWidget* page);

// The picker of an installed model of the analysis plugin; nothing picked is the plugin's default
// model. It shows why there is no list while the list fails or is on its way.
class DebugModelSelector : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  void setPicked(std::optional<QString> picked);
  [[nodiscard]] QComboBox* box() const { return box_; }

 signals:
  void changed(std::optional<QString> modelId);

 protected:
  struct Look {
    QString caption;
    QString boxName;
    int failedPixelSize = 13;
    std::function<QColor(const QWidget*)> emptyColor;
  };
  struct Choice {
    QString id;
    QString name;
    bool active = false;
  };
  enum class ListState { failed, loading, listed };
  template <typename Models>
  [[nodiscard]] static ListState listStateOf(const Models& models) {
    return models.hasError() ? ListState::failed : !models.hasValue() ? ListState::loading : ListState::listed;
  }
  DebugModelSelector(std::optional<QString> picked, const QString& objectName, int maxWidth, QWidget* parent);
  void showChoices(const Look& look, ListState state, const QList<Choice>& choices = {});

 private:
  std::optional<QString> picked_;
  QVBoxLayout* slot_ = nullptr;
  QWidget* shown_ = nullptr;
  QComboBox* box_ = nullptr;
  QString shownKey_;
};

// The installed spaCy models (and the ones downloaded or loaded).
class SpacyModelSelector final : public DebugModelSelector {
  Q_OBJECT

 public:
  SpacyModelSelector(std::optional<QString> picked, QString label, int maxWidth = 280, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QString label_;
};

// The installed fastText models, each with its size.
class FastTextModelSelector final : public DebugModelSelector {
  Q_OBJECT

 public:
  explicit FastTextModelSelector(std::optional<QString> picked, int maxWidth = 280, QWidget* parent = nullptr);

 protected:
  void updateView() override;
};

// The frame of a debug card, filling card edge to edge: the icon and title, the picker of the
// card's model (what it picks lands in *picked) and a help button that opens help, then a divider.
enum class DebugCardModel { spacy, fastText };
struct DebugCardHelp {
  QString tooltip;
  QString title;
  QString content;
};
[[nodiscard]] PluginCard* debugCardFrame(QWidget* card, const QString& icon, const QString& title, DebugCardModel model,
                                         std::optional<QString>* picked, const DebugCardHelp& help);

}  // namespace features::plugin_manager::analysis
