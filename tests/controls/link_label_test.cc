/*
 * Puts a TLinkLabel with a recording opener on a host window. It checks the label's defaults, the
 * hover colour swap, that a mouse click with either button raises OnMouseDown and then opens the
 * prefixed link, and that a refused opening reaches the error report. Mouse-down, enter and leave
 * events (each with the font colour at that moment) and opened addresses all go into one log list,
 * so their order is checked too. A plain THoverLabel is also checked for the same hover colour
 * swap.
 */
#include "controls/link_label.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/controls/widget_test_util.h"

namespace tallwick {
namespace {

using test::Rgb;

class RecordingOpener : public TAddressOpener {
 public:
  // The opener holds a reference to the fixture's log, so opened addresses interleave with the
  // label's events in one list.
  explicit RecordingOpener(std::vector<std::string>& log) : log_(log) {}
  int OpenAddress(const std::string& address) override {
    log_.push_back("open " + address);
    return code;
  }
  int code = 0;

 private:
  std::vector<std::string>& log_;
};

class LinkLabelTest : public testing::Test {
 protected:
  void SetUp() override {
    host_.resize(300, 80);
    // The label is given a shared pointer to the opener, and the test keeps its own copy to set
    // the return code later.
    opener_ = std::make_shared<RecordingOpener>(log_);
    label_ = new TLinkLabel(&host_, opener_);
    label_->move(10, 10);
    label_->SetOnMouseDown([this](THoverLabel* sender, Qt::MouseButton button,
                                  Qt::KeyboardModifiers, int, int) {
      EXPECT_EQ(sender, label_);
      log_.push_back(button == Qt::RightButton ? "down right" : "down left");
    });
    label_->SetOnMouseEnter([this](THoverLabel*) { log_.push_back("enter " + Rgb(label_->FontColor())); });
    label_->SetOnMouseLeave([this](THoverLabel*) { log_.push_back("leave " + Rgb(label_->FontColor())); });
    label_->SetErrorReport([this](const std::string& message) { errors_.push_back(message); });
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    // The cursor may rest where the label now shows: pass it over and off.
    Hover();
    log_.clear();
  }

  // Moving onto the label and then to the host's far corner gives one enter followed by one leave.
  void Hover() {
    QTest::mouseMove(label_, QPoint(5, 5));
    QTest::mouseMove(&host_, QPoint(280, 70));
  }

  // Members are destroyed in reverse order, so host_ and the label it owns go before log_ and
  // errors_, which the label's callbacks write to.
  std::vector<std::string> log_;
  std::vector<std::string> errors_;
  QWidget host_;
  std::shared_ptr<RecordingOpener> opener_;
  TLinkLabel* label_ = nullptr;
};

TEST_F(LinkLabelTest, Defaults) {
  EXPECT_EQ(label_->Link(), "www.example.com");
  EXPECT_EQ(label_->text(), "www.example.com");
  EXPECT_EQ(label_->LinkType(), TURLType::lnHttp);
  EXPECT_EQ(Rgb(label_->FontColor()), "0,0,128");
  EXPECT_EQ(Rgb(label_->FocusColor()), "255,0,0");
  EXPECT_TRUE(label_->font().underline());
  EXPECT_EQ(label_->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(label_->toolTip().isEmpty());
}

TEST_F(LinkLabelTest, HoverColours) {
  Hover();
  // Entering shows the focus colour, red by default, and leaving restores the normal navy.
  EXPECT_EQ(log_, (std::vector<std::string>{"enter 255,0,0", "leave 0,0,128"}));

  // A colour set while the mouse is away is the one the next hover restores.
  label_->SetFontColor(QColor(0, 128, 0));
  log_.clear();
  Hover();
  EXPECT_EQ(log_, (std::vector<std::string>{"enter 255,0,0", "leave 0,128,0"}));

  // The program's labels: hover colour equal to the font colour.
  label_->SetFontColor(QColor(90, 141, 197));
  label_->SetFocusColor(QColor(90, 141, 197));
  log_.clear();
  Hover();
  EXPECT_EQ(log_, (std::vector<std::string>{"enter 90,141,197", "leave 90,141,197"}));
}

TEST_F(LinkLabelTest, AnyButtonOpensAfterMouseDown) {
  struct Row {
    const char* name;
    Qt::MouseButton button;
    TURLType type;
    const char* link;
    std::vector<std::string> log;
  };
  // The right button opens the link just as the left one does. OnMouseDown is logged before the
  // address is opened, and the scheme follows the link type.
  const Row rows[] = {
      {"left", Qt::LeftButton, TURLType::lnHttp, "www.example.com",
       {"down left", "open http://www.example.com"}},
      {"right", Qt::RightButton, TURLType::lnHttp, "www.example.com",
       {"down right", "open http://www.example.com"}},
      {"mail", Qt::LeftButton, TURLType::lnMailto, "someone@example.org",
       {"down left", "open mailto:someone@example.org"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    label_->SetLinkType(row.type);
    label_->SetLink(QString::fromStdString(row.link));
    log_.clear();
    QTest::mouseClick(label_, row.button, {}, QPoint(5, 5));
    EXPECT_EQ(log_, row.log);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(LinkLabelTest, RefusalReachesTheErrorReport) {
  // With code 2, the error text reaches SetErrorReport's callback instead of escaping, and the
  // link keeps its value.
  opener_->code = 2;
  QTest::mouseClick(label_, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(errors_,
            std::vector<std::string>{"ShellExecute \"www.example.com\" Failed with Error: 2"});
  EXPECT_EQ(label_->Link(), "www.example.com");
}

TEST_F(LinkLabelTest, HoverLabelAloneKeepsItsColoursApart) {
  // The plain label is owned by the host, so it is deleted with it. On hover it shows red, and
  // afterwards it returns to its own starting colour.
  THoverLabel* plain = new THoverLabel(&host_);
  plain->setText(QStringLiteral("plain"));
  plain->move(10, 40);
  plain->show();
  const QColor normal = plain->FontColor();
  QTest::mouseMove(plain, QPoint(3, 3));
  EXPECT_EQ(Rgb(plain->FontColor()), "255,0,0");
  QTest::mouseMove(&host_, QPoint(280, 70));
  EXPECT_EQ(plain->FontColor(), normal);
}

}  // namespace
}  // namespace tallwick
