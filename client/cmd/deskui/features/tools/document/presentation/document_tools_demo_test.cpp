// The demo run's document answers, through the fake node agent on the document tools' own fragment:
// every operation that writes answers with a file of its kind at the path the client proposes.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/document/services/conversion_calls.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"
#include "testing/render_gallery.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

QByteArray head(const QString& path, int bytes) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

TEST(DocumentToolsDemo, EveryWritingOperationAnswersWithAFileOfItsKind) {
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(deskui_testing::demoFragmentScenario(QStringLiteral(DOCUMENT_TOOLS_DEMO_FRAGMENT))));
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  DocumentAdvancedGrpcService docs(connector);
  convert_tools::ConvertAdvancedGrpcService conversions(connector);
  QTemporaryDir dir;
  const QString report = dir.filePath(QStringLiteral("report.pdf"));
  testing::writeNumberedPdf(report, 3);
  const QString notes = dir.filePath(QStringLiteral("notes.md"));
  {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Notes\n\nFirst line\n");
  }
  const auto out = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

  // Page images, one per page, in the chosen folder.
  const auto images = core::async::blockingWait(docs.pdfToImages(report, out("images"), QStringLiteral("png"), 150, {}));
  ASSERT_TRUE(images.success);
  ASSERT_EQ(images.files.size(), 3);
  EXPECT_FALSE(QImage(images.files[2]).isNull());

  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>()> run;
    const char* output;
    QByteArray starts;
  };
  const auto ok = [](auto task) -> QCoro::Task<bool> { co_return (co_await std::move(task)).success; };
  const Case cases[] = {
      {"word to pdf", [&] { return ok(docs.wordToPDF(notes, out("notes.pdf"))); }, "notes.pdf", "%PDF"},
      {"markdown to word", [&] { return ok(docs.markdownToWord(notes, out("notes.docx"))); }, "notes.docx", "PK\x03\x04"},
      {"compress", [&] { return ok(docs.compressPDF(report, out("small.pdf"))); }, "small.pdf", "%PDF"},
      {"excel to csv", [&] { return ok(docs.excelToCSV(notes, out("notes.csv"))); }, "notes.csv", "Sheet,Row,Value"},
      {"word to html", [&] { return ok(convertDocumentFile(&conversions, notes, out("notes.html"), QStringLiteral("html"))); },
       "notes.html", "<!DOCTYPE html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(core::async::blockingWait(c.run()));
    EXPECT_EQ(head(out(c.output), static_cast<int>(c.starts.size())), c.starts);
  }

  // What it signed for a space verifies for that space.
  const auto signedPdf = core::async::blockingWait(docs.signPDFWithSpaceCertificate(
      report, out("signed.pdf"), QStringLiteral("team"), QStringLiteral("确认"), QStringLiteral("Space: team"),
      QStringLiteral("研发组"), QStringLiteral("team")));
  ASSERT_TRUE(signedPdf.success);
  const auto verified = core::async::blockingWait(docs.verifyPDFSignature(out("signed.pdf"), QStringLiteral("team")));
  EXPECT_TRUE(verified.valid);
  ASSERT_EQ(verified.signatures.size(), 1);
  EXPECT_EQ(verified.signatures[0].signerName, QStringLiteral("研发组"));
  const auto info = core::async::blockingWait(docs.getDocumentInfo(report));
  EXPECT_EQ(info.info.pageCount, 3);
  EXPECT_EQ(info.info.fileName, QStringLiteral("report.pdf"));
}

}  // namespace
}  // namespace features::document_tools
