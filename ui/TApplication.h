#pragma once
// The application's standard error report: every error that reaches the user
// goes through TApplication::ShowException. By default it shows a modal
// message box; a program or a test may install its own handler instead.
// Window thread only.

#include <QString>
#include <functional>
#include <utility>

class TApplication {
 public:
  using ExceptionHandler = std::function<void(const QString& message)>;

  // Shows `message` to the user and returns once the user has seen it
  // (or hands it to the installed handler).
  static void ShowException(const QString& message);

  // Installs `handler` (an empty one restores the message box) and returns
  // the handler that was installed before.
  static ExceptionHandler SetExceptionHandler(ExceptionHandler handler);
};

// Installs a handler for the lifetime of the object, then puts the previous
// one back.
class ScopedExceptionHandler {
 public:
  explicit ScopedExceptionHandler(TApplication::ExceptionHandler handler)
      : previous_(TApplication::SetExceptionHandler(std::move(handler))) {}
  ~ScopedExceptionHandler() { TApplication::SetExceptionHandler(std::move(previous_)); }
  ScopedExceptionHandler(const ScopedExceptionHandler&) = delete;
  ScopedExceptionHandler& operator=(const ScopedExceptionHandler&) = delete;

 private:
  TApplication::ExceptionHandler previous_;
};
