#pragma once
// A timer that can live in a form resource: an invisible widget that raises
// OnTimer every Interval milliseconds while Enabled. What the tick handlers
// throw goes to the application's error report, and the ticks go on.

#include <QTimer>
#include <QWidget>

class TTimer : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

 public:
  explicit TTimer(QWidget* parent = nullptr);

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  // Milliseconds between ticks; 0 stops the ticks while keeping Enabled.
  int Interval() const { return m_interval; }
  void SetInterval(int milliseconds);

  // Whether ticks are coming (Enabled and a positive Interval).
  bool IsRunning() const { return m_timer.isActive(); }

 signals:
  void OnTimer();

 private:
  void Restart();

  QTimer m_timer;
  bool m_enabled = true;
  int m_interval = 1000;
};
