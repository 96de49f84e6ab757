#pragma once
// The boundary between our widgets and the handlers connected to their
// events. An exception a handler throws is shown by the application's error
// report right here, where the widget raises the event, and the widget goes
// on. It must not travel on: the widget raises most events from inside Qt's
// own input and timer code, which is built without exception support, so
// unwinding through it would skip Qt's clean-up and leave memory behind.

#include "ui/TApplication.h"

// Runs `raise` (a signal emission) and reports whatever it throws.
template <typename Raise>
void ReportHandlerErrors(Raise&& raise) {
  try {
    raise();
  } catch (...) {
    TApplication::ShowCurrentException();
  }
}
