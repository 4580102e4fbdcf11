// A window showing App's appearance settings, whose drop-downs are titled by their rows, for
// accessibility_bus_test.py: the test reads the window over the accessibility bus as a screen
// reader does, and has this program act as the user's keyboard. One command a line on stdin:
//   state                      one line of JSON: each drop-down's objectName, title and choice as
//                              the widgets hold them, and whether its list is open
//   choose <objectName> <text> moves to the entry by keyboard and takes it (Enter in an open list)
//   hover <objectName> <text>  moves the open list's highlight to the entry without taking it
//   close <objectName>         closes the open list with Escape
// Every command answers one line: the JSON, "ok", or "error <why>". "ready" comes first.

#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_prefs.h"
#include "core/widgets/accessible_role.h"
#include "features/settings/domain/developer_settings.h"
#include "features/settings/presentation/sections/appearance_section.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

// The developer switches are the node agent's; here they read off.
QCoro::Task<bool> off() { co_return false; }

void answer(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QString stateOf(const QWidget& window) {
  QJsonArray boxes;
  for (const QComboBox* box : window.findChildren<QComboBox*>()) {
    if (!box->isVisibleTo(&window)) continue;
    QString title;
    for (QWidget* up = box->parentWidget(); up != nullptr && title.isEmpty(); up = up->parentWidget()) {
      if (auto* row = qobject_cast<features::settings::SettingsTile*>(up)) title = row->parts().title();
    }
    boxes.append(QJsonObject{{"objectName", box->objectName()},
                             {"title", title},
                             {"choice", box->currentText()},
                             {"open", box->view()->isVisible()}});
  }
  return QString::fromUtf8(QJsonDocument(boxes).toJson(QJsonDocument::Compact));
}

// Moves the open list's highlight, or a closed drop-down's choice, onto the entry with text.
bool moveTo(QComboBox* box, const QString& text) {
  const int wanted = box->findText(text);
  if (wanted < 0) return false;
  const bool open = box->view()->isVisible();
  QWidget* target = open ? static_cast<QWidget*>(box->view()) : box;
  auto at = [box, open] { return open ? box->view()->currentIndex().row() : box->currentIndex(); };
  for (int step = 0; step < box->count() && at() != wanted; ++step) {
    QTest::keyClick(target, at() < wanted ? Qt::Key_Down : Qt::Key_Up);
    settle();
  }
  return at() == wanted;
}

QString run(QWidget& window, const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("error empty command");
  if (words[0] == QLatin1String("state")) return stateOf(window);
  auto* box = words.size() >= 2 ? window.findChild<QComboBox*>(words[1]) : nullptr;
  if (box == nullptr) return QStringLiteral("error no drop-down named ") + words.value(1);
  const QString text = words.mid(2).join(QLatin1Char(' '));
  const bool open = box->view()->isVisible();
  if (words[0] == QLatin1String("choose")) {
    if (!moveTo(box, text)) return QStringLiteral("error no entry ") + text;
    if (open) QTest::keyClick(box->view(), Qt::Key_Return);
  } else if (words[0] == QLatin1String("hover")) {
    if (!open) return QStringLiteral("error the list is closed");
    if (!moveTo(box, text)) return QStringLiteral("error no entry ") + text;
  } else if (words[0] == QLatin1String("close")) {
    if (!open) return QStringLiteral("error the list is closed");
    QTest::keyClick(box->view(), Qt::Key_Escape);
  } else {
    return QStringLiteral("error unknown command ") + words[0];
  }
  settle();
  return QStringLiteral("ok");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  core::widgets::installAccessibleActions();
  QApplication::setApplicationName(QStringLiteral("corvane-accessibility-bus-probe"));
  QTemporaryDir prefs;
  core::theme::setThemePrefsFolderOverride(prefs.path());
  core::state::ProviderContainer container{{
      core::i18n::bootstrapLanguageProvider.overrideWithValue(core::i18n::LANGUAGE_ZH_CN),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::nullopt),
      features::settings::developerModeProvider.overrideWith([](core::state::Ref&) { return off(); }),
      features::settings::experimentalFeaturesProvider.overrideWith([](core::state::Ref&) { return off(); }),
  }};
  const auto themes = core::theme::bindThemeManager(container);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Corvane accessibility bus probe"));
  core::state::attachScope(window, container);
  auto* column = new QVBoxLayout(&window);
  auto* scroll = new QScrollArea(&window);
  scroll->setWidgetResizable(true);
  scroll->setWidget(new features::settings::AppearanceSettingsSection);
  column->addWidget(scroll);
  window.resize(720, 640);
  window.show();
  settle();

  QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
  QTextStream in(stdin);
  QObject::connect(&commands, &QSocketNotifier::activated, &window, [&window, &in] {
    const QString line = in.readLine();
    if (line.isNull()) {
      QApplication::quit();
      return;
    }
    answer(run(window, line.trimmed()));
  });
  answer(QStringLiteral("ready"));
  return QApplication::exec();
}
