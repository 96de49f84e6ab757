/*
 * Draws the group box by hand: a frame that starts half a text line down, and the caption on a
 * patch of the window colour laid over it.
 */
#include "ui/TsuiGroupBox.h"

#include <QPainter>

#include "ui/skin.h"

TsuiGroupBox::TsuiGroupBox(QWidget* parent) : Captioned(parent) { setFocusPolicy(Qt::NoFocus); }

void TsuiGroupBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  // The frame runs through the middle of the caption line.
  const int frameTop = metrics.height() / 2;
  DrawBorder(painter, QRect(0, frameTop, width(), height() - frameTop));

  const QString caption = title();
  if (caption.isEmpty()) return;
  const QRect captionRect(6, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
  // The patch hides the frame line behind the caption, 6 px in, with 2 px of room on each side of
  // the text.
  painter.fillRect(captionRect, palette().color(QPalette::Window));
  painter.setPen(isEnabled() ? QColor(Qt::black) : skin::Gray());
  painter.drawText(captionRect, Qt::AlignCenter, caption);
}
