#include "ui/TsuiImagePanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/ReportHandlerErrors.h"

TsuiImagePanel::TsuiImagePanel(QWidget* parent) : QWidget(parent) {}

void TsuiImagePanel::SetPicture(const QIcon& picture) {
  picture_ = picture;
  update();
}

void TsuiImagePanel::paintEvent(QPaintEvent* /*event*/) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), picture_.pixmap(size(), devicePixelRatioF()));
}

void TsuiImagePanel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void TsuiImagePanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) ReportHandlerErrors([this] { emit OnClick(); });
}
