/*
 * Shows a TGradientGauge on a host filled with the window background colour. It checks the gauge's
 * defaults, the painted border, gradient, text and sunken frame, and how often the gauge repaints.
 * A PaintCounter event filter counts paint events reaching the gauge, while GradientDrawCount,
 * read before and after a change, counts gradient rebuilds. Together they separate a plain repaint
 * from one that rebuilds the gradient.
 */
#include "controls/gradient_gauge.h"

#include <gtest/gtest.h>

#include <QTest>

#include "controls/paint_helpers.h"
#include "tests/controls/widget_test_util.h"

namespace tallwick {
namespace {

using test::InkBounds;
using test::PixelAt;
using test::Shot;

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  // Returning false lets every event reach the gauge as usual: the filter only counts.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class GradientGaugeTest : public testing::Test {
 protected:
  void SetUp() override {
    host_.resize(440, 60);
    // Host pixels outside the gauge and its frame read 216,228,237 in the tests below.
    test::FillBackground(host_, ToQColor(kWindowBackground));
    gauge_ = new TGradientGauge(&host_);
    gauge_->move(10, 10);
    // The filter is installed before the first show, but every counted row resets the counter
    // first.
    gauge_->installEventFilter(&counter_);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  QWidget host_;
  TGradientGauge* gauge_ = nullptr;
  PaintCounter counter_;
};

TEST_F(GradientGaugeTest, Defaults) {
  EXPECT_EQ(gauge_->size(), QSize(100, 20));
  EXPECT_EQ(gauge_->BorderStyle(), TBorderStyle::bsSingle);
  EXPECT_EQ(gauge_->MinValue(), 0);
  EXPECT_EQ(gauge_->MaxValue(), 100);
  EXPECT_EQ(gauge_->Progress(), 0);
  EXPECT_EQ(test::Rgb(gauge_->BackColor()), "255,255,255");
  EXPECT_EQ(test::Rgb(gauge_->ForeColor1()), "0,0,255");
  EXPECT_EQ(test::Rgb(gauge_->ForeColor2()), "255,0,0");
  EXPECT_EQ(gauge_->Style(), TGradientGaugeStyle::sDithered);
  EXPECT_EQ(gauge_->Text(), "%d%%");
  EXPECT_TRUE(gauge_->Frame());
}

TEST_F(GradientGaugeTest, HalfFullDefaultGauge) {
  // A 100x20 gauge at 50 of 100 fills 50 pixels, counting the 1-pixel border at x 0.
  gauge_->SetProgress(50);
  const QImage image = Shot(*gauge_);
  // Border in the font colour all round.
  for (QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 19), QPoint(99, 19),
                   QPoint(50, 0), QPoint(0, 10)}) {
    SCOPED_TRACE(p.x() * 100 + p.y());
    EXPECT_EQ(PixelAt(image, p.x(), p.y()), "0,0,0");
  }
  // Row 1 holds no text: the gradient's left half, then white. Pixel 1 is
  // band 5 (six steps from blue), pixel 49 band 127.
  EXPECT_EQ(PixelAt(image, 1, 1), "6,0,249");
  EXPECT_EQ(PixelAt(image, 49, 1), "128,0,127");
  EXPECT_EQ(PixelAt(image, 50, 1), "255,255,255");
  EXPECT_EQ(PixelAt(image, 98, 1), "255,255,255");
  // Some text, centred.
  const QRect ink = InkBounds(image.copy(50, 1, 49, 18), Qt::white, QRect(0, 0, 49, 18));
  EXPECT_FALSE(ink.isEmpty());
}

TEST_F(GradientGaugeTest, GradientIsRevealedNotStretched) {
  // With no border and no text, pixel x of the 400-wide gauge is exactly gradient pixel x.
  gauge_->resize(400, 20);
  gauge_->SetBorderStyle(TBorderStyle::bsNone);
  gauge_->SetText(QString());
  gauge_->SetMaxValue(8);
  gauge_->SetProgress(8);
  const QImage full = Shot(*gauge_);
  EXPECT_EQ(PixelAt(full, 0, 10), "1,0,254");
  EXPECT_EQ(PixelAt(full, 399, 10), "255,0,0");
  EXPECT_EQ(gauge_->Percent(), 100);
  struct Row {
    int progress;
    int fill;
  };
  // At max 8, progress 1 fills 50 pixels and progress 3 fills 150. The last filled pixel matches
  // the same pixel of the full gauge, so a partial fill shows the left part of the full-width
  // gradient rather than a squeezed copy.
  for (Row row : {Row{1, 50}, Row{3, 150}}) {
    SCOPED_TRACE(row.progress);
    gauge_->SetProgress(row.progress);
    EXPECT_EQ(gauge_->FillWidth(), row.fill);
    const QImage image = Shot(*gauge_);
    EXPECT_EQ(PixelAt(image, 0, 10), "1,0,254");
    EXPECT_EQ(PixelAt(image, row.fill - 1, 10), PixelAt(full, row.fill - 1, 10));
    if (row.fill < 400) {
      EXPECT_EQ(PixelAt(image, row.fill, 10), "255,255,255");
    }
  }
}

TEST_F(GradientGaugeTest, ProgramLookIsSolidWithoutBorderOrFrame) {
  // With the program look, 25 of 100 fills x 0..24 in a solid colour from top to bottom, and the
  // rest shows the empty colour. Host pixel (9,9) stays background, so no frame is drawn around
  // the gauge.
  gauge_->ApplyProgramLook();
  gauge_->SetText(QString());
  gauge_->SetProgress(25);
  const QImage image = Shot(*gauge_);
  EXPECT_EQ(PixelAt(image, 0, 0), "203,219,231");
  EXPECT_EQ(PixelAt(image, 24, 19), "203,219,231");
  EXPECT_EQ(PixelAt(image, 25, 0), "232,239,244");
  EXPECT_EQ(PixelAt(image, 99, 19), "232,239,244");
  const QImage around = host_.grab().toImage();
  EXPECT_EQ(PixelAt(around, 9, 9), "216,228,237");
}

TEST_F(GradientGaugeTest, SunkenFrameOnTheParent) {
  // The frame is drawn on the host, one pixel outside the 100x20 gauge at (10,10). Shadow runs
  // along the top and left from (9,9), light along the bottom and right up to (110,30), and
  // (111,31) is already background.
  const QImage image = host_.grab().toImage();
  const QColor shadow = host_.palette().color(QPalette::Dark);
  const QColor light = host_.palette().color(QPalette::Light);
  EXPECT_EQ(PixelAt(image, 9, 9), test::Rgb(shadow));     // top left
  EXPECT_EQ(PixelAt(image, 60, 9), test::Rgb(shadow));    // top
  EXPECT_EQ(PixelAt(image, 9, 20), test::Rgb(shadow));    // left
  EXPECT_EQ(PixelAt(image, 110, 30), test::Rgb(light));   // bottom right
  EXPECT_EQ(PixelAt(image, 60, 30), test::Rgb(light));    // bottom
  EXPECT_EQ(PixelAt(image, 110, 20), test::Rgb(light));   // right
  EXPECT_EQ(PixelAt(image, 111, 31), "216,228,237");      // beyond

  // After a move, the old frame is gone and a new one surrounds the new position. SetFrame(false)
  // removes it entirely.
  gauge_->move(200, 20);
  const QImage moved = host_.grab().toImage();
  EXPECT_EQ(PixelAt(moved, 9, 9), "216,228,237");
  EXPECT_EQ(PixelAt(moved, 199, 19), test::Rgb(shadow));

  gauge_->SetFrame(false);
  const QImage bare = host_.grab().toImage();
  EXPECT_EQ(PixelAt(bare, 199, 19), "216,228,237");
  EXPECT_EQ(PixelAt(bare, 300, 40), "216,228,237");
}

TEST_F(GradientGaugeTest, ZeroMaxValuePaintsAnEmptyGauge) {
  // Max 0 is above the min of -10, so it is kept, and progress -5 is in range. The gauge shows no
  // fill instead of dividing by the zero max.
  gauge_->SetMinValue(-10);
  gauge_->SetMaxValue(0);
  gauge_->SetProgress(-5);
  EXPECT_EQ(gauge_->MaxValue(), 0);
  EXPECT_EQ(gauge_->FillWidth(), 0);
  EXPECT_EQ(gauge_->Percent(), 0);
  EXPECT_EQ(PixelAt(Shot(*gauge_), 1, 1), "255,255,255");
}

TEST_F(GradientGaugeTest, RepaintsOnlyOnChange) {
  struct Row {
    const char* name;
    void (*change)(TGradientGauge&);
    int paints;
    int gradient_draws;
  };
  // Rows run in order on one gauge, so each starts from the state left by the one before. "same
  // progress" repeats the 10 set just before it, and 101 is out of range. Only colour and style
  // changes rebuild the gradient, while text, progress and back colour changes repaint without
  // rebuilding it.
  const Row rows[] = {
      {"same text", [](TGradientGauge& g) { g.SetText(QStringLiteral("%d%%")); }, 0, 0},
      {"new text", [](TGradientGauge& g) { g.SetText(QStringLiteral("%d")); }, 1, 0},
      {"progress into a new pixel", [](TGradientGauge& g) { g.SetProgress(10); }, 1, 0},
      {"same progress", [](TGradientGauge& g) { g.SetProgress(10); }, 0, 0},
      {"progress outside", [](TGradientGauge& g) { g.SetProgress(101); }, 0, 0},
      {"same colour", [](TGradientGauge& g) { g.SetForeColor1(QColor(0, 0, 255)); }, 0, 0},
      {"new colour", [](TGradientGauge& g) { g.SetForeColor2(QColor(0, 255, 0)); }, 1, 1},
      {"new style", [](TGradientGauge& g) { g.SetStyle(TGradientGaugeStyle::sSolid); }, 1, 1},
      {"back colour", [](TGradientGauge& g) { g.SetBackColor(Qt::gray); }, 1, 0},
      {"a text that is no format", [](TGradientGauge& g) { g.SetText(QStringLiteral("%s %d %n")); }, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    counter_.paints = 0;
    const int draws = gauge_->GradientDrawCount();
    row.change(*gauge_);
    EXPECT_EQ(counter_.paints, row.paints);
    EXPECT_EQ(gauge_->GradientDrawCount() - draws, row.gradient_draws);
  }
  const int draws = gauge_->GradientDrawCount();
  // A new size makes the next paint rebuild the gradient once.
  gauge_->resize(150, 20);
  gauge_->repaint();
  EXPECT_EQ(gauge_->GradientDrawCount() - draws, 1);
}

}  // namespace
}  // namespace tallwick
