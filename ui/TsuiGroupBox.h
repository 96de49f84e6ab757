#pragma once
// A captioned frame that holds controls. It takes its parent's colour: only
// the frame and the caption are drawn.

#include <QColor>
#include <QGroupBox>
#include <QString>

#include "ui/Bordered.h"

class TsuiGroupBox : public Bordered<QGroupBox> {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)

 public:
  explicit TsuiGroupBox(QWidget* parent = nullptr);

  QString Caption() const { return title(); }
  void SetCaption(const QString& caption) { setTitle(caption); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
