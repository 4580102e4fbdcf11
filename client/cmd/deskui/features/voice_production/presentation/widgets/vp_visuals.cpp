/*
 * Holds the shared parts from which the voice production pages are built: colours by tone,
 * translated texts, failure sentences, small styled widgets, file pickers and page navigation. The
 * helpers take a widget as context and find what they need from it: the theme through the theme
 * context, the translations, feedback and providers through the container found by vpScope, and
 * the router through the nearest shell above it. Colours are handed to widgets as functions of a
 * tone, so they are looked up when asked for and not frozen at creation. Several setters keep the
 * tone last applied in a dynamic property of the widget and skip the work when nothing changed.
 * Such a setter therefore belongs with the maker that wrote the property, as setVpPill does with
 * vpPill.
 */
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include "core/access/access_block.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/router/location.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/voice_production/domain/models/voice_production_models.h"
#include "core/widgets/file_pick.h"

#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace features::voice_production {

using core::theme::ThemeContextX;

// Reads the colour from the theme in force for this widget at the moment of the call. A caller
// that keeps the result keeps the old colour after a theme change; vpColorOf gives a function for
// that case.
QColor vpColor(const QWidget* w, VpTone tone) {
  const auto& s = ThemeContextX::scheme(w);
  const auto& st = ThemeContextX::statusVisual(w);
  const auto& sem = ThemeContextX::semantic(w);
  core::theme::Argb argb = s.onSurface;
  switch (tone) {
    case VpTone::primary: argb = s.primary; break;
    case VpTone::onPrimary: argb = s.onPrimary; break;
    case VpTone::primaryContainer: argb = s.primaryContainer; break;
    case VpTone::onPrimaryContainer: argb = s.onPrimaryContainer; break;
    case VpTone::secondary: argb = s.secondary; break;
    case VpTone::secondaryContainer: argb = s.secondaryContainer; break;
    // A tertiary of 0 counts as not set, and the secondary colour stands in for it.
    case VpTone::tertiary: argb = s.tertiary != 0 ? s.tertiary : s.secondary; break;
    case VpTone::error: argb = st.error; break;
    case VpTone::errorContainer: argb = s.errorContainer; break;
    case VpTone::onSurface: argb = s.onSurface; break;
    case VpTone::onSurfaceVariant: argb = s.onSurfaceVariant; break;
    case VpTone::textSecondary: argb = sem.textSecondary; break;
    case VpTone::textMuted: argb = sem.textMuted; break;
    case VpTone::surfaceLow: argb = s.surfaceContainerLow; break;
    case VpTone::surfaceHighest: argb = s.surfaceContainerHighest; break;
    case VpTone::outlineVariant: argb = s.outlineVariant; break;
    case VpTone::success: argb = st.success; break;
    case VpTone::successBackground: argb = st.successBackground; break;
    case VpTone::info: argb = st.info; break;
    case VpTone::neutral: argb = st.neutral; break;
    case VpTone::neutralBackground: argb = st.neutralBackground; break;
  }
  return core::theme::toQColor(argb);
}

// Replaces the alpha rather than scaling it: a colour already at 0.5 given 0.8 ends at 0.8. The
// colour is taken by value, so the caller's own is unchanged; alpha runs from 0 to 1.
QColor vpAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// Keys are plain ASCII, but the fallbacks hold Chinese text in UTF-8, which fromLatin1 would
// garble; hence the two different conversions.
QString vpTr(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// For keys put together at run time, as vpEmotionLabel does; vpTr takes literals.
QString vpTrKey(const QWidget* context, const QString& key, const QString& fallback) {
  return core::i18n::tr(context, key, fallback);
}

// Only the narration role has a translation. Other role names are content of the project and are
// shown as they are.
QString vpRoleLabel(const QWidget* context, const QString& role) {
  return role == QLatin1String(kNarrationRole) ? vpTr(context, "novel.role_narration", "旁白") : role;
}

// The index is the numeric value of a SpeechEmotion. Its name completes the translation key and
// its label is the fallback.
QString vpEmotionLabel(const QWidget* context, int emotionIndex) {
  const auto emotion = static_cast<SpeechEmotion>(emotionIndex);
  return vpTrKey(context, QStringLiteral("novel.emotion.") + speechEmotionName(emotion), speechEmotionLabel(emotion));
}

namespace {

// The values double as indexes into kVpFailureSentences, so a new kind needs its sentence at the
// same position there. For example conflict is 7 and reads the entry "novel.failure.conflict"; a
// value inserted before it without a matching row would shift every later sentence by one.
enum class VpFailure { signIn, permission, cancelled, unreachable, timeout, invalid, notFound, conflict, precondition, busy,
                       unsupported, security, plugin, internal };

struct VpFailureSentence {
  const char* key;
  const char* fallback;
};

// In the order of VpFailure.
constexpr VpFailureSentence kVpFailureSentences[] = {
    {"novel.failure.sign_in", "登录已失效，请重新登录后再试"},
    {"novel.failure.permission", "当前账号没有执行此操作的权限"},
    {"novel.failure.cancelled", "操作已取消，已完成的部分会保留"},
    {"novel.failure.unreachable", "无法连接本地处理服务，请稍后重试"},
    {"novel.failure.timeout", "请求超时，无法确认操作是否完成，请刷新后再决定是否重试"},
    {"novel.failure.invalid", "提交的内容无效，操作未执行，请检查后重试"},
    {"novel.failure.not_found", "要操作的内容不存在或已被删除，请刷新后重试"},
    {"novel.failure.conflict", "内容已被改动，操作未完成，请刷新后重试"},
    {"novel.failure.precondition", "当前条件不满足，操作未执行"},
    {"novel.failure.busy", "服务繁忙或资源不足，请稍后重试"},
    {"novel.failure.unsupported", "当前版本不支持此操作"},
    {"novel.failure.security", "安全校验未通过，操作未执行"},
    {"novel.failure.plugin", "所需的插件当前不可用，请检查插件状态"},
    {"novel.failure.internal", "服务未能完成请求，请刷新状态；问题持续时请联系支持"},
};

// Folds the gRPC failure kinds into the kinds that have a sentence. Several names differ on
// purpose of meaning: authentication becomes signIn, connection becomes unreachable and
// resourceExhausted becomes busy.
VpFailure vpFailureOfGrpc(core::services::GrpcPublicFailureKind kind) {
  using K = core::services::GrpcPublicFailureKind;
  constexpr std::pair<K, VpFailure> table[] = {
      {K::authentication, VpFailure::signIn},    {K::authorization, VpFailure::permission},
      {K::cancelled, VpFailure::cancelled},      {K::connection, VpFailure::unreachable},
      {K::timeout, VpFailure::timeout},          {K::invalidRequest, VpFailure::invalid},
      {K::notFound, VpFailure::notFound},        {K::conflict, VpFailure::conflict},
      {K::precondition, VpFailure::precondition}, {K::resourceExhausted, VpFailure::busy},
      {K::unsupported, VpFailure::unsupported}};
  for (const auto& [k, f] : table) {
    if (k == kind) return f;
  }
  // A kind without a row, including one added later, gets the general sentence instead of failing.
  return VpFailure::internal;
}

// The same folding for failures that did not come as gRPC ones. It can yield security and plugin,
// for which the gRPC table has no row.
VpFailure vpFailureOfCommon(core::services::CommonPublicFailureKind kind) {
  using K = core::services::CommonPublicFailureKind;
  constexpr std::pair<K, VpFailure> table[] = {
      {K::authentication, VpFailure::signIn}, {K::authorization, VpFailure::permission},
      {K::invalidRequest, VpFailure::invalid}, {K::notFound, VpFailure::notFound},
      {K::conflict, VpFailure::conflict},     {K::timeout, VpFailure::timeout},
      {K::connection, VpFailure::unreachable}, {K::resourceExhausted, VpFailure::busy},
      {K::security, VpFailure::security},     {K::plugin, VpFailure::plugin}};
  for (const auto& [k, f] : table) {
    if (k == kind) return f;
  }
  return VpFailure::internal;
}

// Tells whether the failure is the state error raised for a missing gRPC service. An exception_ptr
// can only be inspected by rethrowing it, so other exceptions are caught and dropped here. The
// match is on the exact message, so rewording that message where it is thrown would turn the
// answer to false.
bool vpUnavailable(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const core::services::StateError& e) {
    return e.message() == QLatin1String("gRPC service unavailable");
  } catch (...) {
  }
  return false;
}

}  // namespace

// Turns a failure into one sentence with a diagnostic id. It rethrows the exception and picks the
// kind by its type; a null or unknown failure that is not a listing failure keeps the defaults set
// before the try, the internal sentence and the id for 0.
QString vpFailureText(const std::optional<core::i18n::I18nService>& table, const std::exception_ptr& failure) {
  // A listing that could not be read to its end: a local failure, without a diagnostic id.
  if (auto listing = core::paging::pagingFailureText(table, failure)) return *listing;
  VpFailure kind = VpFailure::internal;
  QString id = core::services::stableDiagnosticId(0);
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const core::services::GrpcPublicFailure& f) {
    kind = vpFailureOfGrpc(f.kind());
    id = f.diagnosticId();
  } catch (const core::services::CommonPublicFailure& f) {
    kind = vpFailureOfCommon(f.kind());
    id = f.diagnosticId();
  } catch (const core::services::GrpcStatusError& e) {
    // A raw status error is first converted to a public failure, so it gets the same kinds and an
    // id of its own like the first branch.
    const auto f = core::services::grpcPublicFailureFromError(e);
    kind = vpFailureOfGrpc(f.kind());
    id = f.diagnosticId();
  } catch (...) {
    // A missing service carries no diagnostic id, so only the kind changes and the default id
    // stays.
    if (vpUnavailable(failure)) kind = VpFailure::unreachable;
  }
  const auto& sentence = kVpFailureSentences[static_cast<int>(kind)];
  const QString text = core::i18n::tr(table, QString::fromLatin1(sentence.key), QString::fromUtf8(sentence.fallback));
  // The frame around sentence and id is itself translatable, so a language can place the id where
  // it fits. A timeout first yields its own sentence as text, which then fills {text} here.
  return core::i18n::tr(table, QStringLiteral("novel.failure.with_id"), QStringLiteral("{text}（诊断编号：{id}）"),
                        {{QStringLiteral("text"), text}, {QStringLiteral("id"), id}});
}

// Reads the translations once, so the returned text does not follow a later change of language.
// Without a scope the lookup runs with no table.
QString vpFailureText(const QWidget* context, const std::exception_ptr& failure) {
  auto* scope = vpScope(context);
  return vpFailureText(scope != nullptr ? scope->read(core::i18n::effectiveI18nProvider) : std::nullopt, failure);
}

// Decides whether a failure should block the page instead of showing as an ordinary error. The
// general access rules are asked first; only what they do not claim is checked for a missing node
// agent. An empty result leaves the failure to the caller's normal error display.
std::optional<core::access::AccessBlock> vpAccessBlock(const QWidget* context, const std::exception_ptr& failure,
                                                       const QString& spaceId) {
  if (!failure) return std::nullopt;
  if (auto block = core::access::AccessBlock::fromError(failure, vpTr(context, "voice_production.title", "语音制作"), spaceId)) {
    return block;
  }
  if (!vpUnavailable(failure)) return std::nullopt;
  return core::access::AccessBlock{core::access::AccessBlockReason::nodeAgentUnavailable, spaceId,
                                   vpFailureText(context, failure)};
}

core::state::ProviderContainer* vpScope(const QWidget* context) { return core::state::findScope(context); }

// Takes the container together with its liveness, for code that holds on to the scope beyond the
// current call. Without a scope the reference is empty.
VpScopeRef vpScopeRef(const QWidget* context) {
  auto* scope = vpScope(context);
  return scope != nullptr ? VpScopeRef{scope, scope->liveness()} : VpScopeRef{};
}

// The notifier belongs to the container, so the caller must not delete it, and must check for null
// when the widget has no scope.
core::feedback::AppFeedbackNotifier* vpFeedback(const QWidget* context) {
  auto* scope = vpScope(context);
  return scope != nullptr ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

namespace {
// Captures the tone, not the colour, so each call gives the colour of the theme then in force for
// the widget passed in.
core::widgets::PageColor vpColorOf(VpTone tone) {
  return [tone](const QWidget* w) { return vpColor(w, tone); };
}
}  // namespace

core::widgets::ThemedIcon* vpIcon(QWidget* parent, const QString& icon, int size, VpTone tone) {
  auto* label = new core::widgets::ThemedIcon(parent, icon, size, vpColorOf(tone));
  // Clicks pass through the icon to the row or card beneath it, which would otherwise not receive
  // them.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setProperty("vpIconTone", static_cast<int>(tone));
  return label;
}

void setVpIconLabel(core::widgets::ThemedIcon* label, const QString& icon, VpTone tone) {
  // Skips the redraw when icon and tone are both unchanged, which makes the call cheap in a view
  // update. It relies on the tone property that vpIcon writes: on a label without it, toInt gives
  // 0.
  if (label->iconName() == icon && label->property("vpIconTone").toInt() == static_cast<int>(tone)) return;
  label->setProperty("vpIconTone", static_cast<int>(tone));
  label->setIcon(icon, vpColorOf(tone));
}

void setVpIcon(QToolButton* button, const QString& icon, VpTone tone, int iconSize) {
  button->setIconSize(QSize(iconSize, iconSize));
  button->setProperty("vpIcon", icon);
  button->setProperty("vpIconTone", static_cast<int>(tone));
  core::widgets::setThemedIcon(button, icon, vpColorOf(tone), iconSize);
}

// The closure keeps the two raw pointers and reads them again whenever it runs, so key and
// fallback must outlive the button; string literals do.
void followVpTip(QToolButton* button, const char* key, const char* fallback) {
  core::i18n::followTexts(button, [button, key, fallback](const auto&) {
    core::widgets::setTipAndName(button, vpTr(button, key, fallback));
  });
}

void followVpText(QPushButton* button, const char* key, const char* fallback) {
  core::i18n::followTexts(button, [button, key, fallback](const auto&) {
    const QString text = vpTr(button, key, fallback);
    // A push button takes "&" as the mark of a shortcut letter, so the visible text is escaped.
    // The accessible name is not parsed that way and gets the plain text.
    button->setText(core::widgets::escapeMnemonics(text));
    button->setAccessibleName(text);
  });
}

// The tip is a finished text set once. A button whose tip should follow the language needs
// followVpTip as well.
QToolButton* vpIconButton(QWidget* parent, const QString& objectName, const QString& icon, const QString& tip,
                          VpTone tone, int iconSize) {
  auto* button = core::widgets::themedIconButton(parent, objectName, icon, iconSize, vpColorOf(tone));
  button->setProperty("vpIcon", icon);
  button->setProperty("vpIconTone", static_cast<int>(tone));
  core::widgets::setTipAndName(button, tip);
  return button;
}

core::widgets::ElidedText* vpText(QWidget* parent, const QString& text, core::theme::TextRole role, VpTone tone,
                                  int maxLines) {
  auto* label = new core::widgets::ElidedText(text, parent);
  label->setTextRole(role);
  label->setMaxLines(maxLines);
  label->setColorOf([tone](const QWidget* w) { return vpColor(w, tone); });
  return label;
}

// Caps the label at the width of its present text. Later changes must go through setVpTightText,
// or a longer text would stay cut to the old width.
core::widgets::ElidedText* vpTight(core::widgets::ElidedText* text) {
  text->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  // A layout otherwise gives a short text the room of a few letters, a gap before what follows.
  text->setMaximumWidth(text->sizeHint().width());
  return text;
}

void setVpTightText(core::widgets::ElidedText* text, const QString& value) {
  if (text->text() == value) return;
  text->setText(value);
  // The old cap is lifted before measuring, so the new one is derived from the new text alone.
  text->setMaximumWidth(QWIDGETSIZE_MAX);
  text->setMaximumWidth(text->sizeHint().width());
}

void setVpTextTone(core::widgets::ElidedText* text, VpTone tone) {
  // The validity check matters: an unset property reads as 0 and could pass for the tone with that
  // value. vpText does not set the property, so the first call on its label applies the colour
  // even if the tone is the same.
  if (text->property("vpTextTone").isValid() && text->property("vpTextTone").toInt() == static_cast<int>(tone)) return;
  text->setProperty("vpTextTone", static_cast<int>(tone));
  text->setColorOf([tone](const QWidget* w) { return vpColor(w, tone); });
}

// Brings a combo box in line with the items without disturbing it needlessly. Items are compared
// by data and order: if they match, only changed texts are rewritten, as after a change of
// language; otherwise the list is rebuilt. Going from a, b, c to a, b differs in count and
// rebuilds.
void syncVpCombo(QComboBox* box, const QList<std::pair<QString, QVariant>>& items, const QVariant& current) {
  bool same = box->count() == items.size();
  for (int i = 0; same && i < items.size(); ++i) same = box->itemData(i) == items[i].second;
  // Stays in force to the end of the function, so neither the rebuild nor the new selection
  // reaches listeners as if the user had chosen something.
  const QSignalBlocker quiet(box);
  if (same) {
    for (int i = 0; i < items.size(); ++i) {
      if (box->itemText(i) != items[i].first) box->setItemText(i, items[i].first);
    }
  } else {
    box->clear();
    for (const auto& [text, data] : items) box->addItem(text, data);
  }
  // A rebuilt box selects its first item by itself, so the selection is set afterwards. If no item
  // carries the current value, findData gives -1 and the box shows no selection.
  const int at = box->findData(current);
  if (box->currentIndex() != at) box->setCurrentIndex(at);
}

QLabel* vpPill(QWidget* parent, const QString& text, VpTone fg, VpTone bg, int radius) {
  auto* pill = core::widgets::plainLabel(text, parent);
  pill->setAccessibleName(text);
  pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Both tones are packed into one point, foreground as x and background as y, so that one
  // comparison covers the pair. It is set before the theme callback is registered, as the callback
  // reads it.
  pill->setProperty("vpPillTones", QPoint(static_cast<int>(fg), static_cast<int>(bg)));
  core::theme::onThemeChange(pill, [pill, radius] {
    // The tones are read from the property, not captured: after setVpPill changed them, a theme
    // change must restyle the pill with the new pair.
    const QPoint tones = pill->property("vpPillTones").toPoint();
    // The first arg call fills %1 and %2 together, the second fills %3. HexArgb keeps the alpha,
    // so translucent tones stay translucent.
    pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 1px 8px; }")
                            .arg(vpColor(pill, static_cast<VpTone>(tones.x())).name(QColor::HexArgb),
                                 vpColor(pill, static_cast<VpTone>(tones.y())).name(QColor::HexArgb))
                            .arg(radius));
  });
  // Kept for setVpPill, which has to write the whole style sheet again and has no radius argument.
  pill->setProperty("vpPillRadius", radius);
  return pill;
}

void setVpPill(QLabel* pill, const QString& text, VpTone fg, VpTone bg) {
  if (pill->text() != text) {
    core::widgets::setPlainText(pill, text);
    pill->setAccessibleName(text);
  }
  const QPoint tones(static_cast<int>(fg), static_cast<int>(bg));
  // With the same tones the sheet in place is still right, since theme changes are handled by the
  // callback from vpPill.
  if (pill->property("vpPillTones").toPoint() == tones) return;
  pill->setProperty("vpPillTones", tones);
  // The template must stay equal to the one in vpPill, or a pill would change its shape the first
  // time its tones change.
  pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 1px 8px; }")
                          .arg(vpColor(pill, fg).name(QColor::HexArgb), vpColor(pill, bg).name(QColor::HexArgb))
                          .arg(pill->property("vpPillRadius").toInt()));
}

// Without a border tone an empty colour function is passed on in its place.
void styleVpCard(QWidget* card, VpTone fill, std::optional<VpTone> border, double borderWidth, int radius) {
  core::widgets::styleBox(card, QStringLiteral("vp_card"), vpColorOf(fill),
                          border ? vpColorOf(*border) : core::widgets::PageColor{}, borderWidth, radius);
}

VpTapRow::VpTapRow(QWidget* parent, const QString& objectName, const QString& accessibleName, std::function<void()> onTap)
    : TapFrame(accessibleName, std::move(onTap), parent) {
  setObjectName(objectName);
}

QProgressBar* vpProgress(QWidget* parent, double fraction, const QString& accessibleName) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 1000);
  // The bar counts in thousandths, finer than whole percent: 0.4567 becomes 457. Values beyond the
  // ends are clamped first, so 1.2 shows as a full bar.
  bar->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
  bar->setAccessibleName(accessibleName);
  core::widgets::styleTrackBar(bar, 6);
  return bar;
}

// Wraps the system dialogs so that a cancelled choice comes back as no value instead of an empty
// path, which callers might take for a real one.
VpPickers nativeVpPickers() {
  VpPickers pickers;
  pickers.pickFile = [](QWidget* parent, const QString& title, const QStringList& extensions) -> std::optional<QString> {
    QStringList patterns;
    // Extensions come without a dot: "wav" and "mp3" become "*.wav *.mp3".
    for (const auto& e : extensions) patterns.append(QStringLiteral("*.") + e);
    const QString file = core::widgets::pickExistingFile(parent, title, {}, patterns.join(u' '));
    if (file.isEmpty()) return std::nullopt;
    return file;
  };
  pickers.pickFolder = [](QWidget* parent, const QString& title) -> std::optional<QString> {
    const QString folder = core::widgets::pickExistingFolder(parent, title);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
  };
  return pickers;
}

QString voiceProjectLocation(const QString& projectId) {
  return core::router::buildLocation(QString::fromLatin1(kVoiceProjectPath), {{QStringLiteral("projectId"), projectId}});
}

// The title travels in the location beside the ids, so it is the title as it was when the location
// was built.
QString voiceChapterLocation(const QString& projectId, const QString& chapterId, const QString& title) {
  return core::router::buildLocation(QString::fromLatin1(kVoiceChapterPath), {{QStringLiteral("projectId"), projectId},
                                                                              {QStringLiteral("chapterId"), chapterId},
                                                                              {QStringLiteral("title"), title}});
}

namespace {
// Walks from the widget itself up through its parents to the nearest shell. A dialog with a parent
// is covered too, since parentWidget also crosses window borders. Outside any shell the result is
// null, and vpPush and vpPop then do nothing.
core::router::Router* vpRouterOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) return shell->router();
  }
  return nullptr;
}
}  // namespace

void vpPush(const QWidget* context, const QString& location) {
  if (auto* router = vpRouterOf(context)) router->push(location);
}

bool vpCanPop(const QWidget* context) {
  const auto* router = vpRouterOf(context);
  return router != nullptr && router->canPop();
}

// Does not ask whether there is a page to go back to; vpCanPop answers that.
void vpPop(const QWidget* context) {
  if (auto* router = vpRouterOf(context)) router->pop();
}

}  // namespace features::voice_production

namespace features::voice_production {

// Widgets get the pickers through the container rather than calling the system dialogs themselves.
// The builder ignores its Ref, so the value depends on no other provider.
const core::state::Provider<VpPickers> vpPickersProvider([](core::state::Ref&) { return nativeVpPickers(); },
                                                         {.name = "vpPickersProvider"});

}  // namespace features::voice_production
