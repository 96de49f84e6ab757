#pragma once
// A window message as the window's dispatcher sees it: the id, its two
// parameters and the result a handler may set.

#include <cstdint>

#include "messages/window_messages.h"

struct TMessage {
  messages::MessageId Msg = 0;
  messages::WParam WParam = 0;
  messages::LParam LParam = 0;
  std::intptr_t Result = 0;
};
