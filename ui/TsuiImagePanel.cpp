#include "ui/TsuiImagePanel.h"

#include <QPainter>

#include "ui/report_handler_errors.h"

TsuiImagePanel::TsuiImagePanel(QWidget* parent) : QAbstractButton(parent) {
  // A picture, not a control: the keyboard never stops on it.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this,
          [this] { ReportHandlerErrors([this] { emit OnClick(); }); });
}

void TsuiImagePanel::paintEvent(QPaintEvent* /*event*/) {
  if (icon().isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), icon().pixmap(size(), devicePixelRatioF()));
}
