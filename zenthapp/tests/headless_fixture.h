// Runs pieces of ZENTHAPP on the headless front end (of a fresh PC, as
// every test gets one).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "zenthapp/tests/support.h"

namespace zenth::testing {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::M().frontend = &fe_; }

  void Key(uint8_t ch, uint8_t scan = 0) { fe_.script.emplace_back(pc::BiosKey{ch, scan}); }
  void Extended(uint8_t scan) { Key(0, scan); }
  // Keys typed ahead: already in the BIOS buffer before the code runs.
  void TypeAhead(pc::BiosKey k) { pc::PushKey(k); }

  std::string Row(int row) const { return pc::M().text.RowText(row); }
  std::string Text(int row, int col, int len) const {
    std::string s;
    for (int c = col; c < col + len; ++c) s += static_cast<char>(pc::M().text.At(row, c).ch);
    return s;
  }
  uint8_t Attr(int row, int col) const { return pc::M().text.At(row, col).attr; }

  pc::HeadlessFrontend fe_;
};

}  // namespace zenth::testing
