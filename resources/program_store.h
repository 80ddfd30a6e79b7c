// The stored items the program carries: "FullCn.class" (the full-screen
// canvas class template) and "Nokia.zip" (the Nokia compatibility package),
// in that order, both at clMax. They are compressed at build time from the
// files in resources/.
#pragma once

#include <string_view>

#include "store/item_store.h"

namespace tallwick {

inline constexpr std::string_view kNokiaPackageItemName = "Nokia.zip";

// The persisted form compiled into the program.
std::string_view ProgramStorePersistedForm();

// A fresh store holding the program's items.
TItemStore LoadProgramStore();

}  // namespace tallwick
