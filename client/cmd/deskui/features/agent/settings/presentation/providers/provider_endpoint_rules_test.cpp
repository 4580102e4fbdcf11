#include "features/agent/settings/presentation/providers/provider_endpoint_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace features::agent {
namespace {

const QString kInvalid = QStringLiteral("settings.provider.endpoint_invalid");
const QString kRequired = QStringLiteral("settings.provider.endpoint_required");
const QString kHttps = QStringLiteral("settings.provider.endpoint_https_required_with_key");
const QString kReentry = QStringLiteral("settings.provider.credential_reentry_required");

TEST(ProviderEndpointRules, LoopbackHosts) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},       {"LocalHost", true},        {"  localhost  ", true},
      {"localhost.", true},      {"localhost..", false},     {"127.0.0.1", true},
      {"127.255.255.255", true}, {"127.0.0.1.", true},       {"::1", true},
      {"127.0.0.256", false},    {"127.1", false},           {"127.0.1", false},
      {"128.0.0.1", false},      {"0:0:0:0:0:0:0:1", false}, {"localhost.example.com", false},
      {"127.0.0.1.example.com", false}, {"127.0.0.-1", false}, {"127.0.0.", false},
      {"", false},               {"example.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isLoopbackProviderHost(QString::fromUtf8(c.host)), c.loopback) << c.host;
  }
}

TEST(ProviderEndpointRules, StrictParsing) {
  struct Case {
    const char* text;
    bool parses;
    bool authority;
    const char* host;
    int port;  // -1: none written
  };
  const Case cases[] = {
      {"https://api.example.com/v1", true, true, "api.example.com", -1},
      {"HTTP://Example.com:8080", true, true, "Example.com", 8080},
      {"http://[::1]:11434/api", true, true, "::1", 11434},
      {"http://host:", true, true, "host", -1},
      {"localhost:8080", true, false, "", -1},
      {"https://exa mple.com", false, false, "", -1},
      {"https://example.com/a b", false, false, "", -1},
      {"https://exämple.com", false, false, "", -1},
      {"https://example.com:99999", false, false, "", -1},
      {"https://example.com:80a", false, false, "", -1},
      {"https://[::1", false, false, "", -1},
      {"https://[fe80::1%25eth0]", false, false, "", -1},
      {"http://[2001:db8::8a2e:370:7334]", true, true, "2001:db8::8a2e:370:7334", -1},
      {"http://[::ffff:127.0.0.1]:80", true, true, "::ffff:127.0.0.1", 80},
      {"http://[1:2:3:4:5:6:7:8]", true, true, "1:2:3:4:5:6:7:8", -1},
      {"http://[1:2:3:4:5:6:7:8:9]", false, false, "", -1},
      {"http://[:::1]", false, false, "", -1},
      {"http://[1::2::3]", false, false, "", -1},
      {"http://[12345::1]", false, false, "", -1},
      {"http://::1", false, false, "", -1},
      {"https://a@b@c", false, false, "", -1},
      {"https://example.com/%zz", false, false, "", -1},
      {"://example.com", false, false, "", -1},
      {"1http://example.com", false, false, "", -1},
      {"example.com", false, false, "", -1},
  };
  for (const auto& c : cases) {
    const auto uri = parseProviderEndpointUri(QString::fromUtf8(c.text));
    ASSERT_EQ(uri.has_value(), c.parses) << c.text;
    if (!uri) continue;
    EXPECT_EQ(uri->hasAuthority, c.authority) << c.text;
    EXPECT_EQ(uri->host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(uri->port.value_or(-1), c.port) << c.text;
  }
  EXPECT_EQ(parseProviderEndpointUri(QStringLiteral("HTTPS://x"))->scheme, QStringLiteral("https"));
}

TEST(ProviderEndpointRules, EffectivePort) {
  struct Case {
    const char* text;
    int port;
  };
  const Case cases[] = {{"http://example.com", 80},     {"https://example.com", 443}, {"ftp://example.com", 80},
                        {"https://example.com:8443", 8443}, {"http://example.com:443", 443}, {"HTTPS://example.com", 443}};
  for (const auto& c : cases) {
    EXPECT_EQ(providerEffectivePort(*parseProviderEndpointUri(QString::fromUtf8(c.text))), c.port) << c.text;
  }
}

TEST(ProviderEndpointRules, SameAuthority) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"https://api.example.com/v1", "https://api.example.com/v2", true},
      {"https://api.example.com", "https://API.example.com./", true},
      {"https://api.example.com", "https://api.example.com:443", true},
      {"https://api.example.com", "https://user@api.example.com", true},
      {" https://api.example.com ", "https://api.example.com", true},
      {"https://api.example.com", "http://api.example.com", false},
      {"https://api.example.com", "https://api.example.com:8443", false},
      {"https://api.example.com", "https://evil.example.com", false},
      {"https://api.example.com", "api.example.com", false},
      {"https://api.example.com", "https://exa mple.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameProviderEndpointAuthority(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), c.same)
        << c.first << " vs " << c.second;
  }
}

// The endpoint field of both forms, as one golden table: what each form shows under the field
// for the text, the typed key and the provider's stored state at the moment of saving.
TEST(ProviderEndpointRules, EndpointFieldGoldenTable) {
  struct Case {
    const char* name;
    std::optional<QString> endpoint;
    ProviderEndpointFieldContext context;
    std::optional<QString> expected;
  };
  const auto add = [](QString key, QString kind = QStringLiteral("openai"), bool required = false) {
    return ProviderEndpointFieldContext{std::move(key), std::move(kind), required, false, std::nullopt};
  };
  const auto edit = [](QString key, QString original, QString kind = QStringLiteral("openai")) {
    return ProviderEndpointFieldContext{std::move(key), std::move(kind), false, true, std::move(original)};
  };
  const auto group = [](bool editing) {
    return ProviderEndpointFieldContext{QString(), QStringLiteral("openai"), false, false,
                                        editing ? std::optional(QStringLiteral("http://127.0.0.1/v1")) : std::nullopt,
                                        true};
  };
  const QString saved = QStringLiteral("https://api.example.com/v1");
  const Case cases[] = {
      // A key group's keys go to the endpoint like a typed key.
      {"key group, http public host", QStringLiteral("http://api.example.com/v1"), group(false), kHttps},
      {"key group, edit to http public host", QStringLiteral("http://api.example.com/v1"), group(true), kHttps},
      {"key group, http loopback", QStringLiteral("http://localhost:8000/v1"), group(false), std::nullopt},
      {"key group, https", QStringLiteral("https://api.example.com/v1"), group(false), std::nullopt},
      // Plain http with a typed key: only the local machine.
      {"key, http loopback with port and path", QStringLiteral("http://127.0.0.1:11434/v1/chat"), add("sk-1"),
       std::nullopt},
      {"key, http localhost", QStringLiteral("http://LOCALHOST:8080"), add("sk-1"), std::nullopt},
      {"key, http bracketed ::1", QStringLiteral("http://[::1]:8080/v1"), add("sk-1"), std::nullopt},
      {"key, http full ipv6 loopback", QStringLiteral("http://[0:0:0:0:0:0:0:1]:8080"), add("sk-1"), kHttps},
      {"key, http public host", QStringLiteral("http://api.example.com/v1"), add("sk-1"), kHttps},
      {"key, http short dotted form", QStringLiteral("http://127.1/v1"), add("sk-1"), kHttps},
      {"key, https public host", QStringLiteral("https://api.example.com/v1"), add("sk-1"), std::nullopt},
      {"blank key, http public host", QStringLiteral("http://api.example.com"), add(QStringLiteral("   ")),
       std::nullopt},
      {"no key, http public host", QStringLiteral("http://api.example.com"), add(QString()), std::nullopt},
      // No preset carries a key over plain http to another machine.
      {"ollama, key, http public host", QStringLiteral("http://gpu.example.com:11434"),
       add("sk-1", QStringLiteral(" Ollama ")), kHttps},
      {"ollama, key, http loopback", QStringLiteral("http://localhost:11434"), add("sk-1", QStringLiteral("ollama")),
       std::nullopt},
      {"ollama, no key, http public host", QStringLiteral("http://gpu.example.com:11434"),
       add(QString(), QStringLiteral("ollama")), std::nullopt},
      // Structure.
      {"ftp scheme", QStringLiteral("ftp://files.example.com"), add(QString()), kInvalid},
      {"host and port without authority", QStringLiteral("localhost:8080"), add(QString()), kInvalid},
      {"empty host", QStringLiteral("https:///v1"), add(QString()), kInvalid},
      {"user info", QStringLiteral("https://user:pass@api.example.com"), add(QString()), kInvalid},
      {"empty user info", QStringLiteral("https://@api.example.com"), add(QString()), kInvalid},
      {"query", QStringLiteral("https://api.example.com/v1?x=1"), add(QString()), kInvalid},
      {"empty query", QStringLiteral("https://api.example.com/v1?"), add(QString()), kInvalid},
      {"fragment", QStringLiteral("https://api.example.com/v1#top"), add(QString()), kInvalid},
      {"empty fragment", QStringLiteral("https://api.example.com/v1#"), add(QString()), kInvalid},
      {"no scheme", QStringLiteral("api.example.com/v1"), add(QString()), kInvalid},
      {"blank inside", QStringLiteral("https://api.example .com"), add(QString()), kInvalid},
      {"surrounding blanks are trimmed", QStringLiteral("  https://api.example.com  "), add("sk-1"), std::nullopt},
      // Empty endpoint.
      {"add, custom openai, empty", QStringLiteral("  "), add(QString(), QStringLiteral("custom_openai"), true),
       kRequired},
      {"add, custom openai, absent", std::nullopt, add(QString(), QStringLiteral("custom_openai"), true), kRequired},
      {"add, other preset, empty", QString(), add(QString()), std::nullopt},
      {"edit, empty", QString(), edit(QString(), saved), std::nullopt},
      // Edit with a stored key and the key field left empty.
      {"stored key, path changed", QStringLiteral("https://api.example.com/v2"), edit(QString(), saved), std::nullopt},
      {"stored key, host changed", QStringLiteral("https://other.example.com/v1"), edit(QString(), saved), kReentry},
      {"stored key, scheme changed", QStringLiteral("http://api.example.com/v1"), edit(QString(), saved), kReentry},
      {"stored key, port changed", QStringLiteral("https://api.example.com:8443/v1"), edit(QString(), saved),
       kReentry},
      {"stored key, default port written", QStringLiteral("https://api.example.com:443/v1"), edit(QString(), saved),
       std::nullopt},
      {"stored key, new key typed, host changed", QStringLiteral("https://other.example.com/v1"),
       edit("sk-2", saved), std::nullopt},
      {"stored key, new key typed, http public", QStringLiteral("http://other.example.com/v1"), edit("sk-2", saved),
       kHttps},
      {"stored key, host changed to http public", QStringLiteral("http://other.example.com/v1"),
       edit(QString(), saved), kReentry},
      {"stored key, http public kept", QStringLiteral("http://lan.example.com/v2"),
       edit(QString(), QStringLiteral("http://lan.example.com/v1")), kHttps},
      {"stored key, saved endpoint unparsable", QStringLiteral("https://api.example.com"),
       edit(QString(), QStringLiteral("not a url")), kReentry},
      {"stored key, ollama host changed", QStringLiteral("http://localhost:11435"),
       edit(QString(), QStringLiteral("http://localhost:11434"), QStringLiteral("ollama")), kReentry},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(providerEndpointFieldErrorKey(c.endpoint, c.context), c.expected) << c.name;
  }
}

TEST(ProviderEndpointRules, SecurityCheckLeavesUnparsableTextsToTheStructuralRule) {
  EXPECT_EQ(providerEndpointSecurityErrorKey(QStringLiteral("sk"), QStringLiteral("localhost:8080"), QString()),
            std::nullopt);
  EXPECT_EQ(providerEndpointSecurityErrorKey(QStringLiteral("sk"), QStringLiteral("http://a b"), QString()),
            std::nullopt);
  // Without a saved endpoint a stored key only meets the plain-http rule.
  EXPECT_EQ(providerEndpointSecurityErrorKey(QString(), QStringLiteral("http://api.example.com"), QString(), true),
            kHttps);
}

TEST(ProviderEndpointRules, CredentialFields) {
  struct Case {
    const char* preset;
    bool needsId;
    const char* labelKey;
    bool region;
  };
  const Case cases[] = {
      {"youdao_translation", true, "settings.provider.youdao_app_key", false},
      {"baidu_translation", true, "settings.provider.baidu_app_id", false},
      {"alibaba_translation", true, "settings.provider.alibaba_access_key_id", false},
      {"microsoft_translator", false, "settings.provider.credential_id", true},
      {"openai", false, "settings.provider.credential_id", false},
      {"Youdao_Translation", false, "settings.provider.credential_id", false},
  };
  for (const auto& c : cases) {
    const QString preset = QString::fromUtf8(c.preset);
    EXPECT_EQ(providerRequiresCredentialId(preset), c.needsId) << c.preset;
    EXPECT_STREQ(providerCredentialIdLabel(preset).key, c.labelKey) << c.preset;
    EXPECT_EQ(providerShowsServiceRegion(preset), c.region) << c.preset;
  }
  const QString required = QStringLiteral("settings.provider.credential_id_required");
  EXPECT_EQ(providerCredentialIdErrorKey(std::nullopt), required);
  EXPECT_EQ(providerCredentialIdErrorKey(QStringLiteral(" \t")), required);
  EXPECT_EQ(providerCredentialIdErrorKey(QStringLiteral("app-1")), std::nullopt);
}

}  // namespace
}  // namespace features::agent
