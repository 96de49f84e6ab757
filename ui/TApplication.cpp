#include "ui/TApplication.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>
#include <utility>

namespace {

TApplication::ExceptionHandler& Handler() {
  static TApplication::ExceptionHandler handler;
  return handler;
}

void ShowMessageBox(const QString& message) {
  QString title = QApplication::applicationDisplayName();
  if (title.isEmpty()) title = QApplication::applicationName();
  QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() {
  // The main window goes first, while the other forms may still be of use to
  // it; each destructor runs its form's own clean-up.
  for (OwnedForm& owned : m_forms) {
    delete owned.form;
    owned.forget();
  }
}

void TApplication::Initialize() {
  setApplicationDisplayName(QStringLiteral("Vesk_7T"));
  setQuitOnLastWindowClosed(true);
}

void TApplication::Adopt(QWidget* form, std::function<void()> forget) {
  m_forms.push_back(OwnedForm{form, std::move(forget)});
}

void TApplication::Run() {
  QWidget* main = MainWindow();
  if (main == nullptr) return;
  main->show();
  exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
  }
  return false;
}

void TApplication::ShowException(const QString& message) {
  // Copy first: the handler may replace itself while it runs.
  const ExceptionHandler handler = Handler();
  if (handler) {
    handler(message);
  } else {
    ShowMessageBox(message);
  }
}

void TApplication::ShowCurrentException() {
  QString message;
  if (!std::current_exception()) {
    ShowException(message);
    return;
  }
  try {
    throw;
  } catch (const std::exception& e) {
    message = QString::fromLocal8Bit(e.what());
  } catch (...) {
    // Not one of ours: shown with an empty message.
  }
  ShowException(message);
}

TApplication::ExceptionHandler TApplication::SetExceptionHandler(ExceptionHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}
