// Signing and verifying with the space certificate, against the fake node agent: what is sent for
// the space, and what the verdict shows for each kind of answer.

#include "features/tools/document/presentation/pages/node_agent/pdf_space_signature_page.h"

#include "core/async/wait.h"
#include "core/services/active_space_providers.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/tools/document/presentation/pages/hub/document_tool_host.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "testing/render_gallery.h"
#include "testing/scripted_node_agent.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace features::document_tools {
namespace {

// These paths serve twice, to script the answers and to look up the recorded requests, so both
// sides have to use the same constants.
const QString kSignMethod = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/SignPDF");
const QString kVerifyMethod = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/VerifyPDFSignature");

// Settable sources for the active space and the space list. The last test makes the real providers
// watch them, so that it can switch spaces while the pages are open.
const core::state::StateProvider<QString> testActiveSpace([](core::state::Ref&) { return QString(); });
const core::state::StateProvider<QList<core::services::WorkspaceItem>> testSpaces(
    [](core::state::Ref&) { return QList<core::services::WorkspaceItem>(); });

// A header line is enough, because the page only needs a readable file and the answers are
// scripted. The QFile closes and flushes on return. The path is valid only while the caller's
// directory object lives.
QString writtenPdf(const QTemporaryDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
  return path;
}

bool showsText(const QWidget* root, const QString& text) {
  for (const auto* label : root->findChildren<QLabel*>()) {
    // isVisibleTo() asks whether the label would show if the root did, so hidden panels are
    // skipped even when the root itself was never shown. Matching a part of the text is needed
    // because the header puts a caption before the space name.
    if (label->isVisibleTo(root) && label->text().contains(text)) return true;
  }
  return false;
}

TEST(SpaceSignatureNames, SpaceIdsAreNormalisedAndNamedFromTheList) {
  const QList<core::services::WorkspaceItem> spaces{{.spaceId = "team", .label = "研发组"}, {.spaceId = " team ", .label = "x"}};
  EXPECT_EQ(normalizeSpaceId("   "), "public");
  EXPECT_EQ(normalizeSpaceId(""), "public");
  // Normalising has to come before the lookup, since spaceNameOf() compares ids as they are.
  EXPECT_EQ(normalizeSpaceId(" team "), "team");
  EXPECT_EQ(spaceNameOf(spaces, "team"), "研发组");
  EXPECT_EQ(spaceNameOf(spaces, "public"), "public");  // no item: the id is the name
  EXPECT_EQ(spaceNameOf({}, "lab"), "lab");
}

class SpaceSignatureTest : public deskui_testing::ScriptedNodeAgentTest {};

TEST_F(SpaceSignatureTest, SigningSendsTheSpaceAndReportsTheWrittenPath) {
  // The first answer is limited to one use, so the second call gets the refusal. That refusal has
  // no message, which is what brings out the page's own failure text.
  startAgent({{kSignMethod,
               QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", true}, {"outputFile", "/d/a_signed.pdf"}}}},
                          QJsonObject{{"response", QJsonObject{{"success", false}}}}}}});
  DocumentAdvancedGrpcService gateway(*connector);
  // The page has no parent, hence the unique_ptr. Id and name are both "lab" here, so this test
  // cannot tell which of them fills a field; the last test uses different values for that.
  std::unique_ptr<QWidget> page(buildPdfSpaceSignaturePage(nullptr, gateway, std::make_shared<DocumentSpace>("lab", "lab")));
  const auto& spec = qobject_cast<SingleFileToolPage*>(page.get())->spec();
  // Calling the spec's callback directly skips the page's file selection, so these paths need not
  // exist.
  const auto signedOk = core::async::blockingWait(spec.onProcess("/d/a.pdf", "/d/a_output.pdf"));
  EXPECT_TRUE(signedOk.success);
  EXPECT_EQ(signedOk.outputPath, "/d/a_signed.pdf");  // the node agent's path, not the proposed one
  const QJsonObject body = agent.requests(kSignMethod).back().value("body").toObject();
  EXPECT_EQ(body.value("spaceId"), "lab");
  EXPECT_EQ(body.value("signerName"), "lab");
  EXPECT_EQ(body.value("contactInfo"), "lab");
  EXPECT_EQ(body.value("location"), "Space: lab");
  EXPECT_EQ(body.value("reason"), QStringLiteral("Space 内部文档确认"));
  const auto refused = core::async::blockingWait(spec.onProcess("/d/a.pdf", "/d/a_output.pdf"));
  EXPECT_FALSE(refused.success);
  // A refusal names no file, so the proposed path comes back unchanged.
  EXPECT_EQ(refused.outputPath, "/d/a_output.pdf");
  EXPECT_EQ(refused.errorMessage, QStringLiteral("PDF Space 签名失败"));
}

TEST_F(SpaceSignatureTest, TheVerdictIsValidOnlyForASuccessfulValidAnswer) {
  const QJsonObject goodEntry{{"valid", true}, {"cryptographicValid", true}, {"trustedSpaceCertificate", true}};
  // The answers are used in this order, one for each verify() that gets as far as sending. An
  // added call in the test would shift the ones after it.
  startAgent({{kVerifyMethod,
               QJsonArray{
                   // valid claimed but not successful, with an error
                   QJsonObject{{"times", 1},
                               {"response", QJsonObject{{"success", false}, {"valid", true},
                                                        {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}, {"message", "raw"}}}}}},
                   // successful, every entry valid, but the whole not
                   QJsonObject{{"times", 1},
                               {"response", QJsonObject{{"success", true}, {"valid", false}, {"signatureCount", 1},
                                                        {"signatures", QJsonArray{goodEntry}}}}},
                   QJsonObject{{"response", QJsonObject{{"success", true}, {"valid", true}, {"signatureCount", 1},
                                                        {"signatures", QJsonArray{goodEntry}}}}},
               }}});
  DocumentAdvancedGrpcService gateway(*connector);
  // The blank id has to reach the agent as "public", which the request body below confirms.
  auto space = std::make_shared<DocumentSpace>("  ", "public");
  PdfSpaceSignatureVerifyPage page(gateway, space);
  core::state::ProviderContainer root;
  core::state::attachScope(page, root);
  core::async::blockingWait(page.verify());  // no file: nothing is sent
  EXPECT_TRUE(agent.requests(kVerifyMethod).empty());
  QTemporaryDir dir;
  // The file must really exist: an unreadable path would fail before anything is sent, and the
  // scripted answer would stay unused.
  const QString signedPdf = writtenPdf(dir, QStringLiteral("signed.pdf"));
  page.setFile(signedPdf);

  core::async::blockingWait(page.verify());
  EXPECT_EQ(agent.requests(kVerifyMethod).back().value("body").toObject(),
            (QJsonObject{{"inputFile", signedPdf}, {"spaceId", "public"}}));
  // The answer claims valid true with success false, and the missing success decides.
  EXPECT_FALSE(page.verdictValid());
  ASSERT_TRUE(page.errorText().has_value());
  // The service's raw message must not reach the user as it stands.
  EXPECT_FALSE(page.errorText()->contains("raw"));
  EXPECT_NE(page.response(), nullptr);  // shown beside the failure

  core::async::blockingWait(page.verify());
  // The single entry is valid but the answer as a whole is not. The missing error text also shows
  // that the one from the first run was cleared.
  EXPECT_FALSE(page.verdictValid());
  EXPECT_FALSE(page.errorText().has_value());

  core::async::blockingWait(page.verify());
  EXPECT_TRUE(page.verdictValid());
  EXPECT_FALSE(page.isVerifying());
  // The page shown again (the space renamed) keeps the tile of the signature.
  deskui_testing::runEvents(2);
  // A QPointer turns null when its widget is deleted, so the later check fails if the tile was
  // replaced instead of kept.
  QPointer<QWidget> tile = page.findChild<QWidget*>(QStringLiteral("space_signature_tile"));
  ASSERT_TRUE(tile);
  // The id is unchanged and only the name differs, which is enough for changed() and a new render.
  // The signature's key is the same, so its tile stays.
  space->set(QStringLiteral("public"), QStringLiteral("Team"));
  deskui_testing::runEvents(2);
  EXPECT_TRUE(tile && tile->isVisibleTo(&page));

  page.setFile(writtenPdf(dir, QStringLiteral("other.pdf")));  // a new file clears the result
  // No events are run in between, because setFile() clears the answer at once and only the repaint
  // is deferred.
  EXPECT_EQ(page.response(), nullptr);
}

TEST_F(SpaceSignatureTest, BothPagesFollowTheActiveSpaceAndARunTakesTheSpaceOfItsStart) {
  startAgent({{kSignMethod, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/d/signed.pdf"}}}}}},
              {kVerifyMethod, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"valid", true}}}}}}});
  DocumentAdvancedGrpcService gateway(*connector);
  // The real providers are overridden to watch the test's own, so a state set below travels the
  // same way as a real switch of space.
  core::state::ProviderContainer root{
      {features::identity::activeSpaceIdProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testActiveSpace); }),
       core::services::workspaceListProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testSpaces); })}};
  const auto set = [&root](const QString& active, QList<core::services::WorkspaceItem> spaces) {
    // The list is set before the active id, so the label can already be found when the id changes.
    // The events run afterwards let the pages catch up.
    root.read(testSpaces.notifier()).setState(std::move(spaces));
    root.read(testActiveSpace.notifier()).setState(active);
    deskui_testing::runEvents(3);
  };
  set(QStringLiteral("team"), {{.spaceId = "team", .label = QStringLiteral("研发组")}});
  QWidget window;
  core::state::attachScope(window, root);
  auto* column = new QVBoxLayout(&window);
  auto* verifyHost = new DocumentToolHost(QStringLiteral("verify_pdf_space"), {.documents = &gateway}, &window);
  auto* signHost = new DocumentToolHost(QStringLiteral("sign_pdf_space"), {.documents = &gateway}, &window);
  column->addWidget(verifyHost);
  column->addWidget(signHost);
  window.resize(1180, 1400);
  window.show();
  // The hosts need some event turns before their pages can be fetched with toolPage().
  deskui_testing::runEvents(4);
  auto* verify = qobject_cast<PdfSpaceSignatureVerifyPage*>(verifyHost->toolPage());
  auto* sign = qobject_cast<SingleFileToolPage*>(signHost->toolPage());
  // These have to be assertions that stop the test, because both pointers are used right after.
  ASSERT_NE(verify, nullptr);
  ASSERT_NE(sign, nullptr);
  EXPECT_TRUE(showsText(verify, QStringLiteral("研发组")));

  // Another space becomes active while both pages stand open.
  set(QStringLiteral("ops"), {{.spaceId = "team", .label = QStringLiteral("研发组")}, {.spaceId = "ops", .label = QStringLiteral("运维组")}});
  // The page pointers are still the ones from before the switch, so this shows that the open page
  // was updated.
  EXPECT_TRUE(showsText(verify, QStringLiteral("运维组")));
  EXPECT_TRUE(showsText(verify, QStringLiteral("Space ID: ops")));
  QTemporaryDir dir;
  const QString input = writtenPdf(dir, QStringLiteral("a.pdf"));
  verify->setFile(input);
  core::async::blockingWait(verify->verify());
  EXPECT_EQ(agent.requests(kVerifyMethod).back().value("body").toObject().value("spaceId"), "ops");

  // The name label is looked up only after a file is chosen and events have run, as it belongs to
  // the options panel that the page builds through its options builder.
  sign->selectFile(input);
  deskui_testing::runEvents(4);
  auto* shownName = sign->findChild<QLabel*>(QStringLiteral("space_signature_space_name"));
  ASSERT_NE(shownName, nullptr);
  EXPECT_EQ(shownName->text(), QStringLiteral("运维组"));
  set(QStringLiteral("ops"), {{.spaceId = "ops", .label = QStringLiteral("运维中心")}});  // renamed in the list
  // The same label pointer is read after the rename, so the text must have changed in place
  // through the space's signal.
  EXPECT_EQ(shownName->text(), QStringLiteral("运维中心"));
  core::async::blockingWait(sign->process());
  const QJsonObject body = agent.requests(kSignMethod).back().value("body").toObject();
  // Id and name differ now, which tells the fields apart: the signer carries the new name, while
  // the space and the location carry the id.
  EXPECT_EQ(body.value("spaceId"), "ops");
  EXPECT_EQ(body.value("signerName"), QStringLiteral("运维中心"));
  EXPECT_EQ(body.value("location"), "Space: ops");
}

}  // namespace
}  // namespace features::document_tools
