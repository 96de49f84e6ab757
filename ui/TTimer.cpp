/*
 * Runs a coarse QTimer inside a hidden widget. Every change to Enabled or Interval goes through
 * Restart, so the QTimer is active only while both allow it.
 */
#include "ui/TTimer.h"

#include "ui/report_handler_errors.h"

TTimer::TTimer(QWidget* parent) : QWidget(parent) {
  setVisible(false);
  setFocusPolicy(Qt::NoFocus);
  m_timer.setTimerType(Qt::CoarseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] { ReportHandlerErrors([this] { emit OnTimer(); }); });
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  m_enabled = enabled;
  Restart();
}

void TTimer::SetInterval(int milliseconds) {
  // A negative interval is clamped to 0, which Restart treats as stopped.
  m_interval = milliseconds < 0 ? 0 : milliseconds;
  Restart();
}

void TTimer::Restart() {
  // Stopping first makes a new interval count from now.
  m_timer.stop();
  if (m_enabled && m_interval > 0) m_timer.start(m_interval);
}
