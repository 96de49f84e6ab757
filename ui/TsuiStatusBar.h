#pragma once
// A status bar of text panels laid out from the left. The panels are
// described by Panels, one "<width> <alignment>" entry each ("120 left",
// "160 center", "60 right"); their texts are set with SetPanelText.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/skin.h"

struct TsuiStatusPanel {
  int Width = 0;
  Qt::Alignment Alignment = Qt::AlignLeft;
  QString Text;
};

class TsuiStatusBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList Panels READ PanelSpecs WRITE SetPanelSpecs)
  Q_PROPERTY(QColor PanelColor READ PanelColor WRITE SetPanelColor)

 public:
  explicit TsuiStatusBar(QWidget* parent = nullptr);

  // Replaces the panels; their texts start empty. A width that does not read
  // as a number counts as 0; an unknown alignment as left.
  void SetPanelSpecs(const QStringList& specs);
  QStringList PanelSpecs() const;

  int PanelCount() const { return static_cast<int>(m_panels.size()); }
  // Panel `index`; an index outside the bar gives an empty panel.
  TsuiStatusPanel Panel(int index) const;
  QString PanelText(int index) const { return Panel(index).Text; }
  // Sets the text of panel `index`; an index outside the bar changes nothing.
  void SetPanelText(int index, const QString& text);
  // Where panel `index` is drawn (an empty rectangle outside the bar).
  QRect PanelRect(int index) const;

  QColor PanelColor() const { return m_panelColor; }
  void SetPanelColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<TsuiStatusPanel> m_panels;
  QColor m_panelColor = skin::Surface();
};
