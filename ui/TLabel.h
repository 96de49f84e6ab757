#pragma once
// Static text of a fixed size: the text is drawn from the top left corner and
// the label never resizes itself. Without a Color it is transparent.

#include <QColor>
#include <QLabel>
#include <QString>

class TLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)

 public:
  explicit TLabel(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  QColor Color() const { return color_; }
  // A valid colour fills the label's rectangle; an invalid one makes it
  // transparent again.
  void SetColor(const QColor& color);

 private:
  QColor color_;
};
