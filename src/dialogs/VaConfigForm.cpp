/*
 * Builds the port configuration form: small helpers create each label, list, button and radio
 * group with the form as owner and parent, and set its name, bounds, caption and tab order; the
 * constructor places them. BAUDRATESChange then keeps the user rate field visible only while the
 * list's first entry is chosen.
 */
#include "VaConfigDialog.h"

#include <QRect>

#include <string>
#include <vector>

namespace {

TLabel* MakeLabel(TForm* Form, const char* Name, const std::string& Caption, int Left, int Top, int Width, int Height)
{
    auto* label = new TLabel(Form);
    label->SetName(Name);
    label->SetParent(Form);
    label->SetBounds(Left, Top, Width, Height);
    label->SetCaption(Caption);
    return label;
}

TComboBox* MakeComboBox(TForm* Form, const char* Name, int Left, int Top, int TabOrder)
{
    auto* box = new TComboBox(Form);
    box->SetName(Name);
    box->SetParent(Form);
    box->SetBounds(Left, Top, 145, 21);
    box->SetTabOrder(TabOrder);
    return box;
}

TButton* MakeButton(TForm* Form, const char* Name, const std::string& Caption, int Left, TModalResult Result,
                    int TabOrder)
{
    auto* button = new TButton(Form);
    button->SetName(Name);
    button->SetParent(Form);
    // Both buttons sit at top 235 with a 75 by 25 size, ending at 260 inside the 269-high client
    // area.
    button->SetBounds(Left, 235, 75, 25);
    button->SetCaption(Caption);
    // The value ShowModal returns when this button closes the form, which Execute compares with
    // mrOk.
    button->SetModalResult(Result);
    button->SetTabOrder(TabOrder);
    return button;
}

// The order of Items fixes each entry's index, which WriteSettings casts straight to the port's
// enum, so reordering them changes what is written.
TRadioGroup* MakeRadioGroup(TForm* Form, const char* Name, const std::string& Caption, QRect Bounds,
                            const std::vector<std::string>& Items, int Columns, int TabOrder)
{
    auto* group = new TRadioGroup(Form);
    group->SetName(Name);
    group->SetParent(Form);
    group->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
    group->SetCaption(Caption);
    group->SetColumns(Columns);
    group->SetItems(Items);
    group->SetTabOrder(TabOrder);
    return group;
}

} // namespace

TVaConfigForm::TVaConfigForm(TComponent* AOwner) : TForm(AOwner, bsDialog)
{
    SetName("VaConfigForm");
    SetCaption("COM port configuration");
    SetPosition(poScreenCenter);
    SetClientSize(405, 269);
    Font().SetName("Tahoma");
    Font().SetHeight(-11);

    Label1 = MakeLabel(this, "Label1", "COM port:", 8, 16, 50, 13);
    COMPORTS = MakeComboBox(this, "COMPORTS", 80, 14, 0);
    Label2 = MakeLabel(this, "Label2", "Baud rate:", 8, 48, 51, 13);
    BAUDRATES = MakeComboBox(this, "BAUDRATES", 80, 46, 1);
    // Routes the list's changes to BAUDRATESChange so the user rate field follows the chosen
    // entry.
    BAUDRATES->OnChange = [this](TObject* Sender) { BAUDRATESChange(Sender); };
    Button1 = MakeButton(this, "Button1", "OK", 238, mrOk, 2);
    Button1->SetDefault(true);
    Button2 = MakeButton(this, "Button2", "Cancel", 320, mrCancel, 3);
    Button2->SetCancel(true);
    PARITYSETTING = MakeRadioGroup(this, "PARITYSETTING", "Parity", {204, 75, 190, 97},
                                   {"None", "Odd", "Even", "Mark", "Space"}, 2, 4);
    STOPBITS = MakeRadioGroup(this, "STOPBITS", "Stop bits", {8, 75, 190, 46}, {"1", "1,5", "2"}, 3, 5);
    // Index 0 is 4 data bits, so the entry index is not the bit count.
    DATABITS = MakeRadioGroup(this, "DATABITS", "Data bits", {8, 127, 190, 46}, {"4", "5", "6", "7", "8"}, 5, 6);
    FLOWSETTING = MakeRadioGroup(this, "FLOWSETTING", "Flow control", {8, 179, 386, 46},
                                 {"None", "DTR/RTS", "Xon/Xoff"}, 3, 7);
    USERBAUDRATE = new TSpinEdit(this);
    USERBAUDRATE->SetName("USERBAUDRATE");
    USERBAUDRATE->SetParent(this);
    USERBAUDRATE->SetBounds(238, 46, 121, 22);
    USERBAUDRATE->SetMinValue(0);
    USERBAUDRATE->SetMaxValue(0);
    USERBAUDRATE->SetValue(0);
    USERBAUDRATE->SetTabOrder(8);

    FinishLoading();
}

void TVaConfigForm::BAUDRATESChange(TObject*)
{
    // Entry 0 is "user" in BaudRateEntries; with nothing selected ItemIndex is -1 and the field
    // hides.
    USERBAUDRATE->SetVisible(BAUDRATES->ItemIndex() == 0);
}
