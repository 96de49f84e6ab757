/*
 * Draws the title bar's close and window-menu buttons. Each paint picks a look from the pressed
 * and hover state, and redraws it from scratch into a transparent square pixmap, so nothing is
 * kept between paints.
 */
#include "ui/title_bar_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// WA_Hover has Qt repaint the button as the mouse enters and leaves it, which the hover look
// needs.
TitleBarButton::TitleBarButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind) {
  setFixedSize(kSize, kSize);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setToolTip(kind == Kind::Close ? QStringLiteral("Close") : QStringLiteral("Window menu"));
}

TitleBarButton::Look TitleBarButton::CurrentLook() const {
  // Pressed wins over hover while the button is held down under the mouse.
  if (isDown()) return Look::Pressed;
  if (underMouse()) return Look::Hover;
  return Look::Normal;
}

QPixmap TitleBarButton::Picture(Kind kind, Look look) {
  QPixmap picture(kSize, kSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);

  // The face: a rounded square lit from above; the close button turns red
  // under the mouse, as close buttons do.
  QColor top(255, 255, 255, 70);
  QColor bottom(255, 255, 255, 20);
  if (look == Look::Hover) {
    top = kind == Kind::Close ? QColor(236, 110, 96) : QColor(255, 255, 255, 130);
    bottom = kind == Kind::Close ? QColor(196, 54, 40) : QColor(255, 255, 255, 60);
  } else if (look == Look::Pressed) {
    top = kind == Kind::Close ? QColor(150, 36, 26) : QColor(0, 0, 0, 90);
    bottom = kind == Kind::Close ? QColor(186, 60, 46) : QColor(0, 0, 0, 40);
  }
  QLinearGradient face(0, 0, 0, kSize);
  face.setColorAt(0.0, top);
  face.setColorAt(1.0, bottom);
  QPainterPath outline;
  // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp and
  // inside the pixmap.
  outline.addRoundedRect(QRectF(0.5, 0.5, kSize - 1.0, kSize - 1.0), 3.0, 3.0);
  painter.fillPath(outline, face);
  painter.setPen(QPen(QColor(255, 255, 255, look == Look::Normal ? 110 : 170), 1.0));
  painter.drawPath(outline);

  // The glyph, white, shifted by a pixel while pressed.
  const qreal shift = look == Look::Pressed ? 1.0 : 0.0;
  painter.translate(shift, shift);
  painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
  if (kind == Kind::Close) {
    // The two strokes cross at (9.25, 9.25), the same x as the menu arrow's tip.
    painter.drawLine(QPointF(6.0, 6.0), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 6.0), QPointF(6.0, 12.5));
  } else {
    // A bar over a downward arrow: the window menu.
    painter.drawLine(QPointF(5.5, 6.0), QPointF(13.0, 6.0));
    QPainterPath arrow;
    arrow.moveTo(5.5, 9.0);
    arrow.lineTo(13.0, 9.0);
    arrow.lineTo(9.25, 13.0);
    arrow.closeSubpath();
    // The arrow is filled without the 2 px pen; its tip at 9.25 lies midway between 5.5 and 13.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
  }
  return picture;
}

void TitleBarButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, Picture(m_kind, CurrentLook()));
}
