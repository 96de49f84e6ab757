#pragma once
// One of the two buttons on the skinned title bar: 19 x 19 pixels, with a
// normal, a mouse-over and a pressed picture, all drawn here.

#include <QAbstractButton>

class TitleBarButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Kind { ControlBox, Close };
  enum class Look { Normal, Hover, Pressed };

  static constexpr int kSize = 19;

  TitleBarButton(Kind kind, QWidget* parent);

  Kind kind() const { return m_kind; }
  // The picture the button shows now.
  Look CurrentLook() const;
  // The picture of `kind` in `look`, as the button paints it.
  static QPixmap Picture(Kind kind, Look look);

  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind m_kind;
};
