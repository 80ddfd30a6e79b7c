/*
 * Checks the window tables and the builder that turns them into widgets. CheckWindowLayout reports
 * table faults as "name: fault" strings. BuildWindow sizes, names and places one widget per table
 * row, and BuiltWindow::Get finds them by name. Further tests cover label sizing, the painted
 * palette and the full stop that ErrorReportText adds.
 */
#include "app/window_look.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "app/app_services.h"
#include "app/frm.h"
#include "app/frm_about.h"
#include "app/frm_batch.h"
#include "app/frm_options.h"
#include "config/frm_lang.h"

namespace tallwick::app {
namespace {

TEST(WindowLayoutTest, EveryWindowTableIsSound) {
  // Each of the five windows' tables must produce an empty fault list.
  for (const WindowLayout* layout : {&kFrmLayout, &kFrmAboutLayout, &kFrmOptionsLayout, &kFrmBatchLayout, &config::kFrmLangLayout}) {
    SCOPED_TRACE(std::string(layout->class_name));
    EXPECT_EQ(CheckWindowLayout(*layout), std::vector<std::string>{});
  }
}

TEST(WindowLayoutTest, FaultsOfABrokenTableAreNamed) {
  // The faults come out in table order. The second "btnA" is reported twice: once for reusing a
  // name, and once because its left edge 95 plus width 10 reaches 105, beyond the client width of
  // 100 given below. "lblB" names a text key that does not exist.
  static constexpr ControlLayout kBroken[] = {
      {"btnA", ControlKind::kFlatButton, {0, 0, 10, 10}, "", "Main.PatchJar", FontRole::kNormal, TextAlign::kLeft},
      {"btnA", ControlKind::kFlatButton, {95, 0, 10, 10}, "", "", FontRole::kNormal, TextAlign::kLeft},
      {"lblB", ControlKind::kLabel, {0, 0, 10, 10}, "", "Main.NoSuchText", FontRole::kNormal, TextAlign::kLeft},
  };
  const WindowLayout layout{"TfrmBroken", "", 100, 50, FontRole::kNormal, kBroken};
  EXPECT_EQ(CheckWindowLayout(layout), (std::vector<std::string>{"btnA: name used twice", "btnA: outside the client area",
                                                             "lblB: unknown text Main.NoSuchText"}));
}

TEST(WindowLookTest, BuildsTheMainWindowFromItsTable) {
  QWidget window;
  BuiltWindow built = BuildWindow(window, kFrmLayout);
  EXPECT_EQ(window.windowTitle(), "Tallwick");
  EXPECT_EQ(window.size(), QSize(617, 194));
  // Exactly one widget is built per table row.
  ASSERT_EQ(built.Controls().size(), std::size(kFrmControls));
  for (const ControlLayout& c : kFrmControls) {
    SCOPED_TRACE(std::string(c.name));
    QWidget& widget = built.Get(c.name);
    EXPECT_EQ(widget.objectName().toStdString(), c.name);
    EXPECT_EQ(widget.geometry(), QRect(c.rect.left, c.rect.top, c.rect.width, c.rect.height));
    // Only flat buttons and the console are compared with InitialText. Labels and other kinds have
    // their texts checked elsewhere.
    if (c.kind == ControlKind::kFlatButton || c.kind == ControlKind::kConsole) {
      EXPECT_EQ(ControlText(widget), InitialText(c));
    }
  }
  // The built-in texts differ by control: btnJar's is Russian, btnLang's is English.
  EXPECT_EQ(ControlText(built.Get("btnJar")), "Исправить Jar...");
  EXPECT_EQ(ControlText(built.Get("btnLang")), "Language");
  EXPECT_EQ(ControlText(built.Get("mem")), "Tallwick 1.5");
  // An unknown name throws rather than returning a null widget.
  EXPECT_THROW(built.Get("btnNone"), std::out_of_range);
}

TEST(WindowLookTest, UnsizedLabelsFitTheirTextInTheirOwnFont) {
  QWidget window;
  BuiltWindow built = BuildWindow(window, config::kFrmLangLayout);
  for (const char* name : {"lblSelectLang", "lblCurLangCapt"}) {
    SCOPED_TRACE(name);
    QWidget& label = built.Get(name);
    EXPECT_TRUE(label.font().bold());
    // Labels with no size in the table must be at least as wide as their text measured in their
    // own bold font.
    EXPECT_GE(label.width(), QFontMetrics(label.font()).horizontalAdvance(QString::fromStdString(ControlText(label))));
  }
}

TEST(WindowLookTest, PanelsAndSeparatorsPaintThePalette) {
  QWidget window;
  BuildWindow(window, kFrmLayout);
  const QImage image = window.grab().toImage();
  struct Probe {
    const char* what;
    QPoint at;
    Rgb color;
  };
  // Each probe point's pixel must equal the palette constant converted through ToQColor.
  const Probe probes[] = {
      {"window background", {3, 3}, kWindowColor},
      {"panel outline", {8, 100}, kAccentColor},
      {"panel fill", {10, 140 - 13}, kPanelColor},
      {"separator", {80, 67}, kAccentColor},
      {"window between the panels", {163, 100}, kWindowColor},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(image.pixelColor(p.at), ToQColor(p.color));
  }
}

TEST(ErrorReportTest, FullStopFollowsTheLastCharacter) {
  // The full stop is added unless the text already ends in '!', '.' or ')'. A Cyrillic final
  // letter still gets one, and empty text stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Unable to write to /x/tallwick.ini", "Unable to write to /x/tallwick.ini."},
      {"code 42", "code 42."},
      {"Nothing selected!", "Nothing selected!"},
      {"Done.", "Done."},
      {"(a)", "(a)"},
      {"Ошибка", "Ошибка."},
      {"", ""},
  };
  for (const auto& [message, shown] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(ErrorReportText(message), shown);
  }
}

}  // namespace
}  // namespace tallwick::app
