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

  QColor BorderColor() const { return m_borderColor; }
  // Repaints the widget in the new colour.
  void SetBorderColor(const QColor& color) {
    m_borderColor = color;
    this->update();
  }

 protected:
  // Draws the border on the outermost pixels of `frame`.
  void DrawBorder(QPainter& painter, const QRect& frame) const {
    painter.setPen(m_borderColor);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
  }

 private:
  QColor m_borderColor = Qt::black;
};
