// What every ZENTHAPP test binary and fuzz target shares: the program's own
// output (its colours, its open channels) back as the program finds it on
// every fresh PC.
#pragma once
#include "tests/support/fresh_pc.h"
#include "zenthapp/console.h"

namespace zenth::testing {

inline const pc::test::AlsoFresh kFreshConsole{ResetConsole};

}  // namespace zenth::testing
