// Signing and verifying with the space certificate, against the fake node agent: what is sent for
// the space, and what the verdict shows for each kind of answer.

#include "features/document_tools/presentation/pages/full/pdf_space_signature_page.h"

#include "core/async/wait.h"
#include "features/document_tools/presentation/pages/single_file_tool_page.h"
#include "features/document_tools/services/document_advanced_grpc_service.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace features::document_tools {
namespace {

// Full gRPC method paths. The same string selects the scripted answers and looks up the recorded
// requests, so both uses must match exactly.
const QString kSignMethod = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/SignPDF");
const QString kVerifyMethod = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/VerifyPDFSignature");

TEST(SpaceSignatureNames, SpaceIdsAreNormalisedAndNamedFromTheList) {
  // The second id equals the first once trimmed, so the lookup of "team" also checks that the
  // first item's label is the one returned.
  const QList<core::services::WorkspaceItem> spaces{{.spaceId = "team", .label = "研发组"}, {.spaceId = " team ", .label = "x"}};
  // Blank and empty ids both stand for the public space; other ids only lose their outer spaces.
  EXPECT_EQ(normalizeSpaceId("   "), "public");
  EXPECT_EQ(normalizeSpaceId(""), "public");
  EXPECT_EQ(normalizeSpaceId(" team "), "team");
  EXPECT_EQ(spaceNameOf(spaces, "team"), "研发组");
  EXPECT_EQ(spaceNameOf(spaces, "public"), "public");  // no item: the id is the name
  EXPECT_EQ(spaceNameOf({}, "lab"), "lab");
}

// Adds nothing to the base fixture, which supplies the agent and the connector; it gives these
// tests their own suite name.
class SpaceSignatureTest : public deskui_testing::ScriptedNodeAgentTest {};

TEST_F(SpaceSignatureTest, SigningSendsTheSpaceAndReportsTheWrittenPath) {
  // Answers are used in the order of the calls: the first serves one call, the second the call
  // after it. The second carries no error object, so the page has to supply its own message.
  startAgent({{kSignMethod,
               QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", true}, {"outputFile", "/d/a_signed.pdf"}}}},
                          QJsonObject{{"response", QJsonObject{{"success", false}}}}}}});
  // Declared before the page and therefore destroyed after it.
  DocumentAdvancedGrpcService gateway(*connector);
  std::unique_ptr<QWidget> page(buildPdfSpaceSignaturePage(nullptr, gateway, "lab", "lab"));
  // The page is not shown; the test calls the operation stored in its spec directly, with an input
  // path and a proposed output path.
  const auto& spec = qobject_cast<SingleFileToolPage*>(page.get())->spec();
  const auto signedOk = core::async::blockingWait(spec.onProcess("/d/a.pdf", "/d/a_output.pdf"));
  EXPECT_TRUE(signedOk.success);
  EXPECT_EQ(signedOk.outputPath, "/d/a_signed.pdf");  // the node agent's path, not the proposed one
  // The space name "lab" is expected in three fields: unchanged as signer and contact, and as
  // "Space: lab" in the location.
  const QJsonObject body = agent.requests(kSignMethod).back().value("body").toObject();
  EXPECT_EQ(body.value("spaceId"), "lab");
  EXPECT_EQ(body.value("signerName"), "lab");
  EXPECT_EQ(body.value("contactInfo"), "lab");
  EXPECT_EQ(body.value("location"), "Space: lab");
  EXPECT_EQ(body.value("reason"), QStringLiteral("Space 内部文档确认"));
  // The refused answer names no output file, so the result keeps the proposed path and carries the
  // fallback message.
  const auto refused = core::async::blockingWait(spec.onProcess("/d/a.pdf", "/d/a_output.pdf"));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.outputPath, "/d/a_output.pdf");
  EXPECT_EQ(refused.errorMessage, QStringLiteral("PDF Space 签名失败"));
}

TEST_F(SpaceSignatureTest, TheVerdictIsValidOnlyForASuccessfulValidAnswer) {
  // An entry that passes every check. The second and third answers both contain it and differ only
  // in the overall valid flag, so the verdict cannot come from the entries alone.
  const QJsonObject goodEntry{{"valid", true}, {"cryptographicValid", true}, {"trustedSpaceCertificate", true}};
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
  // The blank space id must reach the node agent as "public", which the body comparison below
  // confirms.
  PdfSpaceSignatureVerifyPage page(gateway, "  ", "public");
  core::async::blockingWait(page.verify());  // no file: nothing is sent
  EXPECT_TRUE(agent.requests(kVerifyMethod).empty());
  page.setFile("/d/signed.pdf");

  core::async::blockingWait(page.verify());
  // The whole body is compared, so a missing field fails the test and so does an additional one.
  EXPECT_EQ(agent.requests(kVerifyMethod).back().value("body").toObject(),
            (QJsonObject{{"inputFile", "/d/signed.pdf"}, {"spaceId", "public"}}));
  EXPECT_FALSE(page.verdictValid());
  ASSERT_TRUE(page.errorText().has_value());
  // The server's own message must not appear in the text for the user.
  EXPECT_FALSE(page.errorText()->contains("raw"));
  EXPECT_TRUE(page.response().has_value());  // shown beside the failure

  // The answer is successful but not valid as a whole: the verdict is negative without being an
  // error, and the error text of the previous run is gone.
  core::async::blockingWait(page.verify());
  EXPECT_FALSE(page.verdictValid());
  EXPECT_FALSE(page.errorText().has_value());

  // Only this answer has both success and valid set, and only it gives a positive verdict.
  core::async::blockingWait(page.verify());
  EXPECT_TRUE(page.verdictValid());
  EXPECT_FALSE(page.isVerifying());

  page.setFile("/d/other.pdf");  // a new file clears the result
  EXPECT_FALSE(page.response().has_value());
}

}  // namespace
}  // namespace features::document_tools
