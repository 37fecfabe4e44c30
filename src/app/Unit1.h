#pragma once

#include "comm/VaComm.h"
#include "dialogs/VaConfigDialog.h"
#include "terminal/VaTerminal.h"
#include "terminal/VaTerminalEmulation.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

// The main window: heading, logo, maker's notice, the "COM Select" button, the
// terminal pane, the serial port and its configuration dialog.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);

    TVaComm* VaComm1 = nullptr;
    TVaTerminal* VaTerminal1 = nullptr;
    TVaTTYEmulation* VaTTYEmulation1 = nullptr;
    TVaConfigDialog* VaConfigDialog1 = nullptr;
    TButton* Button1 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;

    // "COM Select": close the port, let the user choose its settings, open it again.
    void Button1Click(TObject* Sender);
};

extern TForm1* Form1;
