/*
 * Holds a fixed table of handset models and answers name lookups against it. Phones hands out the
 * whole table as a span. FindPhone compares names without regard to ASCII case: an exact name
 * returns at once, and otherwise it gathers the models whose names start with the text and settles
 * on one only when exactly one does. The returned pointers point into the static table, so they
 * stay valid for the program's life.
 */
#include "patch/phones.h"

#include "platform/ascii_case.h"

namespace tallwick::patch {
namespace {

// The two presets of the options dialog first; the rest are the common
// Motorola MIDP handsets of the same years.
constexpr PhoneModel kPhones[] = {
    {"C380", 128, 116, 128, 128, true},
    {"C650", 128, 128, 128, 128, true},
    {"C390", 128, 116, 128, 128, false},
    {"V180", 128, 116, 128, 128, false},
    {"E398", 176, 204, 176, 220, false},
    {"V3", 176, 204, 176, 220, false},
    {"V300", 176, 204, 176, 220, false},
    {"V500", 176, 204, 176, 220, false},
    {"V600", 176, 204, 176, 220, false},
    {"E1000", 176, 204, 176, 220, false},
    {"L6", 128, 142, 128, 160, false},
    {"V220", 128, 142, 128, 160, false},
    {"E680", 240, 320, 240, 320, false},
    {"A780", 240, 320, 240, 320, false},
};

}  // namespace

std::span<const PhoneModel> Phones() { return kPhones; }

PhoneLookup FindPhone(std::string_view name) {
  PhoneLookup result;
  // An empty name gives no phone and no candidates, even though every model name starts with it.
  if (name.empty()) return result;
  for (const PhoneModel& phone : kPhones) {
    if (platform::EqualsIgnoreCase(phone.model, name)) {
      result.phone = &phone;
      // An exact match wins over longer names already gathered; for example, "v3" returns V3 even
      // though V300 also starts with it.
      result.candidates.clear();
      return result;
    }
    // Only names strictly longer than the text count, so an exact name is never also a candidate;
    // for example, "e" gathers E398, E1000 and E680.
    if (phone.model.size() > name.size() && platform::EqualsIgnoreCase(phone.model.substr(0, name.size()), name)) {
      result.candidates.push_back(phone.model);
    }
  }
  // A single candidate resolves to its model: "a" finds A780. The table's names are distinct, so
  // the loop sets one pointer.
  if (result.candidates.size() == 1) {
    for (const PhoneModel& phone : kPhones) {
      if (phone.model == result.candidates.front()) result.phone = &phone;
    }
    // Candidates are left only when two or more models fit; a null phone with no candidates means
    // nothing matched.
    result.candidates.clear();
  }
  return result;
}

}  // namespace tallwick::patch
