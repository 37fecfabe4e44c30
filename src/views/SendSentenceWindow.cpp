/*
 * A tool window that frames what the user types as an NMEA command, shows under the field what
 * will go out, and hands the bytes to OnSend. Each edit runs ShowWhatEnterSends. Enter runs
 * SendLine, which may first ask about a wrong typed checksum, then sends, clears the field and
 * adds the line to the shared SendHistory. FRecalled and FTyped hold the Up and Down position in
 * that history, with FRecalled equal to the history's size meaning the line being typed.
 */
#include "SendSentenceWindow.h"

#include "nmea/Checksum.h"
#include "nmea/Command.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>

namespace views {
namespace {

QString Hex(std::uint8_t Value)
{
    const auto digits = nmea::HexDigits(Value);
    // Gives "*" and two hex digits, such as "*1F".
    return QStringLiteral("*") + QLatin1Char(digits[0]) + QLatin1Char(digits[1]);
}

// The framed line as shown: without its CR LF.
QString Shown(const std::string& Framed)
{
    // Drops the last two bytes, taken to be the CR LF, so Framed must be at least two bytes long.
    return QString::fromLatin1(Framed.data(), static_cast<qsizetype>(Framed.size()) - 2);
}

} // namespace

SendSentenceWindow::SendSentenceWindow(SendHistory& History, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), FHistory(History), FRecalled(History.Lines().size())
{
    setWindowTitle(QStringLiteral("Send NMEA"));
    FField = new QLineEdit(this);
    FField->setPlaceholderText(QStringLiteral("PMTK220,1000"));
    // A sentence is printable ASCII; the line end and the checksum come from here.
    FField->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), FField));
    FField->installEventFilter(this);
    FStatus = new QLabel(this);
    FStatus->setTextFormat(Qt::PlainText);
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FField);
    layout->addWidget(FStatus);
    // The height is what the layout needs; the width is set to 520.
    resize(520, sizeHint().height());

    connect(FField, &QLineEdit::returnPressed, this, [this] { SendLine(); });
    connect(FField, &QLineEdit::textChanged, this, [this] { ShowWhatEnterSends(); });
    // Fills the status before the first edit.
    ShowWhatEnterSends();
}

QString SendSentenceWindow::Status() const
{
    return FStatus->text();
}

void SendSentenceWindow::ShowWhatEnterSends()
{
    const std::string line = FField->text().trimmed().toStdString();
    if (line.empty()) {
        FStatus->setText(QStringLiteral("Enter adds $, the checksum and CR LF, and sends the line."));
        return;
    }
    const auto typed = nmea::TypedChecksumOf(line);
    // Only a typed checksum that disagrees is reported. A right one, or none at all, gets the
    // preview of the framed line.
    if (typed && !typed->Right()) {
        FStatus->setText(QStringLiteral("Checksum %1 typed, computed %2").arg(Hex(typed->Typed), Hex(typed->Computed)));
        return;
    }
    FStatus->setText(QStringLiteral("Enter sends ") + Shown(nmea::FrameCommand(line)));
}

void SendSentenceWindow::SendLine()
{
    const QString line = FField->text().trimmed();
    if (line.isEmpty())
        return;
    const std::string text = line.toStdString();
    const auto typed = nmea::TypedChecksumOf(text);
    // Declining the question sends nothing and leaves the field as typed.
    if (typed && !typed->Right() && !AskToSendWrongChecksum(line))
        return;
    const std::string framed = nmea::FrameCommand(text);
    // A failed send leaves the field and the history as they were; Send has already set the
    // status.
    if (!Send(framed))
        return;
    FTyped.clear();
    FField->clear();
    QString status = QStringLiteral("Sent ") + Shown(framed);
    // The line has already gone by this point, so a history that cannot be written only adds its
    // message to the status.
    try {
        FHistory.Add(line);
    } catch (const std::exception& Error) {
        status += QStringLiteral("; ") + QString::fromStdString(Error.what());
    }
    // Back to the line being typed, which is now empty.
    FRecalled = FHistory.Lines().size();
    FStatus->setText(status);
}

bool SendSentenceWindow::Send(const std::string& Framed)
{
    try {
        // An unset OnSend counts as a closed port, as a false return does. The text of an
        // exception goes into the status.
        if (OnSend && OnSend(Framed))
            return true;
        FStatus->setText(QStringLiteral("Not sent: the port is not open."));
    } catch (const std::exception& Error) {
        FStatus->setText(QStringLiteral("Not sent: ") + QString::fromStdString(Error.what()));
    }
    return false;
}

bool SendSentenceWindow::AskToSendWrongChecksum(const QString& Line)
{
    const auto typed = nmea::TypedChecksumOf(Line.toStdString());
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    QStringLiteral("The line ends with the checksum %1, but its text needs %2.\n\nSend it as typed?")
                        .arg(Hex(typed->Typed), Hex(typed->Computed)),
                    QMessageBox::Cancel, this);
    // Plain text, so the typed line is not read as markup. Cancel is the default button, so
    // pressing Enter alone does not send.
    box.setTextFormat(Qt::PlainText);
    QPushButton* send = box.addButton(QStringLiteral("Send"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Closing the box in any way other than the Send button returns false.
    return box.clickedButton() == send;
}

void SendSentenceWindow::Recall(int Step)
{
    const QStringList& lines = FHistory.Lines();
    // Step -1 goes to an older line. With three lines and FRecalled at 3, Up shows lines[2], and
    // Down from there brings back the saved typed text. A step past either end is ignored.
    const qsizetype to = FRecalled + Step;
    if (to < 0 || to > lines.size())
        return;
    // The line being typed is kept, to come back below the newest sent one.
    if (FRecalled == lines.size())
        FTyped = FField->text();
    FRecalled = to;
    FField->setText(to == lines.size() ? FTyped : lines[to]);
}

bool SendSentenceWindow::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FField && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Recall(key == Qt::Key_Up ? -1 : 1);
            // Consumed, so Up and Down do nothing in the field but recall.
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void SendSentenceWindow::keyPressEvent(QKeyEvent* Event)
{
    // Only a bare Escape closes the window.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

} // namespace views
