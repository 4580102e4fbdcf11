/*
 * Turns the provider domain's enums, reports and model entries into what the settings views draw:
 * icon names, tones and text keys with a Chinese fallback. The lookups keep no state between
 * calls; each works from its argument and constant tables, either through a switch or by using the
 * enum's number as a table index. Values outside the known set end in a neutral or "unspecified"
 * entry in most lookups, so a view still gets something to draw. The unified model part turns a
 * flat entry list into worker type groups, split by source, in a fixed display order.
 */
#include "features/agent/settings/presentation/providers/provider_presentation.h"

#include <algorithm>
#include <map>

namespace features::agent {

namespace {

// The fallbacks are Chinese literals, so they must be decoded as UTF-8; a Latin-1 conversion would
// garble them. The key is passed through unchanged and no translation is looked up here.
ProviderTextKey keyOnly(const QString& key, const char* fallback) { return {key, QString::fromUtf8(fallback)}; }

}  // namespace

// Hands out a reference to one list built on the first call, so callers may keep it for the life
// of the program. The list is written by hand, not derived from the enum: a capability added to
// the enum gets its place only when it is also added here.
const QList<ProviderCapability>& providerCapabilitySectionOrder() {
  static const QList<ProviderCapability> order = {
      ProviderCapability::llm,    ProviderCapability::textEmbedding, ProviderCapability::imageEmbedding,
      ProviderCapability::vlm,    ProviderCapability::rerank,        ProviderCapability::speechToText,
      ProviderCapability::textToSpeech, ProviderCapability::translation};
  return order;
}

CapabilityPresentation providerCapabilityPresentation(ProviderCapability capability) {
  // There is no default branch, so a compiler that warns about unhandled enum values can point
  // here when a capability is added. The last field is a short fixed label, not a text key, and
  // does not change with the language.
  switch (capability) {
    case ProviderCapability::llm:
      return {QStringLiteral("chat_bubble"), ProviderTone::primary,
              keyOnly(QStringLiteral("settings.provider.capability.llm"), "大语言模型"), QStringLiteral("LLM")};
    case ProviderCapability::textEmbedding:
      return {QStringLiteral("text_fields"), ProviderTone::secondary,
              keyOnly(QStringLiteral("settings.provider.capability.text_embedding"), "文本向量化"),
              QStringLiteral("Embed")};
    case ProviderCapability::imageEmbedding:
      return {QStringLiteral("image"), ProviderTone::tertiary,
              keyOnly(QStringLiteral("settings.provider.capability.image_embedding"), "图片向量化"),
              QStringLiteral("ImgEmbed")};
    case ProviderCapability::vlm:
      return {QStringLiteral("visibility"), ProviderTone::warning,
              keyOnly(QStringLiteral("settings.provider.capability.vlm"), "多模态模型"), QStringLiteral("VLM")};
    case ProviderCapability::rerank:
      return {QStringLiteral("sort"), ProviderTone::secondary,
              keyOnly(QStringLiteral("settings.provider.capability.rerank"), "重排序"), QStringLiteral("Rerank")};
    case ProviderCapability::speechToText:
      return {QStringLiteral("mic"), ProviderTone::info,
              keyOnly(QStringLiteral("settings.provider.capability.speech_to_text"), "语音识别"), QStringLiteral("ASR")};
    case ProviderCapability::textToSpeech:
      return {QStringLiteral("record_voice_over"), ProviderTone::warning,
              keyOnly(QStringLiteral("settings.provider.capability.text_to_speech"), "语音合成"), QStringLiteral("TTS")};
    case ProviderCapability::translation:
      return {QStringLiteral("translate"), ProviderTone::info,
              keyOnly(QStringLiteral("settings.provider.capability.translation"), "翻译"),
              QStringLiteral("Translate")};  // visible-text-ok: an automation name; the shown label is looked up
  }
  // Reached only for a value that matches no case. The result is value-initialised: empty icon and
  // texts, and the first tone of the enum, which is primary and not neutral.
  return {};
}

// Takes a plain number, so a backend type unknown to this table is normal input and gets the
// neutral "api" tile: 21 gives "chat" in the info tone, while 3 falls to the default. Types 22 and
// 24 share an icon and are told apart by tone alone.
BackendTile providerBackendTile(int backendType) {
  switch (backendType) {
    case 1: return {QStringLiteral("text_fields"), ProviderTone::success};
    case 2: return {QStringLiteral("image"), ProviderTone::tertiary};
    case 10: return {QStringLiteral("terminal"), ProviderTone::warning};
    case 20: return {QStringLiteral("auto_awesome"), ProviderTone::primary};
    case 21: return {QStringLiteral("chat"), ProviderTone::info};
    case 22: return {QStringLiteral("psychology"), ProviderTone::secondary};
    case 23: return {QStringLiteral("cloud"), ProviderTone::tertiary};
    case 24: return {QStringLiteral("psychology"), ProviderTone::warning};
    case 25: return {QStringLiteral("dark_mode"), ProviderTone::secondary};
    default: return {QStringLiteral("api"), ProviderTone::neutral};
  }
}

// Icon and wording are decided separately: the icon follows isUsable(), while tone and text follow
// the active flag first and the validation status second. A change to one does not carry over to
// the other.
StatusPill providerStatusPill(const ProviderDetail& provider) {
  const QString icon = provider.isUsable() ? QStringLiteral("check_circle") : QStringLiteral("info");
  // Tested before the report, so switching a provider off hides its validation result: an inactive
  // provider with a passed report reads as "已停用" in neutral, not as healthy.
  if (!provider.isActive) {
    return {ProviderTone::neutral, keyOnly(QStringLiteral("settings.ai.inactive"), "已停用"), icon};
  }
  switch (provider.validationReport.status) {
    case ProviderValidationStatus::passed:
      return {ProviderTone::success, keyOnly(QStringLiteral("settings.provider.validation.health.healthy"), "健康"),
              icon};
    case ProviderValidationStatus::failed:
      return {ProviderTone::error, keyOnly(QStringLiteral("settings.provider.validation.health.failed"), "验证失败"),
              icon};
    case ProviderValidationStatus::stale:
      return {ProviderTone::warning, keyOnly(QStringLiteral("settings.provider.validation.health.stale"), "需重新验证"),
              icon};
    // Takes in both notValidated and unspecified, which the pill does not tell apart;
    // providerReportStatusPresentation gives each its own text.
    default:
      return {ProviderTone::neutral,
              keyOnly(QStringLiteral("settings.provider.validation.health.not_validated"), "未验证"), icon};
  }
}

// The longer wording for a report, under the "validation.status" keys; the pill uses separate
// "validation.health" keys, so the two texts can be changed independently. notValidated and
// unspecified look the same here, with one icon and one neutral tone, and differ only in their
// text.
ReportStatusPresentation providerReportStatusPresentation(ProviderValidationStatus status) {
  switch (status) {
    case ProviderValidationStatus::passed:
      return {QStringLiteral("verified"), ProviderTone::success,
              keyOnly(QStringLiteral("settings.provider.validation.status.passed"), "验证通过")};
    case ProviderValidationStatus::failed:
      return {QStringLiteral("error"), ProviderTone::error,
              keyOnly(QStringLiteral("settings.provider.validation.status.failed"), "验证失败")};
    case ProviderValidationStatus::stale:
      return {QStringLiteral("history"), ProviderTone::warning,
              keyOnly(QStringLiteral("settings.provider.validation.status.stale"), "验证结果已过期")};
    case ProviderValidationStatus::notValidated:
      return {QStringLiteral("help_outline"), ProviderTone::neutral,
              keyOnly(QStringLiteral("settings.provider.validation.status.not_validated"), "尚未验证")};
    // Listed so that the switch names each status without a default; it leaves the switch and
    // shares the return below with values outside the enum.
    case ProviderValidationStatus::unspecified: break;
  }
  return {QStringLiteral("help_outline"), ProviderTone::neutral,
          keyOnly(QStringLiteral("settings.provider.validation.status.unspecified"), "验证状态未知")};
}

// The section name of a single check inside a report. Unspecified and unknown kinds both come out
// as "其他", so a check of a new kind is still listed under a readable label.
ProviderTextKey providerCheckKindLabel(ProviderValidationCheckKind kind) {
  switch (kind) {
    case ProviderValidationCheckKind::configuration:
      return keyOnly(QStringLiteral("settings.provider.validation.check.configuration"), "配置");
    case ProviderValidationCheckKind::endpoint:
      return keyOnly(QStringLiteral("settings.provider.validation.check.endpoint"), "端点");
    case ProviderValidationCheckKind::credential:
      return keyOnly(QStringLiteral("settings.provider.validation.check.credential"), "凭据");
    case ProviderValidationCheckKind::model:
      return keyOnly(QStringLiteral("settings.provider.validation.check.model"), "模型");
    case ProviderValidationCheckKind::capability:
      return keyOnly(QStringLiteral("settings.provider.validation.check.capability"), "能力");
    case ProviderValidationCheckKind::unspecified: break;
  }
  return keyOnly(QStringLiteral("settings.provider.validation.check.unspecified"), "其他");
}

// Also supplies the detail text for checks that have no issue, through providerCheckDetail, so a
// wording changed here shows up in both places. skipped and notApplicable share icon and tone; the
// text alone separates them.
ReportStatusPresentation providerCheckStatusPresentation(ProviderValidationCheckStatus status) {
  switch (status) {
    case ProviderValidationCheckStatus::passed:
      return {QStringLiteral("check_circle"), ProviderTone::success,
              keyOnly(QStringLiteral("settings.provider.validation.check_status.passed"), "通过")};
    case ProviderValidationCheckStatus::failed:
      return {QStringLiteral("cancel"), ProviderTone::error,
              keyOnly(QStringLiteral("settings.provider.validation.check_status.failed"), "失败")};
    case ProviderValidationCheckStatus::skipped:
      return {QStringLiteral("remove_circle_outline"), ProviderTone::neutral,
              keyOnly(QStringLiteral("settings.provider.validation.check_status.skipped"), "已跳过")};
    case ProviderValidationCheckStatus::notApplicable:
      return {QStringLiteral("remove_circle_outline"), ProviderTone::neutral,
              keyOnly(QStringLiteral("settings.provider.validation.check_status.not_applicable"), "不适用")};
    case ProviderValidationCheckStatus::unspecified: break;
  }
  return {QStringLiteral("help_outline"), ProviderTone::neutral,
          keyOnly(QStringLiteral("settings.provider.validation.check_status.unspecified"), "未知")};
}

// The row number is the numeric value of the issue code, so the rows must stay in the enum's order
// with no gaps. A row inserted in the middle would shift the text of each code after it; new codes
// belong at the end, at the position equal to their value.
ProviderTextKey providerCheckDetail(const ProviderValidationCheck& check) {
  static const std::pair<const char*, const char*> issues[] = {
      {"settings.provider.validation.issue.unspecified", "未说明的问题"},
      {"settings.provider.validation.issue.none", "无问题"},
      {"settings.provider.validation.issue.invalid_configuration", "配置无效"},
      {"settings.provider.validation.issue.provider_not_found", "找不到该 Provider"},
      {"settings.provider.validation.issue.endpoint_invalid", "端点无效"},
      {"settings.provider.validation.issue.network_unreachable", "网络不可达"},
      {"settings.provider.validation.issue.connection_refused", "连接被拒绝"},
      {"settings.provider.validation.issue.tls_failed", "TLS 握手失败"},
      {"settings.provider.validation.issue.timeout", "请求超时"},
      {"settings.provider.validation.issue.credential_missing", "缺少凭据"},
      {"settings.provider.validation.issue.credential_rejected", "凭据被拒绝"},
      {"settings.provider.validation.issue.permission_denied", "没有权限"},
      {"settings.provider.validation.issue.rate_limited", "请求过于频繁"},
      {"settings.provider.validation.issue.quota_exhausted", "配额已用尽"},
      {"settings.provider.validation.issue.model_not_found", "找不到模型"},
      {"settings.provider.validation.issue.model_access_denied", "无权使用该模型"},
      {"settings.provider.validation.issue.capability_unsupported", "不支持该能力"},
      {"settings.provider.validation.issue.response_invalid", "响应无效"},
      {"settings.provider.validation.issue.service_unavailable", "服务不可用"},
      {"settings.provider.validation.issue.cancelled", "已取消"},
      {"settings.provider.validation.issue.internal", "内部错误"},
      {"settings.provider.validation.issue.model_catalog_unsupported", "不支持模型目录"},
      {"settings.provider.validation.issue.credential_scope_changed", "端点已变化，请重新输入凭据"},
      {"settings.provider.validation.issue.credential_insecure_transport", "凭据不能通过未加密的连接发送"},
  };
  // Answered before the table is used: a check without an issue describes itself by its status, so
  // a passed one reads "通过" and a skipped one "已跳过" rather than "无问题".
  if (check.issueCode == ProviderValidationIssueCode::none) {
    return providerCheckStatusPresentation(check.status).text;
  }
  // The table has 24 rows. Code 8 picks the timeout row, while 24 or more falls back to row 0, the
  // unspecified issue. A negative value would become a very large unsigned index and end at row 0
  // as well.
  const auto index = static_cast<std::size_t>(check.issueCode);
  const auto& issue = index < std::size(issues) ? issues[index] : issues[0];
  return {QString::fromLatin1(issue.first), QString::fromUtf8(issue.second)};
}

// Indexed by the enum's number in the same way as the issue table, so the order of these six rows
// has to match the enum: 4 gives the live validation text, and 6 or more gives row 0, "来源未知".
ProviderTextKey providerCapabilitySourceLabel(ModelToolCapabilitySource source) {
  static const std::pair<const char*, const char*> sources[] = {
      {"settings.provider.validation.capability_source.unspecified", "来源未知"},       {"settings.provider.validation.capability_source.trusted_catalog", "可信目录"}, {"settings.provider.validation.capability_source.verified_provider", "Provider 已验证"},
      {"settings.provider.validation.capability_source.conservative_fallback", "保守默认"}, {"settings.provider.validation.capability_source.live_validation", "实时验证"}, {"settings.provider.validation.capability_source.manual_override", "手动设置"},
  };
  const auto index = static_cast<std::size_t>(source);
  const auto& entry = index < std::size(sources) ? sources[index] : sources[0];
  return {QString::fromLatin1(entry.first), QString::fromUtf8(entry.second)};
}

// Builds the text from numbers instead of a locale format, so it looks the same in each interface
// language. Expects a valid time.
QString providerCheckedAtText(const QDateTime& checkedAt) {
  // The conversion has to come before date and time are taken apart, because it can move the day:
  // 23:30 UTC is 07:30 on the next day at UTC+8.
  const QDateTime local = checkedAt.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  // Each arg() fills the lowest marker still open, so the calls must stay in the order year to
  // second. Width 2, base 10 and the '0' fill turn month 3 into "03"; the year is not padded.
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'));
}

// The failure keys here have to be spelled exactly as providerSettingsFailureMessageKey returns
// them. The table also covers the form's input messages, such as a missing name or endpoint.
QString providerMessageFallback(const QString& key) {
  static const std::pair<const char*, const char*> messages[] = {
      {"settings.provider.failure.load_providers", "无法加载 Provider 列表"},
      {"settings.provider.failure.load_defaults", "无法加载默认模型"},
      {"settings.provider.failure.load_presets", "无法加载 AI 厂商列表"},
      {"settings.provider.failure.create", "创建 Provider 失败"},
      {"settings.provider.failure.update", "更新 Provider 失败"},
      {"settings.provider.failure.remove", "删除 Provider 失败"},
      {"settings.provider.failure.set_default", "设置默认模型失败"},
      {"settings.provider.failure.validate", "测试连接失败"},
      {"settings.provider.validation.must_pass_first", "请先通过验证"},
      {"settings.provider.endpoint_required", "请输入 API 端点"},
      {"settings.provider.endpoint_invalid", "请输入只含协议、主机、端口和路径的 http(s) 地址"},
      {"settings.provider.endpoint_https_required_with_key", "带有 API Key 时，非本机地址必须使用 https"},
      {"settings.provider.credential_reentry_required", "端点的主机、协议或端口已变化，请重新输入 API Key"},
      {"settings.provider.credential_id_required", "请输入身份标识"},
      {"settings.provider.name_required", "请输入名称"},
      {"settings.provider.api_key_required", "请输入 API Key"},
  };
  // A linear search by exact, case-sensitive comparison; the table is short and messages are rare,
  // so no hash is kept.
  for (const auto& [k, text] : messages) {
    if (key == QLatin1String(k)) return QString::fromUtf8(text);
  }
  // Returning the key keeps the feedback from being blank and shows which text has no entry.
  return key;
}

// ---- Unified models ----

QString workerTypeWireName(WorkerType workerType) {
  // The names are spelled out as constants, so renaming an enumerator in C++ does not change the
  // text put in place of "{name}" in a group title.
  switch (workerType) {
    case WorkerType::unspecified: return QStringLiteral("WORKER_TYPE_UNSPECIFIED");
    case WorkerType::deskui: return QStringLiteral("WORKER_TYPE_DESKUI");
    case WorkerType::nodeAgent: return QStringLiteral("WORKER_TYPE_NODE_AGENT");
    case WorkerType::analysis: return QStringLiteral("WORKER_TYPE_ANALYSIS");
    case WorkerType::embedding: return QStringLiteral("WORKER_TYPE_EMBEDDING");
    case WorkerType::asr: return QStringLiteral("WORKER_TYPE_ASR");
    case WorkerType::tts: return QStringLiteral("WORKER_TYPE_TTS");
    case WorkerType::textEmbedding: return QStringLiteral("WORKER_TYPE_TEXT_EMBEDDING");
    case WorkerType::imageEmbedding: return QStringLiteral("WORKER_TYPE_IMAGE_EMBEDDING");
    case WorkerType::translation: return QStringLiteral("WORKER_TYPE_TRANSLATION");
    case WorkerType::diarization: return QStringLiteral("WORKER_TYPE_DIARIZATION");
    case WorkerType::rerank: return QStringLiteral("WORKER_TYPE_RERANK");
    case WorkerType::llm: return QStringLiteral("WORKER_TYPE_LLM");
    case WorkerType::vlm: return QStringLiteral("WORKER_TYPE_VLM");
    case WorkerType::imageOcr: return QStringLiteral("WORKER_TYPE_IMAGE_OCR");
    case WorkerType::kbSearch: return QStringLiteral("WORKER_TYPE_KB_SEARCH");
  }
  // A value outside the enum reads the same as an explicit unspecified.
  return QStringLiteral("WORKER_TYPE_UNSPECIFIED");
}

// The five named cases are the same worker types that groupUnifiedModels puts first; keep the two
// lists in step when one changes.
WorkerGroupPresentation unifiedWorkerPresentation(WorkerType workerType) {
  switch (workerType) {
    case WorkerType::llm:
      return {QStringLiteral("chat_bubble_outline"), keyOnly(QStringLiteral("settings.ai.worker.llm"), "大语言模型 (LLM)")};
    case WorkerType::vlm:
      return {QStringLiteral("visibility_outlined"), keyOnly(QStringLiteral("settings.ai.worker.vlm"), "多模态模型 (VLM)")};
    case WorkerType::textEmbedding:
      return {QStringLiteral("text_fields"),
              keyOnly(QStringLiteral("settings.ai.worker.text_embedding"), "文本向量化 (Embedding)")};
    case WorkerType::imageEmbedding:
      return {QStringLiteral("image_outlined"),
              keyOnly(QStringLiteral("settings.ai.worker.image_embedding"), "图片向量化 (Embedding)")};
    case WorkerType::rerank:
      return {QStringLiteral("sort"), keyOnly(QStringLiteral("settings.ai.worker.rerank"), "重排序 (Rerank)")};
    // The one title that is a template: the caller must replace "{name}" before showing it. For an
    // asr group the name to put in is "WORKER_TYPE_ASR".
    default:
      return {QStringLiteral("category_outlined"), keyOnly(QStringLiteral("settings.ai.worker.other"), "其他 ({name})")};
  }
}

// The cloud case is worded as a configured provider, not as a cloud. Unspecified uses the general
// "common.unknown" key instead of one of the settings keys.
SourcePresentation unifiedSourcePresentation(ModelSource source) {
  switch (source) {
    case ModelSource::local:
      return {QStringLiteral("computer"), ProviderTone::success, keyOnly(QStringLiteral("settings.ai.source.local"), "本地")};
    case ModelSource::lan:
      return {QStringLiteral("lan"), ProviderTone::warning, keyOnly(QStringLiteral("settings.ai.source.lan"), "LAN 节点")};
    case ModelSource::cloud:
      return {QStringLiteral("settings_suggest"), ProviderTone::primary,
              keyOnly(QStringLiteral("settings.ai.source.configured_provider"), "已配置 Provider")};
    case ModelSource::unspecified: break;
  }
  return {QStringLiteral("help_outline"), ProviderTone::neutral, keyOnly(QStringLiteral("common.unknown"), "未知")};
}

// Collects the groups first and orders them afterwards. With the entries asr/cloud, llm/lan,
// llm/local and llm/unspecified, the result is llm with total 3 and the sources local and LAN,
// then asr with total 1 and the source cloud.
std::vector<UnifiedWorkerGroup> groupUnifiedModels(const QList<UnifiedModelEntry>& entries) {
  // First appearance order of worker types; entries by source inside each.
  std::vector<WorkerType> seen;
  // The map sorts by enum value, which is not the display order, so it serves only for lookup;
  // seen remembers the order in which the types came.
  std::map<WorkerType, UnifiedWorkerGroup> byType;
  for (const auto& entry : entries) {
    auto it = byType.find(entry.workerType);
    if (it == byType.end()) {
      seen.push_back(entry.workerType);
      it = byType.emplace(entry.workerType, UnifiedWorkerGroup{entry.workerType, 0, {}}).first;
    }
    auto& group = it->second;
    // Counted before the source is checked, so an entry of unspecified source adds to the total
    // without being listed. A type with nothing but such entries still gets a group, with an empty
    // source list.
    ++group.total;
    if (entry.source == ModelSource::unspecified) continue;
    auto source = std::find_if(group.sources.begin(), group.sources.end(),
                               [&](const UnifiedSourceGroup& s) { return s.source == entry.source; });
    if (source == group.sources.end()) {
      group.sources.push_back(UnifiedSourceGroup{entry.source, {}});
      // push_back may move the vector's elements and make the old iterator invalid, so it is taken
      // again from the end.
      source = std::prev(group.sources.end());
    }
    source->entries.append(entry);
  }
  // Ranks are written out so the order does not hang on the enum's numbers. The final 2 stands for
  // cloud, since unspecified entries were skipped above.
  const auto sourceRank = [](ModelSource s) {
    return s == ModelSource::local ? 0 : s == ModelSource::lan ? 1 : 2;
  };
  for (auto& [type, group] : byType) {
    // Moves whole source groups only; the entries within each keep the order in which they came
    // in.
    std::stable_sort(group.sources.begin(), group.sources.end(),
                     [&](const auto& a, const auto& b) { return sourceRank(a.source) < sourceRank(b.source); });
  }
  static const WorkerType fixed[] = {WorkerType::llm, WorkerType::vlm, WorkerType::textEmbedding,
                                     WorkerType::imageEmbedding, WorkerType::rerank};
  std::vector<UnifiedWorkerGroup> out;
  // A fixed type without entries is left out rather than shown as an empty group. Moving is fine
  // because the map is local and each type is taken from it once.
  for (const auto type : fixed) {
    if (auto it = byType.find(type); it != byType.end()) out.push_back(std::move(it->second));
  }
  for (const auto type : seen) {
    // The fixed types were moved out above; without this test they would appear a second time,
    // emptied. The [] access inserts nothing, because seen holds only types already in the map.
    if (std::find(std::begin(fixed), std::end(fixed), type) == std::end(fixed)) out.push_back(std::move(byType[type]));
  }
  return out;
}

}  // namespace features::agent
