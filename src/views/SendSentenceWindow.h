#pragma once

#include "SendHistory.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace views {

// "Send NMEA": a small window with a one-line field. The user types "PMTK220,1000"
// or "$PMTK220,1000"; Enter sends "$PMTK220,1000*1F" CR LF. A line that ends with its
// own "*hh" goes as typed, after a question when hh is wrong. Up and Down recall the
// lines sent before; Escape closes the window.
class SendSentenceWindow : public QWidget {
public:
    SendSentenceWindow(SendHistory& History, QWidget* Parent = nullptr);

    // Sends the framed bytes as one write; false when they could not go (no open port).
    std::function<bool(const std::string& Bytes)> OnSend;

    QLineEdit* Field() const { return FField; }
    // What the line below the field says: what Enter will send, or what became of it.
    QString Status() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void SendLine();
    bool Send(const std::string& Framed);
    bool AskToSendWrongChecksum(const QString& Line);
    void Recall(int Step);
    void ShowWhatEnterSends();

    SendHistory& FHistory;
    QLineEdit* FField = nullptr;
    QLabel* FStatus = nullptr;
    // Where Up and Down are in the history; its size for the line being typed.
    qsizetype FRecalled = 0;
    QString FTyped;
};

} // namespace views
