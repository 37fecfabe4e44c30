#pragma once

#include "Controls.h"
#include "ModalResult.h"

#include <string>

class QIcon;

// bsDialog: a fixed-size dialog window that can be shown modally.
enum TFormBorderStyle { bsSizeable, bsDialog };
// poScreenCenter: centred on the screen when shown; otherwise where the system puts it.
enum TPosition { poDefaultPosOnly, poScreenCenter };

// A window. A form's constructor builds its stored description: it creates the
// components in stored order, sets their properties, resolves their references, and
// ends with FinishLoading, which calls Loaded on each.
class TForm : public TWinControl {
public:
    // The border decides the window's kind, so it is given at construction.
    explicit TForm(TComponent* AOwner, TFormBorderStyle BorderStyle = bsSizeable);
    // Destroys the visual controls first, then the other components, each group last
    // one first, while the form is still whole.
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // A dialog border keeps the client size fixed.
    void SetClientSize(int AWidth, int AHeight);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetIcon(const QIcon& Icon);
    TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
    TPosition Position() const noexcept { return FPosition; }
    void SetPosition(TPosition Value) noexcept { FPosition = Value; }

    void Show();
    void Close();

    // Shows a dialog-border form modally until its modal result is set (a button with
    // a modal result, Enter for the default button, Escape for the cancel button, the
    // close box for Cancel) and returns that result. The application's ModalFormHook,
    // when set, takes the place of the user. Raises for a sizeable form.
    TModalResult ShowModal();
    bool ShowingModal() const noexcept { return FShowingModal; }
    TModalResult ModalResult() const noexcept { return FModalResult; }
    // A result other than mrNone ends a modal showing.
    void SetModalResult(TModalResult Value);
    // Whether the form itself answers Enter (it has a default button) or Escape (it
    // has a cancel button), as a dialog key before the focused control sees it.
    bool WantsDialogKey(int QtKey) const;

protected:
    // Marks every owned component as loading; the constructor calls it first.
    void BeginFormLoading();
    // Chains the focus order of the form's controls by TabOrder, then calls Loaded on
    // every owned component, in creation order.
    void FinishLoading();

private:
    friend class FormLink;
    friend class DialogWindow;
    void WidgetClosed();
    // Escape: presses the visible, enabled cancel button, if there is one.
    bool PressCancelButton();
    void ApplyTabOrder();
    void CenterOnScreen();

    TFormBorderStyle FBorderStyle;
    TPosition FPosition = poDefaultPosOnly;
    TModalResult FModalResult = mrNone;
    bool FShowingModal = false;
};

// The form a control sits on, or nullptr.
TForm* GetParentForm(TControl* Control);
