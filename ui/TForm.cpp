#include "ui/TForm.h"

#include <QCoreApplication>
#include <QEvent>

#include "ui/report_handler_errors.h"

namespace {

// A posted window message travelling through Qt's event queue.
class PostedMessageEvent : public QEvent {
 public:
  explicit PostedMessageEvent(const messages::PostedMessage& message)
      : QEvent(TypeId()), m_message(message) {}

  static QEvent::Type TypeId() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  const messages::PostedMessage& Message() const { return m_message; }

 private:
  messages::PostedMessage m_message;
};

}  // namespace

TForm::TForm(QWidget* owner) : QWidget(owner) {
  // Registered here, on the window thread, so the posting threads never
  // race for the first registration of the event type.
  PostedMessageEvent::TypeId();
}

TForm::~TForm() {
  if (m_handle != 0) messages::UnregisterWindow(m_handle);
}

messages::WindowHandle TForm::Handle() {
  if (m_handle == 0) m_handle = messages::RegisterWindow(&m_sink);
  return m_handle;
}

void TForm::Sink::Deliver(const messages::PostedMessage& message) {
  // postEvent never waits for the form's thread and keeps the order of the
  // events posted to one receiver.
  QCoreApplication::postEvent(m_form, new PostedMessageEvent(message));
}

bool TForm::event(QEvent* event) {
  if (event->type() != PostedMessageEvent::TypeId()) return QWidget::event(event);
  const messages::PostedMessage& posted = static_cast<PostedMessageEvent*>(event)->Message();
  TMessage message{posted.id, posted.wParam, posted.lParam, 0};
  // The form's handlers run from here; nothing they throw goes back into
  // Qt's event delivery.
  ReportHandlerErrors([this, &message] { Dispatch(&message); });
  return true;
}

void TForm::Dispatch(TMessage* message) {
  if (message == nullptr) return;
  emit DefaultDispatched(message->Msg, message->WParam, message->LParam);
}
