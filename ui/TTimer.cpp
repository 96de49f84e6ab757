#include "ui/TTimer.h"

#include "ui/report_handler_errors.h"

TTimer::TTimer(QWidget* parent) : QWidget(parent) {
  setVisible(false);
  setFocusPolicy(Qt::NoFocus);
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { ReportHandlerErrors([this] { emit OnTimer(); }); });
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds < 0 ? 0 : milliseconds;
  Restart();
}

void TTimer::Restart() {
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}
