/*
 * Sets up plain top-left text; the fill colour lives in the palette's window role.
 */
#include "ui/TLabel.h"

#include <QPalette>

TLabel::TLabel(QWidget* parent) : Captioned(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void TLabel::SetColor(const QColor& color) {
  if (color.isValid()) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
  }
  // An invalid colour leaves the palette as it is and only switches off the fill.
  setAutoFillBackground(color.isValid());
}
