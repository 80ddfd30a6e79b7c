/*
 * Drives a TGlyphCheckBox inside a host window with real Qt mouse and key events and with screen
 * captures. It checks default properties, how clicks, space, the Alt accelerator and right clicks
 * change State and raise OnClick, that state set from code raises nothing, and where the glyph
 * images and caption are painted. The fixture appends each OnClick, and the state letter after
 * every input, to one log string, so a whole input sequence is compared in one go. A second check
 * box holds focus at the start, so any focus the box gains can be seen.
 */
#include "controls/glyph_check_box.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <string>

#include "controls/paint_helpers.h"
#include "tests/controls/check_box_letter.h"
#include "tests/controls/widget_test_util.h"

namespace tallwick {
namespace {

using test::InkBounds;
using test::Letter;
using test::PixelAt;
using test::Shot;

// The host is 240x80. The tested box sits at (10,10) and the other box at (10,40), below it.
class GlyphCheckBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    host_.resize(240, 80);
    box_ = new TGlyphCheckBox(&host_);
    box_->move(10, 10);
    other_ = new TGlyphCheckBox(&host_);
    other_->move(10, 40);
    // The OnClick log entry is "click:" plus the state letter as seen inside the handler, so the
    // handler sees the state after it has changed.
    box_->SetOnClick([this](TGlyphCheckBox* sender) {
      EXPECT_EQ(sender, box_);
      log_ += "click:";
      log_ += Letter(box_->State());
      log_ += ' ';
    });
    host_.show();
    host_.activateWindow();
    // Keyboard input and hasFocus need an active window, so the test stops here if the host never
    // becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
    other_->setFocus();
  }

  // Letters: c left click, d double click as Qt sends it (click, then
  // press, double click, release), s space, a Alt+B, r right click.
  void Drive(const std::string& inputs) {
    // This point lies inside the box's default 97x17 area.
    const QPoint in(30, 8);
    for (char input : inputs) {
      switch (input) {
        case 'c': QTest::mouseClick(box_, Qt::LeftButton, {}, in); break;
        case 'd':
          QTest::mouseClick(box_, Qt::LeftButton, {}, in);
          QTest::mousePress(box_, Qt::LeftButton, {}, in);
          QTest::mouseDClick(box_, Qt::LeftButton, {}, in);
          QTest::mouseRelease(box_, Qt::LeftButton, {}, in);
          break;
        case 's': QTest::keyClick(box_, Qt::Key_Space); break;
        case 'a': QTest::keyClick(&host_, Qt::Key_B, Qt::AltModifier); break;
        case 'r': QTest::mouseClick(box_, Qt::RightButton, {}, in); break;
      }
      // The state letter is logged once per input letter, so a 'd' adds only one letter after its
      // whole event sequence.
      log_ += Letter(box_->State());
      log_ += ' ';
    }
  }

  QWidget host_;
  TGlyphCheckBox* box_ = nullptr;
  TGlyphCheckBox* other_ = nullptr;
  std::string log_;
};

TEST_F(GlyphCheckBoxTest, Defaults) {
  // Defaults include a 97x17 size and 19x14 built-in images, each holding one glyph.
  EXPECT_EQ(box_->size(), QSize(97, 17));
  EXPECT_EQ(box_->focusPolicy(), Qt::TabFocus);
  EXPECT_EQ(box_->Alignment(), TAlignment::taRightJustify);
  EXPECT_FALSE(box_->AllowGrayed());
  EXPECT_EQ(box_->State(), TCheckBoxState::cbUnchecked);
  EXPECT_FALSE(box_->Checked());
  EXPECT_EQ(box_->CheckedGlyph().size(), QSize(19, 14));
  EXPECT_EQ(box_->GrayedGlyph().size(), QSize(19, 14));
  EXPECT_EQ(box_->UncheckedGlyph().size(), QSize(19, 14));
  EXPECT_EQ(box_->CheckedNumGlyphs(), 1);
  EXPECT_EQ(box_->GrayedNumGlyphs(), 1);
  EXPECT_EQ(box_->UncheckedNumGlyphs(), 1);
}

TEST_F(GlyphCheckBoxTest, InputToggles) {
  struct Row {
    const char* name;
    bool allow_grayed;
    const char* inputs;
    const char* log;
    bool focused;
  };
  // The log field holds what the fixture records. "focused" is whether the box ends up with focus:
  // clicks and the accelerator give it focus, while a right click leaves focus on the other box.
  const Row rows[] = {
      {"clicks, two states", false, "cc", "click:c c click:u u ", true},
      {"clicks, three states", true, "ccc", "click:g g click:c c click:u u ", true},
      {"double click is two clicks", false, "d", "click:c click:u u ", true},
      {"space", false, "s", "click:c c ", true},
      {"accelerator: focus and toggle, no OnClick", false, "a", "c ", true},
      {"right button does nothing", false, "r", "u ", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The state is reset for every row and focus moves back to the other box, so rows start alike.
    // The "&B" makes Alt+B the accelerator.
    box_->SetCaption(QStringLiteral("&Backup"));
    box_->SetAllowGrayed(row.allow_grayed);
    box_->SetState(TCheckBoxState::cbUnchecked);
    other_->setFocus();
    log_.clear();
    // Space reaches only a focused box, so that row gives the box focus before driving it.
    if (row.inputs[0] == 's') box_->setFocus();
    Drive(row.inputs);
    EXPECT_EQ(log_, row.log);
    EXPECT_EQ(box_->hasFocus(), row.focused || row.inputs[0] == 's');
  }
}

TEST_F(GlyphCheckBoxTest, DisabledTakesNoInput) {
  box_->SetCaption(QStringLiteral("&Backup"));
  // Disabled, the box ignores clicks, double clicks and Alt+B: only the three state letters, all
  // unchecked, are logged.
  box_->setEnabled(false);
  Drive("cda");
  EXPECT_EQ(log_, "u u u ");
}

TEST_F(GlyphCheckBoxTest, StateFromCodeRaisesNothing) {
  // SetState(cbGrayed) is accepted even though AllowGrayed is false by default, and Checked then
  // reads false. None of these calls reaches OnClick.
  box_->SetChecked(true);
  box_->SetState(TCheckBoxState::cbGrayed);
  EXPECT_FALSE(box_->Checked());
  box_->SetChecked(true);
  EXPECT_EQ(box_->State(), TCheckBoxState::cbChecked);
  EXPECT_EQ(log_, "");
}

TEST_F(GlyphCheckBoxTest, ImageAtItsPlaceWithTheTransparentColourReplaced) {
  box_->SetColor(QColor(10, 200, 30));
  struct Row {
    const char* name;
    TAlignment alignment;
    int glyph_x;
  };
  for (Row row : {Row{"image left", TAlignment::taRightJustify, 0},
                  Row{"image right", TAlignment::taLeftJustify, 97 - 19}}) {
    SCOPED_TRACE(row.name);
    box_->SetAlignment(row.alignment);
    const QImage image = Shot(*box_);
    const int x = row.glyph_x;
    // Row 0 is outside the 14-pixel image; its row 0 (olive) is y 1.
    EXPECT_EQ(PixelAt(image, x + 3, 0), "10,200,30");
    EXPECT_EQ(PixelAt(image, x, 1), "10,200,30");
    EXPECT_EQ(PixelAt(image, x + 2, 2), "255,255,255");   // light top-left edge
    EXPECT_EQ(PixelAt(image, x + 14, 13), "128,128,128");  // grey bottom-right edge
    EXPECT_EQ(PixelAt(image, x + 5, 5), "192,192,192");    // silver fill
    EXPECT_EQ(PixelAt(image, x + 18, 14), "10,200,30");
  }
  box_->SetAlignment(TAlignment::taRightJustify);
  box_->SetChecked(true);
  // Once checked, the check mark shows blue at (11,4), inside the image drawn at x 0.
  EXPECT_EQ(PixelAt(Shot(*box_), 11, 4), "0,0,255");  // the check mark
}

TEST_F(GlyphCheckBoxTest, TwoImageStripDrawsItsSecondHalfWhenDisabled) {
  // The strip is 30x15: a red left half and a green right half, each 15 wide. A 30-wide, 15-high
  // strip counts as two glyphs.
  QImage strip(30, 15, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 0));
  QPainter(&strip).fillRect(15, 0, 15, 15, QColor(0, 255, 0));
  strip.setPixelColor(0, 14, QColor(0, 0, 255));  // names the transparent colour
  box_->SetUncheckedGlyph(strip);
  EXPECT_EQ(box_->UncheckedNumGlyphs(), 2);
  // 17 high, 15 high image: y = 1.
  EXPECT_EQ(PixelAt(Shot(*box_), 7, 8), "255,0,0");
  box_->setEnabled(false);
  EXPECT_EQ(PixelAt(Shot(*box_), 7, 8), "0,255,0");

  // The rows show the count as it comes out: two after a 45x15 image, one when set to 1 before a
  // 15x13 image is loaded, and two when five is then asked for.
  QImage wide(45, 15, QImage::Format_RGB32);
  wide.fill(Qt::black);
  box_->SetUncheckedGlyph(wide);
  EXPECT_EQ(box_->UncheckedNumGlyphs(), 2);
  QImage odd(15, 13, QImage::Format_RGB32);
  box_->SetUncheckedNumGlyphs(1);
  box_->SetUncheckedGlyph(odd);
  EXPECT_EQ(box_->UncheckedNumGlyphs(), 1);
  box_->SetUncheckedNumGlyphs(5);
  EXPECT_EQ(box_->UncheckedNumGlyphs(), 2);
  // An empty image brings back the 19x14 built-in glyph.
  box_->SetUncheckedGlyph(QImage());
  EXPECT_EQ(box_->UncheckedGlyph().size(), QSize(19, 14));
}

TEST_F(GlyphCheckBoxTest, CaptionWithAcceleratorAndFocusRectangle) {
  box_->SetColor(Qt::white);
  box_->SetCaption(QStringLiteral("&Backup"));
  const QFontMetrics metrics(box_->font());
  // The ampersand is not drawn, so its advance is taken off the caption's width. The caption
  // starts 4 pixels past the 19-pixel image.
  const int tw = metrics.horizontalAdvance(QStringLiteral("&Backup"));
  const int amp = metrics.horizontalAdvance(QLatin1Char('&'));
  const int th = metrics.height();
  const int left = 19 + 4;
  const int right = left + tw - amp;  // exclusive
  // The focus rectangle's top is 2 pixels above the vertically centred text. Its exclusive bottom
  // is th + 3 below that top.
  const int top = (17 - th) / 2 - 2;
  const int bottom = top + th + 3;  // exclusive

  const QImage plain = Shot(*box_);
  // Ink is searched for only to the right of the image, across the remaining 78 pixels.
  const QRect ink = InkBounds(plain, Qt::white, QRect(19, 0, 78, 17));
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), left);
  EXPECT_LT(ink.right(), right);
  // "Backup" without the ampersand, with the B underlined below the text.
  const QRect word = InkBounds(plain, Qt::white, QRect(19, 0, 78, metrics.ascent() + top + 2));
  EXPECT_GT(ink.bottom(), word.bottom());

  box_->setFocus();
  const QImage focused = Shot(*box_);
  int dots = 0;
  // The focus rectangle is dotted, so roughly half of its top row differs from white, while the
  // unfocused capture is white all along that row. std::max keeps the row inside the image when
  // the font is taller than the box.
  for (int x = left; x < right; ++x) {
    if (focused.pixelColor(x, top) != Qt::white) ++dots;
    EXPECT_EQ(PixelAt(plain, x, std::max(top, 0)), "255,255,255");
  }
  EXPECT_GE(dots, (right - left) / 2 - 1);
  // Adjacent pixels on the bottom edge differ because the line is dotted, not solid.
  EXPECT_NE(PixelAt(focused, left, bottom - 1), PixelAt(focused, left + 1, bottom - 1));
}

TEST_F(GlyphCheckBoxTest, ProgramLookUsesTheOptionsImages) {
  // The program look replaces the images with 15x13 ones, centred vertically at y 2.
  box_->ApplyProgramLook();
  EXPECT_EQ(box_->CheckedGlyph().size(), QSize(15, 13));
  box_->SetChecked(true);
  const QImage image = Shot(*box_);
  // 15 x 13 at y 2: the white side column turns into the panel colour.
  EXPECT_EQ(PixelAt(image, 0, 2), "232,239,244");
  EXPECT_EQ(PixelAt(image, 1, 2), "13,84,155");
  EXPECT_EQ(PixelAt(image, 2, 3), "230,240,250");
  EXPECT_EQ(PixelAt(image, 10, 5), "13,84,155");
  // The grayed image draws the same spot in a muted blue where the checked image has 13,84,155.
  box_->SetState(TCheckBoxState::cbGrayed);
  EXPECT_EQ(PixelAt(Shot(*box_), 10, 5), "109,132,156");
}

}  // namespace
}  // namespace tallwick
