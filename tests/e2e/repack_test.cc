// What the patch job's new archive keeps of the old one: entries the job did
// not change carry the old compressed bytes, and the jar grows by no more
// than what was added and changed. Real suites of the corpus and a jar with a
// damaged entry, always on copies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "midlet_fixtures.h"
#include "patch/patch_job.h"
#include "resources/program_store.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_files.h"
#include "tests/support/zip_records.h"
#include "tests/support/zip_writer.h"

namespace tallwick::patch {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tallwick::testing::CompareRepack;
using tallwick::testing::ReadFile;
using tallwick::testing::RepackComparison;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

class RepackTest : public ::testing::Test {
 protected:
  RepackTest() : zip_(ui_) {}

  fs::path Copy(const fs::path& from) {
    fs::path to = dir_.path() / from.filename();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
  }

  PatchJob& Job() {
    if (!job_) {
      PatchEnvironment env{settings_, texts_, store_, zip_, ui_, dir_ / "scratch"};
      job_ = std::make_unique<PatchJob>(env);
    }
    return *job_;
  }

  TempDir dir_;
  config::TAppSettings settings_;
  config::TLangTexts texts_;
  TItemStore store_ = LoadProgramStore();
  tallwick::testing::RecordingUi ui_;
  archive::TZipArchiver zip_;
  std::unique_ptr<PatchJob> job_;
};

// Every suite of the corpus and the sample games: unchanged entries byte for
// byte, the new jar reads back whole, and it is never larger than the old
// one plus the added entries and the growth of the changed ones.
TEST_F(RepackTest, UnchangedEntriesAreKeptAndTheJarGrowsOnlyByWhatChanged) {
  std::vector<fs::path> jars = {tallwick::testing::kCanvasGameJar, tallwick::testing::kNokiaGameJar};
  for (const auto& folder : fs::directory_iterator(fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus")) {
    if (!folder.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      if (file.path().extension() == ".jar") jars.push_back(file.path());
    }
  }
  ASSERT_GE(jars.size(), 8u);
  for (const fs::path& original : jars) {
    SCOPED_TRACE(original.filename().string());
    fs::path jar = Copy(original);
    std::string before = ReadFile(jar);
    ASSERT_TRUE(Job().PatchArchive(jar, true)) << Job().Report().failure_reason;
    std::string after = ReadFile(jar);

    RepackComparison comparison = CompareRepack(before, after);
    EXPECT_THAT(comparison.not_kept, ::testing::IsEmpty());
    EXPECT_LE(after.size(), before.size() + comparison.allowance)
        << comparison.changed.size() << " changed, " << comparison.added.size() << " added";
    // Something did change: at least the generated canvas is new.
    EXPECT_THAT(comparison.added, ::testing::Contains("com/vavivevad/fullscreen/FullCn.class"));

    // Every entry reads back (CRC checked) and the directory has no descriptors.
    std::vector<tallwick::testing::ZipEntry> entries = tallwick::testing::ReadZipEntries(jar.string());
    std::vector<tallwick::testing::EntryRecord> records = tallwick::testing::ReadEntryRecords(after);
    ASSERT_EQ(entries.size(), records.size());
    for (const auto& record : records) {
      EXPECT_EQ(record.flags & 0x0008, 0) << record.name;
      const auto* entry = tallwick::testing::FindZipEntry(entries, record.name);
      ASSERT_NE(entry, nullptr) << record.name;
      EXPECT_EQ(entry->bytes.size(), record.size) << record.name;
    }
    EXPECT_EQ(records.at(0).name, "META-INF/");
    EXPECT_EQ(records.at(1).name, "META-INF/MANIFEST.MF");
  }
}

// A jar with one damaged entry fails the job before anything is replaced.
TEST_F(RepackTest, ADamagedEntryFailsTheJobAndKeepsTheJar) {
  std::string bytes = ReadFile(tallwick::testing::kCanvasGameJar);
  std::vector<tallwick::testing::EntryRecord> records = tallwick::testing::ReadEntryRecords(bytes);
  // The largest deflated entry, its data damaged in the middle.
  const tallwick::testing::EntryRecord* victim = nullptr;
  for (const auto& r : records) {
    if (r.method == 8 && (victim == nullptr || r.compressed > victim->compressed)) victim = &r;
  }
  ASSERT_NE(victim, nullptr);
  size_t at = bytes.find(victim->data);
  ASSERT_NE(at, std::string::npos);
  bytes[at + victim->data.size() / 2] ^= 0x20;
  fs::path jar = dir_ / "damaged.jar";
  WriteFile(jar, bytes);

  EXPECT_FALSE(Job().PatchArchive(jar, true));
  EXPECT_EQ(ReadFile(jar), bytes);
  EXPECT_THAT(Job().Report().failure_reason, HasSubstr(victim->name));
  for (const auto& item : fs::directory_iterator(dir_.path())) {
    EXPECT_FALSE(item.path().filename().string().starts_with(".damaged.jar")) << item.path();
  }
}

}  // namespace
}  // namespace tallwick::patch
