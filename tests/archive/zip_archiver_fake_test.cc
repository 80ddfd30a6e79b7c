// The archive component against small fake engine libraries (tests/archive/
// fakes): loading and refusal, Execute results, every callback action, the
// password question, re-entry while an operation runs, threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/zip_archiver.h"
#include "platform/file_system.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace tallwick::archive {
namespace {

using platform::DialogResult;
using platform::MessageKind;
using tallwick::testing::ReadFile;
using tallwick::testing::RecordingUi;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// A zip archive of stored entries.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Each pair becomes a stored entry, and BuildZip joins them into archive bytes. An empty list
  // gives the entry-less archive that EmptyArchiveCannotBeOpenedForExtract relies on.
  std::vector<tallwick::testing::RawEntry> raw;
  for (const auto& [name, data] : entries) raw.push_back(tallwick::testing::StoredEntry(name, data));
  return tallwick::testing::BuildZip(raw);
}

// Fake engine builds sit under TALLWICK_BIN_DIR, one folder per variant such as v178 or noversion.
// The tests expect UnzEngine.so and ZipEngine.so inside each folder.
std::string FakeDir(const std::string& variant) {
  return std::string(TALLWICK_BIN_DIR) + "/fake_engines/" + variant;
}

// Every test gets a fresh temporary folder, a RecordingUi that captures boxes, prompts, pumps and
// cursor calls, and an archiver pointed at the v178 fakes.
class FakeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zip_ = std::make_unique<TZipArchiver>(ui_);
    zip_->SetEngineDirectory(FakeDir("v178"));
    // Every OnMessage call is kept as a (code, text) pair. This lets tests check notes that never
    // reach a box, such as verbose load notes and the re-entry note.
    zip_->OnMessage = [this](TCustomZipArchiver&, int code, const std::string& text) {
      messages_.emplace_back(code, text);
    };
    // Extract refuses a missing base folder unless ExtrForceDirs is set, so out_ must exist before
    // ExtractWith runs.
    std::filesystem::create_directories(out_);
  }

  // Names a one-entry archive, so that Extract goes as far as the engine.
  void UseArchive() {
    WriteFile(archive_, StoredZip({{"a.txt", "hello"}}));
    // Assigning the name also reads the archive's directory. Later tests see this through Count
    // and through the listing's own progress report.
    zip_->SetZipFileName(archive_.string());
  }
  // The fake engine takes its behaviour from the specification lines. The first line names a
  // script (count, actions, password or result=N), and log= names the file where it records the
  // command record and every callback reply.
  int ExtractWith(const std::string& command) {
    zip_->SetExtrBaseDir(out_.string());
    zip_->FSpecArgs() = {command, "log=" + log_.string()};
    return zip_->Extract();
  }
  // The new archive goes inside the temporary folder, with that folder as root. The destination
  // folder therefore exists, and only the command decides the result.
  int AddWith(const std::string& command) {
    zip_->SetZipFileName((dir_ / "new.zip").string());
    zip_->SetRootDir(dir_.path().string());
    zip_->FSpecArgs() = {command, "log=" + log_.string()};
    return zip_->Add();
  }
  // Reads what the fake engine recorded. Tests that expect no engine run check that log_ does not
  // exist instead.
  std::string Log() const { return ReadFile(log_); }
  // Both code and text must match exactly, so a test proves the code as well as the wording.
  bool HasMessage(int code, const std::string& text) const {
    for (const auto& m : messages_) {
      if (m.first == code && m.second == text) return true;
    }
    return false;
  }

  // Declared first because the paths below are built from it; members initialize in declaration
  // order.
  TempDir dir_;
  std::filesystem::path archive_ = dir_ / "in.zip";
  std::filesystem::path out_ = dir_ / "out";
  std::filesystem::path log_ = dir_ / "log.txt";
  RecordingUi ui_;
  // Built in SetUp from ui_. Being declared after ui_, it is destroyed before the UI it was given.
  std::unique_ptr<TZipArchiver> zip_;
  std::vector<std::pair<int, std::string>> messages_;
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(FakeEngineTest, LoadsAcceptOnlyVersions178To300) {
  // Each variant is loaded quietly (argument true) for both engines. An accepted library returns
  // its version number and a refused one returns 0.
  struct Case {
    const char* variant;
    int version;  // 0: refused as old or corrupt
  };
  // Both bounds are tested: 177 and 301 lie one step outside 178..300, v152 is far below, and
  // noversion reports no version at all.
  const Case cases[] = {{"v152", 0}, {"v177", 0}, {"v178", 178}, {"v301", 0}, {"noversion", 0}};
  for (const Case& c : cases) {
    for (bool unzip : {true, false}) {
      SCOPED_TRACE(std::string(c.variant) + (unzip ? " unzip" : " zip"));
      // A separate UI and archiver per case keeps boxes and error codes of one variant out of the
      // next.
      RecordingUi ui;
      TZipArchiver zip(ui);
      zip.SetEngineDirectory(FakeDir(c.variant));
      const std::string path =
          FakeDir(c.variant) + (unzip ? "/UnzEngine.so" : "/ZipEngine.so");
      EXPECT_EQ(unzip ? zip.LoadUnzipEngine(true) : zip.LoadZipEngine(true), c.version);
      // The static_cast gives both branches of the conditional the common type TEngineLoader&.
      TEngineLoader& loader = unzip ? static_cast<TEngineLoader&>(zip.Worker().unz_engine())
                                    : zip.Worker().zip_engine();
      EXPECT_TRUE(ui.boxes.empty()) << "quiet loads show nothing";
      if (c.version == 0) {
        EXPECT_FALSE(loader.loaded());
        EXPECT_EQ(loader.usage(), 0u);
        EXPECT_EQ(zip.ErrCode(), -1) << "a quiet refusal is not reported";
        // Loud: one error box with the full path.
        EXPECT_EQ(unzip ? zip.LoadUnzipEngine(false) : zip.LoadZipEngine(false), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
        EXPECT_EQ(ui.boxes[0].text, "Unable to load " + path + " - It is old or corrupt");
        // Only the loud attempt sets 10651; the quiet one left ErrCode at -1.
        EXPECT_EQ(zip.ErrCode(), 10651);
      } else {
        EXPECT_TRUE(loader.loaded());
        // An explicit load is marked kExplicit. Later tests show it survives operations and ends
        // only with an explicit unload.
        EXPECT_EQ(loader.usage(), TEngineLoader::kExplicit);
        EXPECT_EQ(loader.path(), path);
        // For the v178 fake the private version is 1780.
        EXPECT_EQ(loader.priv_version(), 1780);
        unzip ? zip.UnloadUnzipEngine() : zip.UnloadZipEngine();
        EXPECT_FALSE(loader.loaded());
      }
    }
  }
}

// An operation loads its engine itself. A refused version gives 10651 with the same text as a loud
// load, leaves the engine unloaded and clears the specifications, and the engine is never called.
TEST_F(FakeEngineTest, VersionBelowMinimumIsRefusedByOperationsAndUnloaded) {
  zip_->SetEngineDirectory(FakeDir("v177"));
  UseArchive();
  ExtractWith("count");
  EXPECT_EQ(zip_->ErrCode(), 10651);
  EXPECT_EQ(zip_->Message(),
            "Unable to load " + FakeDir("v177") + "/UnzEngine.so - It is old or corrupt");
  EXPECT_FALSE(zip_->Worker().unz_engine().loaded());
  EXPECT_FALSE(std::filesystem::exists(log_)) << "the engine never ran";
  EXPECT_TRUE(zip_->FSpecArgs().empty());
  // Add meets the same refusal through the zip engine.
  AddWith("count");
  EXPECT_EQ(zip_->ErrCode(), 10651);
  EXPECT_FALSE(zip_->Worker().zip_engine().loaded());
}

// A file that exists but is not a shared library is reported differently from a refused version:
// "Failed to load" with code 10650 instead of 10651.
TEST_F(FakeEngineTest, AFileThatIsNoLibraryFailsToLoad) {
  WriteFile(dir_ / "bad" / "UnzEngine.so", "not a library");
  zip_->SetEngineDirectory((dir_ / "bad").string());
  EXPECT_EQ(zip_->LoadUnzipEngine(false), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Failed to load " + (dir_ / "bad" / "UnzEngine.so").string());
  EXPECT_EQ(zip_->ErrCode(), 10650);
  EXPECT_FALSE(zip_->Worker().unz_engine().loaded());
}

// One trailing separator is dropped on assignment, so the loaded library path shows a single
// separator before the file name.
TEST_F(FakeEngineTest, EngineDirectoryRules) {
  zip_->SetEngineDirectory(FakeDir("v178") + "/");
  EXPECT_EQ(zip_->EngineDirectory(), FakeDir("v178")) << "one trailing separator dropped";

  // Relative to the program's folder, whatever the current folder is.
  zip_->SetEngineDirectory("./fake_engines/v178");
  // The quiet load finds the library only if the ./ prefix was resolved against ProgramFolder. The
  // recorded path proves this.
  EXPECT_EQ(zip_->LoadUnzipEngine(true), 178);
  EXPECT_EQ(zip_->Worker().unz_engine().path(),
            (platform::ProgramFolder() / "fake_engines/v178/UnzEngine.so").string());
  zip_->UnloadUnzipEngine();
}

// With verbose on, loading and unloading each send a code-0 OnMessage note that carries the full
// library path.
TEST_F(FakeEngineTest, VerboseLoadAndUnloadNotes) {
  zip_->SetVerbose(true);
  EXPECT_EQ(zip_->LoadZipEngine(true), 178);
  zip_->UnloadZipEngine();
  const std::string path = FakeDir("v178") + "/ZipEngine.so";
  EXPECT_TRUE(HasMessage(0, "Loaded " + path));
  EXPECT_TRUE(HasMessage(0, "Unloaded " + path));
}

// Each negative engine result maps to a fixed text. -7 and unknown values such as -100 get a
// critical text with the number. The -8 text ends with the handler's text, which is empty here.
TEST_F(FakeEngineTest, NegativeResultsBecomeErrors) {
  const std::pair<int, std::string> cases[] = {
      {-1, "DLL Error - Aborting"},
      {-2, "DLL Error - Aborting"},
      {-3, "DLL Error - Busy"},
      {-4, "DLL Error - User Cancelled"},
      {-5, "DLL Error - Not enough memory"},
      {-6, "DLL Error - Invalid structure"},
      {-7, "critical DLL Error -7"},
      {-8, "DLL Error - Exception in handler "},
      {-100, "critical DLL Error -100"},
  };
  UseArchive();
  for (const auto& [result, text] : cases) {
    for (bool extract : {true, false}) {
      SCOPED_TRACE(std::to_string(result) + (extract ? " extract" : " add"));
      // Clearing the boxes each round lets every round prove exactly one error box.
      ui_.boxes.clear();
      const std::string command = "result=" + std::to_string(result);
      // The result becomes both the return value and ErrCode. After either operation the
      // specifications are empty and neither engine stays loaded.
      const int code = extract ? ExtractWith(command) : AddWith(command);
      EXPECT_EQ(code, zip_->ErrCode());
      EXPECT_EQ(zip_->Message(), text);
      EXPECT_EQ(zip_->SuccessCount(), 0);
      ASSERT_EQ(ui_.boxes.size(), 1u);
      EXPECT_EQ(ui_.boxes[0].kind, MessageKind::kError);
      EXPECT_EQ(ui_.boxes[0].text, text);
      EXPECT_TRUE(HasMessage(zip_->ErrCode(), text));
      EXPECT_TRUE(zip_->FSpecArgs().empty());
      EXPECT_FALSE(zip_->Worker().unz_engine().loaded());
      EXPECT_FALSE(zip_->Worker().zip_engine().loaded());
      // AddWith switched the name to new.zip, so the input archive is named again before the next
      // Extract round.
      if (!extract) zip_->SetZipFileName(archive_.string());
    }
  }
}

// ---------------------------------------------------------------------------
// The callback

TEST_F(FakeEngineTest, EveryCallbackActionIsHandled) {
  // Progress kind and value are kept in one list and the item names in another, so positions line
  // up: index 2 is the NewFile report.
  std::vector<std::pair<ProgressType, int64_t>> progress;
  std::vector<std::string> items;
  zip_->OnProgress = [&](TCustomZipArchiver&, ProgressType kind, const std::string& item,
                         int64_t value) {
    progress.emplace_back(kind, value);
    items.push_back(item);
  };
  std::vector<std::pair<std::string, UnZipSkipTypes>> skipped;
  zip_->OnExtractSkipped = [&](TCustomZipArchiver&, const std::string& name,
                               UnZipSkipTypes reason, int) { skipped.emplace_back(name, reason); };
  int ticks = 0;
  zip_->OnTick = [&](TCustomZipArchiver&) { ++ticks; };
  // The actions script asks one password question (action 8); the log below shows this answer
  // returned as text=pw.
  ui_.password_answers.push_back({DialogResult::kOk, "pw"});
  UseArchive();
  progress.clear();  // the listing's own report
  items.clear();
  // The pump count is taken after the listing, so only pumps during the operation are measured.
  const int pumps_before = ui_.pumps;
  ExtractWith("actions");

  // Action 11 came after action 4; its low byte is read unsigned.
  EXPECT_EQ(zip_->ErrCode(), 255);
  EXPECT_EQ(zip_->Message(), "Error - no zip file specified! tail") << "skips leave the message alone";
  EXPECT_TRUE(HasMessage(-1, "engine says"));
  EXPECT_TRUE(HasMessage(0, "note without code"));
  EXPECT_TRUE(HasMessage(-1, "engine says"));
  EXPECT_TRUE(HasMessage(3, "Error - no zip file specified! tail"))
      << "a message number puts its text in front of the name from the position";
  // Exactly one tick action in the script reaches OnTick.
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(ui_.pumps - pumps_before, 22) << "pending messages processed after every action";

  // Totals come first, then one new file, two updates and extra progress. The total size is 2^32 +
  // 5, so a value above 32 bits must survive the callback unchanged.
  const std::vector<std::pair<ProgressType, int64_t>> expected = {
      {ProgressType::TotalFiles2Process, 2},
      {ProgressType::TotalSize2Process, (int64_t{1} << 32) + 5},
      {ProgressType::NewFile, 300},
      {ProgressType::ProgressUpdate, 100},
      {ProgressType::ProgressUpdate, 200},
      {ProgressType::NewExtra, 50},
      {ProgressType::ExtraUpdate, 20},
      {ProgressType::NewExtra, 10},
      {ProgressType::EndOfBatch, 0},
  };
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(items[2], "dir/first.txt");
  EXPECT_EQ(items[5], "*Loading Directory") << "extra progress of kind 9 takes message 11409";
  EXPECT_EQ(items[7], "own text") << "a kind without a message keeps the engine's text";
  // Progress() keeps the running state. item_count 2 and item_number 1 come from the total and the
  // one new file. total_position and bytes_written both reach 300, which equals the NewFile value
  // and also 100 + 200.
  const ZipProgress& p = zip_->Progress();
  EXPECT_EQ(p.item_count, 2);
  EXPECT_EQ(p.item_number, 1);
  EXPECT_EQ(p.total_size, (int64_t{1} << 32) + 5);
  EXPECT_EQ(p.total_position, 300);
  EXPECT_EQ(p.bytes_written, 300);
  EXPECT_EQ(p.last_kind, ProgressType::EndOfBatch);
  // The single skip arrives through OnExtractSkipped with the bad-password reason.
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].first, "skipped.txt");
  EXPECT_EQ(skipped[0].second, UnZipSkipTypes::stBadPassword);

  // For each action the log shows what the engine found in its record afterwards: the return
  // value, both args, the word field and any text written back.
  const std::string log = Log();
  EXPECT_NE(log.find("action 8 -> 0 arg1=1 arg2=15 word=8 text=pw"), std::string::npos) << log;
  EXPECT_NE(log.find("action 9 -> 0 arg1=2"), std::string::npos) << log;
  EXPECT_NE(log.find("action 13 -> 0 arg1=1 arg2=0"), std::string::npos) << log;
  EXPECT_NE(log.find("action 10 -> 0 arg1=0 arg2=0"), std::string::npos) << "no reply";
}

// Each dialog answer leads to a different reply. OK with text sets arg1=1, arg2=15 and the
// password. OK with empty text, or Cancel, leaves both args 0. All clears word to 0. None makes
// the callback itself return 1.
TEST_F(FakeEngineTest, PasswordQuestionWhenExtracting) {
  struct Case {
    platform::PasswordAnswer answer;
    const char* reply;  // what the engine finds in the record afterwards
    int result;
  };
  const Case cases[] = {
      {{DialogResult::kOk, "open sesame"}, "action 8 -> 0 arg1=1 arg2=15 word=8 text=open sesame", 0},
      {{DialogResult::kOk, ""}, "action 8 -> 0 arg1=0 arg2=0 word=8", 0},
      {{DialogResult::kCancel, "typed"}, "action 8 -> 0 arg1=0 arg2=0 word=8", 0},
      {{DialogResult::kAll, "typed"}, "action 8 -> 0 arg1=0 arg2=0 word=0", 0},
      {{DialogResult::kNone, "typed"}, "action 8 -> 1 arg1=0 arg2=0 word=8", 1},
  };
  UseArchive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Removing the log each round stops Log() from matching a reply left by an earlier round.
    std::filesystem::remove(log_);
    ui_.prompts.clear();
    ui_.password_answers = {c.answer};
    ExtractWith("password");
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].title, "Password");
    EXPECT_EQ(ui_.prompts[0].prompt, "Enter Password ");
    // Extraction offers a third button; Add's prompt has only two, as the next test checks.
    const std::vector<platform::DialogButton> buttons = {{DialogResult::kOk, "&OK"},
                                                         {DialogResult::kCancel, "&Cancel"},
                                                         {DialogResult::kAll, "CancelAll"}};
    EXPECT_EQ(ui_.prompts[0].buttons, buttons);
    EXPECT_NE(Log().find(c.reply), std::string::npos) << Log();
  }
}

// Adding asks for the password and then for its confirmation. Matching answers pass the password
// on. A mismatch shows one box and replies as if no password was given.
TEST_F(FakeEngineTest, PasswordQuestionWhenAddingAsksTwice) {
  ui_.password_answers = {{DialogResult::kOk, "abc"}, {DialogResult::kOk, "abc"}};
  AddWith("password");
  ASSERT_EQ(ui_.prompts.size(), 2u);
  EXPECT_EQ(ui_.prompts[1].prompt, "Confirm Password ");
  EXPECT_EQ(ui_.prompts[0].buttons.size(), 2u) << "OK and Cancel only";
  EXPECT_NE(Log().find("arg1=1 arg2=15 word=8 text=abc"), std::string::npos) << Log();

  std::filesystem::remove(log_);
  ui_.prompts.clear();
  ui_.password_answers = {{DialogResult::kOk, "abc"}, {DialogResult::kOk, "abd"}};
  AddWith("password");
  // The mismatch box text contains a line break.
  EXPECT_EQ(ui_.CountBoxes("Error - passwords do NOT match\nPassword ignored"), 1);
  EXPECT_NE(Log().find("action 8 -> 0 arg1=0 arg2=0"), std::string::npos) << Log();
}

// Unattended mode never prompts and shows no boxes. The question is answered with nothing, and
// warning 10502 plus error 10151 (extract) or 10150 (add) reach OnMessage only.
TEST_F(FakeEngineTest, UnattendedPasswordQuestionReportsWithoutAsking) {
  zip_->SetUnattended(true);
  UseArchive();
  ExtractWith("password");
  EXPECT_TRUE(ui_.prompts.empty());
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_TRUE(HasMessage(10502, "Warning - Unattended Extract: possible not all files extracted"));
  EXPECT_TRUE(HasMessage(10151, "Error - no extract password given"));
  EXPECT_NE(Log().find("requests=0"), std::string::npos) << "no password requests unattended";
  EXPECT_EQ(zip_->PasswordReqCount(), 1) << "the property keeps its value";
  AddWith("password");
  EXPECT_TRUE(HasMessage(10150, "Error - no add password given"));
  EXPECT_TRUE(ui_.boxes.empty());
}

// OnPasswordError replaces the dialog. The password and repeat count it sets go straight into the
// reply: arg2=3 instead of the dialog's 15, with is_zip false for extraction.
TEST_F(FakeEngineTest, PasswordHandlerReplacesTheQuestion) {
  zip_->OnPasswordError = [](TCustomZipArchiver&, bool is_zip, std::string& password,
                             const std::string& file, unsigned& repeat, PasswordAction&) {
    password = std::string(is_zip ? "zip:" : "unz:") + file;
    repeat = 3;
  };
  UseArchive();
  ExtractWith("password");
  EXPECT_TRUE(ui_.prompts.empty());
  EXPECT_NE(Log().find("arg1=1 arg2=3 word=8 text=unz:locked.txt"), std::string::npos) << Log();
}

// When OnCheckTerminate is set, it runs after each of the 22 actions instead of pumping messages.
// stop becomes true on the third check.
TEST_F(FakeEngineTest, CheckTerminateReplacesPumpingAndCancels) {
  int checks = 0;
  zip_->OnCheckTerminate = [&](TCustomZipArchiver&, bool& stop) {
    ++checks;
    stop = checks == 3;
  };
  UseArchive();
  const int pumps_before = ui_.pumps;
  ExtractWith("actions");
  EXPECT_EQ(ui_.pumps, pumps_before);
  EXPECT_EQ(checks, 22);
  EXPECT_NE(Log().find("action 0 -> 0"), std::string::npos);
  EXPECT_NE(Log().find("action 3 -> 1"), std::string::npos) << "cancel answered from then on";
}

// A throwing handler is caught inside the callback. The callback answers 10106, the exception text
// is appended to the -8 message, and ErrCode becomes 10123 rather than the script's result.
TEST_F(FakeEngineTest, HandlerFailureAnswers10106AndIsAppended) {
  zip_->OnTick = [](TCustomZipArchiver&) { throw std::runtime_error("tick failed"); };
  UseArchive();
  ExtractWith("result=-8");
  EXPECT_NE(Log().find("action 0 -> 10106"), std::string::npos) << Log();
  EXPECT_EQ(zip_->Message(), "DLL Error - Exception in handler tick failed");
  EXPECT_EQ(zip_->ErrCode(), 10123);
}

// ---------------------------------------------------------------------------
// Re-entry and readiness

TEST_F(FakeEngineTest, OperationsRequestedInsideACallbackAreRefused) {
  // Every request made from a pump during an operation is refused. Extract, Add and a load return
  // -255, the name assignment and the unload are dropped, and Reentry plus a verbose "Re-entry"
  // note record the attempt.
  zip_->SetVerbose(true);
  UseArchive();
  std::vector<int> results;
  bool loaded_inside = false;
  ui_.on_pump = [&] {
    // Only the first pump acts; later pumps would otherwise repeat the requests and add more
    // results.
    if (!results.empty()) return;
    EXPECT_TRUE(zip_->InOperation());
    results.push_back(zip_->Extract());
    results.push_back(zip_->Add());
    results.push_back(zip_->LoadUnzipEngine(true));
    zip_->SetZipFileName((dir_ / "other.zip").string());
    zip_->UnloadUnzipEngine();
    // Checked inside the operation: the engine is still loaded right after the refused unload.
    loaded_inside = zip_->Worker().unz_engine().loaded();
  };
  EXPECT_EQ(zip_->LoadUnzipEngine(true), 178);
  ExtractWith("count");
  EXPECT_EQ(results, (std::vector<int>{-255, -255, -255}));
  EXPECT_TRUE(loaded_inside);
  EXPECT_EQ(zip_->ZipFileName(), archive_.string()) << "the assignment was dropped";
  EXPECT_TRUE(zip_->Reentry());
  EXPECT_TRUE(HasMessage(0, "Re-entry"));
  EXPECT_EQ(zip_->Count(), 1) << "the directory was not read again";
  // The unload asked for inside was ignored: the explicit load still holds.
  EXPECT_TRUE(zip_->Worker().unz_engine().loaded());
  EXPECT_EQ(zip_->Worker().unz_engine().usage(), TEngineLoader::kExplicit);
  EXPECT_FALSE(zip_->InOperation());
}

// Once an explicit load has been undone, an operation loads the engine only for itself, marked
// kInExecute | kInOperation, and unloads it afterwards.
TEST_F(FakeEngineTest, ReloadAfterExplicitUnloadLastsOneOperation) {
  EXPECT_EQ(zip_->LoadUnzipEngine(true), 178);
  zip_->UnloadUnzipEngine();
  EXPECT_FALSE(zip_->Worker().unz_engine().loaded());
  UseArchive();
  unsigned usage_inside = 0;
  ui_.on_pump = [&] { usage_inside = zip_->Worker().unz_engine().usage(); };
  ExtractWith("count");
  EXPECT_EQ(usage_inside, TEngineLoader::kInExecute | TEngineLoader::kInOperation);
  EXPECT_FALSE(zip_->Worker().unz_engine().loaded());
  // The count script with two specification lines (count and log=) reports two successes.
  EXPECT_EQ(zip_->SuccessCount(), 2);
  EXPECT_EQ(zip_->ErrCode(), 0);
}

// While inactive, assigning a name does not read the directory, and every operation or load
// returns -255. Activation then lists both entries.
TEST_F(FakeEngineTest, InactiveComponentRefusesAndListsOnActivation) {
  WriteFile(archive_, StoredZip({{"a.txt", "x"}, {"b.txt", "y"}}));
  zip_->SetActive(false);
  zip_->SetZipFileName(archive_.string());
  EXPECT_EQ(zip_->Count(), 0) << "listing waits for activation";
  EXPECT_EQ(zip_->Extract(), -255);
  EXPECT_EQ(zip_->Add(), -255);
  EXPECT_EQ(zip_->LoadZipEngine(true), -255);
  zip_->SetActive(true);
  EXPECT_EQ(zip_->Count(), 2);
}

// Between BeginLoading and Loaded, activation is only stored. Designing mode likewise makes
// operations return -255, and makes unloads do nothing until it is switched off.
TEST_F(FakeEngineTest, LoadingAndDesigningKeepTheWorkerInactive) {
  WriteFile(archive_, StoredZip({{"a.txt", "x"}}));
  RecordingUi ui;
  TZipArchiver zip(ui);
  zip.SetEngineDirectory(FakeDir("v178"));
  zip.BeginLoading();
  zip.SetActive(false);
  zip.SetActive(true);  // stored; the worker waits for the end of loading
  EXPECT_EQ(zip.LoadUnzipEngine(true), -255);
  zip.Loaded();
  EXPECT_TRUE(zip.Worker().active());
  EXPECT_EQ(zip.LoadUnzipEngine(true), 178);
  zip.SetDesigning(true);
  EXPECT_EQ(zip.Extract(), -255);
  zip.UnloadUnzipEngine();
  EXPECT_TRUE(zip.Worker().unz_engine().loaded()) << "unloads do nothing while not ready";
  zip.SetDesigning(false);
  zip.UnloadUnzipEngine();
  EXPECT_FALSE(zip.Worker().unz_engine().loaded());
}

// The log echoes the command records built from the settings. The two extract options set show as
// -1, and Add sends level 9 and a list of suffixes.
TEST_F(FakeEngineTest, CommandRecordsCarryTheSettings) {
  UseArchive();
  zip_->SetExtrOptions({ExtrOptsEnum::ExtrDirNames, ExtrOptsEnum::ExtrOverWrite});
  ExtractWith("count");
  EXPECT_NE(Log().find("unzip count=2 dir=" + out_.string() + " archive=" + archive_.string() +
                       " names=-1 overwrite=-1 requests=1 version=178 check=7"),
            std::string::npos)
      << Log();
  std::filesystem::remove(log_);
  AddWith("count");
  EXPECT_NE(Log().find("zip count=2 root=" + dir_.path().string() + " archive=" +
                       (dir_ / "new.zip").string() +
                       " level=9 suffixes=.gif:.png:.z:.zip:.zoo:.arc:.lzh:.arj:.taz:.tgz:"
                       ".lha:.rar:.ace:.cab:.gz:.gzip:.jar check=7"),
            std::string::npos)
      << Log();
}

// ---------------------------------------------------------------------------
// Failure cases of the operations

TEST_F(FakeEngineTest, NotAZipIsShownOnAssignmentAndAgainOnExtract) {
  // Assigning a file that is not an archive already shows the invalid-archive box and sets 11036.
  // Extract repeats that box and code and never shows the could-not-open text.
  WriteFile(archive_, "This is a text file, not an archive at all.");
  zip_->SetZipFileName(archive_.string());
  EXPECT_EQ(ui_.CountBoxes("This archive is not a valid Zip archive"), 1);
  EXPECT_EQ(zip_->ErrCode(), 11036);
  zip_->SetExtrBaseDir(out_.string());
  zip_->FSpecArgs() = {"*.*"};
  EXPECT_EQ(zip_->Extract(), 11036);
  EXPECT_EQ(ui_.CountBoxes("This archive is not a valid Zip archive"), 2);
  EXPECT_EQ(ui_.CountBoxes("Zip file could not be opened"), 0);
  EXPECT_EQ(ui_.boxes.size(), 2u);
  // Nothing was written to the extract folder.
  EXPECT_TRUE(std::filesystem::is_empty(out_));
  EXPECT_TRUE(zip_->FSpecArgs().empty());
  EXPECT_FALSE(zip_->Worker().unz_engine().loaded());
}

// An archive with no entries passes assignment silently. Extract then reports 11002 with an
// information box, not an error box.
TEST_F(FakeEngineTest, EmptyArchiveCannotBeOpenedForExtract) {
  std::string end_record_only = StoredZip({});
  WriteFile(archive_, end_record_only);
  zip_->SetZipFileName(archive_.string());
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(zip_->Extract(), 11002);
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Zip file could not be opened"});
  EXPECT_EQ(ui_.boxes[0].kind, MessageKind::kInformation);
}

// Without ExtrForceDirs, a missing base folder stops Extract with 10504 before the engine runs,
// and the folder is not created.
TEST_F(FakeEngineTest, MissingExtractFolderIsAnError) {
  UseArchive();
  const std::string missing = (dir_ / "missing").string();
  zip_->SetExtrBaseDir(missing);
  zip_->FSpecArgs() = {"count", "log=" + log_.string()};
  EXPECT_EQ(zip_->Extract(), 10504);
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Extract directory '" + missing + "' must exist"});
  EXPECT_EQ(ui_.boxes[0].kind, MessageKind::kError);
  EXPECT_FALSE(std::filesystem::exists(log_)) << "the engine was not called";
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(zip_->FSpecArgs().empty());

  // ExtrForceDirs makes it.
  ui_.boxes.clear();
  // Two missing levels, missing and deeper, are created by one Extract.
  zip_->SetExtrOptions({ExtrOptsEnum::ExtrForceDirs});
  zip_->SetExtrBaseDir(missing + "/deeper");
  zip_->FSpecArgs() = {"count"};
  EXPECT_EQ(zip_->Extract(), 0);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_TRUE(std::filesystem::is_directory(missing + "/deeper"));
}

// Each refusal below happens before the zip engine loads: no specifications (10301), no archive
// name (10102), a missing destination folder (10308), and an unattended encrypted add (10302,
// shown without a box).
TEST_F(FakeEngineTest, AddChecksItsArgumentsBeforeLoading) {
  zip_->SetZipFileName((dir_ / "new.zip").string());
  EXPECT_EQ(zip_->Add(), 10301);
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Error - no files to zip!"});

  ui_.boxes.clear();
  zip_->SetZipFileName("");
  zip_->FSpecArgs() = {"count"};
  EXPECT_EQ(zip_->Add(), 10102);
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Error - no zip file specified!"});
  // A refusal clears the specifications too, just as an engine run does.
  EXPECT_TRUE(zip_->FSpecArgs().empty());

  ui_.boxes.clear();
  // The message quotes the folder part of the name, including its trailing separator.
  const std::string folder = (dir_ / "nowhere").string() + "/";
  zip_->SetZipFileName(folder + "new.zip");
  zip_->FSpecArgs() = {"count"};
  EXPECT_EQ(zip_->Add(), 10308);
  EXPECT_EQ(ui_.BoxTexts(),
            std::vector<std::string>{"Destination directory '" + folder + "' must exist!"});

  ui_.boxes.clear();
  zip_->SetUnattended(true);
  zip_->SetAddOptions({AddOptsEnum::AddEncrypt});
  zip_->SetZipFileName((dir_ / "new.zip").string());
  zip_->FSpecArgs() = {"count"};
  EXPECT_EQ(zip_->Add(), 10302);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_FALSE(zip_->Worker().zip_engine().loaded());
}

// With AddUpdate, empty specifications do not give 10301.
TEST_F(FakeEngineTest, AddWithFreshenAndNoSpecificationsFreshensEverything) {
  zip_->SetAddOptions({AddOptsEnum::AddUpdate});
  zip_->SetZipFileName((dir_ / "new.zip").string());
  EXPECT_EQ(zip_->Add(), 0);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(zip_->SuccessCount(), 1) << "one line, \"*.*\", reached the engine";
}

// ---------------------------------------------------------------------------
// Threads

TEST_F(FakeEngineTest, OffTheMainThreadNothingIsPumpedOrCursorChanged) {
  // Extract run on a thread other than the one that built the archiver still finishes. It neither
  // pumps messages nor changes the cursor.
  UseArchive();
  zip_->SetExtrBaseDir(out_.string());
  zip_->FSpecArgs() = {"actions"};
  ui_.password_answers.push_back({DialogResult::kOk, "pw"});
  const int pumps = ui_.pumps;
  const size_t cursor_calls = ui_.cursor_calls.size();
  std::thread worker([&] { zip_->Extract(); });
  worker.join();
  EXPECT_EQ(ui_.pumps, pumps);
  EXPECT_EQ(ui_.cursor_calls.size(), cursor_calls);
  EXPECT_EQ(zip_->SuccessCount(), 1);
}

// Four archivers, each built and used on its own thread for 20 extracts, must not share state.
// Thread t asks for t+1 files and must see SuccessCount t+1 and no boxes.
TEST(FakeEngineThreads, ComponentsInParallelThreadsKeepTheirOwnState) {
  TempDir dir;
  constexpr int kThreads = 4;
  // An atomic counter collects failures from all threads, and one expectation on the main thread
  // reports them.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      RecordingUi ui;
      TZipArchiver zip(ui);  // constructed here: this thread is its main thread
      zip.SetEngineDirectory(FakeDir("v178"));
      const std::string archive = (dir / ("t" + std::to_string(t) + ".zip")).string();
      WriteFile(archive, StoredZip({{"a.txt", "x"}}));
      for (int round = 0; round < 20; ++round) {
        zip.SetZipFileName(archive);
        zip.SetExtrBaseDir(dir.path().string());
        // Each thread asks for a different number of files.
        zip.FSpecArgs() = std::vector<std::string>(static_cast<size_t>(t + 1), "x");
        if (zip.Extract() != 0 || zip.SuccessCount() != t + 1 || !ui.boxes.empty()) ++failures;
      }
      // Twenty rounds must give exactly twenty pumps on this thread's UI, one per extract.
      if (ui.pumps != 20) ++failures;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace tallwick::archive
