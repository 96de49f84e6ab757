#include "ui/TApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {

TApplication::ExceptionHandler& Handler() {
  static TApplication::ExceptionHandler handler;
  return handler;
}

void ShowMessageBox(const QString& message) {
  QString title = QApplication::applicationDisplayName();
  if (title.isEmpty()) title = QApplication::applicationName();
  QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace

void TApplication::ShowException(const QString& message) {
  // Copy first: the handler may replace itself while it runs.
  const ExceptionHandler handler = Handler();
  if (handler) {
    handler(message);
  } else {
    ShowMessageBox(message);
  }
}

TApplication::ExceptionHandler TApplication::SetExceptionHandler(ExceptionHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}
