#pragma once
// Requests from outside that a program stop: SIGINT, SIGTERM and SIGHUP on
// POSIX (Ctrl-C, kill, a terminal that went away); Ctrl-C and Ctrl-Break on
// Windows. Caught, each only records that a stop was asked, so that a program
// with a device in hand can end the exchange under way and put the device
// back as it found it instead of ending where it stands.

#include <string>

namespace platform {

// From this call on, a stop request no longer ends the process: the first
// one is recorded for StopRequest(). A request the process was started to
// ignore (nohup's SIGHUP) stays ignored. Safe to call again, from any thread.
void CatchStopRequests();

// The stop request that came first, as the system names it ("SIGINT",
// "Ctrl-C"); empty while none has come.
std::string StopRequest();

// How many stop requests have come: a second one asks that the wait still
// allowed after the first end too.
unsigned StopRequestCount();

// A write to a pipe or socket whose reader has gone fails (EPIPE) instead of
// ending the process. Nothing to do on Windows, where it always fails so.
void IgnoreBrokenPipes();

}  // namespace platform
