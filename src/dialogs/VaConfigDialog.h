#pragma once

#include <array>
#include <memory>

#include "comm/VaComm.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/RadioGroup.h"
#include "platform/gui/SpinEdit.h"

// The port configuration window "COM port configuration". Each control's entry index
// is the ordinal of the port setting it shows; only the flow control needs mapping.
class TVaConfigForm : public TForm {
public:
    explicit TVaConfigForm(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    TComboBox* COMPORTS = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* BAUDRATES = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TRadioGroup* PARITYSETTING = nullptr;
    TRadioGroup* STOPBITS = nullptr;
    TRadioGroup* DATABITS = nullptr;
    TRadioGroup* FLOWSETTING = nullptr;
    TSpinEdit* USERBAUDRATE = nullptr;

    // Shows the user rate field exactly while "user" is the chosen rate; its value stays.
    void BAUDRATESChange(TObject* Sender);
};

// Edits the settings of one port in a modal TVaConfigForm.
class TVaConfigDialog : public TComponent {
public:
    explicit TVaConfigDialog(TComponent* AOwner);
    ~TVaConfigDialog() override;

    TVaComm* Comm() const noexcept { return FVaComm; }
    // The dialog forgets the port when the port goes, whoever owns it.
    void SetComm(TVaComm* Value);

    // Shows the port's settings and the system's ports; on OK writes port number, rate,
    // user rate, stop bits, data bits, parity and flow control through the port's
    // setters, stopping at the first that raises. Returns the form's modal result.
    // Raises "No TVaComm instance assigned." when there is no port.
    TModalResult Execute();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TVaComm* FVaComm = nullptr;
    // False once the component is gone: a dialog it showed may still be returning.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The entries of the dialog's baud-rate list ("user", "110", ... "256000"); the index
// of an entry is the ordinal of the TVaBaudrate it stands for.
const std::array<const char*, 16>& BaudRateEntries() noexcept;
