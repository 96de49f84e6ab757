#include "ui/TsuiComboBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QScreen>
#include <QStyledItemDelegate>

#include "ui/skin.h"

namespace {

// Gives every item of the opened list the list's fixed item height.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(const TsuiComboBox* list, QObject* parent)
      : QStyledItemDelegate(parent), m_list(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(m_list->ItemHeight());
    return size;
  }

 private:
  const TsuiComboBox* m_list;
};

}  // namespace

TsuiComboBox::TsuiComboBox(QWidget* parent) : Bordered(parent) {
  setEditable(false);
  setItemDelegate(new FixedHeightDelegate(this, this));
  UpdateListPalette();
}

void TsuiComboBox::SetItemIndex(int index) {
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

QString TsuiComboBox::Text() const { return currentIndex() < 0 ? QString() : currentText(); }

QStringList TsuiComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  return items;
}

void TsuiComboBox::SetColor(const QColor& color) {
  m_color = color;
  UpdateListPalette();
  update();
}

void TsuiComboBox::SetArrowColor(const QColor& color) {
  m_arrowColor = color;
  update();
}

void TsuiComboBox::SetButtonColor(const QColor& color) {
  m_buttonColor = color;
  update();
}

void TsuiComboBox::SetItemHeight(int pixels) {
  m_itemHeight = pixels > 0 ? pixels : 1;
  view()->doItemsLayout();
}

void TsuiComboBox::UpdateListPalette() {
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Base, m_color);
  pal.setColor(QPalette::Window, m_color);
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::Highlight, skin::Navy());
  pal.setColor(QPalette::HighlightedText, Qt::white);
  view()->setPalette(pal);
}

void TsuiComboBox::showPopup() {
  view()->setFont(font());
  QComboBox::showPopup();
  // A drop-down list opens below itself (above when the screen ends there),
  // not centred on the selected item as some styles place it.
  QWidget* popup = view()->window();
  if (popup == window()) return;
  QPoint topLeft = mapToGlobal(QPoint(0, height()));
  if (const QScreen* shownOn = screen()) {
    if (topLeft.y() + popup->height() > shownOn->availableGeometry().bottom() + 1) {
      topLeft = mapToGlobal(QPoint(0, -popup->height()));
    }
  }
  popup->move(topLeft);
}

QRect TsuiComboBox::ButtonRect() const {
  return {width() - 1 - kButtonWidth, 1, kButtonWidth, height() - 2};
}

QRect TsuiComboBox::TextRect() const {
  // From one pixel inside the border up to the button: the lists are narrow
  // (57 pixels for "COM255"), so no pixel is spent on a margin at the right.
  const int left = 2;
  return {left, 2, ButtonRect().left() - left, height() - 4};
}

QString TsuiComboBox::ShownText() const {
  return fontMetrics().elidedText(Text(), Qt::ElideRight, TextRect().width());
}

QColor TsuiComboBox::DisabledColor() const {
  // Half way to a light grey: still the list's hue, plainly not active, and
  // light enough for the dark grey text.
  const QColor grey = skin::Silver();
  return QColor((m_color.red() + grey.red()) / 2, (m_color.green() + grey.green()) / 2,
                (m_color.blue() + grey.blue()) / 2);
}

void TsuiComboBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect outer = rect();
  const bool enabled = isEnabled();
  painter.fillRect(outer, enabled ? m_color : DisabledColor());

  const QRect button = ButtonRect();
  painter.fillRect(button, m_buttonColor);
  // A small filled arrow pointing down, centred on the button.
  const QPoint centre = button.center();
  const QPolygon arrow({QPoint(centre.x() - 3, centre.y() - 1), QPoint(centre.x() + 3, centre.y() - 1),
                        QPoint(centre.x(), centre.y() + 2)});
  const QColor arrowColor = enabled ? m_arrowColor : skin::Gray();
  painter.setPen(arrowColor);
  painter.setBrush(arrowColor);
  painter.drawPolygon(arrow);
  painter.setBrush(Qt::NoBrush);

  // The selected text; a focused list shows it highlighted, as a pick-only
  // list does.
  const QRect textArea = TextRect();
  QColor textColor = enabled ? QColor(Qt::black) : skin::DarkGray();
  if (hasFocus() && enabled && !view()->isVisible()) {
    painter.fillRect(textArea, skin::Navy());
    textColor = Qt::white;
  }
  painter.setPen(textColor);
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, ShownText());

  DrawBorder(painter, outer);
}
