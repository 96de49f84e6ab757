/*
 * Draws a push button in the skin's look and turns its clicks into OnClick. paintEvent picks the
 * face gradient and the outline colour from the pressed, hovered and enabled states, then draws
 * the caption and the focus rectangle itself. keyPressEvent makes Enter click the focused button.
 */
#include "ui/TsuiButton.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

#include "ui/report_handler_errors.h"
#include "ui/skin.h"

TsuiButton::TsuiButton(QWidget* parent) : Captioned(parent) {
  // With WA_Hover the button is repainted when the mouse enters or leaves it, so the hover
  // gradient comes and goes.
  setAttribute(Qt::WA_Hover);
  connect(this, &QPushButton::clicked, this, [this] { ReportHandlerErrors([this] { emit OnClick(); }); });
}

void TsuiButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // On a 75x23 button, outer is 74x22. Its one-pixel outline then covers pixels 0 to 74 across, so
  // it fits inside the widget.
  const QRect outer = rect().adjusted(0, 0, -1, -1);
  const bool pressed = isDown();
  const bool hovered = underMouse() && isEnabled();

  QLinearGradient face(0, 0, 0, height());
  if (pressed) {
    face.setColorAt(0.0, QColor(206, 214, 224));
    face.setColorAt(1.0, QColor(232, 236, 242));
  } else if (hovered) {
    face.setColorAt(0.0, Qt::white);
    face.setColorAt(1.0, QColor(220, 232, 246));
  } else {
    face.setColorAt(0.0, Qt::white);
    face.setColorAt(1.0, QColor(224, 226, 230));
  }
  // The face starts one pixel inside the outline's top and left edges. The outline is then drawn
  // over the face's right and bottom edges.
  painter.fillRect(outer.adjusted(1, 1, 0, 0), face);

  painter.setPen(!isEnabled() ? QColor(176, 176, 176)
                 : hovered    ? QColor(62, 106, 160)
                              : QColor(112, 112, 112));
  painter.drawRect(outer);

  QRect label = rect();
  // While pressed, the caption moves one pixel down and right, so it looks pushed in.
  if (pressed) label.translate(1, 1);
  painter.setPen(isEnabled() ? QColor(Qt::black) : skin::ButtonShadow());
  // TextShowMnemonic shows the caption's & as an underline under the next letter.
  painter.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic, text());

  if (hasFocus()) {
    QPen dotted(skin::DarkGray());
    dotted.setStyle(Qt::DotLine);
    painter.setPen(dotted);
    // The focus rectangle lies two pixels inside the outline, on the face.
    painter.drawRect(outer.adjusted(2, 2, -2, -2));
  }
}

void TsuiButton::keyPressEvent(QKeyEvent* event) {
  // QPushButton leaves Enter to a dialog's default button; here the focused
  // button takes it. Held down, it presses once, as Space does.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keypad Enter carries KeypadModifier, and masking it out lets it count as plain. Enter with
  // Ctrl, Shift or Alt goes to QPushButton.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (enter && plain) {
    // Auto-repeated presses are still accepted, so they do not reach QPushButton or the parent.
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}
