#pragma once

// The endpoint and credential rules that the add-provider page and the edit provider dialog share,
// so that both give the same answer for the same text. Pure functions: no state, no I/O, no calls.
// What they guard: an API key never travels in the clear to another machine, and a stored key is
// never sent silently to another server than the one it was entered for.

#include <QString>

#include <optional>

namespace features::agent {

// A URI split after RFC 3986. The parser is strict: a text that does not match the grammar does
// not parse, and nothing is repaired (no added scheme, no dropped blanks, no decoded escapes).
struct ProviderEndpointUri final {
  QString scheme;  // lower-cased
  bool hasAuthority = false;
  QString host;  // an IPv6 literal without its brackets
  std::optional<QString> userInfo;  // present once an "@" is written, even with nothing before it
  std::optional<int> port;  // a written, non-empty port
  QString path;
  bool hasQuery = false;  // a lone "?" counts
  bool hasFragment = false;  // a lone "#" counts
};

[[nodiscard]] std::optional<ProviderEndpointUri> parseProviderEndpointUri(const QString& text);

// Trimmed, lower-cased, one trailing dot removed.
[[nodiscard]] QString normalizeProviderHost(const QString& host);
// "localhost", "::1" and dotted 127.a.b.c with four decimal parts of 0 to 255; nothing else.
[[nodiscard]] bool isLoopbackProviderHost(const QString& host);
// The written port, else 443 for https and 80 for every other scheme.
[[nodiscard]] int providerEffectivePort(const ProviderEndpointUri& uri);
// Same scheme, normalised host and effective port; paths, queries and user info are not compared.
[[nodiscard]] bool sameProviderEndpointAuthority(const QString& first, const QString& second);

// One of "settings.provider.credential_reentry_required" and
// "settings.provider.endpoint_https_required_with_key", or none. A text that does not parse gets
// none here: the structural rule reports it. No preset is exempt from the plain-http rule: a key
// typed for a local runtime is still a key.
[[nodiscard]] std::optional<QString> providerEndpointSecurityErrorKey(
    const QString& apiKey, const QString& endpoint, const QString& providerKind, bool hasStoredCredential = false,
    const std::optional<QString>& originalEndpoint = std::nullopt);

// What the endpoint field of a provider form checks on save.
struct ProviderEndpointFieldContext final {
  QString apiKey;
  QString providerKind;
  // The add page needs an endpoint for custom OpenAI-compatible presets; the edit dialog never does.
  bool endpointRequired = false;
  bool hasStoredCredential = false;
  std::optional<QString> originalEndpoint;
  // The provider draws its keys from a key group: they go to the endpoint as a typed key would.
  bool usesKeyGroup = false;
};

// The message key to show under the field, or none when the value may be saved.
[[nodiscard]] std::optional<QString> providerEndpointFieldErrorKey(const std::optional<QString>& text,
                                                                   const ProviderEndpointFieldContext& context);

// The translation presets that need a credential id beside the API key.
[[nodiscard]] bool providerRequiresCredentialId(const QString& presetId);

struct ProviderFieldLabel final {
  const char* key;
  const char* fallback;
};
[[nodiscard]] ProviderFieldLabel providerCredentialIdLabel(const QString& presetId);
// "settings.provider.credential_id_required" for an absent or blank credential id, else none.
[[nodiscard]] std::optional<QString> providerCredentialIdErrorKey(const std::optional<QString>& text);
// The optional service region field is shown only for this preset.
[[nodiscard]] bool providerShowsServiceRegion(const QString& presetId);

// The backend number of custom OpenAI-compatible providers, whose endpoint the add page requires.
inline constexpr int kCustomOpenAiBackendType = 30;

}  // namespace features::agent
