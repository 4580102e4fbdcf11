/*
 * Checks the report text directly, then runs the password tools through the gRPC service against a
 * scripted node agent. The agent answers each method from its list in order and records the
 * requests, which lets the test prove both what was sent and that a refused call sent nothing. The
 * calls in the second test therefore depend on their order.
 */
#include "features/tools/document/presentation/pages/single_file_tool/document_tool_callbacks.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

TEST(DocumentToolReportTest, DocumentInfoListsOnlyTheFactsItHas) {
  DocumentInfo bare{.filePath = "/d/a.bin",
                    .fileName = "a.bin",
                    .documentType = static_cast<DocumentType>(42),  // unknown to the client
                    .fileSize = 1536};
  // With no counts, texts or metadata only the four fixed lines remain. 1536 / 1024 gives the "1.5
  // KB".
  EXPECT_EQ(formatDocumentInfo(bare), "文件名称: a.bin\n文件路径: /d/a.bin\n文件类型: 未知\n文件大小: 1.5 KB");

  // wordCount, author and subject stay unset, so the expected list also proves that gaps in the
  // middle leave no empty line.
  DocumentInfo full = bare;
  full.documentType = DocumentType::txt;
  full.pageCount = 3;
  full.charCount = 120;
  full.title = "报告";
  full.creator = "Writer";
  // Entries arrive in any order and are listed by their line.
  full.metadata = {{"Producer", "qpdf"}, {"Author", "Li"}};
  const QStringList lines = formatDocumentInfo(full).split('\n');
  // mid(2) skips the name and path lines, which the bare report has already covered.
  EXPECT_EQ(lines.mid(2), (QStringList{"文件类型: 文本", "文件大小: 1.5 KB", "页数: 3", "字符数: 120", "标题: 报告",
                                       "创建工具: Writer", "", "元数据:", "  Author: Li", "  Producer: qpdf"}));
  EXPECT_EQ(documentTypeLabel(DocumentType::unspecified), "未知");
  EXPECT_EQ(documentTypeLabel(DocumentType::ppt), "PPT");
}

// These method paths serve both as keys of the script and as keys for looking up recorded
// requests.
const QString kEncrypt = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/EncryptPDF");
const QString kDecrypt = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/DecryptPDF");

class DocumentToolCallbackTest : public deskui_testing::ScriptedNodeAgentTest {};

TEST_F(DocumentToolCallbackTest, PasswordsAreRequiredTrimmedAndAnswersMappedSafely) {
  // The first decrypt answer is used once and fails without an error; the one after it fails with
  // an error. The two decrypt calls at the end rely on that order.
  startAgent({
      {kEncrypt, QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/d/a_output.pdf"}}}}}},
      {kDecrypt, QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", false}}}},
                            QJsonObject{{"response", QJsonObject{{"success", false},
                                                                 {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"},
                                                                                       {"message", "raw node text"}}}}}}}},
  });
  DocumentAdvancedGrpcService gateway(*connector);
  const auto refused = core::async::blockingWait(
      encryptPdfTool(gateway, "/d/a.pdf", "/d/a_output.pdf", "   ", "owner", "请填写用户密码"));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.outputPath, "/d/a_output.pdf");
  EXPECT_EQ(refused.errorMessage, QStringLiteral("请填写用户密码"));
  // Has to be checked before the next call, which does send an encrypt request.
  EXPECT_TRUE(agent.requests(kEncrypt).empty());

  // The outer spaces around "open sesame" must go, while the empty owner password must not cause a
  // refusal.
  const auto sent = core::async::blockingWait(
      encryptPdfTool(gateway, "/d/a.pdf", "/d/a_output.pdf", "  open sesame ", "", "请填写用户密码"));
  EXPECT_TRUE(sent.success);
  EXPECT_EQ(sent.outputPath, "/d/a_output.pdf");
  EXPECT_FALSE(sent.errorMessage.has_value());
  // Inner spaces stay; an empty owner password is sent as empty.
  EXPECT_EQ(agent.requests(kEncrypt).back().value("body").toObject(),
            (QJsonObject{{"inputFile", "/d/a.pdf"}, {"outputFile", "/d/a_output.pdf"}, {"userPassword", "open sesame"}}));

  EXPECT_EQ(core::async::blockingWait(decryptPdfTool(gateway, "/d/a.pdf", "/d/b.pdf", "\t", "请填写 PDF 密码")).errorMessage,
            QStringLiteral("请填写 PDF 密码"));
  // The refused tab-only password also used up no scripted answer, so the next call still gets the
  // one without an error.
  EXPECT_TRUE(agent.requests(kDecrypt).empty());
  // Refused without an error: no message, the page shows its unknown-error text.
  const auto bare = core::async::blockingWait(decryptPdfTool(gateway, "/d/a.pdf", "/d/b.pdf", "pw", "-"));
  EXPECT_FALSE(bare.success);
  // The "-" passed in is the text for a missing password, so it must not show up when the node
  // agent is the one that fails.
  EXPECT_FALSE(bare.errorMessage.has_value());
  // With an error: its safe public message, never the node agent's own text.
  const auto failed = core::async::blockingWait(decryptPdfTool(gateway, "/d/a.pdf", "/d/b.pdf", "pw", "-"));
  ASSERT_TRUE(failed.errorMessage.has_value());
  EXPECT_FALSE(failed.errorMessage->contains("raw node text"));
  // Not empty and not the raw text: together these show that the message was replaced rather than
  // dropped.
  EXPECT_FALSE(failed.errorMessage->isEmpty());
}

}  // namespace
}  // namespace features::document_tools
