#pragma once
// The Caption of a label, a button or a group box: the text its Qt widget
// shows (a group box's title). The form resource sets it through Qt's own
// text or title property; the code reads and writes it as Caption.

#include <QGroupBox>
#include <QString>
#include <type_traits>

template <class Widget>
class Captioned : public Widget {
 public:
  using Widget::Widget;

  QString Caption() const {
    if constexpr (std::is_base_of_v<QGroupBox, Widget>) {
      return this->title();
    } else {
      return this->text();
    }
  }
  void SetCaption(const QString& caption) {
    if constexpr (std::is_base_of_v<QGroupBox, Widget>) {
      this->setTitle(caption);
    } else {
      this->setText(caption);
    }
  }
};
