#pragma once
// A captioned frame that holds controls. It takes its parent's colour: only
// the frame and the caption are drawn.

#include <QColor>
#include <QGroupBox>

#include "ui/bordered.h"
#include "ui/captioned.h"

class TsuiGroupBox : public Captioned<Bordered<QGroupBox>> {
  Q_OBJECT
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)

 public:
  explicit TsuiGroupBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
