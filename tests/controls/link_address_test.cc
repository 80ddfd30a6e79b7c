/*
 * Tests OpenLink, which puts the scheme for a URL type in front of a link and passes the result to
 * a TAddressOpener, and the TLinkOpenError it throws when the opener returns code 2. It also
 * checks ErrorBoxText's closing full stop and THoverColors' rule for which font colour counts as
 * the normal one. RecordingOpener keeps every address it is given instead of opening it and
 * returns whatever code the test sets.
 */
#include "controls/link_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallwick {
namespace {

class RecordingOpener : public TAddressOpener {
 public:
  // The default code of 0 lets OpenLink return without throwing in the first two tests.
  int OpenAddress(const std::string& address) override {
    opened.push_back(address);
    return code;
  }
  int code = 0;
  std::vector<std::string> opened;
};

TEST(LinkAddress, PrefixPerType) {
  struct Row {
    TURLType type;
    const char* address;
  };
  // Schemes with "//" are file, ftp, gopher, http and https. mailto, news, telnet and wais get
  // only a colon.
  const Row rows[] = {
      {TURLType::lnFile, "file://x/y"},       {TURLType::lnFtp, "ftp://x/y"},
      {TURLType::lnGopher, "gopher://x/y"},   {TURLType::lnHttp, "http://x/y"},
      {TURLType::lnHttps, "https://x/y"},     {TURLType::lnMailto, "mailto:x/y"},
      {TURLType::lnNews, "news:x/y"},         {TURLType::lnTelnet, "telnet:x/y"},
      {TURLType::lnWais, "wais:x/y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    RecordingOpener opener;
    OpenLink(opener, row.type, "x/y");
    EXPECT_EQ(opener.opened, std::vector<std::string>{row.address});
  }
}

TEST(LinkAddress, LinkGoesOutAsWritten) {
  // The prefix is added even when the link already has one, and spaces are passed through without
  // trimming or escaping.
  RecordingOpener opener;
  OpenLink(opener, TURLType::lnHttp, "http://twice.example");
  OpenLink(opener, TURLType::lnMailto, " a b@example.org");
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://http://twice.example",
                                                      "mailto: a b@example.org"}));
}

TEST(LinkAddress, RefusalRaisesWithTheLinkAndCode) {
  RecordingOpener opener;
  opener.code = 2;
  try {
    OpenLink(opener, TURLType::lnHttps, "host.example/p");
    FAIL() << "no error";
  } catch (const TLinkOpenError& error) {
    // The message quotes the link as given, without the added scheme, and ends with the opener's
    // code.
    EXPECT_STREQ(error.what(), "ShellExecute \"host.example/p\" Failed with Error: 2");
  }
}

TEST(LinkAddress, ErrorBoxFullStop) {
  struct Row {
    const char* message;
    const char* shown;
  };
  // A full stop is added unless the text already ends in '.' or '!'. Empty text stays empty.
  const Row rows[] = {
      {"Failed with Error: 2", "Failed with Error: 2."},
      {"Not found", "Not found."},
      {"Stop!", "Stop!"},
      {"Done.", "Done."},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(ErrorBoxText(row.message), row.shown);
  }
}

TEST(HoverColors, NormalColourRules) {
  const TRgb navy{0, 0, 128};
  const TRgb red{255, 0, 0};
  const TRgb green{0, 128, 0};
  THoverColors colors(navy);
  EXPECT_EQ(colors.FocusColor(), red);
  EXPECT_EQ(colors.Normal(), navy);
  // A font change to the focus colour is what the control shows during a hover, so the remembered
  // normal colour keeps navy.
  colors.FontChanged(red);  // the hover colour shown: not a new normal
  EXPECT_EQ(colors.Normal(), navy);
  colors.FontChanged(green);
  EXPECT_EQ(colors.Normal(), green);
  // Once the focus colour is green too, a green font change leaves the normal colour at green.
  colors.SetFocusColor(green);
  colors.FontChanged(green);
  EXPECT_EQ(colors.Normal(), green);
}

}  // namespace
}  // namespace tallwick
