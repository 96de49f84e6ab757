#pragma once
// The one-pixel border the skin draws around a list, an edit, a group box
// and the window's surface: its colour, the BorderColor property of each
// (black unless the form resource sets another), and its drawing. A widget
// derives from Bordered<QtBase> and declares the property with these
// accessors.

#include <QColor>
#include <QPainter>
#include <QRect>

template <class Widget>
class Bordered : public Widget {
 public:
  using Widget::Widget;

  QColor BorderColor() const { return borderColor_; }
  // Repaints the widget in the new colour.
  void SetBorderColor(const QColor& color) {
    borderColor_ = color;
    this->update();
  }

 protected:
  // Draws the border on the outermost pixels of `frame`.
  void DrawBorder(QPainter& painter, const QRect& frame) const {
    painter.setPen(borderColor_);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
  }

 private:
  QColor borderColor_ = Qt::black;
};
