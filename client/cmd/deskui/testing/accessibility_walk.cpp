#include "testing/accessibility_walk.h"

#include "core/widgets/accessible_role.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTextItem>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>

namespace deskui_testing {

namespace {

const QRegularExpression& textKeyPattern() {
  // Dotted words, each beginning with a letter ("status_bar.retry"; not "v1.0.0").
  static const QRegularExpression pattern(QStringLiteral("^[a-z][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
  return pattern;
}

bool hasChinese(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
  return pattern.match(text).hasMatch();
}

// Roles that say nothing about what a control is.
bool isBlankRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Border:
    case QAccessible::Whitespace:
      return true;
    default:
      return false;
  }
}

// Something a user operates: by keyboard focus, or by pointer on a standard control.
bool isControl(QWidget* w) {
  if (qobject_cast<QScrollBar*>(w) != nullptr) {
    return false;  // the scroll areas' own chrome
  }
  if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
      qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTabBar*>(w) ||
      qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) {
    return true;
  }
  if (qobject_cast<QAbstractScrollArea*>(w) != nullptr || w->isWindow()) {
    return false;  // a scroll area or window takes focus only to hand it on
  }
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Records the texts a widget draws itself (icon-font ligatures aside), to see whether a screen
// reader meets them too.
class TextSpyEngine final : public QPaintEngine {
 public:
  TextSpyEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  // Shapes and pictures are not texts: each kind is a no-op (the defaults call one another).
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawRects(const QRect*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawEllipse(const QRect&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawPoints(const QPoint*, int) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override {
    if (!item.font().family().contains(QLatin1String("Material"), Qt::CaseInsensitive)) {
      texts << item.text();
    }
  }
  [[nodiscard]] Type type() const override { return QPaintEngine::User; }
  QStringList texts;
};

class TextSpyDevice final : public QPaintDevice {
 public:
  explicit TextSpyDevice(QSize size) : size_(size.expandedTo(QSize(1, 1))) {}
  [[nodiscard]] QPaintEngine* paintEngine() const override { return &engine_; }
  [[nodiscard]] QStringList texts() const { return engine_.texts; }

 protected:
  [[nodiscard]] int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QSize size_;
  mutable TextSpyEngine engine_;
};

// The texts the widget draws itself, its children left out.
QStringList drawnTexts(QWidget* w) {
  TextSpyDevice device(w->size());
  w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
  QStringList out;
  for (const QString& text : device.texts()) {
    const QString t = text.simplified();
    if (!t.isEmpty()) {
      out << t;
    }
  }
  return out;
}

// What a screen reader hears of a widget: its interface's texts and those of the parts that are
// not widgets of their own (tabs, menu items).
void collectAccessibleTexts(QAccessibleInterface* iface, QStringList& out, int depth) {
  if (iface == nullptr) {
    return;
  }
  for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Accelerator}) {
    out << iface->text(kind).simplified();
  }
  if (auto* text = iface->textInterface()) {
    out << text->text(0, text->characterCount()).simplified();
  }
  if (depth <= 0) {
    return;
  }
  for (int i = 0; i < iface->childCount(); ++i) {
    QAccessibleInterface* child = iface->child(i);
    if (child != nullptr && (child->object() == nullptr || !child->object()->isWidgetType())) {
      collectAccessibleTexts(child, out, depth - 1);
    }
  }
}

// Whether a drawn run is among what is heard; a run cut with an ellipsis needs only its start.
bool isHeard(QString run, const QStringList& heard) {
  for (const QString& cut : {QStringLiteral("…"), QStringLiteral("...")}) {
    if (run.endsWith(cut)) {
      run.chop(cut.size());
    }
  }
  run = run.trimmed();
  // One character is a mark (an avatar's initial, a step's number) that its owner names.
  if (run.size() <= 1) {
    return true;
  }
  // Heard when one text holds the run's words in order, its punctuation aside: "Roles (1)" is heard
  // in "Roles category, 1 skill", "knowledge_search" in "knowledge search", a run cut in its middle
  // ("receip…fe.png") in the whole name.
  static const QRegularExpression wordPattern(QStringLiteral("[\\p{L}\\p{N}]+"));
  QStringList words;
  for (auto it = wordPattern.globalMatch(run); it.hasNext();) {
    words << it.next().captured();
  }
  if (words.isEmpty()) {
    return true;  // marks and separators only
  }
  return std::any_of(heard.begin(), heard.end(), [&words](const QString& text) {
    qsizetype at = 0;
    for (const QString& word : words) {
      at = text.indexOf(word, at, Qt::CaseInsensitive);
      if (at < 0) {
        return false;
      }
      at += word.size();
    }
    return true;
  });
}

// Widgets whose drawing is read through another interface: the views' item areas, the text
// editors' pages, hidden echo modes.
bool drawsForAnother(QWidget* w) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area != nullptr && area->viewport() == w) {
    return qobject_cast<QAbstractItemView*>(area) != nullptr || qobject_cast<QTextEdit*>(area) != nullptr ||
           qobject_cast<QPlainTextEdit*>(area) != nullptr;
  }
  if (auto* field = qobject_cast<QLineEdit*>(w)) {
    return field->echoMode() != QLineEdit::Normal;
  }
  return qobject_cast<QAbstractItemView*>(w) != nullptr;
}

// A label's links turn the pointer into a hand over them; the links are read with its text.
bool pointsAtLinks(const QWidget* w) {
  const auto* label = qobject_cast<const QLabel*>(w);
  return label != nullptr && (label->textInteractionFlags() & Qt::LinksAccessibleByMouse) != 0;
}

// Roles a screen reader offers to press, toggle or open.
bool isPressableRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
      return true;
    default:
      return false;
  }
}

bool isItemRole(QAccessible::Role role) {
  return role == QAccessible::ListItem || role == QAccessible::MenuItem || role == QAccessible::TreeItem ||
         role == QAccessible::PageTab;
}

QString describe(const QWidget* w) {
  QStringList parts;
  for (const QWidget* at = w; at != nullptr; at = at->parentWidget()) {
    const QString name = at->objectName();
    parts.prepend(name.isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : name);
    if (at->isWindow()) {
      break;
    }
  }
  const QString cls = QString::fromLatin1(w->metaObject()->className());
  return parts.join(QLatin1Char('/')) + (w->objectName().isEmpty() ? QString() : QStringLiteral(" (") + cls + ')');
}

class Walker {
 public:
  explicit Walker(const AccessibilityRules& rules) : rules_(rules) {}

  void walk(QWidget* w) {
    if (!w->isVisible()) {
      return;
    }
    check(w);
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      checkMenu(menu);
    }
    for (QObject* child : w->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
        walk(widget);
      }
    }
  }

  QStringList problems;

 private:
  void add(const QWidget* w, const QString& problem) { problems << describe(w) + QStringLiteral(": ") + problem; }

  [[nodiscard]] QString withoutOwnTexts(QString text) const {
    for (const QString& own : rules_.sameInEveryLanguage) {
      text.remove(own);
    }
    return text;
  }

  // A human text: not a key of either kind, and in English when the table is.
  void checkHuman(const QWidget* w, const QString& what, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
      return;
    }
    if (t == w->objectName() || looksLikeAutomationKey(t)) {
      add(w, what + QStringLiteral(" is an automation key: \"") + t + '"');
    } else if (looksLikeTextKey(t) || rules_.textKeys.contains(t)) {
      add(w, what + QStringLiteral(" is a raw text key: \"") + t + '"');
    } else if (rules_.english && hasChinese(withoutOwnTexts(t))) {
      add(w, what + QStringLiteral(" is not in the table's language: \"") + t + '"');
    } else if (rules_.staleTexts.contains(t)) {
      add(w, what + QStringLiteral(" stayed in the previous language: \"") + t + '"');
    }
  }

  void check(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    const QString name = iface != nullptr ? iface->text(QAccessible::Name) : w->accessibleName();
    const QAccessible::Role role = iface != nullptr ? iface->role() : QAccessible::NoRole;
    // A widget that shows content (a message, a file's text) is named by it: not a UI text.
    if (!w->property(core::widgets::kAccessibleContentProperty).toBool()) {
      checkHuman(w, QStringLiteral("accessible name"), name);
    }
    if (rules_.heardContent && isItemRole(role) && name.trimmed().isEmpty()) {
      add(w, role == QAccessible::MenuItem ? QStringLiteral("menu item has no name")
                                           : QStringLiteral("list item has no name"));
    }
    if (rules_.heardContent) {
      checkDrawnText(w, iface);
      checkItems(w);
    }
    checkHuman(w, QStringLiteral("tooltip"), w->toolTip());
    // A shown text that is also the name was judged as the name.
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->textFormat() != Qt::RichText &&
                                                label->text() != name && !w->property(core::widgets::kAccessibleContentProperty).toBool()) {
      checkHuman(w, QStringLiteral("text"), label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr && button->text() != name) {
      checkHuman(w, QStringLiteral("text"), button->text());
    }
    if (auto* field = qobject_cast<QLineEdit*>(w)) {
      checkHuman(w, QStringLiteral("placeholder"), field->placeholderText());
    }
    if (w->isWindow() && (qobject_cast<QDialog*>(w) != nullptr || w->windowType() == Qt::Dialog)) {
      if (rules_.namesAndRoles && name.trimmed().isEmpty() && w->windowTitle().trimmed().isEmpty()) {
        add(w, QStringLiteral("dialog has no name"));
      }
      checkHuman(w, QStringLiteral("dialog title"), w->windowTitle());
    }
    if (rules_.namesAndRoles) {
      checkNameAndRole(w, name, role);
      checkPress(w, iface, role);
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        const QString label = tabs->tabText(i).trimmed().isEmpty() ? tabs->tabToolTip(i) : tabs->tabText(i);
        if (rules_.namesAndRoles && label.trimmed().isEmpty()) {
          add(w, QStringLiteral("tab %1 has no label").arg(i));
        }
        checkHuman(w, QStringLiteral("tab label"), label);
      }
    }
  }

  void checkNameAndRole(QWidget* w, const QString& name, QAccessible::Role role) {
    if (isControl(w)) {
      if (name.trimmed().isEmpty()) {
        add(w, QStringLiteral("control has no accessible name"));
      }
      // The toolkit names a drop-down by its choice: without its row's title a screen reader
      // hears "系统默认麦克风" and not what it chooses.
      if (auto* box = qobject_cast<QComboBox*>(w);
          box != nullptr && !box->property(core::widgets::kComboBoxTitleProperty).isValid()) {
        add(w, QStringLiteral("drop-down has no title"));
      }
      if (isBlankRole(role)) {
        add(w, QStringLiteral("control has no role (") + QString::number(role) + ')');
      }
    } else if (!name.trimmed().isEmpty() && isBlankRole(role) && !w->isWindow()) {
      add(w, QStringLiteral("named \"") + name.trimmed() + QStringLiteral("\" but has no role"));
    }
  }

  // A control a pointer presses is pressed through the tree too: one read as a button offers a
  // press, toggle or menu, and one drawn as pressable (a pointing hand of its own) is read as such.
  void checkPress(QWidget* w, QAccessibleInterface* iface, QAccessible::Role role) {
    if (!w->isEnabled() || w->isWindow()) {
      return;
    }
    QStringList actions;
    if (iface != nullptr && iface->actionInterface() != nullptr) {
      actions = iface->actionInterface()->actionNames();
    }
    const bool pressable = actions.contains(QAccessibleActionInterface::pressAction()) ||
                           actions.contains(QAccessibleActionInterface::toggleAction()) ||
                           actions.contains(QAccessibleActionInterface::showMenuAction());
    if (isPressableRole(role) && !pressable) {
      add(w, QStringLiteral("read as a button but offers nothing to press"));
    } else if (!pressable && w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor &&
               qobject_cast<QAbstractButton*>(w) == nullptr && !drawsForAnother(w) && !pointsAtLinks(w) &&
               !holdsPressableControl(w)) {
      add(w, QStringLiteral("shown as pressable but a screen reader cannot press it"));
    }
  }

  // A row around its own switch or check box: the control inside is what a screen reader presses.
  [[nodiscard]] static bool holdsPressableControl(QWidget* w) {
    for (QWidget* child : w->findChildren<QWidget*>()) {
      if (!child->isVisibleTo(w)) {
        continue;
      }
      if (qobject_cast<QAbstractButton*>(child) != nullptr) {
        return true;
      }
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(child);
      if (iface != nullptr && iface->actionInterface() != nullptr) {
        const QStringList actions = iface->actionInterface()->actionNames();
        if (actions.contains(QAccessibleActionInterface::pressAction()) ||
            actions.contains(QAccessibleActionInterface::toggleAction())) {
          return true;
        }
      }
    }
    return false;
  }

  // Text a widget draws that no interface says aloud.
  void checkDrawnText(QWidget* w, QAccessibleInterface* iface) {
    if (w->isWindow() || drawsForAnother(w) || qobject_cast<QScrollBar*>(w) != nullptr) {
      return;
    }
    const QStringList drawn = drawnTexts(w);
    if (drawn.isEmpty()) {
      return;
    }
    QStringList heard;
    collectAccessibleTexts(iface, heard, 2);
    if (auto* field = qobject_cast<QLineEdit*>(w)) {
      heard << field->placeholderText().simplified();
    }
    for (const QString& run : drawn) {
      if (!isHeard(run, heard)) {
        add(w, QStringLiteral("shows text a screen reader does not get: \"") + run + '"');
        return;
      }
    }
  }

  // The entries of lists and drop-downs each need a name of their own.
  void checkItems(QWidget* w) {
    const auto textOf = [](const QModelIndex& index) {
      const QString accessible = index.data(Qt::AccessibleTextRole).toString();
      return (accessible.isEmpty() ? index.data(Qt::DisplayRole).toString() : accessible).trimmed();
    };
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view != nullptr && qobject_cast<QHeaderView*>(w) == nullptr &&
                                                           view->model() != nullptr) {
      const int rows = std::min(view->model()->rowCount(view->rootIndex()), 200);
      for (int row = 0; row < rows; ++row) {
        if (textOf(view->model()->index(row, 0, view->rootIndex())).isEmpty()) {
          add(w, QStringLiteral("list item %1 has no name").arg(row));
          return;
        }
      }
    }
    if (auto* box = qobject_cast<QComboBox*>(w); box != nullptr && box->model() != nullptr) {
      for (int row = 0; row < box->count(); ++row) {
        if (textOf(box->model()->index(row, box->modelColumn(), box->rootModelIndex())).isEmpty()) {
          add(w, QStringLiteral("list item %1 has no name").arg(row));
          return;
        }
      }
    }
  }

  void checkMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) {
        continue;
      }
      if (auto* widgetAction = qobject_cast<QWidgetAction*>(action); widgetAction != nullptr) {
        // Its widget is walked as a child of the menu; an entry one can choose needs a name.
        QWidget* entry = widgetAction->defaultWidget();
        QAccessibleInterface* iface = entry != nullptr ? QAccessible::queryAccessibleInterface(entry) : nullptr;
        if (rules_.heardContent && action->isEnabled() && entry != nullptr &&
            (iface == nullptr || iface->text(QAccessible::Name).trimmed().isEmpty())) {
          add(entry, QStringLiteral("menu item has no name"));
        }
        continue;
      }
      const QString text = QString(action->text()).remove(QLatin1Char('&'));
      if (text.trimmed().isEmpty()) {
        add(menu, QStringLiteral("menu item has no text"));
      }
      checkHuman(menu, QStringLiteral("menu item"), text);
    }
  }

  const AccessibilityRules& rules_;
};

}  // namespace

bool looksLikeAutomationKey(const QString& text) {
  // Lower-case words joined by "_", at least two of them with letters: "top_bar_search", not "x86_64".
  static const QRegularExpression word(QStringLiteral("^[a-z0-9]+$"));
  static const QRegularExpression letter(QStringLiteral("[a-z]"));
  const QStringList words = text.trimmed().split(QLatin1Char('_'));
  int lettered = 0;
  for (const QString& w : words) {
    if (!word.match(w).hasMatch()) {
      return false;
    }
    lettered += letter.match(w).hasMatch() ? 1 : 0;
  }
  return lettered >= 2;
}

bool looksLikeTextKey(const QString& text) { return textKeyPattern().match(text.trimmed()).hasMatch(); }

QStringList accessibilityProblems(QWidget* root, const AccessibilityRules& rules) {
  Walker walker(rules);
  if (root != nullptr) {
    walker.walk(root);
    // Dialogs and menus are windows of their own, parented to root's window or below it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window != root && window->isVisible() && window->parentWidget() != nullptr &&
          window->parentWidget()->window() == root->window()) {
        walker.walk(window);
      }
    }
  }
  return walker.problems;
}

QStringList accessibilityProblemsOfShownWindows(const AccessibilityRules& rules) {
  Walker walker(rules);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) {
      walker.walk(window);
    }
  }
  return walker.problems;
}

}  // namespace deskui_testing
