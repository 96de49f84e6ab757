#include "ui/TsuiNumberEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "ui/report_handler_errors.h"
#include "ui/TApplication.h"

namespace {

bool IsLoneMinus(const QString& text, const QLocale& locale) {
  return text == QLatin1String("-") || text == locale.negativeSign();
}

}  // namespace

TsuiNumberEdit::TsuiNumberEdit(QWidget* parent) : Bordered(parent) {
  setFrame(false);  // the skin draws its own one-pixel border
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextMargins(2, 0, 2, 0);
  SetColor(Qt::white);
  setText(Format(m_value));
  connect(this, &QLineEdit::textChanged, this, &TsuiNumberEdit::ReadText);
}

void TsuiNumberEdit::SetValue(double value) {
  if (!std::isfinite(value)) return;
  m_value = value;
  const QString shown = Format(value);
  if (shown != text()) setText(shown);
}

void TsuiNumberEdit::SetMask(const QString& mask) {
  m_mask = mask;
  const QString shown = Format(m_value);
  if (shown != text()) setText(shown);
}

void TsuiNumberEdit::SetAutoSelectSigns(int count) { m_autoSelectSigns = count < 0 ? 0 : count; }

void TsuiNumberEdit::SetColor(const QColor& color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, color);
  pal.setColor(QPalette::Window, color);
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);
  update();
}

int TsuiNumberEdit::Decimals() const {
  const qsizetype point = m_mask.indexOf(QLatin1Char('.'));
  if (point < 0) return 0;
  int decimals = 0;
  for (qsizetype i = point + 1; i < m_mask.size(); ++i) {
    const QChar c = m_mask.at(i);
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) ++decimals;
  }
  return decimals;
}

QString TsuiNumberEdit::Format(double value) const {
  QLocale shown = locale();
  // The mask has no thousands separator, so none is shown.
  shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
  return shown.toString(value, 'f', Decimals());
}

std::optional<double> TsuiNumberEdit::Parse(const QString& text) const {
  const QLocale loc = locale();
  QString plain = text;
  const QString group = loc.groupSeparator();
  if (!group.isEmpty()) plain.remove(group);
  bool ok = false;
  const double number = loc.toDouble(plain, &ok);
  // "inf" and "nan" read as numbers but are none that the module or the
  // clamps can work with.
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

void TsuiNumberEdit::ReadText(const QString& current) {
  if (current.isEmpty() || IsLoneMinus(current, locale())) {
    // Half-typed: keep the last number until the text means one again.
    RaiseOnChange();
    return;
  }
  if (const std::optional<double> number = Parse(current)) {
    m_value = *number;
    RaiseOnChange();
    return;
  }
  // Not a number (a lone decimal separator, pasted letters): put the last
  // valid number back, which raises OnChange for it, then tell the user.
  const QString rejected = current;
  setText(Format(m_value));
  TApplication::ShowException(QStringLiteral("'%1' is not a valid floating point value").arg(rejected));
}

void TsuiNumberEdit::RaiseOnChange() {
  ReportHandlerErrors([this] { emit OnChange(); });
}

bool TsuiNumberEdit::AcceptsCharacter(const QString& character) const {
  if (character.size() == 1 && character.at(0) >= QLatin1Char('0') &&
      character.at(0) <= QLatin1Char('9')) {
    return true;
  }
  const QLocale loc = locale();
  if (character == loc.decimalPoint() && m_mask.contains(QLatin1Char('.'))) {
    // Once only; a separator inside the selection is about to be replaced.
    QString kept = text();
    if (hasSelectedText()) kept.remove(selectionStart(), selectedText().size());
    return !kept.contains(loc.decimalPoint());
  }
  if ((character == QLatin1String("-") || character == loc.negativeSign()) &&
      m_mask.contains(QLatin1Char('-'))) {
    return true;
  }
  return false;
}

void TsuiNumberEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool isCharacter =
      !typed.isEmpty() && typed.at(0).isPrint() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  // Editing and moving keys (backspace, delete, arrows, shortcuts such as
  // paste) are the line edit's; pasted text is checked when it changes the text.
  if (!isCharacter || AcceptsCharacter(typed)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QApplication::beep();
  event->accept();
}

void TsuiNumberEdit::SelectLastSigns() {
  const int length = static_cast<int>(text().size());
  const int count = m_autoSelectSigns < length ? m_autoSelectSigns : length;
  if (count > 0) {
    setSelection(length - count, count);
  } else {
    deselect();
    setCursorPosition(length);
  }
}

void TsuiNumberEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  SelectLastSigns();
}

void TsuiNumberEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // A plain click; a drag or a double click keeps the selection it made.
  if (event->button() == Qt::LeftButton && !hasSelectedText()) SelectLastSigns();
}

void TsuiNumberEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Only leaving for another control counts: a message box or another
  // application taking the focus does not end the editing.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
    return;
  }
  if (text().isEmpty() || IsLoneMinus(text(), locale())) setText(QStringLiteral("0"));
  const QString shown = Format(m_value);
  if (shown != text()) setText(shown);
}

void TsuiNumberEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  DrawBorder(painter, rect());
}
