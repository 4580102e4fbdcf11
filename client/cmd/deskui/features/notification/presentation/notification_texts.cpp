/*
 * Looks up the texts of the notification screens and turns a failed list action into a message for
 * the user. A lookup takes a key, finds its built-in Chinese text in a table built on first use,
 * and passes both to the i18n layer, which is asked either through a widget or with a table
 * already in hand. Failure reporting starts from a widget or a provider container; the widget form
 * finds its container and continues in the other. There the stored exception is rethrown to learn
 * its type, and that type picks which of three text keys is looked up and how the feedback service
 * is told. A new key needs a row in the table, or its own name becomes the fallback.
 */
#include "features/notification/presentation/notification_texts.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/state/consumer.h"
#include "features/notification/domain/notification_providers.h"

#include <QHash>

namespace features::notification {

namespace {

// The Simplified Chinese text of every key these screens look up: what shows when no
// translation table is loaded (outside a scope, before the texts load).
const QHash<QString, QString>& fallbacks() {
  // Built by the lambda on the first lookup and kept for the rest of the run. A function-local
  // static is initialised once even when several threads arrive together, and since the table is
  // const afterwards, later lookups need no lock.
  static const QHash<QString, QString> table = [] {
    // The array takes its length from its rows, so a new text needs one row and no count. Words in
    // braces are placeholders and must match the argument names callers pass: {error} in
    // "notification.delete_failed" is filled from the argument named "error", without braces.
    // Renaming one side alone leaves the two unmatched.
    const std::pair<const char*, const char*> rows[] = {
      {"common.close", "关闭"},
      {"common.copied", "已复制"},
      {"common.delete", "删除"},
      {"common.loading", "加载中"},
      {"common.more", "更多"},
      {"notification.approval_waiting.count", "{count} 项审批等待你的答复"},
      {"notification.approval_waiting.review", "查看并答复"},
      {"notification.approval_waiting.title", "等待你答复的审批"},
      {"notification.approve", "批准"},
      {"notification.copy_arguments", "复制参数"},
      {"notification.copy_command", "复制命令"},
      {"notification.days_ago", "{count} 天前"},
      {"notification.detail.benefit", "权益"},
      {"notification.detail.notification_id", "通知编号"},
      {"notification.detail.points_delta", "积分变动"},
      {"notification.detail.review_id", "审核编号"},
      {"notification.detail.server_notification_id", "服务端通知编号"},
      {"notification.detail.source", "来源"},
      {"notification.detail.violation_id", "违规编号"},
      {"notification.empty", "暂无通知"},
      {"notification.filter.all", "全部"},
      {"notification.filter.announcement", "公告"},
      {"notification.filter.benefit_changed", "权益变更"},
      {"notification.filter.benefit_expiring", "权益即将到期"},
      {"notification.filter.cert_expiry", "证书到期"},
      {"notification.filter.points", "积分"},
      {"notification.filter.review", "审核"},
      {"notification.filter.system", "系统"},
      {"notification.filter.violation", "违规"},
      {"notification.hours_ago", "{count} 小时前"},
      {"notification.just_now", "刚刚"},
      {"notification.lifecycle_hook_approval.hook", "生命周期钩子"},
      {"notification.lifecycle_hook_approval.once_only", "本次批准只对这一次调用有效，不会修改 Permission Profile，也不授权以后的调用。"},
      {"notification.lifecycle_hook_approval.title", "生命周期钩子权限"},
      {"notification.detail_failed", "无法加载通知详情：{error}"},
      {"notification.load_failed", "通知加载失败：{error}"},
      {"notification.load_more", "加载更多"},
      {"notification.mark_all_read", "全部已读"},
      {"notification.mark_read", "标为已读"},
      {"notification.mark_read_failed", "通知未能标为已读，没有打开：{error}"},
      {"notification.mark_read_refused", "通知未能标为已读，没有打开"},
      {"notification.mark_one_read_failed", "通知未能标为已读：{error}"},
      {"notification.mark_one_read_refused", "节点代理未能将这条通知标为已读"},
      {"notification.mark_all_read_failed", "未能全部标为已读：{error}"},
      {"notification.mark_all_read_refused", "节点代理未能将通知全部标为已读"},
      {"notification.mark_all_read_changed_nothing", "没有通知被标为已读"},
      {"notification.delete_failed", "通知未能删除：{error}"},
      {"notification.delete_refused", "节点代理未能删除这条通知"},
      {"notification.delete_changed_nothing", "节点代理没有删除任何通知"},
      {"notification.minutes_ago", "{count} 分钟前"},
      {"notification.new_arrivals", "有 {count} 条新通知"},
      {"notification.open", "通知"},
      {"notification.open_link", "打开链接"},
      {"notification.open_link_failed", "无法打开这个链接"},
      {"notification.open_review", "打开审核"},
      {"notification.open_route", "前往页面"},
      {"notification.open_with_unread", "通知，{count} 条未读"},
      {"notification.reject", "拒绝"},
      {"notification.terminal_approval.auto_deny_seconds", "{seconds} 秒后自动拒绝"},
      {"notification.terminal_approval.command", "命令"},
      {"notification.terminal_approval.respond_failed", "答复没有送达：{error}"},
      {"notification.terminal_approval.risk.high.body", "这条命令可能访问工作区之外的内容、网络或系统，请仔细核对。"},
      {"notification.terminal_approval.risk.high.title", "高风险"},
      {"notification.terminal_approval.risk.low.body", "这条命令只读取或写入受限范围内的内容。"},
      {"notification.terminal_approval.risk.low.title", "低风险"},
      {"notification.terminal_approval.risk.medium.body", "这条命令可能改动工作区里的文件，请确认后再批准。"},
      {"notification.terminal_approval.risk.medium.title", "中等风险"},
      {"notification.terminal_approval.title", "终端命令需要你的批准"},
      {"notification.terminal_approval.trust_hint", "只在批准时记住；拒绝不会被记住。"},
      {"notification.terminal_approval.trust_pattern", "以后信任同类命令"},
      {"notification.terminal_approval.workspace", "工作目录"},
      {"notification.title", "通知中心"},
      {"notification.tool_approval.arguments", "参数"},
      {"notification.tool_approval.invalid_metadata", "可信的主机元数据不完整，无法批准。"},
      {"notification.tool_approval.resources.any_files", "任意文件"},
      {"notification.tool_approval.resources.any_network", "任意网络"},
      {"notification.tool_approval.resources.browser", "浏览器"},
      {"notification.tool_approval.resources.calendar", "日历"},
      {"notification.tool_approval.resources.camera", "摄像头"},
      {"notification.tool_approval.resources.capture", "采集"},
      {"notification.tool_approval.resources.clipboard", "剪贴板"},
      {"notification.tool_approval.resources.cloud_speech", "云端语音"},
      {"notification.tool_approval.resources.cloud_storage", "云存储"},
      {"notification.tool_approval.resources.collaboration", "协作"},
      {"notification.tool_approval.resources.compute", "算力"},
      {"notification.tool_approval.resources.configured_endpoint", "已配置的地址"},
      {"notification.tool_approval.resources.configured_root", "已配置的目录"},
      {"notification.tool_approval.resources.connect", "连接"},
      {"notification.tool_approval.resources.create", "创建"},
      {"notification.tool_approval.resources.delete", "删除"},
      {"notification.tool_approval.resources.dht_search", "DHT 搜索"},
      {"notification.tool_approval.resources.email", "邮件"},
      {"notification.tool_approval.resources.execute", "执行"},
      {"notification.tool_approval.resources.file_download", "文件下载"},
      {"notification.tool_approval.resources.host_hint", "资源范围由主机按 Permission Profile 执行。"},
      {"notification.tool_approval.resources.invoke", "调用"},
      {"notification.tool_approval.resources.knowledge", "知识库"},
      {"notification.tool_approval.resources.listen", "监听"},
      {"notification.tool_approval.resources.local_compute", "本地计算"},
      {"notification.tool_approval.resources.local_inference", "本地推理"},
      {"notification.tool_approval.resources.local_process", "本地进程"},
      {"notification.tool_approval.resources.location", "位置"},
      {"notification.tool_approval.resources.manage", "管理"},
      {"notification.tool_approval.resources.mcp", "MCP"},
      {"notification.tool_approval.resources.memory", "记忆"},
      {"notification.tool_approval.resources.messaging", "消息"},
      {"notification.tool_approval.resources.microphone", "麦克风"},
      {"notification.tool_approval.resources.notifications", "系统通知"},
      {"notification.tool_approval.resources.p2p_transfer", "点对点传输"},
      {"notification.tool_approval.resources.plugin", "插件"},
      {"notification.tool_approval.resources.project_workspace", "项目工作区"},
      {"notification.tool_approval.resources.publish", "发布"},
      {"notification.tool_approval.resources.read", "读取"},
      {"notification.tool_approval.resources.read_status", "读取状态"},
      {"notification.tool_approval.resources.remote_compute", "远程计算"},
      {"notification.tool_approval.resources.remote_inference", "远程推理"},
      {"notification.tool_approval.resources.remote_knowledge_search", "远程知识搜索"},
      {"notification.tool_approval.resources.report_progress", "报告进度"},
      {"notification.tool_approval.resources.report_result", "报告结果"},
      {"notification.tool_approval.resources.resolve", "域名解析"},
      {"notification.tool_approval.resources.run_workspace", "运行专用工作区"},
      {"notification.tool_approval.resources.screen", "屏幕"},
      {"notification.tool_approval.resources.search", "搜索"},
      {"notification.tool_approval.resources.send", "发送"},
      {"notification.tool_approval.resources.send_message", "发送消息"},
      {"notification.tool_approval.resources.signal", "发送信号"},
      {"notification.tool_approval.resources.spawn_child", "创建子任务"},
      {"notification.tool_approval.resources.temporary_files", "临时文件"},
      {"notification.tool_approval.resources.title", "将访问的资源"},
      {"notification.tool_approval.resources.transfer", "传输"},
      {"notification.tool_approval.resources.unknown", "未知"},
      {"notification.tool_approval.resources.update", "更新"},
      {"notification.tool_approval.resources.write", "写入"},
      {"notification.tool_approval.review.advisory", "建议不会自动授权；Permission Profile 与你的决定始终优先。"},
      {"notification.tool_approval.review.approve", "只读审查建议批准"},
      {"notification.tool_approval.review.history_summary", "同一能力的历史：批准 {approved} 次，拒绝 {rejected} 次，取消 {cancelled} 次。"},
      {"notification.tool_approval.review.invalid", "审查证据无效"},
      {"notification.tool_approval.review.manual", "只读审查要求人工复核"},
      {"notification.tool_approval.review.parameter.bounded_structure", "已解析有界结构"},
      {"notification.tool_approval.review.parameter.host_policy_analyzed", "已按主机策略分析"},
      {"notification.tool_approval.review.parameter.not_applicable", "不适用"},
      {"notification.tool_approval.review.parameter_summary", "参数证据：{validation}；原始值与 Secret 值已排除。"},
      {"notification.tool_approval.review.reject", "只读审查建议拒绝"},
      {"notification.tool_approval.risk.high.body", "这个操作可能访问工作区之外的内容、网络或系统，请仔细核对。"},
      {"notification.tool_approval.risk.high.title", "高风险"},
      {"notification.tool_approval.risk.low.body", "这个操作只读取或写入受限范围内的内容。"},
      {"notification.tool_approval.risk.low.title", "低风险"},
      {"notification.tool_approval.risk.medium.body", "这个操作可能改动工作区里的文件，请确认后再批准。"},
      {"notification.tool_approval.risk.medium.title", "中等风险"},
      {"notification.tool_approval.risk_reasons.executable_workspace_content", "执行工作区中的内容"},
      {"notification.tool_approval.risk_reasons.network_access", "需要访问网络"},
      {"notification.tool_approval.risk_reasons.not_whitelisted", "命令不在允许清单中"},
      {"notification.tool_approval.risk_reasons.path_outside_workspace", "访问工作区之外的路径"},
      {"notification.tool_approval.risk_reasons.rule_requires_approval", "规则要求人工审批"},
      {"notification.tool_approval.risk_reasons.shell_control_syntax", "包含 Shell 控制语法"},
      {"notification.tool_approval.risk_reasons.title", "需要批准的原因"},
      {"notification.tool_approval.risk_reasons.unrestricted_interpreter", "调用不受限制的解释器"},
      {"notification.tool_approval.risk_reasons.workspace_boundary_unproven", "无法确认工作区边界"},
      {"notification.tool_approval.source.coordinator", "协调器"},
      {"notification.tool_approval.source.label", "发起方"},
      {"notification.tool_approval.source.model", "模型"},
      {"notification.tool_approval.source.runtime", "运行时"},
      {"notification.tool_approval.source.sub_agent", "子智能体"},
      {"notification.tool_approval.source.unknown", "未知来源"},
      {"notification.tool_approval.title", "工具调用需要你的批准"},
      {"notification.tool_approval.tool", "工具"},
      {"notification.tool_approval.unknown_tool", "未知工具"},
      {"notification.tool_approval.untrusted_hint", "参数由模型生成，未经验证，请勿轻信。"},
      {"notification.total_count", "共 {count} 条通知"},
      {"notification.unread_badge_label", "{count} 条未读通知"},
      {"notification.unread_count", "{count} 条未读"},
      {"notification.unread_only", "仅看未读"},
      {"notification.view_detail", "查看详情"},
    };
    // The rows are plain literals, so they are turned into Qt strings once here and lookups by
    // QString need no further conversion. The array itself can go when the lambda ends, because
    // the hash holds its own strings.
    QHash<QString, QString> t;
    for (const auto& [key, text] : rows) {
      // Keys are plain ASCII, which Latin-1 reads unchanged, but the texts need UTF-8. Read as
      // Latin-1, "关闭" would become six wrong characters, one for each of its six bytes, instead of
      // two. Inserting a key a second time replaces its text, so of two rows with the same key the
      // later one wins.
      t.insert(QString::fromLatin1(key), QString::fromUtf8(text));
    }
    return t;
  }();
  return table;
}

}  // namespace

// The key serves as its own default. "notification.open" gives "通知", while a key with no row, say
// "notification.foo", comes back as "notification.foo", so a forgotten row shows up on screen as a
// readable key instead of an empty label. The result is a QString of its own, not a reference into
// the table.
QString notificationFallback(const QString& key) { return fallbacks().value(key, key); }

// For code that has a widget at hand: the widget goes to the i18n layer as the place to look from.
// It is passed on unexamined, without a null check here.
QString ntr(const QWidget* context, const QString& key, const core::i18n::I18nArgs& args) {
  // The fallback is fetched on every call, whether or not a translation turns up. It is handed
  // over with its placeholders still in it, next to the arguments, so nothing is filled in at this
  // point.
  return core::i18n::tr(context, key, notificationFallback(key), args);
}

// For code without a widget, such as the failure report below, which reads the table from a
// container. An empty optional stands for having no table, and the built-in text goes along for
// that case too.
QString ntr(const std::optional<core::i18n::I18nService>& table, const QString& key,
            const core::i18n::I18nArgs& args) {
  return core::i18n::tr(table, key, notificationFallback(key), args);
}

// Finds the container around the widget and leaves the rest to the overload below. With a null
// widget, or one outside a scope, it returns without telling anyone, since there is no feedback
// service to reach; a caller that must report the failure needs a widget inside a scope.
void tellListActionFailure(const QWidget* context, const ListActionTexts& texts, const std::exception_ptr& error) {
  auto* container = context != nullptr ? core::state::findScope(context) : nullptr;
  if (container != nullptr) tellListActionFailure(*container, texts, error);
}

// Sorts the exception into one of three outcomes, then reports it once. The members of texts are
// keys, not finished sentences, and the table holds them in matching sets, such as
// "notification.delete_failed", "notification.delete_refused" and
// "notification.delete_changed_nothing". The error pointer must hold an exception, because
// rethrowing an empty one is undefined.
void tellListActionFailure(core::state::ProviderContainer& container, const ListActionTexts& texts,
                           const std::exception_ptr& error) {
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  const auto table = container.read(core::i18n::effectiveI18nProvider);
  // Starts as failed, so an exception of a type not named below keeps that value and the catch-all
  // handler can stay empty.
  enum class Kind { failed, refused, changedNothing } kind = Kind::failed;
  // Rethrowing is the way to learn the type behind an exception_ptr. The handlers just note the
  // kind, so the exception is done with before the feedback service is called.
  try {
    std::rethrow_exception(error);
  } catch (const NotificationActionRefused&) {
    kind = Kind::refused;
  } catch (const NotificationActionChangedNothing&) {
    kind = Kind::changedNothing;
  } catch (...) {
  }
  switch (kind) {
    case Kind::refused:
      // This text has no {error} placeholder, so no argument is passed. The three empty optionals
      // fill the positions before the two states, which say that the data is unchanged and that
      // the user can try again.
      feedback.error(ntr(table, texts.refused), std::nullopt, std::nullopt, std::nullopt,
                     core::feedback::AppFeedbackDataState::unchanged, core::feedback::AppFeedbackRetryState::userRetryAvailable);
      return;
    case Kind::changedNothing:
      // An answer, not a failure: the list shows what the node agent holds.
      feedback.warning(ntr(table, texts.changedNothing));
      return;
    case Kind::failed:
      // Leaves the switch for the general report below; the other two cases have already returned.
      break;
  }
  // The same pointer can be examined again here, since rethrowing it above did not use it up.
  const auto caught = core::feedback::caughtFailure(table, error);
  // The error's text goes into the action's sentence first: with the built-in text of
  // "notification.delete_failed" and an error text of "timeout", the user reads "通知未能删除：timeout".
  // That sentence goes through the caught failure and postFailure, not straight to feedback.error
  // as a refusal does.
  core::feedback::postFailure(feedback, caught.told(ntr(table, texts.failed, {{QStringLiteral("error"), caught.text}})));
}

}  // namespace features::notification
