// The terminal pane's context menu entries for NMEA: the sentence monitor, the field
// that sends a sentence and the switch of the marks on faulty sentences.
#include "Unit1.h"

#include <QAction>
#include <QMenu>

void TForm1::CreateNmeaMenu()
{
    PopupMenu1->Menu()->addSeparator();
    NmeaSentences1 = new TMenuItem(PopupMenu1);
    NmeaSentences1->SetName("NmeaSentences1");
    NmeaSentences1->SetCaption("&NMEA sentences\u2026");
    NmeaSentences1->OnClick = [this](TObject* Sender) { NmeaSentences1Click(Sender); };

    SendNmea1 = new TMenuItem(PopupMenu1);
    SendNmea1->SetName("SendNmea1");
    SendNmea1->SetCaption("S&end NMEA\u2026");
    SendNmea1->OnClick = [this](TObject* Sender) { SendNmea1Click(Sender); };
    // The shortcut works wherever the focus is in the main window, menu shown or not.
    SendNmea1->SetShortCut(ShortCut('S', TShiftState().Include(ssCtrl).Include(ssShift)));
    Widget()->addAction(SendNmea1->Action());

    MarkNmeaErrors1 = AddPaneMenuItem("MarkNmeaErrors1", "Mar&k NMEA errors", &TForm1::MarkNmeaErrors1Click);
    MarkNmeaErrors1->SetAutoCheck(true);
    MarkNmeaErrors1->SetChecked(true);
}

void TForm1::NmeaSentences1Click(TObject*)
{
    FNmea->ShowMonitor();
}

void TForm1::SendNmea1Click(TObject*)
{
    FNmea->ShowSendField();
}

void TForm1::MarkNmeaErrors1Click(TObject*)
{
    FNmea->Marks().SetEnabled(MarkNmeaErrors1->Checked());
    if (FSettings)
        FSettings->WriteMarkErrors(MarkNmeaErrors1->Checked());
}
