// The desktop program on a real X display (run under xvfb-run with Qt's xcb
// platform): the real executable starts, shows its window and ends on a
// close request; and the main window after a patch, as a picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "app/frm.h"
#include "config/settings.h"
#include "platform/ini_file.h"
#include "tests/app/support/program_harness.h"

extern char** environ;

namespace tallwick::app {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::ReadFile;
using testing::TempDir;

const fs::path kBin = TALLWICK_BIN_DIR;
const fs::path kSource = TALLWICK_SOURCE_DIR;

// A top-level window of the display, found by its title.
class XDisplay {
 public:
  XDisplay() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~XDisplay() { xcb_disconnect(connection_); }
  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  struct Window {
    xcb_window_t id = 0;
    int width = 0;
    int height = 0;
  };

  // A mapped child of the root window whose WM_NAME is `title`.
  std::optional<Window> FindShown(const std::string& title) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    if (tree == nullptr) return std::nullopt;
    std::optional<Window> found;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      if (Title(children[i]) != title) continue;
      auto* attributes = xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr);
      if (attributes != nullptr && geometry != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        found = Window{children[i], geometry->width, geometry->height};
      }
      free(attributes);
      free(geometry);
    }
    free(tree);
    return found;
  }

  // What a window manager sends when the user clicks the close box.
  void RequestClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

 private:
  std::string Title(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    if (reply == nullptr) return {};
    std::string title(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return title;
  }

  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
    free(reply);
    return atom;
  }

  xcb_connection_t* connection_;
};

// Waits for `pid` for up to `seconds`; its exit status, or -1 after a kill.
int WaitFor(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Starts `program` with `env` added to the environment, waits for its window
// titled `title`, checks its size (when given), asks it to close and returns
// its exit status (-1 when no window showed or it did not end).
int RunUntilClosed(const fs::path& program, const std::vector<std::string>& env, const std::string& title = "Tallwick",
                   QSize size = QSize(617, 194)) {
  XDisplay display;
  EXPECT_TRUE(display.ok());
  std::vector<std::string> strings = env;
  for (char** e = environ; *e != nullptr; ++e) strings.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << path;
    return -1;
  }
  std::optional<XDisplay::Window> window;
  for (int i = 0; i < 600 && !window; ++i) {
    window = display.FindShown(title);
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!window) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ADD_FAILURE() << "no window titled " << title;
    return -1;
  }
  if (size.isValid()) {
    EXPECT_EQ(window->width, size.width());
    EXPECT_EQ(window->height, size.height());
  }
  // Only the awaited window shows: with the error box up, no main window.
  if (title != "Tallwick") {
    EXPECT_FALSE(display.FindShown("Tallwick").has_value());
  }
  display.RequestClose(window->id);
  return WaitFor(pid, 30);
}

void ExpectAllKeys(const platform::IniDocument& ini) {
  for (const char* key : {"Backup", "Jad", "Nokia", "FilterAttr", "ResW", "ResH", "AskMidway", "Midway",
                          "ConfirmDrop", "LangFile"}) {
    EXPECT_TRUE(ini.ReadString("Tallwick", key).has_value()) << key;
  }
}

TEST(XDisplayTest, RealProgramShowsItsWindowAndSavesOnCloseRequest) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  // A program folder of its own, so the settings it writes stay in the test.
  TempDir folder;
  for (const char* name : {"tallwick", "UnzEngine.so", "ZipEngine.so", "english.lng"}) {
    fs::copy_file(kBin / name, folder / name);
  }
  ASSERT_EQ(RunUntilClosed(folder / "tallwick", {"LC_ALL=C"}), 0);
  const platform::IniDocument ini = platform::IniDocument::Parse(ReadFile(folder / "tallwick.ini"));
  ExpectAllKeys(ini);
  // A first run with an English locale chose the shipped English texts.
  EXPECT_EQ(ini.ReadString("Tallwick", "LangFile"), (folder / "english.lng").string());
}

TEST(XDisplayTest, RealProgramWithoutEnginesShowsOnlyTheErrorAndEnds) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  TempDir folder;
  fs::copy_file(kBin / "tallwick", folder / "tallwick");
  EXPECT_EQ(RunUntilClosed(folder / "tallwick", {"LC_ALL=C"}, "Error", QSize()), 1);
  EXPECT_FALSE(fs::exists(folder / "tallwick.ini"));
}

TEST(XDisplayTest, InstalledProgramFindsItsEnginesAndLanguages) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  TempDir prefix;
  TempDir home;
  const std::string install = std::string(TALLWICK_CMAKE) + " --install '" + TALLWICK_BUILD_DIR + "' --prefix '" +
                              prefix.path().string() + "' > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  for (const char* file : {"bin/tallwick", "bin/tallwick-cli", "lib/tallwick/UnzEngine.so",
                           "lib/tallwick/ZipEngine.so", "share/tallwick/english.lng",
                           "share/applications/tallwick.desktop", "share/icons/hicolor/scalable/apps/tallwick.svg"}) {
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  }
  EXPECT_FALSE(fs::exists(prefix / "bin/UnzEngine.so"));
  const fs::path program = prefix / "bin/tallwick";
  ASSERT_EQ(RunUntilClosed(program, {"LC_ALL=C", "HOME=" + home.path().string(),
                                     "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "XDG_CACHE_HOME=" + (home / "cache").string()}),
            0);
  const fs::path settings =
      config::SettingsFilePath(program, (home / "config").string(), home.path().string());
  const platform::IniDocument ini = platform::IniDocument::Parse(ReadFile(settings));
  ExpectAllKeys(ini);
  EXPECT_EQ(ini.ReadString("Tallwick", "LangFile"), (prefix / "share/tallwick/english.lng").string());
}

TEST(XDisplayTest, MainWindowAfterPatchingASampleGame) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TempDir games;
  fs::copy_file(kSource / "tests/corpus/tetris-n3410/Tetris_N3410.jar", games / "Tetris_N3410.jar");
  fs::copy_file(kSource / "tests/corpus/tetris-n3410/Tetris_N3410.jad", games / "Tetris_N3410.jad");
  ProgramHarness h("[Tallwick]\nLangFile=" + (kSource / "resources/english.lng").string() + "\n");
  h.program->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.frm()));
  h.ui.box_answers.push_back(platform::DialogResult::kYes);
  h.frm().DropFiles({(games / "Tetris_N3410.jar").string()});
  const std::string console = h.frm().Console().toPlainText().toStdString();
  EXPECT_NE(console.find("Classes patched: 1"), std::string::npos) << console;
  QTest::qWait(300);

  const QImage shot = h.frm().screen()->grabWindow(h.frm().winId()).toImage();
  ASSERT_EQ(shot.size(), QSize(617, 194));
  // Console text: dark pixels on the panel colour inside the console.
  int dark = 0;
  for (int y = 13; y < 181; ++y) {
    for (int x = 172; x < 590; ++x) dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
  }
  EXPECT_GT(dark, 200);
  if (const char* path = std::getenv("TALLWICK_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
  h.frm().close();
}

}  // namespace
}  // namespace tallwick::app
