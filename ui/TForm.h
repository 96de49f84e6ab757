#pragma once
// A form with a native window handle that other threads can post messages
// to. Handle() registers the form with the platform's message registry on
// first use; every message posted to that handle is queued into Qt's event
// loop and reaches Dispatch on the form's own thread, in the order posted.
// A message Dispatch does not take is passed to the inherited Dispatch, which
// serves it by reporting it through DefaultDispatched.

#include <QWidget>

#include "messages/window_messages.h"
#include "ui/TMessage.h"

class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* owner = nullptr);
  // Unregisters the handle first: posting to it then fails harmlessly, and
  // no message reaches the half-destroyed form.
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // The handle messages are posted to; registered on first use, then the same
  // for the form's whole life. Window thread only.
  messages::WindowHandle Handle();

  // Every posted message passes through here on the window thread. A form
  // overrides it to take the messages it handles and passes the rest on to
  // this one.
  virtual void Dispatch(TMessage* message);

 signals:
  // A message that reached the inherited Dispatch (a null message does not).
  void DefaultDispatched(quint32 id, quintptr wParam, qintptr lParam);

 protected:
  bool event(QEvent* event) override;

 private:
  // Runs on the posting thread: only queues an event for the form.
  class Sink : public messages::MessageSink {
   public:
    explicit Sink(TForm* form) : m_form(form) {}
    void Deliver(const messages::PostedMessage& message) override;

   private:
    TForm* m_form;
  };

  Sink m_sink{this};
  messages::WindowHandle m_handle = 0;
};
