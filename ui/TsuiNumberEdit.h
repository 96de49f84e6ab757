#pragma once
// A one-line edit that holds a number. Its text and its Value follow each
// other: every change of the text is read into Value before OnChange is
// raised, setting Value rewrites the text in the Mask's format, and typing is
// limited to what a number in that format can hold. What the OnChange
// handlers throw goes to the application's error report.

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <optional>

#include "ui/bordered.h"

class TsuiNumberEdit : public Bordered<QLineEdit> {
  Q_OBJECT
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
  Q_PROPERTY(int AutoSelectSigns READ AutoSelectSigns WRITE SetAutoSelectSigns)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)

 public:
  explicit TsuiNumberEdit(QWidget* parent = nullptr);

  // The number last read from the text (or set). Text that is empty, a lone
  // minus sign or not a number leaves it as it was.
  double Value() const { return m_value; }
  // Stores `value` and shows it in the Mask's format; where that changes the
  // text, the text is read back, so Value ends equal to the number shown,
  // and OnChange is raised. A value that is not finite cannot be shown and
  // is ignored.
  void SetValue(double value);

  // "0.00": two decimals and a decimal separator may be typed; "0": whole
  // numbers. A "-" anywhere in the mask allows a minus sign.
  QString Mask() const { return m_mask; }
  void SetMask(const QString& mask);

  // How many characters at the end of the text are selected when the edit
  // is entered or clicked.
  int AutoSelectSigns() const { return m_autoSelectSigns; }
  void SetAutoSelectSigns(int count);

  QString Text() const { return text(); }
  void SetText(const QString& text) { setText(text); }

  // The background: the palette's base colour, under black text.
  QColor Color() const { return palette().color(QPalette::Base); }
  void SetColor(const QColor& color);

  // `value` in the Mask's format, in the edit's locale.
  QString Format(double value) const;
  // The text as a number, group separators ignored; nothing when it is not a
  // finite number.
  std::optional<double> Parse(const QString& text) const;

 signals:
  void OnChange();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ReadText(const QString& text);
  // Raises OnChange; what its handlers throw is reported here.
  void RaiseOnChange();
  bool AcceptsCharacter(const QString& character) const;
  void SelectLastSigns();
  int Decimals() const;

  double m_value = 0.0;
  QString m_mask = QStringLiteral("0.00");
  int m_autoSelectSigns = 2;
};
