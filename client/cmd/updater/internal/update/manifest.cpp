#include "update/manifest.h"

#include <set>

#include "update/paths.h"
#include "update/version.h"

namespace update {

namespace {

using NJson = nlohmann::json;

// Trimmed, cleaned relative path rule shared by payload paths and health-check programs.
bool insideRelative(const std::string& raw)
{
    const std::string p = cleanPath(trimSpace(raw));
    return p != "." && !p.starts_with("/") && p != ".." && !p.starts_with("../");
}

std::string decodeHealthCheck(const NJson& j, HealthCheck& out)
{
    if (!j.is_object()) {
        return "json: cannot unmarshal " + std::string(j.type_name()) + " into health_check";
    }
    if (auto e = json::refuseUnknownKeys(j, {"executable", "args", "timeout_seconds"}, "health_check"); !e.empty()) {
        return e;
    }
    if (auto e = json::readString(j, "executable", out.Executable); !e.empty()) {
        return e;
    }
    if (const auto it = j.find("args"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            return "json: cannot unmarshal " + std::string(it->type_name()) + " into field args";
        }
        for (const auto& a : *it) {
            if (a.is_null()) {
                out.Args.emplace_back();
                continue;
            }
            if (!a.is_string()) {
                return "json: cannot unmarshal " + std::string(a.type_name()) + " into args element";
            }
            out.Args.push_back(a.get<std::string>());
        }
    }
    return json::readInt(j, "timeout_seconds", out.TimeoutSeconds);
}

std::string decodeArtifact(const NJson& j, Artifact& a)
{
    if (j.is_null()) {
        return {};
    }
    if (!j.is_object()) {
        return "json: cannot unmarshal " + std::string(j.type_name()) + " into artifact";
    }
    if (auto e = json::refuseUnknownKeys(j,
                                         {"component", "purpose", "os", "arch", "package_type", "url", "sha256",
                                          "size", "unpacked_size", "payload_path", "launch_path", "health_check"},
                                         "artifact");
        !e.empty()) {
        return e;
    }
    for (auto [key, field] : std::initializer_list<std::pair<const char*, std::string*>>{
             {"component", &a.Component},
             {"purpose", &a.Purpose},
             {"os", &a.OS},
             {"arch", &a.Arch},
             {"package_type", &a.PackageType},
             {"url", &a.URL},
             {"sha256", &a.SHA256},
             {"payload_path", &a.PayloadPath},
             {"launch_path", &a.LaunchPath}}) {
        if (auto e = json::readString(j, key, *field); !e.empty()) {
            return e;
        }
    }
    if (auto e = json::readInt(j, "size", a.Size); !e.empty()) {
        return e;
    }
    if (auto e = json::readInt(j, "unpacked_size", a.UnpackedSize); !e.empty()) {
        return e;
    }
    if (const auto it = j.find("health_check"); it != j.end() && !it->is_null()) {
        HealthCheck hc;
        if (auto e = decodeHealthCheck(*it, hc); !e.empty()) {
            return e;
        }
        a.Health = std::move(hc);
    }
    return {};
}

std::string decodeManifest(const NJson& j, Manifest& m)
{
    if (!j.is_object()) {
        return "json: cannot unmarshal " + std::string(j.type_name()) + " into manifest";
    }
    if (auto e = json::refuseUnknownKeys(j,
                                         {"schema_version", "release_id", "product_version", "channel",
                                          "published_at", "min_updater_version", "rollback_policy",
                                          "activation_mode", "components", "artifacts", "release_notes"},
                                         "");
        !e.empty()) {
        return e;
    }
    if (auto e = json::readInt(j, "schema_version", m.SchemaVersion); !e.empty()) {
        return e;
    }
    for (auto [key, field] : std::initializer_list<std::pair<const char*, std::string*>>{
             {"release_id", &m.ReleaseID},
             {"product_version", &m.ProductVersion},
             {"channel", &m.Channel},
             {"min_updater_version", &m.MinUpdaterVersion},
             {"rollback_policy", &m.RollbackPolicy},
             {"activation_mode", &m.ActivationMode},
             {"release_notes", &m.ReleaseNotes}}) {
        if (auto e = json::readString(j, key, *field); !e.empty()) {
            return e;
        }
    }
    if (const auto it = j.find("published_at"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) {
            return "json: cannot unmarshal " + std::string(it->type_name()) + " into published_at";
        }
        const auto t = Timestamp::parse(it->get<std::string>());
        if (!t) {
            return "parsing time \"" + it->get<std::string>() + "\" as RFC 3339: invalid";
        }
        m.PublishedAt = *t;
    }
    if (const auto it = j.find("components"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            return "json: cannot unmarshal " + std::string(it->type_name()) + " into components";
        }
        for (const auto& c : *it) {
            Component comp;
            if (!c.is_null()) {
                if (!c.is_object()) {
                    return "json: cannot unmarshal " + std::string(c.type_name()) + " into component";
                }
                if (auto e = json::refuseUnknownKeys(c, {"name", "version"}, "component"); !e.empty()) {
                    return e;
                }
                if (auto e = json::readString(c, "name", comp.Name); !e.empty()) {
                    return e;
                }
                if (auto e = json::readString(c, "version", comp.Version); !e.empty()) {
                    return e;
                }
            }
            m.Components.push_back(std::move(comp));
        }
    }
    if (const auto it = j.find("artifacts"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            return "json: cannot unmarshal " + std::string(it->type_name()) + " into artifacts";
        }
        for (const auto& a : *it) {
            Artifact art;
            if (auto e = decodeArtifact(a, art); !e.empty()) {
                return e;
            }
            m.Artifacts.push_back(std::move(art));
        }
    }
    return {};
}

}  // namespace

std::string runningOS()
{
    return UPDATER_RUNNING_OS;
}

std::string runningArch()
{
    return UPDATER_RUNNING_ARCH;
}

Error HealthCheck::Validate() const
{
    if (!insideRelative(Executable)) {
        return Error("健康检查程序必须是版本目录内的相对路径");
    }
    if (TimeoutSeconds < 1 || TimeoutSeconds > 300) {
        return Error("健康检查超时必须在 1 到 300 秒之间");
    }
    return {};
}

Error Artifact::Validate() const
{
    if (!isIdentifier(Component)) {
        return Error("制品组件格式无效");
    }
    if (Purpose != kPurposeUpdate && Purpose != kPurposeInstaller) {
        return Error("制品用途必须是 update 或 installer");
    }
    if (isBlank(OS) || isBlank(Arch)) {
        return Error("制品平台为空");
    }
    static const std::set<std::string> kTypes = {"zip", "tar.gz", "msi", "dmg", "exe", "appimage"};
    if (!kTypes.contains(PackageType)) {
        return Error(format("不支持的制品类型: %s", PackageType.c_str()));
    }
    if (!URL.starts_with("https://") && !URL.starts_with("file://")) {
        return Error("制品 URL 只允许 HTTPS 或 file");
    }
    if (!isSha256Hex(toLower(SHA256)) || Size < 1) {
        return Error("制品 SHA-256 或大小无效");
    }
    if (Purpose == kPurposeInstaller) {
        if (!PayloadPath.empty() || !LaunchPath.empty() || Health || UnpackedSize != 0) {
            return Error("安装器制品不能声明自动更新解包字段");
        }
        return {};
    }
    if (PackageType != "zip" && PackageType != "tar.gz") {
        return Error("自动更新制品必须是 zip 或 tar.gz");
    }
    if (UnpackedSize < 1) {
        return Error("自动更新制品缺少解包大小");
    }
    if (!insideRelative(PayloadPath)) {
        return Error("自动更新制品的 payload_path 无效");
    }
    if (!Health) {
        return Error("自动更新制品缺少健康检查");
    }
    if (auto err = Health->Validate()) {
        return err;
    }
    const std::string launch = cleanPath(trimSpace(LaunchPath));
    if (launch.starts_with("/") || launch == ".." || launch.starts_with("../")) {
        return Error("自动更新制品的 launch_path 无效");
    }
    return {};
}

Error Manifest::Validate() const
{
    if (SchemaVersion != 1) {
        return Error("不支持的发布清单版本");
    }
    if (!isIdentifier(ReleaseID)) {
        return Error("release_id 格式无效");
    }
    if (isBlank(ProductVersion) || isBlank(Channel)) {
        return Error("产品版本或发布通道为空");
    }
    if (PublishedAt.isZero() || isBlank(MinUpdaterVersion)) {
        return Error("发布时间或最低 updater 版本为空");
    }
    if (RollbackPolicy != kPolicyAllowed && RollbackPolicy != kPolicyForbidden &&
        RollbackPolicy != kPolicyRequiresBackup) {
        return Error("回滚策略无效");
    }
    if (ActivationMode != kModeVersioned && ActivationMode != kModeReplaceTarget) {
        return Error("激活模式无效");
    }
    if (Components.empty() || Artifacts.empty()) {
        return Error("组件或制品列表为空");
    }
    std::set<std::string> names;
    for (const auto& c : Components) {
        const std::string name = trimSpace(c.Name);
        if (name.empty() || trimSpace(c.Version).empty()) {
            return Error("组件名称或版本为空");
        }
        if (!names.insert(name).second) {
            return Error(format("组件重复: %s", name.c_str()));
        }
    }
    std::set<std::string> seen;
    for (const auto& a : Artifacts) {
        if (auto err = a.Validate()) {
            return err;
        }
        if (!names.contains(a.Component)) {
            return Error(format("制品引用未知组件: %s", a.Component.c_str()));
        }
        // Identifiers hold no "/" but platform names might, so the key uses a separator
        // that the message never shows.
        const std::string key = a.Component + '\0' + a.Purpose + '\0' + a.OS + '\0' + a.Arch;
        if (!seen.insert(key).second) {
            return Error(format("组件平台制品重复: %s/%s/%s/%s", a.Component.c_str(), a.OS.c_str(), a.Arch.c_str(),
                                a.Purpose.c_str()));
        }
    }
    return {};
}

Result<Artifact> Manifest::ArtifactForPurpose(const std::string& component, const std::string& osName,
                                              const std::string& archName, const std::string& purpose) const
{
    const std::string os = osName.empty() ? runningOS() : osName;
    const std::string arch = archName.empty() ? runningArch() : archName;
    const Artifact* found = nullptr;
    for (const auto& a : Artifacts) {
        if (a.Component == component && a.OS == os && a.Arch == arch && a.Purpose == purpose) {
            if (found != nullptr) {
                return Error(format("组件平台制品重复: %s/%s/%s/%s", component.c_str(), os.c_str(), arch.c_str(),
                                    purpose.c_str()));
            }
            found = &a;
        }
    }
    if (found == nullptr) {
        return Error(format("没有适用于 %s 的 %s/%s %s 制品", component.c_str(), os.c_str(), arch.c_str(),
                            purpose.c_str()));
    }
    return *found;
}

Result<std::string> Manifest::ComponentVersion(const std::string& name) const
{
    for (const auto& c : Components) {
        if (c.Name == name) {
            return c.Version;
        }
    }
    return Error(format("清单不包含组件: %s", name.c_str()));
}

json::Ordered Artifact::toJson() const
{
    json::Ordered j;
    j["component"] = Component;
    j["purpose"] = Purpose;
    j["os"] = OS;
    j["arch"] = Arch;
    j["package_type"] = PackageType;
    j["url"] = URL;
    j["sha256"] = SHA256;
    j["size"] = Size;
    if (UnpackedSize != 0) {
        j["unpacked_size"] = UnpackedSize;
    }
    if (!PayloadPath.empty()) {
        j["payload_path"] = PayloadPath;
    }
    if (!LaunchPath.empty()) {
        j["launch_path"] = LaunchPath;
    }
    if (Health) {
        json::Ordered h;
        h["executable"] = Health->Executable;
        if (!Health->Args.empty()) {
            h["args"] = Health->Args;
        }
        h["timeout_seconds"] = Health->TimeoutSeconds;
        j["health_check"] = std::move(h);
    }
    return j;
}

json::Ordered Manifest::toJson() const
{
    json::Ordered j;
    j["schema_version"] = SchemaVersion;
    j["release_id"] = ReleaseID;
    j["product_version"] = ProductVersion;
    j["channel"] = Channel;
    j["published_at"] = PublishedAt.rfc3339();
    j["min_updater_version"] = MinUpdaterVersion;
    j["rollback_policy"] = RollbackPolicy;
    j["activation_mode"] = ActivationMode;
    json::Ordered comps = json::Ordered::array();
    for (const auto& c : Components) {
        json::Ordered cj;
        cj["name"] = c.Name;
        cj["version"] = c.Version;
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    json::Ordered arts = json::Ordered::array();
    for (const auto& a : Artifacts) {
        arts.push_back(a.toJson());
    }
    j["artifacts"] = std::move(arts);
    if (!ReleaseNotes.empty()) {
        j["release_notes"] = ReleaseNotes;
    }
    return j;
}

Result<Manifest> ParseManifest(std::string_view bytes)
{
    const size_t end = json::firstValueEnd(bytes);
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(bytes.substr(0, end));
    } catch (const nlohmann::json::exception& e) {
        return Error(std::string("解析发布清单: ") + e.what());
    }
    Manifest m;
    if (auto e = decodeManifest(doc, m); !e.empty()) {
        return Error("解析发布清单: " + e);
    }
    if (!json::onlyWhiteSpace(bytes.substr(end))) {
        return Error("发布清单包含多余内容");
    }
    if (auto err = m.Validate()) {
        return err;
    }
    return m;
}

}  // namespace update
