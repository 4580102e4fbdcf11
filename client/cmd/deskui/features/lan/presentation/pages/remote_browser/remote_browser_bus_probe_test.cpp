// A window showing the remote browser over a small listing (a file and a folder of a peer), for
// remote_browser_bus_test.py: the test presses a row's download over the accessibility bus as a
// screen reader does. One command a line on stdin:
//   state   one line of JSON: the paths asked for download and the last message the page posted
// Every command answers one line: the JSON or "error <why>". "ready" comes first.

#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/state/consumer.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/pages/remote_browser/remote_browser_page.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using features::lan_sharing::DownloadJobResult;
using features::lan_sharing::RemoteDirectoryResult;
using features::lan_sharing::RemoteEntry;

struct ProbeShare final : features::lan_sharing::LanRemoteBrowserGateway, features::lan_sharing::LanTransferGateway {
  QCoro::Task<RemoteDirectoryResult> listDirectory(QString, QString, QString, QString) override {
    RemoteEntry spec;
    spec.name = QStringLiteral("接口定义.md");
    spec.path = QStringLiteral("产品规格/接口定义.md");
    spec.size = 2048;
    RemoteEntry folder;
    folder.isDirectory = true;
    folder.name = QStringLiteral("原型图");
    folder.path = QStringLiteral("产品规格/原型图");
    co_return RemoteDirectoryResult{{spec, folder}, 2};
  }
  QCoro::Task<DownloadJobResult> createDownloadJob(QString, QString, QString, bool, QString path, QString) override {
    downloads.append(path);
    co_return DownloadJobResult{QStringLiteral("job-1"), std::nullopt};
  }
  QStringList downloads;
};

void answer(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("corvane-remote-browser-bus-probe"));
  QTemporaryDir folder;
  auto share = std::make_shared<ProbeShare>();
  core::state::ProviderContainer container{{
      core::i18n::bootstrapLanguageProvider.overrideWithValue(core::i18n::LANGUAGE_ZH_CN),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::nullopt),
      features::lan_sharing::lanRemoteBrowserServiceProvider.overrideWithValue(
          std::shared_ptr<features::lan_sharing::LanRemoteBrowserGateway>(share, share.get())),
      features::lan_sharing::lanTransferServiceProvider.overrideWithValue(
          std::shared_ptr<features::lan_sharing::LanTransferGateway>(share, share.get())),
      // The folder picker answers at once: the bus test reads what followed the press.
      features::lan_sharing::lanFilePickersProvider.overrideWithValue(features::lan_sharing::LanFilePickers{
          [&folder](QWidget*, const QString&) -> std::optional<QString> { return folder.path(); },
          [](QWidget*, const QString&) { return QStringList{}; }}),
  }};

  QWidget window;
  window.setWindowTitle(QStringLiteral("Corvane remote browser bus probe"));
  core::state::attachScope(window, container);
  auto* column = new QVBoxLayout(&window);
  column->addWidget(new features::lan_sharing::RemoteBrowserPage(QStringLiteral("peer-mac"), QStringLiteral("设计组 Mac"),
                                                                  &window));
  window.resize(720, 480);
  window.show();

  QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
  QTextStream in(stdin);
  QObject::connect(&commands, &QSocketNotifier::activated, &window, [&in, &container, share] {
    const QString line = in.readLine();
    if (line.isNull()) {
      QApplication::quit();
      return;
    }
    if (line.trimmed() != QLatin1String("state")) {
      answer(QStringLiteral("error unknown command ") + line.trimmed());
      return;
    }
    const auto said = container.read(core::feedback::appFeedbackProvider);
    answer(QString::fromUtf8(QJsonDocument(QJsonObject{{"downloads", QJsonArray::fromStringList(share->downloads)},
                                                       {"message", said ? said->message : QString()}})
                                 .toJson(QJsonDocument::Compact)));
  });
  core::async::post(&window, [] { answer(QStringLiteral("ready")); });
  return QApplication::exec();
}
