#pragma once
// The application object: it starts the program (Initialize, CreateForm,
// Run) and is the standard error report. Every error that reaches the user
// goes through TApplication::ShowException. Our widgets report what their
// handlers throw where they raise the event (report_handler_errors.h); an
// exception that escapes any other event is caught on its way out of the
// event and shown the same way. Either way the event loop goes on. By default ShowException shows a modal message
// box; a program or a test may install its own handler instead.
// Window thread only.

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

class TApplication : public QApplication {
  Q_OBJECT

 public:
  using ExceptionHandler = std::function<void(const QString& message)>;

  TApplication(int& argc, char** argv);
  // Destroys the forms CreateForm made, the main window first, and clears the
  // pointers it stored.
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Readies the application for its forms.
  void Initialize();

  // Constructs a TFormClass owned by the application and stores it in
  // `reference`, which must outlive the application; the first form created
  // becomes the main window.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    auto* form = new TFormClass(nullptr);
    reference = form;
    Adopt(form, [&reference] { reference = nullptr; });
  }

  // Shows the main window and runs the event loop until the main window is
  // closed. Returns at once when there is no main window.
  void Run();

  QWidget* MainWindow() const { return m_forms.empty() ? nullptr : m_forms.front().form; }

  // Catches whatever an event handler throws, shows it and goes on.
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows `message` to the user and returns once the user has seen it
  // (or hands it to the installed handler).
  static void ShowException(const QString& message);

  // Shows the exception being handled (call it from a catch handler): a
  // std::exception with its what(), any other thrown object with an empty
  // message.
  static void ShowCurrentException();

  // Installs `handler` (an empty one restores the message box) and returns
  // the handler that was installed before.
  static ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

 private:
  struct OwnedForm {
    QWidget* form;
    std::function<void()> forget;  // clears the pointer CreateForm stored
  };
  void Adopt(QWidget* form, std::function<void()> forget);

  std::vector<OwnedForm> m_forms;
};

// Installs a handler for the lifetime of the object, then puts the previous
// one back.
class ScopedExceptionHandler {
 public:
  explicit ScopedExceptionHandler(TApplication::ExceptionHandler handler)
      : m_previous(TApplication::SetExceptionHandler(std::move(handler))) {}
  ~ScopedExceptionHandler() { TApplication::SetExceptionHandler(std::move(m_previous)); }
  ScopedExceptionHandler(const ScopedExceptionHandler&) = delete;
  ScopedExceptionHandler& operator=(const ScopedExceptionHandler&) = delete;

 private:
  TApplication::ExceptionHandler m_previous;
};
