/*
 * A test based on the fixture first calls serve() or offline(), which build the two gateways and
 * fill services with pointers to them, and then mounts a page in the shared window. The provider
 * scope is attached to that window, with the scripted dialogs standing in for the real ones, and
 * feedback events collect in notices. After acting on the page, a test waits for a condition and
 * reads back from the agent's log what was sent. The video length sources at the top let a test
 * fix a length at once or hold it back to try a particular order of answers.
 */
#pragma once

// What the conversion page tests share: the fake node agent with a connector and the gateways over
// it, a scope with scripted pickers and recorded app feedback, a window to mount pages in, and a
// folder of input files.

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/convert/data/services/convert_services.h"
#include "features/tools/convert/data/services/media_convert_grpc_service.h"
#include "features/tools/convert/presentation/widgets/convert_file_dialogs.h"
#include "testing/render_gallery.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace features::convert_tools::testing {

// A fixed length for every video, or none.
class FixedVideoLength final : public VideoLengthSource {
 public:
  explicit FixedVideoLength(std::optional<double> seconds) : seconds_(seconds) {}
  QCoro::Task<std::optional<double>> durationSeconds(QString) override { co_return seconds_; }

 private:
  std::optional<double> seconds_;
};

// A length per video, each answered only when the test opens its gate.
class HeldVideoLength final : public VideoLengthSource {
 public:
  QMap<QString, double> seconds;
  QMap<QString, std::shared_ptr<core::async::Completer<void>>> gates;
  QCoro::Task<std::optional<double>> durationSeconds(QString path) override {
    // A path without a gate gives a null pointer here and is answered without waiting.
    if (auto gate = gates.value(path)) co_await gate->wait();
    // The length is read after the gate opens, so a test can still set or change it while the
    // request is held. A path with no entry gives no length.
    if (!seconds.contains(path)) co_return std::nullopt;
    co_return seconds.value(path);
  }
};

// Every conversion method answered by the fake's live converter (which writes a file and refuses
// an existing one), with an optional delay.
[[nodiscard]] inline QJsonObject liveConversions(int delayMs = 0) {
  // Keys are full gRPC paths, such as /vantrel.facade.convert.ConvertAudioService/ConvertAudio,
  // and each holds a script of one step.
  QJsonObject methods;
  for (const char* m : {"ConvertAudioService/ConvertAudio", "ConvertVideoService/ConvertVideo", "ConvertVideoService/GIFToVideo",
                        "ConvertVideoService/VideoToGIF", "ConvertImageAdvancedService/ConvertImage",
                        "ConvertImageAdvancedService/ConvertHEIC", "ConvertImageAdvancedService/ConvertToICO",
                        "ConvertImageAdvancedService/ConvertSVG", "ConvertDocumentService/ConvertDocument"}) {
    methods.insert(QStringLiteral("/vantrel.facade.convert.") + QLatin1String(m),
                   QJsonArray{QJsonObject{{"live", "convert"}, {"delayMs", delayMs}}});
  }
  return methods;
}

// Members are destroyed in reverse order of declaration, so the window and its pages go before the
// scope, the gateways and the idle connector they may still use. Keep that order when adding
// members.
class ConvertPageTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  ConvertPageTest() {
    // The provider's value may be empty, so just real events are kept, in order of arrival.
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    window.resize(1180, 780);
  }

  // Starts the agent and the gateways over its connector.
  void serve(const QJsonObject& methods, std::optional<double> videoLength = std::nullopt) {
    startAgent(methods);
    advanced = std::make_unique<ConvertAdvancedGrpcService>(*connector);
    media = std::make_unique<MediaConvertGrpcService>(*connector);
    // These are raw pointers into the fixture's own gateways. A second call to serve() or
    // offline() destroys the old gateways, so make the choice before mounting a page.
    services = {.advanced = advanced.get(), .media = media.get(),
                .videoLength = std::make_shared<FixedVideoLength>(videoLength), .connector = connector.get()};
  }
  // Gateways over a connector that never made its channel.
  void offline() {
    // A static call, so it is not tied to one connector; it comes before the new connector is
    // built.
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    idle = std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(dir.path()));
    advanced = std::make_unique<ConvertAdvancedGrpcService>(*idle);
    media = std::make_unique<MediaConvertGrpcService>(*idle);
    services = {.advanced = advanced.get(), .media = media.get(),
                .videoLength = std::make_shared<FixedVideoLength>(std::nullopt), .connector = idle.get()};
  }

  // The window is passed as the last constructor argument and owns the page, so mount<P>(a, b)
  // runs new P(a, b, &window). Events are then run so that the page has been shown before the test
  // touches it.
  template <class Page, class... Args>
  Page* mount(Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &window);
    column->addWidget(page);
    window.show();
    deskui_testing::runEvents(4);
    return page;
  }

  // The name may hold subfolders, which are made first: "in/a.wav" creates "in". An existing file
  // is overwritten.
  QString file(const QString& name, const QByteArray& bytes = "x") {
    const QString path = QDir(dir.path()).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  QString folder(const QString& name) {
    const QString path = QDir(dir.path()).filePath(name);
    QDir().mkpath(path);
    return path;
  }
  // The method is given as service and name, as in "ConvertAudioService/ConvertAudio". An empty
  // object may also mean that no call was made; the size of bodies() tells the two apart.
  QJsonObject lastBody(const char* method) {
    const auto lines = agent.requests(QStringLiteral("/vantrel.facade.convert.") + QLatin1String(method));
    return lines.empty() ? QJsonObject() : lines.back().value("body").toObject();
  }
  std::vector<QJsonObject> bodies(const char* method) {
    std::vector<QJsonObject> out;
    for (const auto& line : agent.requests(QStringLiteral("/vantrel.facade.convert.") + QLatin1String(method))) {
      out.push_back(line.value("body").toObject());
    }
    return out;
  }
  [[nodiscard]] QString lastNotice() const { return notices.empty() ? QString() : notices.back().message; }
  template <class Done>
  void wait(Done done) {
    deskui_testing::settle(done);
  }

  QTemporaryDir dir;
  std::unique_ptr<core::connection::NodeAgentConnector> idle;
  std::unique_ptr<ConvertAdvancedGrpcService> advanced;
  std::unique_ptr<MediaConvertGrpcService> media;
  ConvertServices services;
  // Kept by its concrete type so that tests can script it, and declared before root, whose
  // initializer hands the same object out as the interface.
  std::shared_ptr<ScriptedConvertFileDialogs> dialogs = std::make_shared<ScriptedConvertFileDialogs>();
  core::state::ProviderContainer root{
      {convertFileDialogsProvider.overrideWithValue(std::shared_ptr<ConvertFileDialogs>(dialogs))}};
  QWidget window;
  QVBoxLayout* column = nullptr;
  core::state::ProviderSubscription notices_;
  std::vector<core::feedback::AppFeedbackEvent> notices;
};

}  // namespace features::convert_tools::testing
