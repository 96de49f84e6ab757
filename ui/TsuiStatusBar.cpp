#include "ui/TsuiStatusBar.h"

#include <QPaintEvent>
#include <QPainter>

#include "ui/skin.h"

namespace {

Qt::Alignment AlignmentFromName(const QString& name) {
  if (name.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0) return Qt::AlignHCenter;
  if (name.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0) return Qt::AlignRight;
  return Qt::AlignLeft;
}

QString NameOfAlignment(Qt::Alignment alignment) {
  if (alignment & Qt::AlignHCenter) return QStringLiteral("center");
  if (alignment & Qt::AlignRight) return QStringLiteral("right");
  return QStringLiteral("left");
}

}  // namespace

TsuiStatusBar::TsuiStatusBar(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel, so what lies beneath is not painted first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TsuiStatusBar::SetPanelSpecs(const QStringList& specs) {
  m_panels.clear();
  for (const QString& spec : specs) {
    const QStringList parts = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TsuiStatusPanel panel;
    if (!parts.isEmpty()) {
      bool ok = false;
      const int width = parts.at(0).toInt(&ok);
      panel.Width = ok && width > 0 ? width : 0;
    }
    if (parts.size() > 1) panel.Alignment = AlignmentFromName(parts.at(1));
    m_panels.append(panel);
  }
  update();
}

QStringList TsuiStatusBar::PanelSpecs() const {
  QStringList specs;
  for (const TsuiStatusPanel& panel : m_panels) {
    specs << QStringLiteral("%1 %2").arg(panel.Width).arg(NameOfAlignment(panel.Alignment));
  }
  return specs;
}

TsuiStatusPanel TsuiStatusBar::Panel(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  return m_panels.at(index);
}

void TsuiStatusBar::SetPanelText(int index, const QString& text) {
  if (index < 0 || index >= PanelCount()) return;
  // The clock is set every second but changes once a minute: an unchanged
  // text costs no repaint.
  if (m_panels.at(index).Text == text) return;
  m_panels[index].Text = text;
  update(PanelRect(index));
}

QRect TsuiStatusBar::PanelRect(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  int left = 0;
  for (int i = 0; i < index; ++i) left += m_panels.at(i).Width;
  // Two pixels between panels and above them, as a sunken panel has.
  return {left, 2, m_panels.at(index).Width - 2, height() - 3};
}

void TsuiStatusBar::SetPanelColor(const QColor& color) {
  m_panelColor = color;
  update();
}

void TsuiStatusBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), m_panelColor);
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect area = PanelRect(i);
    if (area.width() <= 0 || area.height() <= 0) continue;
    // Only the panels asked for are drawn (a new text repaints its panel
    // alone); laying out text is the costly part.
    if (!event->region().intersects(area)) continue;
    // A sunken edge: dark above and left, light below and right.
    painter.setPen(skin::ButtonShadow());
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());

    painter.setPen(Qt::black);
    const QRect textArea = area.adjusted(3, 1, -3, -1);
    const QString shown = fontMetrics().elidedText(m_panels.at(i).Text, Qt::ElideRight, textArea.width());
    painter.drawText(textArea, static_cast<int>(m_panels.at(i).Alignment | Qt::AlignVCenter), shown);
  }
}
