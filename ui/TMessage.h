#pragma once
// A window message as the window's dispatcher sees it: the id, its two
// parameters and the result a handler may set.

#include <cstdint>

#include "platform/window_messages.h"

struct TMessage {
  platform::MessageId Msg = 0;
  platform::WParam WParam = 0;
  platform::LParam LParam = 0;
  std::intptr_t Result = 0;
};
