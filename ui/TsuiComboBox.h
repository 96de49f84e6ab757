#pragma once
// A pick-only drop-down list: the user chooses one of its items and cannot
// type a text of their own. No item may be selected (ItemIndex -1).

#include <QColor>
#include <QComboBox>
#include <QString>
#include <QStringList>

#include "ui/bordered.h"
#include "ui/skin.h"

class TsuiComboBox : public Bordered<QComboBox> {
  Q_OBJECT
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
  Q_PROPERTY(QColor ArrowColor READ ArrowColor WRITE SetArrowColor)
  Q_PROPERTY(QColor ButtonColor READ ButtonColor WRITE SetButtonColor)
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

 public:
  explicit TsuiComboBox(QWidget* parent = nullptr);

  // The index of the selected item, -1 when none is selected.
  int ItemIndex() const { return currentIndex(); }
  // Selects item `index`; any index outside the list leaves no item selected.
  void SetItemIndex(int index);
  // The selected item's text; empty when no item is selected.
  QString Text() const;
  QStringList Items() const;

  QColor Color() const { return m_color; }
  void SetColor(const QColor& color);
  QColor ArrowColor() const { return m_arrowColor; }
  void SetArrowColor(const QColor& color);
  QColor ButtonColor() const { return m_buttonColor; }
  void SetButtonColor(const QColor& color);
  // Height of one item in the opened list, in pixels.
  int ItemHeight() const { return m_itemHeight; }
  void SetItemHeight(int pixels);

  // Width of the drop-down button: just room for its arrow, so that the
  // narrow lists show all of "COM255".
  static constexpr int kButtonWidth = 9;

  // Where the drop-down button is drawn.
  QRect ButtonRect() const;
  // Where the selected text is drawn, between the border and the button.
  QRect TextRect() const;
  // The selected text as drawn: cut with "..." where it is wider than
  // TextRect.
  QString ShownText() const;
  // The background while disabled: the list's colour muted, under dark grey
  // text and a grey arrow.
  QColor DisabledColor() const;

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateListPalette();

  QColor m_color = Qt::white;
  QColor m_arrowColor = Qt::black;
  QColor m_buttonColor = skin::Surface();
  int m_itemHeight = 13;
};
