/*
 * Turns a readiness snapshot and its items into the card's words, accents and icons. Ordered
 * checks pick the answer: loading and unavailable, the states without a usable figure, come before
 * wording that depends on the item's kind. Translated phrases go through one helper that pairs a
 * key with a Chinese fallback, and figures are passed to it as named arguments. The functions keep
 * no state of their own.
 */
#include "features/home/domain/readiness_presentation.h"

#include "core/i18n/i18n_providers.h"

namespace features::home {

using onboarding::CoreReadinessItem;
using onboarding::CoreReadinessKind;
using onboarding::CoreReadinessLevel;
using onboarding::CoreReadinessSnapshot;

namespace {

// The fallbacks hold Chinese text and must be read as UTF-8; the keys are plain ASCII, which
// Latin-1 reads exactly.
QString text(const Texts& texts, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

}  // namespace

QString formatReadinessBytes(qint64 bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int divisions = 0;
  // Four divisions reach TB, the last entry of units, so the index stays in range and larger
  // values go on growing in TB: 2048LL << 40 gives "2048 TB".
  while (value >= 1024 && divisions < 4) {
    value /= 1024;
    ++divisions;
  }
  // 1536 bytes become 1.5 and show one decimal; 20 GB shows none because its value is not below
  // 10, and 5 bytes show none because nothing was divided.
  const int decimals = value < 10 && divisions > 0 ? 1 : 0;
  return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[divisions]);
}

QString readinessSummaryText(const Texts& texts, const CoreReadinessSnapshot& snapshot) {
  // The order decides when several states hold: loading hides an unavailable item, and an
  // unavailable item hides a missing AI provider.
  if (snapshot.isLoading()) {
    return text(texts, "home.readiness.loading", "正在检查系统、硬件和已配置的 AI 服务…");
  }
  if (snapshot.hasUnavailable()) {
    return text(texts, "home.readiness.partial", "部分信息暂时无法读取；本地任务不会因此自动发送到远端。");
  }
  if (snapshot.needsAiProvider()) {
    return text(texts, "home.readiness.local_ready", "本机环境已检测，本地导入和全文搜索可以继续。");
  }
  return text(texts, "home.readiness.ready", "本机环境与 AI 服务均已检测。");
}

QString readinessItemTitle(const Texts& texts, CoreReadinessKind kind) {
  switch (kind) {
    case CoreReadinessKind::operatingSystem: return text(texts, "home.readiness.os", "系统");
    // CPU and GPU are literals, so the text table cannot change them.
    case CoreReadinessKind::cpu: return QStringLiteral("CPU");
    case CoreReadinessKind::memory: return text(texts, "home.readiness.memory", "内存");
    case CoreReadinessKind::disk: return text(texts, "home.readiness.disk", "磁盘");
    case CoreReadinessKind::gpu: return QStringLiteral("GPU");
    case CoreReadinessKind::aiProvider: return text(texts, "home.readiness.provider", "AI 服务");
  }
  return {};
}

QString readinessItemDetail(const Texts& texts, const CoreReadinessItem& item) {
  // The same field is a number of things or a number of bytes, depending on the kind. Both forms
  // are prepared here, and a branch below uses one of them at most.
  const auto count = core::i18n::I18nArgs{{QStringLiteral("count"), item.count}};
  const auto size = core::i18n::I18nArgs{{QStringLiteral("size"), formatReadinessBytes(item.count)}};
  // The level is tested before the kind, so a disk that is still loading with a count of 5 shows
  // the checking text and not a size.
  if (item.level == CoreReadinessLevel::loading) {
    return text(texts, "home.readiness.checking", "检查中");
  }
  if (item.level == CoreReadinessLevel::unavailable) {
    return text(texts, "home.readiness.unavailable", "暂时无法读取");
  }
  switch (item.kind) {
    case CoreReadinessKind::aiProvider:
      if (item.level == CoreReadinessLevel::authenticationRequired) {
        return text(texts, "home.readiness.provider.login_required", "登录后可配置");
      }
      if (item.level == CoreReadinessLevel::actionRequired) {
        return text(texts, "home.readiness.provider.missing", "尚未配置");
      }
      return text(texts, "home.readiness.provider.detail", "{count} 个已配置服务", count);
    case CoreReadinessKind::disk: return text(texts, "home.readiness.disk.detail", "最多 {size} 可用", size);
    case CoreReadinessKind::gpu:
      // Advisory stands for no GPU found, which gets its own wording; other levels that come this
      // far show the count.
      if (item.level == CoreReadinessLevel::advisory) {
        return text(texts, "home.readiness.gpu.optional", "未检测到，不影响全文搜索");
      }
      return text(texts, "home.readiness.gpu.detail", "检测到 {count} 个设备", count);
    case CoreReadinessKind::memory: return text(texts, "home.readiness.memory.detail", "共 {size}", size);
    case CoreReadinessKind::cpu: return text(texts, "home.readiness.cpu.detail", "{count} 个逻辑核心", count);
    case CoreReadinessKind::operatingSystem:
      // The only kind that shows item.detail, for example "Debian 12"; the others ignore that
      // field.
      return item.detail.isEmpty() ? text(texts, "home.readiness.detected", "已检测") : item.detail;
  }
  return {};
}

// Loading, actionRequired and authenticationRequired share the primary accent, so their icons
// alone tell them apart.
ReadinessVisual readinessVisual(CoreReadinessLevel level) {
  switch (level) {
    case CoreReadinessLevel::loading: return {HomeAccent::primary, "hourglass_empty"};
    case CoreReadinessLevel::ready: return {HomeAccent::tertiary, "check_circle"};
    case CoreReadinessLevel::advisory: return {HomeAccent::secondary, "info_outline"};
    case CoreReadinessLevel::actionRequired: return {HomeAccent::primary, "settings"};
    case CoreReadinessLevel::authenticationRequired: return {HomeAccent::primary, "login"};
    case CoreReadinessLevel::unavailable: return {HomeAccent::error, "sync_problem"};
  }
  return {HomeAccent::primary, "hourglass_empty"};
}

// Takes the same flag as readinessConfigureLocation. Callers must pass the same value to both, or
// the words about signing in will not match the page the button opens.
QString readinessProviderHelp(const Texts& texts, bool requiresAuthentication) {
  return requiresAuthentication
             ? text(texts, "home.readiness.provider.login_help", "全文搜索已经可以使用；登录后可配置 AI 服务并对资料提问。")
             : text(texts, "home.readiness.provider.help", "全文搜索已经可以使用；配置 AI 服务后即可完成资料提问。");
}

QString readinessProviderAction(const Texts& texts, bool requiresAuthentication) {
  return requiresAuthentication ? text(texts, "home.readiness.provider.login_action", "登录后配置")
                                : text(texts, "home.readiness.provider.action", "配置 AI 服务");
}

}  // namespace features::home
