#pragma once

// What the client builds of the updater's command lines and reads of its JSON output.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace core::update {

enum class ClientComponent {
  uiTessel,   // the client itself, "deskui"
  nodeAgent,  // "node_agent"
};

[[nodiscard]] QString wireName(ClientComponent component);

struct ComponentUpdateCheck final {
  ClientComponent component = ClientComponent::uiTessel;
  QString currentVersion;  // the version passed to the updater
  QString version;         // this component's version in the newest release
  bool available = false;
  QString releaseId;

  // The updater's check result read for one component; FormatError "updater 缺少 manifest",
  // "updater 缺少 components" or "updater 返回字段无效" when it lacks what the client reads.
  [[nodiscard]] static ComponentUpdateCheck fromUpdaterJson(ClientComponent component, const QString& currentVersion,
                                                            const QJsonObject& result);
  bool operator==(const ComponentUpdateCheck&) const = default;
};

// The six option pairs that follow "check" or "apply", in the updater's order.
struct UpdaterOnlineOptions final {
  QString baseUrl;
  QString channel;
  QString component;
  QString currentVersion;
  QString installRoot;
  QString targetPath;
};
[[nodiscard]] QStringList updaterOnlineArguments(const QString& subcommand, const UpdaterOnlineOptions& options);

// The single JSON object printed on standard output. The decoder's FormatError on text that is not
// JSON; FormatError "updater 返回格式无效" on JSON that is not an object.
[[nodiscard]] QJsonObject updaterJsonObject(const QString& standardOutput);

// The installed product version from the output of "status": its "product_version" when that is
// a text that is not blank, else "1.0.0". Never fails.
[[nodiscard]] QString installedVersionFromStatus(const QString& standardOutput);

inline constexpr const char* kDefaultInstalledVersion = "1.0.0";

}  // namespace core::update
