/*
 * Drives a real TFlatButton inside a host window with QTest mouse events. Each test checks the
 * OnMouseDown, OnClick and OnMouseUp callbacks, which append to one trace, against the button's
 * look. It also checks rendered pixels through the Shot, PixelAt and InkBounds helpers. The
 * fixture's SetUp places the button, connects the callbacks and moves the cursor off the button,
 * so every test starts unhovered with an empty trace.
 */
#include "controls/flat_button.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <memory>
#include <string>

#include "controls/paint_helpers.h"
#include "tests/controls/widget_test_util.h"

namespace tallwick {
namespace {

using test::InkBounds;
using test::PixelAt;
using test::Rgb;
using test::Shot;

const char* LookName(TFlatLook look) {
  switch (look) {
    case TFlatLook::kNormal: return "normal";
    case TFlatLook::kHover: return "hover";
    case TFlatLook::kPressed: return "pressed";
  }
  return "?";
}

class FlatButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    host_.resize(240, 60);
    // Pixels the button does not paint show this fill.
    test::FillBackground(host_, ToQColor(kWindowBackground));
    // The second argument is the object name; the Defaults test shows it also becomes the caption.
    button_ = new TFlatButton(&host_, QStringLiteral("btnJar"));
    button_->move(10, 10);
    button_->SetOnMouseDown([this](TFlatButton* sender, Qt::MouseButton button,
                                   Qt::KeyboardModifiers, int x, int y) {
      EXPECT_EQ(sender, button_);
      EXPECT_EQ(button, Qt::LeftButton);
      // Records the press position in button coordinates, so rows can check where the press
      // landed.
      Add("OnMouseDown(" + std::to_string(x) + "," + std::to_string(y) + ")");
    });
    button_->SetOnMouseUp([this](TFlatButton*, Qt::MouseButton, Qt::KeyboardModifiers,
                                 int, int) { Add("OnMouseUp"); });
    button_->SetOnClick([this](TFlatButton* sender) {
      EXPECT_EQ(sender, button_);
      // Records the look at the moment OnClick runs.
      Add(std::string("OnClick[") + LookName(button_->Look()) + "]");
    });
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    // The cursor may rest where the button now shows: pass it over and off.
    QTest::mouseMove(button_, QPoint(20, 8));
    QTest::mouseMove(&host_, QPoint(200, 50));
    trace_.clear();
  }

  void Add(const std::string& item) {
    if (!trace_.empty()) trace_ += " ";
    trace_ += item;
  }

  // Runs one letter per input: m move onto the button, o move off it, p
  // left press, r left release over it, f release off it, c click, d the
  // second press of a double click as Qt sends it (press, then double
  // click), D a double click event alone, R right press and release,
  // x disable.
  void Drive(const std::string& inputs) {
    // Inside the 105 x 20 button. The host point (200, 50) and the button point (180, 40) both lie
    // outside it.
    const QPoint in(20, 8);
    for (char input : inputs) {
      switch (input) {
        case 'm': QTest::mouseMove(button_, in); break;
        case 'o': QTest::mouseMove(&host_, QPoint(200, 50)); break;
        case 'p': QTest::mousePress(button_, Qt::LeftButton, {}, in); break;
        case 'r': QTest::mouseRelease(button_, Qt::LeftButton, {}, in); break;
        case 'f': QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(180, 40)); break;
        case 'c': QTest::mouseClick(button_, Qt::LeftButton, {}, in); break;
        case 'd':
          QTest::mousePress(button_, Qt::LeftButton, {}, in);
          QTest::mouseDClick(button_, Qt::LeftButton, {}, in);
          break;
        case 'D': QTest::mouseDClick(button_, Qt::LeftButton, {}, in); break;
        case 'R': QTest::mouseClick(button_, Qt::RightButton, {}, in); break;
        case 'x': button_->SetEnabled(false); break;
      }
    }
  }

  QWidget host_;
  TFlatButton* button_ = nullptr;
  std::string trace_;
};

TEST_F(FlatButtonTest, Defaults) {
  EXPECT_EQ(button_->Caption(), "btnJar");
  EXPECT_EQ(button_->size(), QSize(105, 20));
  EXPECT_EQ(Rgb(button_->Color()), "240,240,240");
  EXPECT_EQ(Rgb(button_->ColorBorder()), "128,128,128");
  EXPECT_EQ(Rgb(button_->ColorOverCaption()), "0,0,0");
  EXPECT_EQ(Rgb(button_->ColorOver()), "132,185,164");
  EXPECT_EQ(Rgb(button_->ColorDown()), "132,185,164");
  EXPECT_EQ(Rgb(button_->FontColor()), "128,128,128");
  EXPECT_EQ(button_->Alignment(), TAlignment::taLeftJustify);
  EXPECT_EQ(button_->BorderWidth(), 1);
  EXPECT_TRUE(button_->Enabled());
  EXPECT_EQ(button_->font().pixelSize(), 11);
  EXPECT_FALSE(button_->font().bold());
  EXPECT_EQ(button_->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(button_->ShowHint());
  EXPECT_TRUE(button_->ParentShowHint());
}

// Each setParent resets the caption to the object name and drops the caption set before.
TEST_F(FlatButtonTest, CaptionFollowsTheNameOnEveryNewParent) {
  button_->SetCaption(QStringLiteral("Open"));
  EXPECT_EQ(button_->Caption(), "Open");
  QWidget other;
  button_->setParent(&other);
  EXPECT_EQ(button_->Caption(), "btnJar");
  button_->SetCaption(QStringLiteral("Patch"));
  EXPECT_EQ(button_->Caption(), "Patch");
  button_->setParent(&host_);
  EXPECT_EQ(button_->Caption(), "btnJar");
}

// Every row starts with the cursor off the button and the button enabled, so rows do not depend on
// each other. A second press, whether a press plus double click or a double click alone, raises
// OnMouseDown and OnMouseUp but no second OnClick.
TEST_F(FlatButtonTest, EventsAndLooksForEachSequence) {
  struct Row {
    const char* name;
    const char* inputs;
    const char* trace;
    TFlatLook look;
  };
  const Row rows[] = {
      {"hover", "m", "", TFlatLook::kHover},
      {"hover and leave", "mo", "", TFlatLook::kNormal},
      {"held", "mp", "OnMouseDown(20,8)", TFlatLook::kPressed},
      {"click runs with the normal look", "mpr",
       "OnMouseDown(20,8) OnClick[normal] OnMouseUp", TFlatLook::kHover},
      {"press, drag off, release", "mpf", "OnMouseDown(20,8) OnMouseUp",
       TFlatLook::kNormal},
      {"double click clicks once", "mcdr",
       "OnMouseDown(20,8) OnClick[normal] OnMouseUp OnMouseDown(20,8) OnMouseUp",
       TFlatLook::kHover},
      {"double click event alone clicks once", "mcDr",
       "OnMouseDown(20,8) OnClick[normal] OnMouseUp OnMouseDown(20,8) OnMouseUp",
       TFlatLook::kHover},
      {"right button changes nothing", "mR", "", TFlatLook::kHover},
      {"disabled: no hover, no events", "xmpr", "", TFlatLook::kNormal},
      {"disabled while hovered still leaves", "mxo", "", TFlatLook::kNormal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTest::mouseMove(&host_, QPoint(200, 50));
    button_->SetEnabled(true);
    trace_.clear();
    Drive(row.inputs);
    EXPECT_EQ(trace_, row.trace);
    EXPECT_EQ(LookName(button_->Look()), std::string(LookName(row.look)));
  }
}

// In the program look the corner pixels and the pixel at (1, 1) are checked as the ring and face
// colours. The caption is found as pixels that differ from kPanelFill inside the border.
TEST_F(FlatButtonTest, ProgramLookRendersFaceRingAndCaption) {
  button_->ApplyProgramLook();
  button_->SetCaption(QStringLiteral("Open"));
  const QFontMetrics metrics(button_->font());
  const int tw = metrics.horizontalAdvance(QStringLiteral("Open"));
  const int th = metrics.height();
  const QRect inside(1, 1, 103, 18);

  QImage normal = Shot(*button_);
  EXPECT_EQ(PixelAt(normal, 0, 0), "13,84,155");
  EXPECT_EQ(PixelAt(normal, 104, 19), "13,84,155");
  EXPECT_EQ(PixelAt(normal, 1, 1), "232,239,244");
  EXPECT_EQ(PixelAt(normal, 103, 18), "232,239,244");
  // Caption in the accent colour, left aligned at x 5 inside its cell.
  const QRect ink = InkBounds(normal, ToQColor(kPanelFill), inside);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 5);
  EXPECT_LE(ink.right(), 5 + tw);
  // The caption cannot start above the middle row 10 minus half its height.
  EXPECT_GE(ink.top(), 10 - th / 2);

  Drive("m");
  QImage hover = Shot(*button_);
  EXPECT_EQ(PixelAt(hover, 1, 1), "13,84,155");
  // The hover face is kAccent, and the caption sits in exactly the same place as in the normal
  // look.
  const QRect hover_ink = InkBounds(hover, ToQColor(kAccent), inside);
  EXPECT_EQ(hover_ink, ink);

  Drive("p");
  QImage pressed = Shot(*button_);
  EXPECT_EQ(PixelAt(pressed, 1, 1), "13,84,155");
  // Pressing moves the caption one pixel right and down, with identical pixels.
  EXPECT_EQ(InkBounds(pressed, ToQColor(kAccent), inside),
            hover_ink.translated(1, 1));
  // The same caption pixels, one pixel right and down.
  EXPECT_EQ(pressed.copy(hover_ink.translated(1, 1)), hover.copy(hover_ink));
  // Ends the press with a release; nothing is checked after it.
  Drive("r");
}

TEST_F(FlatButtonTest, BorderRingsAndFaces) {
  struct Row {
    const char* name;
    int border_width;
    const char* hover;  // inputs before the shot
    const char* corner;
    const char* ring_1;
    const char* ring_2;
  };
  // Default colours: grey border, light face, green hover face.
  const Row rows[] = {
      {"one ring", 1, "", "128,128,128", "240,240,240", "240,240,240"},
      {"two rings over the face", 2, "", "128,128,128", "128,128,128", "240,240,240"},
      {"no ring shows the parent", 0, "", "216,228,237", "240,240,240", "240,240,240"},
      {"hover face", 1, "m", "128,128,128", "132,185,164", "132,185,164"},
  };
  // With a width of 1 the corner is border and (1, 1) is face; with 2 the ring reaches (1, 1).
  // With 0 the corners at (0, 0) and (104, 0) show the host fill while (1, 1) is face.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Moves the cursor off so the previous row's hover does not carry over.
    QTest::mouseMove(&host_, QPoint(200, 50));
    // An empty caption keeps text pixels off the sampled points.
    button_->SetCaption(QString());
    button_->SetBorderWidth(row.border_width);
    Drive(row.hover);
    const QImage image = Shot(*button_);
    EXPECT_EQ(PixelAt(image, 0, 0), row.corner);
    EXPECT_EQ(PixelAt(image, 104, 0), row.corner);
    EXPECT_EQ(PixelAt(image, 1, 1), row.ring_1);
    EXPECT_EQ(PixelAt(image, 103, 18), row.ring_1);
    EXPECT_EQ(PixelAt(image, 2, 2), row.ring_2);
  }
}

// Forty W's are wider than the button, so right alignment gives a negative x and the caption
// starts left of the button. The border, painted over it, keeps (0, 10) grey, and the first ink
// appears at x 1, just inside the border.
TEST_F(FlatButtonTest, WideCaptionRightAlignedStartsLeftOfTheButton) {
  button_->SetCaption(QString(40, QChar('W')));
  button_->SetAlignment(TAlignment::taRightJustify);
  const QImage image = Shot(*button_);
  // The caption covers the left edge; the border is drawn over it.
  EXPECT_EQ(PixelAt(image, 0, 10), "128,128,128");
  const QRect ink = InkBounds(image, QColor(240, 240, 240), QRect(1, 1, 103, 18));
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_EQ(ink.left(), 1);
}

}  // namespace
}  // namespace tallwick
