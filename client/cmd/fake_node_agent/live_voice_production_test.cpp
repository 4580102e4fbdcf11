/*
 * Drives LiveVoiceProduction in process with serialized protobuf requests, then checks both its
 * replies and the files it leaves on disk. Each test gets its own scratch folder and a fresh
 * service, and its first request is a ListProjects that carries the seed; later requests name only
 * ids and rely on the state kept since then. Edits, synthesis and export are verified by reading
 * back through further requests. Two tests run without a timer queue, so synthesis is over when
 * the reply arrives; the third passes one and polls.
 */
#include "live_voice_production.h"
#include "timer_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "vantrel/facade/voice_production/voice_production_editor.pb.h"
#include "vantrel/facade/voice_production/voice_production_project.pb.h"
#include "vantrel/facade/voice_production/voice_production_synthesis.pb.h"

namespace fake_node_agent {
namespace {

namespace vpt = vantrel::facade::voice_production;
namespace fst = std::filesystem;

class LiveVoiceProductionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fst::temp_directory_path() / ("live_vp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The same random seed and test name give the same path again, so leftovers must go first: a
    // stale file could take a name and shift the numbering that tests expect, such as "l1
    // (2).wav".
    fst::remove_all(dir);
    fst::create_directories(dir);
    live = std::make_unique<LiveVoiceProduction>(dir);
  }
  void TearDown() override { fst::remove_all(dir); }

  // Resp has to be named by the caller, while Req is deduced. A failed status is recorded with
  // EXPECT because ASSERT cannot be used in a function that returns a value; the test then goes on
  // with whatever was parsed, normally a message of default values.
  template <class Resp, class Req>
  Resp call(const std::string& method, const Req& request, const nlohmann::json& options = {}) {
    std::string reply;
    const auto status = live->unary("/x/" + method, request.SerializeAsString(), options, &reply);
    EXPECT_TRUE(status.ok()) << method << ": " << status.error_message();
    Resp out;
    out.ParseFromString(reply);
    return out;
  }

  fst::path dir;
  std::unique_ptr<LiveVoiceProduction> live;
  // Declared after the service: it stops before the service goes.
  TimerQueue timers;
};

// The two lines differ on purpose: l1 has no audio and so still needs synthesis, while l2 starts
// out completed with a half-second file. The pending counts and the 500 ms duration checked below
// follow from this.
const nlohmann::json kVpSeed = nlohmann::json::parse(R"({"projects": [{
  "projectId": "p1", "projectName": "Demo", "status": "PROJECT_STATUS_READY",
  "chapters": [{"chapterId": "c1", "title": "第一回", "lines": [
    {"lineId": "l1", "role": "Narration", "text": "林黛玉进了贾府。"},
    {"lineId": "l2", "role": "Narration", "text": "“你好。”", "audioSeconds": 0.5}]}],
  "roles": [{"role": "林黛玉", "voiceId": "zh-female-warm"}]}]})");

TEST_F(LiveVoiceProductionTest, SeededLinesInsertAndDetectKeepTheirOrder) {
  const auto projects = call<vpt::ListProjectsResponse>("ListProjects", vpt::ListProjectsRequest(), {{"seed", kVpSeed}});
  ASSERT_EQ(projects.projects_size(), 1);
  EXPECT_EQ(projects.projects(0).total_chapters(), 1);

  vpt::GetChapterLinesRequest get;
  get.set_chapter_id("c1");
  auto lines = call<vpt::GetChapterLinesResponse>("GetChapterLines", get);
  ASSERT_EQ(lines.lines_size(), 2);
  EXPECT_EQ(lines.lines(1).synth_status(), vpt::LINE_STATUS_COMPLETED);
  std::ifstream wav(lines.lines(1).audio_file_path(), std::ios::binary);
  std::string head(4, '\0');
  wav.read(head.data(), 4);
  EXPECT_EQ(head, "RIFF");
  EXPECT_EQ(lines.lines(1).audio_duration_ms(), 500);

  vpt::InsertLineRequest insert;
  insert.set_project_id("p1");
  insert.set_chapter_id("c1");
  // Inserting after 1 gives the new line sequence 2 and moves l2 from 2 to 3, so l2 is at index 2
  // from here on. The request sets no role, yet the line reads back as Narration.
  insert.set_after_sequence(1);
  insert.set_text("新的一行");
  EXPECT_EQ(call<vpt::InsertLineResponse>("InsertLine", insert).line().sequence(), 2);
  lines = call<vpt::GetChapterLinesResponse>("GetChapterLines", get);
  ASSERT_EQ(lines.lines_size(), 3);
  EXPECT_EQ(lines.lines(1).text(), "新的一行");
  EXPECT_EQ(lines.lines(1).role(), "Narration");
  EXPECT_EQ(lines.lines(2).sequence(), 3);

  vpt::AutoDetectRolesRequest detect;
  detect.set_project_id("p1");
  detect.set_chapter_id("c1");
  detect.add_known_roles("林黛玉");
  // The quoted line follows a line that names the role.
  insert.set_after_sequence(0);
  // Nothing is detected yet: the quoted l2 names nobody, and the inserted line now stands between
  // it and l1, which does. Once the name is inside the quoted text itself, the same request finds
  // one.
  EXPECT_EQ(call<vpt::AutoDetectRolesResponse>("AutoDetectRoles", detect).detected_count(), 0);
  vpt::UpdateLineRequest move;
  move.set_line_id("l2");
  move.set_text("“你好，林黛玉。”");
  (void)call<vpt::UpdateLineResponse>("UpdateLine", move);
  EXPECT_EQ(call<vpt::AutoDetectRolesResponse>("AutoDetectRoles", detect).detected_count(), 1);
  lines = call<vpt::GetChapterLinesResponse>("GetChapterLines", get);
  EXPECT_EQ(lines.lines(2).role(), "林黛玉");
  // Changing the text dropped the old audio.
  EXPECT_EQ(lines.lines(2).synth_status(), vpt::LINE_STATUS_PENDING);
  EXPECT_TRUE(lines.lines(2).audio_file_path().empty());
}

TEST_F(LiveVoiceProductionTest, ImportSynthesizeExportAndRefusedDeletes) {
  (void)call<vpt::ListProjectsResponse>("ListProjects", vpt::ListProjectsRequest(), {{"seed", kVpSeed}});
  // Splitting at "\n\n" gives three pieces, the middle one only spaces. That one is dropped and
  // the single newline stays inside the last, hence two lines. Replace mode also removes the
  // seeded lines, so the synthesis below counts just these two.
  vpt::ImportChapterTextRequest import;
  import.set_project_id("p1");
  import.set_chapter_id("c1");
  import.set_text("第一段\n\n  \n\n第二段\n仍是第二段");
  import.set_import_mode("replace");
  import.set_paragraph_separator("\n\n");
  import.set_default_role("旁白甲");
  const auto imported = call<vpt::ImportChapterTextResponse>("ImportChapterText", import);
  EXPECT_EQ(imported.lines_created(), 2);

  vpt::SynthesizeAllRequest synth;
  synth.set_project_id("p1");
  // The reply counts the lines that were waiting when the request came in, although they are
  // already synthesised by the time it returns.
  EXPECT_EQ(call<vpt::SynthesizeAllResponse>("SynthesizeAll", synth).pending_lines(), 2);
  vpt::GetProjectRequest getProject;
  getProject.set_project_id("p1");
  const auto project = call<vpt::GetProjectResponse>("GetProject", getProject).project();
  EXPECT_EQ(project.status(), vpt::PROJECT_STATUS_COMPLETED);
  EXPECT_EQ(project.synthesized_chapters(), 1);

  const fst::path out = dir / "out";
  fst::create_directories(out);
  // Takes the CSV's first-choice name, so the export has to move on to "Demo_lines (2).csv" and
  // leave this content alone.
  std::ofstream(out / "Demo_lines.csv") << "mine";
  vpt::ExportProjectRequest exportRequest;
  exportRequest.set_project_id("p1");
  exportRequest.set_export_dir(out.string());
  exportRequest.set_include_excel(true);
  exportRequest.set_include_audio(true);
  const auto exported = call<vpt::ExportProjectResponse>("ExportProject", exportRequest);
  // One CSV plus one audio file for each of the two imported lines.
  EXPECT_EQ(exported.exported_files_size(), 3);
  EXPECT_EQ(fst::path(exported.excel_file_path()).filename(), "Demo_lines (2).csv");
  std::ifstream mine(out / "Demo_lines.csv");
  std::string kept;
  mine >> kept;
  EXPECT_EQ(kept, "mine");

  vpt::DeleteProjectRequest unknown;
  unknown.set_project_id("nope");
  // A refusal is reported in the response's success field; the gRPC status stays OK, which call()
  // checks.
  EXPECT_FALSE(call<vpt::DeleteProjectResponse>("DeleteProject", unknown).success());
  vpt::DeleteRoleRequest role;
  role.set_project_id("p1");
  role.set_role_name("林黛玉");
  EXPECT_TRUE(call<vpt::DeleteRoleResponse>("DeleteRole", role).success());
  EXPECT_FALSE(call<vpt::DeleteRoleResponse>("DeleteRole", role).success());
}

TEST_F(LiveVoiceProductionTest, SynthesisGoesIntoTheShownFolderUnderFreeNamesAndReadsAsRunningUntilDone) {
  // Replaces the service from SetUp before anything is seeded, since the seeded state belongs to
  // the instance.
  live = std::make_unique<LiveVoiceProduction>(dir, &timers);
  auto projects = call<vpt::ListProjectsResponse>("ListProjects", vpt::ListProjectsRequest(), {{"seed", kVpSeed}});
  ASSERT_EQ(projects.projects_size(), 1);
  // Without a folder of its own the project shows ours, and its seeded audio is there.
  const fst::path ours(projects.projects(0).output_dir());
  EXPECT_EQ(ours, dir / "voice_production_audio" / "p1");
  vpt::GetChapterLinesRequest get;
  get.set_chapter_id("c1");
  EXPECT_EQ(fst::path(call<vpt::GetChapterLinesResponse>("GetChapterLines", get).lines(1).audio_file_path()).parent_path(), ours);

  const fst::path mine = dir / "mine";
  fst::create_directories(mine);
  // Occupies the name l1 would get in the new output folder.
  std::ofstream(mine / "l1.wav") << "the user's own";
  vpt::UpdateProjectRequest update;
  update.set_project_id("p1");
  update.set_output_dir(mine.string());
  (void)call<vpt::UpdateProjectResponse>("UpdateProject", update);

  vpt::SynthesizeAllRequest synth;
  synth.set_project_id("p1");
  // Only l1 is pending, as l2 was seeded with audio. The 300 ms step leaves time for the next
  // request to see the project still synthesising.
  EXPECT_EQ(call<vpt::SynthesizeAllResponse>("SynthesizeAll", synth, {{"synthesisLineMs", 300}}).pending_lines(), 1);
  vpt::GetProjectRequest getProject;
  getProject.set_project_id("p1");
  EXPECT_EQ(call<vpt::GetProjectResponse>("GetProject", getProject).project().status(), vpt::PROJECT_STATUS_SYNTHESIZING);
  // The deadline keeps a stalled synthesis from hanging the run; the status is read once more
  // after the loop, so a timeout shows up as a failed expectation.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (call<vpt::GetProjectResponse>("GetProject", getProject).project().status() != vpt::PROJECT_STATUS_COMPLETED &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto project = call<vpt::GetProjectResponse>("GetProject", getProject).project();
  EXPECT_EQ(project.status(), vpt::PROJECT_STATUS_COMPLETED);
  EXPECT_EQ(project.synthesized_chapters(), 1);
  const auto lines = call<vpt::GetChapterLinesResponse>("GetChapterLines", get);
  EXPECT_EQ(lines.lines(0).synth_status(), vpt::LINE_STATUS_COMPLETED);
  EXPECT_EQ(fst::path(lines.lines(0).audio_file_path()), mine / "l1 (2).wav");
  std::ifstream kept(mine / "l1.wav");
  std::string first;
  // Reads the whole line, because >> would stop at the first space.
  std::getline(kept, first);
  EXPECT_EQ(first, "the user's own");
}

}  // namespace
}  // namespace fake_node_agent
