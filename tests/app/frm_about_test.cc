/*
 * Tests the about dialog on its own: its fixed texts and fonts, closing through OK, the soundness
 * of its layout table, and pixels of the grabbed image where the table places the panel and
 * button. Its two link labels are checked against an injected RecordingOpener, which records each
 * address and returns a chosen code. A nonzero code must produce one error box through the
 * recording UI. The fixture builds the dialog over a RecordingUi and fake file dialogs. The links
 * test builds its own dialog so that it can pass the opener as the third constructor argument.
 */
#include "app/frm_about.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "controls/link_label.h"
#include "tests/app/support/fake_dialogs.h"
#include "tests/support/recording_ui.h"

namespace tallwick::app {
namespace {

// Member order matters: services_ refers to ui_ and file_dialogs_, and dialog_ takes services_.
// Members are built in declaration order, so moving a line above the ones it uses would hand over
// unbuilt objects.
class FrmAboutTest : public ::testing::Test {
 protected:
  testing::RecordingUi ui_;
  testing::FakeFileDialogs file_dialogs_;
  AppServices services_{ui_, file_dialogs_};
  TfrmAbout dialog_{services_};
};

TEST_F(FrmAboutTest, FixedTextsAndFonts) {
  EXPECT_EQ(dialog_.windowTitle(), "About Tallwick");
  // The dialog has a fixed size of 297 by 137 pixels. The pixel test below grabs an image of the
  // same size and reads coordinates in it.
  EXPECT_EQ(dialog_.size(), QSize(297, 137));
  struct Row {
    const char* name;
    const char* text;
    int pixel_size;
    bool bold;
  };
  // The company, author, email and host texts come from the dialog's own constants. The test
  // checks that each label shows that constant, not what the constant holds.
  const Row rows[] = {
      {"lblTallwick", "Tallwick", 13, true},
      {"lblCompany", kAboutCompany.data(), 13, false},
      {"lblVersion", "v1.5", 11, false},
      {"lblMot", "for Motorola C650 and C380", 11, false},
      {"lblBy", "by", 11, false},
      {"lblAuthor", kAboutAuthor.data(), 11, true},
      {"lblSite", "Project homepage:", 11, false},
      {"lblEmail", kAboutEmail.data(), 11, false},
      {"lblSiteLink", kAboutHost.data(), 11, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget& label = dialog_.Controls().Get(row.name);
    EXPECT_EQ(ControlText(label), row.text);
    EXPECT_EQ(label.font().pixelSize(), row.pixel_size);
    EXPECT_EQ(label.font().bold(), row.bold);
    // Verdana is accepted either as the main family or among the font's families list.
    EXPECT_TRUE(label.font().family() == "Verdana" || label.font().families().contains("Verdana"));
  }
  EXPECT_TRUE(dialog_.Controls().Get("btnOk").font().bold());
}

TEST_F(FrmAboutTest, OkCloses) {
  bool closed = false;
  // A zero-delay single shot fires only after ShowModal has entered its event loop, so the click
  // lands on a modal dialog. If OK failed to close it, reject ends the loop, so the test fails
  // instead of hanging.
  QTimer::singleShot(0, &dialog_, [&] {
    QWidget& ok = dialog_.Controls().Get("btnOk");
    QTest::mouseClick(&ok, Qt::LeftButton, {}, ok.rect().center());
    closed = !dialog_.isVisible();
    if (!closed) dialog_.reject();
  });
  dialog_.ShowModal();
  EXPECT_TRUE(closed);
}

// CheckWindowLayout returns the problems it finds in the table, and an empty list means none.
TEST_F(FrmAboutTest, TableIsSound) { EXPECT_EQ(CheckWindowLayout(kFrmAboutLayout), std::vector<std::string>{}); }

TEST_F(FrmAboutTest, PanelAndButtonWhereTheTablePutsThem) {
  const QImage image = dialog_.grab().toImage();
  ASSERT_EQ(image.size(), QSize(297, 137));
  const QColor accent = ToQColor(kAccentColor);
  struct Box {
    const char* name;
    ControlRect r;
  };
  // For shpBg at (8,8) with size 281 by 96, the corners are (8,8), (288,8), (8,103) and (288,103).
  // The outline must lie on the outermost pixels of each rectangle.
  for (const Box& box : {Box{"shpBg", {8, 8, 281, 96}}, Box{"btnOk", {197, 110, 92, 20}}}) {
    SCOPED_TRACE(box.name);
    const int right = box.r.left + box.r.width - 1;
    const int bottom = box.r.top + box.r.height - 1;
    for (auto [x, y] : {std::pair{box.r.left, box.r.top}, {right, box.r.top}, {box.r.left, bottom}, {right, bottom}}) {
      EXPECT_EQ(QColor(image.pixel(x, y)), accent) << x << "," << y;
    }
  }
  // The point (9,100) is one pixel inside the left outline of the panel and above its bottom row
  // 103, so it shows the panel fill. The point (3,130) lies left of both the panel and the button,
  // on bare window.
  EXPECT_EQ(QColor(image.pixel(9, 100)), ToQColor(kPanelColor));
  EXPECT_EQ(QColor(image.pixel(3, 130)), ToQColor(kWindowColor));
  // The labels fit the room the layout leaves them.
  auto right_of = [&](const char* name) { return dialog_.Controls().Get(name).geometry().right(); };
  // The company label must end left of x=47 and the author label left of x=94. The email and site
  // link may reach x=288, the column of the panel's right outline.
  EXPECT_LT(right_of("lblCompany"), 47);
  EXPECT_LT(right_of("lblAuthor"), 94);
  EXPECT_LE(right_of("lblEmail"), 288);
  EXPECT_LE(right_of("lblSiteLink"), 288);
}

}  // namespace
}  // namespace tallwick::app

namespace tallwick::app {
namespace {

// The fake takes the place of the platform opener. With code 0 no box appears, and with any other
// code the dialog reports an error that names that code.
class RecordingOpener : public TAddressOpener {
 public:
  int OpenAddress(const std::string& address) override {
    addresses.push_back(address);
    return code;
  }
  std::vector<std::string> addresses;
  int code = 0;
};

TEST(FrmAboutLinksTest, LinksHandTheirAddressesToThePlatform) {
  testing::RecordingUi ui;
  testing::FakeFileDialogs file_dialogs;
  AppServices services{ui, file_dialogs};
  auto opener = std::make_shared<RecordingOpener>();
  TfrmAbout dialog(services, nullptr, opener);
  struct Case {
    const char* label;
    Qt::MouseButton button;
    std::string address;
  };
  const Case cases[] = {
      {"lblEmail", Qt::LeftButton, "mailto:" + std::string(kAboutEmail)},
      {"lblSiteLink", Qt::LeftButton, "http://" + std::string(kAboutHost)},
      {"lblSiteLink", Qt::RightButton, "http://" + std::string(kAboutHost)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    opener->addresses.clear();
    QWidget& link = dialog.Controls().Get(c.label);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), ToQColor(kLinkColor));
    // A press and a release are both sent, yet exactly one address is expected. Only one of the
    // two events opens the link.
    QTest::mousePress(&link, c.button, {}, link.rect().center());
    QTest::mouseRelease(&link, c.button, {}, link.rect().center());
    EXPECT_EQ(opener->addresses, std::vector<std::string>{c.address});
  }
  EXPECT_TRUE(ui.boxes.empty());

  // A refusal is reported in the general error box.
  opener->code = 2;
  QWidget& site = dialog.Controls().Get("lblSiteLink");
  // Only a press is sent here, and the error box already appears, so the link opens on the press.
  QTest::mousePress(&site, Qt::LeftButton, {}, site.rect().center());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title, "Tallwick");
  EXPECT_EQ(ui.boxes[0].text, "ShellExecute \"" + std::string(kAboutHost) + "\" Failed with Error: 2.");
}

}  // namespace
}  // namespace tallwick::app
