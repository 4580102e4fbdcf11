/*
 * Builds two tools around one shared space: a page that signs a PDF with the space's certificate,
 * and a page that checks a PDF's signatures against that space. Both hold the same kind of shared
 * DocumentSpace, whose changed() signal refreshes the labels, while a run copies the space's
 * values when it starts. Signing is a configured single-file page whose work ends in one coroutine
 * that turns the service's answer into a tool result. Verifying stores its answer or error in the
 * page and asks for an update; render() then derives the panels and the signature tiles from that
 * state.
 */
#include "features/tools/document/presentation/pages/node_agent/pdf_space_signature_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/presentation/widgets/local_run_check.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// The fallback goes through fromUtf8 because the texts hold Chinese characters; the keys are plain
// ASCII, so fromLatin1 is enough. The args fill named places such as {notice} in the text.
QString signatureText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// A row of label and value; the value can be selected and copied.
QWidget* signatureInfoRow(QWidget* parent, const QString& label, const QString& value, QLabel** valueLabel = nullptr,
                          QLabel** nameLabel = nullptr) {
  // The row and its labels are owned through Qt parenting, so the label pointers handed out stay
  // usable only as long as the row lives. Callers that need no later update leave both
  // out-pointers null.
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
  layout->setSpacing(Spacing::lg);
  auto* name = dtPlainLabel(row, core::theme::TextRole::bodySmall, "muted");
  core::widgets::setPlainText(name, label);
  auto* text = dtPlainLabel(row, core::theme::TextRole::bodySmall);
  text->setStyleSheet(QStringLiteral("font-weight: 600;"));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::widgets::setPlainText(text, value);
  // Stretch factors 2 and 5 give the value about five sevenths of the width, and rows stacked in
  // one column line up because each uses the same split.
  layout->addWidget(name, 2);
  layout->addWidget(text, 5);
  if (valueLabel != nullptr) *valueLabel = text;
  if (nameLabel != nullptr) *nameLabel = name;
  return row;
}

// The box needs its object name before this call, since the name becomes the selector. Selecting
// by name matters because QLabel derives from QFrame: a bare QFrame rule would also draw the
// border and fill around the labels inside the box.
void styleSignatureBox(QFrame* box, const QColor& tone, double fillAlpha) {
  QColor fill = tone;
  fill.setAlphaF(fillAlpha);
  QColor border = tone;
  border.setAlphaF(0.35);
  // HexArgb writes the alpha first, as #AARRGGBB, a form that style sheets accept. A fillAlpha of
  // 0.0 therefore gives #00RRGGBB, a transparent fill with only the border visible.
  box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                         .arg(box->objectName(), fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}

}  // namespace

// The verdict or the failure of a verification: made once, shown again with each answer.
class SpaceSignatureStatusPanel final : public QFrame {
 public:
  explicit SpaceSignatureStatusPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("space_signature_status"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    row->setSpacing(Spacing::lg);
    icon_ = new QLabel(this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    heading_ = dtPlainLabel(this, core::theme::TextRole::titleSmall);
    body_ = dtPlainLabel(this, core::theme::TextRole::bodySmall);
    texts->addWidget(heading_);
    texts->addWidget(body_);
    row->addLayout(texts, 1);
  }
  // This overload hides QWidget::show() for callers that hold the panel by its own type, so the
  // page uses setVisible() or hide() for plain visibility. The texts are set on each call, the
  // styling only when it differs.
  void show(const QString& icon, const QColor& tone, const QString& title, const QString& message) {
    // The icon and style sheets are rebuilt only when the icon or tone changes, so repeated
    // renders of the same verdict skip that work. A theme change that alters the tone still gets
    // through. On the first call icon_name_ is empty and tone_ is an invalid colour, so the
    // styling is applied then.
    if (icon != icon_name_ || tone != tone_) {
      icon_name_ = icon;
      tone_ = tone;
      core::theme::MaterialIcons::setOn(icon_, icon, 24, tone);
      styleSignatureBox(this, tone, 0.10);
      heading_->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(tone.name()));
    }
    core::widgets::setPlainText(heading_, title);
    core::widgets::setPlainText(body_, message);
    setVisible(true);
  }

 private:
  QLabel* icon_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* body_ = nullptr;
  // What was last applied to the panel; show() compares against this pair, so it must change
  // together with the icon and the style sheets.
  QString icon_name_;
  QColor tone_;
};

// One signature of an answer, found again by its fingerprint and signer in the next answer.
class SpaceSignatureTile final : public QFrame {
 public:
  explicit SpaceSignatureTile(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("space_signature_tile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
    column->setSpacing(Spacing::xs);
    auto* heading = new QHBoxLayout();
    icon_ = new QLabel(this);
    heading->addWidget(icon_);
    signer_ = dtPlainLabel(this, core::theme::TextRole::titleSmall);
    signer_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    heading->addWidget(signer_, 1);
    column->addLayout(heading);
    // All four rows are created here with empty texts, in the order they appear on the tile.
    // show() then only fills, shows or hides them, so a tile can be reused for a new answer
    // without rebuilding its layout.
    for (Row* row : {&bytes_, &ca_, &reason_, &fingerprint_}) {
      row->row = signatureInfoRow(this, QString(), QString(), &row->value, &row->name);
      column->addWidget(row->row);
    }
    error_ = dtPlainLabel(this, core::theme::TextRole::bodySmall);
    column->addWidget(error_);
  }
  // Refills the whole tile from the entry. Colours and texts are looked up through the context
  // each time, so a kept tile picks up a changed theme or language at the next render.
  void show(const PdfSignatureCheck& entry, const QWidget* context) {
    const auto& status = core::theme::ThemeContextX::statusVisual(context);
    using core::theme::toQColor;
    // The icon and tone follow entry.valid as the answer gives it; it is not worked out from the
    // two rows below. An entry with cryptographicValid true and trustedSpaceCertificate false
    // shows its bytes as valid and its CA as untrusted, whatever the icon says.
    const QColor tone = toQColor(entry.valid ? status.success : status.error);
    core::theme::MaterialIcons::setOn(icon_, entry.valid ? QStringLiteral("verified") : QStringLiteral("gpp_bad"), 20, tone);
    // Zero alpha leaves the tile unfilled, with just an outline in the neutral theme colour, so
    // the tone of the icon is what marks the result.
    styleSignatureBox(this, toQColor(core::theme::ThemeContextX::scheme(context).outlineVariant), 0.0);
    // The replacement for an empty signer name is only for display; the key that identifies the
    // tile uses the name as it came.
    core::widgets::setPlainText(signer_, entry.signerName.isEmpty()
                                             ? signatureText(context, "document_tools.space_signature.unknown_signer", "未知签名者")
                                             : entry.signerName);
    showRow(bytes_, signatureText(context, "document_tools.space_signature.signature_bytes", "签名字节"),
            entry.cryptographicValid ? signatureText(context, "document_tools.space_signature.valid", "有效")
                                        : signatureText(context, "document_tools.space_signature.invalid", "无效"));
    showRow(ca_, QStringLiteral("Space CA"),
            entry.trustedSpaceCertificate ? signatureText(context, "document_tools.space_signature.trusted", "可信")
                                              : signatureText(context, "document_tools.space_signature.untrusted", "不可信"));
    showRow(reason_, signatureText(context, "document_tools.space_signature.reason", "原因"),
            entry.reason);
    showRow(fingerprint_, signatureText(context, "document_tools.space_signature.fingerprint", "指纹"),
            entry.fingerprintSha256);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.error).name()));
    core::widgets::setPlainText(error_, entry.error);
    // Hiding the empty label keeps the layout from reserving a blank line under entries that have
    // no error.
    error_->setVisible(!entry.error.isEmpty());
  }

 private:
  // The container is kept beside its two labels so that the whole line can be hidden at once. The
  // tile owns all three widgets as their ancestor.
  struct Row {
    QWidget* row = nullptr;
    QLabel* name = nullptr;
    QLabel* value = nullptr;
  };
  // A row without a value is left out.
  static void showRow(Row& row, const QString& name, const QString& value) {
    // The caption is written again each time because the rows start without one and its
    // translation may change. The bytes and CA rows get one of two words in either case, so in
    // effect it is an empty reason or fingerprint that makes a row vanish.
    core::widgets::setPlainText(row.name, name);
    core::widgets::setPlainText(row.value, value);
    row.row->setVisible(!value.isEmpty());
  }

  QLabel* icon_ = nullptr;
  QLabel* signer_ = nullptr;
  Row bytes_;
  Row ca_;
  Row reason_;
  Row fingerprint_;
  QLabel* error_ = nullptr;
};

namespace {

// The strings are taken by value because the coroutine suspends at the service call: its frame
// must own them, as the caller's locals may be gone by then. The gateway is held by reference and
// has to outlive the task.
QCoro::Task<SingleFileToolResult> signPdfInSpace(DocumentOperations& gateway, QString input, QString output,
                                                 QString spaceId, QString spaceName, QString reason, QString failed) {
  // The space fills several fields of the signature. For id "ops" named "运维中心", the location is
  // "Space: ops", the signer is "运维中心" and the contact is "ops". The order of arguments matters,
  // as they are all strings and a swap would still compile.
  const auto response = co_await gateway.signPDFWithSpaceCertificate(
      input, output, spaceId, reason, QStringLiteral("Space: ") + spaceId, spaceName, spaceId);
  const std::optional<QString>& message = response.errorMessage;
  // On success the path comes from the answer, because the service may write somewhere other than
  // proposed: "/d/a_signed.pdf" can come back for "/d/a_output.pdf". On failure the proposed path
  // is kept, and the general failure text steps in when the answer carries no message.
  if (response.success) {
    co_return SingleFileToolResult{.success = true, .outputPath = response.outputFile, .errorMessage = message};
  }
  co_return SingleFileToolResult{.success = false, .outputPath = output, .errorMessage = message ? message : failed};
}

}  // namespace

// The id is normalised here as in set(), so id() is never empty or padded: "  " becomes "public".
// The name is kept as given.
DocumentSpace::DocumentSpace(const QString& spaceId, QString spaceName)
    : id_(normalizeSpaceId(spaceId)), name_(std::move(spaceName)) {}

void DocumentSpace::set(const QString& spaceId, const QString& spaceName) {
  const QString id = normalizeSpaceId(spaceId);
  // The comparison uses the normalised id, so setting " team " over "team" with the same name is
  // no change and sends no signal. A new name alone does count as a change.
  if (id == id_ && spaceName == name_) return;
  // Both fields are stored before the signal goes out, so that a slot reading id() and name() sees
  // a matching pair.
  id_ = id;
  name_ = spaceName;
  emit changed();
}

QString normalizeSpaceId(const QString& spaceId) {
  const QString trimmed = spaceId.trimmed();
  // Null, empty and all-blank input end up the same here, since trimming leaves each of them
  // empty.
  return trimmed.isEmpty() ? QStringLiteral("public") : trimmed;
}

std::optional<core::services::WorkspaceItem> findWorkspace(const QList<core::services::WorkspaceItem>& list,
                                                           const QString& spaceId) {
  // The list's ids are compared as they are, without trimming, so the caller has to pass an id in
  // the list's own form. The result is a copy and does not depend on the list staying alive.
  for (const auto& item : list) {
    if (item.spaceId == spaceId) return item;
  }
  return std::nullopt;
}

QString spaceNameOf(const QList<core::services::WorkspaceItem>& list, const QString& spaceId) {
  const auto item = findWorkspace(list, spaceId);
  // The id stands in only when no item matches. With "team" labelled "研发组", "team" gives "研发组",
  // while an unlisted "lab" gives "lab".
  return item ? item->label : spaceId;
}

// Returns a page without a parent, so the caller must take ownership or place it in a layout. The
// title, description and sign reason are translated once, during this call. The spec's callbacks
// share ownership of the space; the process callback reads id and name when a run begins and
// passes copies, so a later switch does not reach that run.
QWidget* buildPdfSpaceSignaturePage(const QWidget* context, DocumentOperations& gateway,
                                    std::shared_ptr<DocumentSpace> space) {
  const QString notice = signatureText(context, "document_tools.space_signature.notice",
                                       "此签名仅用于当前 Space 内部协作校验，不等同于公开 CA 可信签名；外部 PDF 阅读器可能显示证书不受信任。");
  // The process callback keeps this plain pointer for as long as the page exists, so the gateway
  // has to outlive the page.
  DocumentOperations* docs = &gateway;
  return new SingleFileToolPage(
      {.title = signatureText(context, "document_tools.space_signature.sign_title", "PDF Space 签名"),
       .description = signatureText(context, "document_tools.space_signature.sign_desc",
                                    "使用当前 Space 的内部文档签名证书签署 PDF。{notice}", {{QStringLiteral("notice"), notice}}),
       .icon = QStringLiteral("verified_user"),
       .themeColor = DocumentSectionAccent::secondary,
       .acceptedExtensions = {QStringLiteral("pdf")},
       .actionLabel = signatureText(context, "document_tools.space_signature.sign_action", "签署 PDF"),
       .outputExtension = QStringLiteral("pdf"),
       .optionsBuilder =
           [space, notice](QWidget* parent, const QString&) -> QWidget* {
             // The panel belongs to the parent that the tool page passes in. The builder may run
             // long after the page was built, so it reads the space at that time and not the
             // values from the start.
             auto* panel = new QWidget(parent);
             auto* column = new QVBoxLayout(panel);
             column->setContentsMargins(Insets::none);
             column->setSpacing(Spacing::lg);
             auto* box = new QFrame(panel);
             box->setObjectName(QStringLiteral("space_signature_options"));
             styleAsTintedBox(box, 12);
             auto* inner = new QVBoxLayout(box);
             inner->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
             inner->setSpacing(Spacing::sm);
             auto* heading = new QHBoxLayout();
             heading->addWidget(dtIconLabel(box, QStringLiteral("verified_user"), IconTone::secondary, 20));
             auto* title = dtLabel(box, core::theme::TextRole::titleSmall);
             title->setStyleSheet(QStringLiteral("font-weight: 600;"));
             title->setText(signatureText(parent, "document_tools.space_signature.internal_sign", "Space 内部签名"));
             heading->addWidget(title, 1);
             inner->addLayout(heading);
             // signatureInfoRow() fills these pointers in the two calls below; the object names
             // and the connection that follow rely on that.
             QLabel* name = nullptr;
             QLabel* id = nullptr;
             inner->addWidget(signatureInfoRow(box, signatureText(parent, "document_tools.space_signature.current_space", "当前 Space"),
                                               space->name(), &name));
             inner->addWidget(signatureInfoRow(box, QStringLiteral("Space ID"), space->id(), &id));
             name->setObjectName(QStringLiteral("space_signature_space_name"));
             id->setObjectName(QStringLiteral("space_signature_space_id"));
             // The lambda captures a raw pointer on purpose: a shared_ptr stored in a connection
             // of the very object it owns would keep the space alive for good. Using the panel as
             // context drops the connection when the panel is destroyed, so the captured labels
             // are not written to afterwards.
             QObject::connect(space.get(), &DocumentSpace::changed, panel, [space = space.get(), name, id] {
               core::widgets::setPlainText(name, space->name());
               core::widgets::setPlainText(id, space->id());
             });
             auto* note = dtPlainLabel(box, core::theme::TextRole::bodySmall, "muted");
             core::widgets::setPlainText(note, notice);
             inner->addWidget(note);
             column->addWidget(box);
             auto* hint = new QFrame(panel);
             hint->setProperty("surface", QStringLiteral("card"));
             auto* hintRow = new QHBoxLayout(hint);
             hintRow->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::mdPlus));
             hintRow->addWidget(dtIconLabel(hint, QStringLiteral("info_outline"), IconTone::variant, 18), 0, Qt::AlignTop);
             auto* hintText = dtPlainLabel(hint, core::theme::TextRole::bodySmall, "secondary");
             core::widgets::setPlainText(hintText, signatureText(parent, "document_tools.space_signature.certificate_hint",
                                                                 "签名证书由 Space CA 签发，首次签名时会自动申请本机文档签名证书，私钥只保存在本机。需要对外法律效力或公网可信时，应使用受信任 CA 签发的证书。"));
             hintRow->addWidget(hintText, 1);
             column->addWidget(hint);
             return panel;
           },
       .onProcess =
           [docs, space,
            reason = signatureText(context, "document_tools.space_signature.sign_reason", "Space 内部文档确认"),
            failed = signatureText(context, "document_tools.space_signature.sign_failed", "PDF Space 签名失败")](
               QString input, QString output) {
             // The space of the moment the run starts.
             return signPdfInSpace(*docs, std::move(input), std::move(output), space->id(), space->name(), reason, failed);
           }});
}

// Defined here because the header only forward-declares KeyedRowList and the tile, and unique_ptr
// needs the complete type where it deletes its object. A destructor defaulted in the header would
// not compile.
PdfSpaceSignatureVerifyPage::~PdfSpaceSignatureVerifyPage() = default;

// Builds the widgets and their connections once. Texts that depend on language, space or state are
// left to render(), so a control added here has to be given its text there.
PdfSpaceSignatureVerifyPage::PdfSpaceSignatureVerifyPage(DocumentOperations& gateway,
                                                         std::shared_ptr<DocumentSpace> space, QWidget* parent)
    : DocumentToolPage(QStringLiteral("verify_pdf_space"), parent), gateway_(gateway), space_(std::move(space)) {
  // With the page as context, the connection ends when the page does, even though the space may
  // live on in other owners.
  connect(space_.get(), &DocumentSpace::changed, this, [this] { scheduleUpdate(); });
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::xxl);
  column_->setSpacing(Spacing::xl);
  auto* header = new QFrame(content);
  header->setObjectName(QStringLiteral("verify_pdf_space_header"));
  styleAsTintedBox(header, 16);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  headerColumn->setSpacing(Spacing::sm);
  auto* headingRow = new QHBoxLayout();
  headingRow->addWidget(dtIconLabel(header, QStringLiteral("fact_check"), IconTone::secondary, 22));
  headerTitle_ = dtLabel(header, core::theme::TextRole::titleMedium);
  headerTitle_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  headingRow->addWidget(headerTitle_, 1);
  headerColumn->addLayout(headingRow);
  spaceRow_ = dtPlainLabel(header, core::theme::TextRole::bodyMedium);
  idRow_ = dtPlainLabel(header, core::theme::TextRole::bodyMedium, "secondary");
  headerColumn->addWidget(spaceRow_);
  headerColumn->addWidget(idRow_);
  column_->addWidget(header);
  fileButton_ = new QPushButton(content);
  fileButton_->setObjectName(QStringLiteral("verify_pdf_space_pick_file"));
  fileButton_->setMinimumHeight(44);
  setThemedIcon(fileButton_, QStringLiteral("picture_as_pdf"), IconTone::primary, 18);
  connect(fileButton_, &QPushButton::clicked, this, [this] { pickFile(); });
  column_->addWidget(fileButton_);
  verifyButton_ = new ToolStartButton(QStringLiteral("verify_pdf_space_verify"), content);
  // The returned task is dropped: a QCoro task starts running at once and goes on without its
  // handle. That is why verify() handles its own failures, as nobody is left here to receive them.
  connect(verifyButton_, &QPushButton::clicked, this, [this] { (void)verify(); });
  column_->addWidget(verifyButton_);
  hint_ = dtPlainLabel(content, core::theme::TextRole::bodySmall, "muted");
  column_->addWidget(hint_);
  results_ = new QWidget(content);
  auto* resultsColumn = new QVBoxLayout(results_);
  resultsColumn->setContentsMargins(Insets::none);
  resultsColumn->setSpacing(Spacing::lg);
  errorPanel_ = new SpaceSignatureStatusPanel(results_);
  // Both panels stay hidden until render() finds an error or an answer to show. They are added to
  // the column before the tile list is created on it, the error first.
  errorPanel_->hide();
  resultsColumn->addWidget(errorPanel_);
  verdictPanel_ = new SpaceSignatureStatusPanel(results_);
  verdictPanel_->hide();
  resultsColumn->addWidget(verdictPanel_);
  tiles_ = std::make_unique<core::widgets::KeyedRowList<SpaceSignatureTile>>(resultsColumn);
  column_->addWidget(results_);
  // The stretch takes up spare height, so the controls stay at the top instead of spreading over a
  // tall window.
  column_->addStretch(1);
  // The content is handed over after its layout is in place, as QScrollArea requires; a layout
  // added later could leave the content unseen. The scroll area takes ownership of it.
  scroll->setWidget(content);
  body()->addWidget(scroll, 1);
}

void PdfSpaceSignatureVerifyPage::pickFile() {
  const QStringList picked = dialogs()->openFiles(this, t("document_tools.select_pdf_file", QStringLiteral("选择 PDF 文件")),
                                                  {QStringLiteral("pdf")}, false);
  // An empty list or an empty path leaves the earlier file and its answer as they were. Only the
  // first path is used.
  if (!picked.isEmpty() && !picked.first().isEmpty()) setFile(picked.first());
}

void PdfSpaceSignatureVerifyPage::setFile(const QString& path) {
  file_ = path;
  // The stored answer and error belong to the earlier choice, so they go with it. Paths are not
  // compared, which means that choosing the same file again also clears the result.
  response_.reset();
  errorText_.reset();
  scheduleUpdate();
}

// The entries play no part: an answer with success true and valid false stays invalid even if its
// only signature is valid. Without an answer the result is false.
bool PdfSpaceSignatureVerifyPage::verdictValid() const {
  // An answer that did not succeed is never shown as a valid signature, whatever it says.
  return response_ && response_->success && response_->valid;
}

QCoro::Task<> PdfSpaceSignatureVerifyPage::verify() {
  // Calling without a file or during a run changes nothing and sends nothing, so at most one
  // verification is under way for the page.
  if (!file_ || verifying_) co_return;
  // The page can be destroyed while the call is pending. This token lives in the coroutine frame
  // and is checked after the wait, before a member is touched.
  const auto alive = this->alive();
  // Copied before the wait, so the request names the space of this moment even if the active one
  // changes during the run.
  const QString spaceId = space_->id();
  verifying_ = true;
  response_.reset();
  errorText_.reset();
  scheduleUpdate();
  try {
    // An unreadable file is thrown into the same handler as a failed call, so both end up as error
    // text, and in this case no request is made.
    if (auto unreadable = unreadableInput(*file_)) throw *unreadable;
    auto answer = co_await gateway_.verifyPDFSignature(*file_, spaceId);
    if (!alive) co_return;
    // An answer can carry an error and a verdict together; both are kept and shown. The message
    // has to be copied before the next line moves the answer away.
    if (answer.errorMessage) errorText_ = answer.errorMessage;
    response_ = std::move(answer);
  } catch (...) {
    // The failure may also arrive after the page is gone, so the check is needed on this path too.
    if (!alive) co_return;
    errorText_ = failureText(std::current_exception());
  }
  // Reached after success and failure alike. The returns above that skip it happen only when the
  // page no longer exists, so a living page does not stay stuck in the running state.
  verifying_ = false;
  scheduleUpdate();
}

// Rewrites the widgets from the current state and changes none of that state, so whatever alters
// it only has to call scheduleUpdate().
void PdfSpaceSignatureVerifyPage::render() {
  appBar()->setTitle(t("document_tools.space_signature.verify_title", QStringLiteral("PDF Space 验签")),
                     t("document_tools.back", QStringLiteral("返回")));
  headerTitle_->setText(t("document_tools.space_signature.internal_verify", QStringLiteral("Space 内部验签")));
  core::widgets::setPlainText(spaceRow_, t("document_tools.space_signature.current_space", QStringLiteral("当前 Space")) +
                                             QStringLiteral(": ") + space_->name());
  core::widgets::setPlainText(idRow_, QStringLiteral("Space ID: ") + space_->id());
  const QString fileText = file_ ? QFileInfo(*file_).fileName() : t("document_tools.select_pdf_file", QStringLiteral("选择 PDF 文件"));
  // Qt reads a single & in button text as a shortcut mark, so "R&D.pdf" would lose its & on the
  // button without the escape. The accessible name below gets the unescaped text, as it is read
  // out and not parsed.
  fileButton_->setText(core::widgets::escapeMnemonics(fileText));
  fileButton_->setAccessibleName(fileText);
  // Blocks choosing another file from the button while a run is pending. The verify button, in
  // contrast, also needs a chosen file.
  fileButton_->setEnabled(!verifying_);
  verifyButton_->setState(verifying_ ? t("document_tools.space_signature.verifying", QStringLiteral("正在验签"))
                                     : t("document_tools.space_signature.verify_action", QStringLiteral("验证 Space 签名")),
                          QStringLiteral("fact_check"), verifying_, file_.has_value());
  hint_->setText(t("document_tools.space_signature.verify_hint",
                   QStringLiteral("验签会检查 PDF 字节签名完整性，并确认签名证书是否由当前 Space CA 签发。")));
  // The hint gives way to a result. It is back during a new run, because verify() clears both
  // values before it waits.
  hint_->setVisible(!errorText_ && !response_);

  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  using core::theme::toQColor;
  // Visibility is set in both directions before the texts, so a panel left from an earlier run
  // disappears when its value has been reset.
  errorPanel_->setVisible(errorText_.has_value());
  if (errorText_) {
    errorPanel_->show(QStringLiteral("error"), toQColor(status.error),
                      t("document_tools.space_signature.verify_failed", QStringLiteral("验签失败")), *errorText_);
  }
  verdictPanel_->setVisible(response_.has_value());
  if (response_) {
    const bool valid = verdictValid();
    // The service's own message wins. Otherwise the count it reported is used, not the length of
    // the signature list: a signatureCount of 1 gives "共检测到 1 个签名".
    const QString message =
        !response_->message.isEmpty()
            ? response_->message
            : t("document_tools.space_signature.signature_count", QStringLiteral("共检测到 {count} 个签名"),
                {{QStringLiteral("count"), QString::number(response_->signatureCount)}});
    // A failed verdict takes the warning tone; the error tone is kept for the panel above, which
    // reports that the check itself went wrong.
    verdictPanel_->show(valid ? QStringLiteral("verified") : QStringLiteral("warning"),
                        toQColor(valid ? status.success : status.warning),
                        valid ? t("document_tools.space_signature.signature_valid", QStringLiteral("签名有效"))
                              : t("document_tools.space_signature.signature_invalid", QStringLiteral("签名未通过")),
                        message);
  }
  // Stays empty when there is no answer, and the sync still runs, so that tiles of an earlier
  // answer do not remain on the page.
  QList<PdfSignatureCheck> entries;
  if (response_) entries = response_->signatures;
  tiles_->sync(
      entries,
      [](const PdfSignatureCheck& entry) {
        // The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise
        // give the same key. The validity flags are left out, so a changed result updates the tile
        // in place.
        return entry.fingerprintSha256 + QLatin1Char('\n') + entry.signerName;
      },
      [this](const auto&) { return new SpaceSignatureTile(results_); },
      [this](SpaceSignatureTile& tile, const PdfSignatureCheck& entry) { tile.show(entry, this); });
}

}  // namespace features::document_tools
