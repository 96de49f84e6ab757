#include "ui/TsuiGroupBox.h"

#include <QPainter>

#include "ui/Skin.h"

TsuiGroupBox::TsuiGroupBox(QWidget* parent) : QGroupBox(parent) { setFocusPolicy(Qt::NoFocus); }

void TsuiGroupBox::SetBorderColor(const QColor& color) {
  borderColor_ = color;
  update();
}

void TsuiGroupBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  // The frame runs through the middle of the caption line.
  const int frameTop = metrics.height() / 2;
  painter.setPen(borderColor_);
  painter.drawRect(QRect(0, frameTop, width() - 1, height() - 1 - frameTop));

  const QString caption = title();
  if (caption.isEmpty()) return;
  const QRect captionRect(6, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
  painter.fillRect(captionRect, palette().color(QPalette::Window));
  painter.setPen(isEnabled() ? QColor(Qt::black) : skin::Gray());
  painter.drawText(captionRect, Qt::AlignCenter, caption);
}
