/*
 * Checks the phone table and its lookup. Names match in any case, an exact model wins over longer
 * ones that start with it, and a unique prefix selects its model. An ambiguous prefix gives no
 * phone but lists the matching models.
 */
#include "patch/phones.h"

#include <gtest/gtest.h>

#include <set>

namespace tallwick::patch {
namespace {

TEST(Phones, LookupIgnoresCaseAndTakesAUniquePrefix) {
  struct Case {
    std::string name;
    std::string found;  // empty: none
    std::vector<std::string_view> candidates;
  };
  const Case cases[] = {
      {"C380", "C380", {}},
      {"c650", "C650", {}},
      {"e39", "E398", {}},
      {"V3", "V3", {}},  // exact, though V300 starts with it too
      {"v30", "V300", {}},
      {"a7", "A780", {}},
      {"V", "", {"V180", "V3", "V300", "V500", "V600", "V220"}},
      {"C3", "", {"C380", "C390"}},
      {"N95", "", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneLookup lookup = FindPhone(c.name);
    EXPECT_EQ(lookup.phone == nullptr ? "" : std::string(lookup.phone->model), c.found);
    EXPECT_EQ(lookup.candidates, c.candidates);
  }
}

TEST(Phones, TableKeepsTheProgramsTwoPresetsAndMarksGuesses) {
  std::set<std::string_view> models;
  for (const PhoneModel& phone : Phones()) {
    SCOPED_TRACE(std::string(phone.model));
    // Model names must be unique, or a lookup could not pick one of them.
    EXPECT_TRUE(models.insert(phone.model).second);
    EXPECT_GE(phone.width, 1);
    // The usable area must fit inside the panel.
    EXPECT_LE(phone.width, phone.panel_width);
    EXPECT_LE(phone.height, phone.panel_height);
  }
  const PhoneModel& c380 = *FindPhone("C380").phone;
  EXPECT_EQ(c380.width, 128);
  EXPECT_EQ(c380.height, 116);
  EXPECT_TRUE(c380.confirmed);
  const PhoneModel& c650 = *FindPhone("C650").phone;
  EXPECT_EQ(c650.width, 128);
  EXPECT_EQ(c650.height, 128);
  EXPECT_TRUE(c650.confirmed);
  EXPECT_FALSE(FindPhone("E398").phone->confirmed);
}

}  // namespace
}  // namespace tallwick::patch
