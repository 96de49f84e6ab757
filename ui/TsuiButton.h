#pragma once
// A push button in the skin's look; OnClick is raised for every click, and
// what its handlers throw goes to the application's error report. With the
// focus, Enter and Return press it as Space does.

#include <QPushButton>

#include "ui/captioned.h"

class TsuiButton : public Captioned<QPushButton> {
  Q_OBJECT

 public:
  explicit TsuiButton(QWidget* parent = nullptr);

 signals:
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
