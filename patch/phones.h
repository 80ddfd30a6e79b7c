// The Motorola handsets whose full-screen canvas size a user can pick by
// model name instead of typing the numbers.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallwick::patch {

struct PhoneModel {
  std::string_view model;
  int width;   // the canvas a full-screen MIDlet gets
  int height;
  int panel_width;  // the display itself
  int panel_height;
  // False where the canvas size is taken from the panel and the soft-key
  // bar rather than from the maker's own figures.
  bool confirmed;
};

// Every model, in the order they are listed.
std::span<const PhoneModel> Phones();

struct PhoneLookup {
  const PhoneModel* phone = nullptr;  // the one match
  std::vector<std::string_view> candidates;  // several: the models it could be
};

// Finds a model by name, ASCII letter case ignored: an exact name, or a
// prefix that only one model starts with.
PhoneLookup FindPhone(std::string_view name);

}  // namespace tallwick::patch
