#pragma once
// Static text of a fixed size: the text is drawn from the top left corner and
// the label never resizes itself. Without a Color it is transparent.

#include <QColor>
#include <QLabel>
#include <QPalette>

#include "ui/captioned.h"

class TLabel : public Captioned<QLabel> {
  Q_OBJECT
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)

 public:
  explicit TLabel(QWidget* parent = nullptr);

  // The colour the label fills its rectangle with (its palette's window
  // colour); invalid while it is transparent.
  QColor Color() const { return autoFillBackground() ? palette().color(QPalette::Window) : QColor(); }
  // A valid colour fills the label's rectangle; an invalid one makes it
  // transparent again.
  void SetColor(const QColor& color);
};
