// The list of every key (render/helpText.h): no key has two uses where it
// acts, and every key the help names is in it.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "render/helpText.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const KeyUse* find(const std::string& key) {
  for (const KeyUse& k : allKeys) {
    if (lower(k.key) == lower(key)) return &k;
  }
  return nullptr;
}

TEST(Keys, NoTwoUsesOfAKeyWhereItActs) {
  for (unsigned place : {unsigned(OnDesktop), unsigned(InPage)}) {
    std::set<std::string> seen;
    for (const KeyUse& k : allKeys) {
      if ((k.where & place) == 0) continue;
      EXPECT_TRUE(seen.insert(lower(k.key)).second)
          << k.key << " has two uses " << (place == InPage ? "in the page" : "on the desktop");
    }
  }
  for (const KeyUse& k : allKeys) {
    EXPECT_NE(k.where & Everywhere, 0u) << k.key << " acts nowhere";
    EXPECT_EQ(k.where & ~unsigned(Everywhere), 0u) << k.key;
    EXPECT_FALSE(std::string(k.does).empty()) << k.key;
  }
}

// The help's keyboard rows name keys of the list, acting on the desktop
// (the page shows the desktop's help with its own keys in their rows).
TEST(Keys, TheHelpNamesKeysOfTheList) {
  const struct {
    const char* input;
    std::set<std::string> keys;
  } rows[] = {{"arrow keys, held", {"Left", "Right", "Down", "Up"}},
              {"minus key held", {"minus"}},
              {"zero key held", {"0"}},
              {"Space held", {"Space"}},
              {"Page Up held", {"Page Up"}},
              {"Page Down held", {"Page Down"}},
              {"Escape", {"Escape"}},
              {"F1 or H", {"F1", "H"}},
              {"P", {"P"}},
              {"F12", {"F12"}},
              {"C", {"C"}},
              {"F5", {"F5"}}};
  std::set<std::string> named;
  for (const auto& row : rows) {
    bool inHelp = false;
    for (const ControlRow& r : helpRows) inHelp = inHelp || std::string(r.input) == row.input;
    EXPECT_TRUE(inHelp) << row.input;
    for (const std::string& key : row.keys) {
      const KeyUse* k = find(key);
      ASSERT_NE(k, nullptr) << key;
      EXPECT_NE(k->where & OnDesktop, 0u) << key;
      named.insert(key);
    }
  }
  // Every help row but the header and the mouse's is one of those.
  int keyRows = 0;
  for (const ControlRow& r : helpRows) {
    const std::string input = r.input;
    if (input == "Input" || input.find("button") != std::string::npos || input == "mouse motion") continue;
    ++keyRows;
    bool known = false;
    for (const auto& row : rows) known = known || input == row.input;
    EXPECT_TRUE(known) << "a help row for keys the list may not have: " << input;
  }
  EXPECT_EQ(keyRows, int(sizeof rows / sizeof rows[0]));
}

}  // namespace
