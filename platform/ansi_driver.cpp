#include "platform/ansi_driver.h"

namespace pc {

template class BasicAnsiDriver<TextGrid>;

}  // namespace pc
