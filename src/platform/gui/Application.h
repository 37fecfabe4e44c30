#pragma once

#include "ModalResult.h"
#include "platform/core/Classes.h"

#include <functional>
#include <memory>
#include <string>

class QApplication;
class TForm;
class TSaveDialog;

inline constexpr unsigned MB_OK = 0x00000000;
inline constexpr unsigned MB_ICONSTOP = 0x00000010;
inline constexpr int IDOK = 1;

// The application object: owns the Qt application and the forms, runs the message
// loop, shows message boxes and is the central exception handler. One per program,
// reachable as Application while it lives.
class TApplication : public TComponent {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize();
    bool MainFormOnTaskBar() const noexcept { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool Value) noexcept { FMainFormOnTaskBar = Value; }

    // Creates a form owned by the application; the first becomes the main form.
    template <typename Form>
    void CreateForm(Form*& Reference)
    {
        Reference = new Form(this);
        if (!FMainForm)
            FMainForm = Reference;
    }

    TForm* MainForm() const noexcept { return FMainForm; }
    const std::string& Title() const noexcept { return FTitle; }
    void SetTitle(std::string Value) { FTitle = std::move(Value); }

    // Shows the main form and runs the message loop until the main form closes.
    void Run();
    void Terminate();

    // A modal message box; returns the button pressed (IDOK for the OK button). A
    // Detail that is not empty is shown behind the box's "Show Details..." button.
    int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags,
                   const std::string& Detail = {});
    // Shows the message of the exception being handled (call it inside a catch).
    void HandleException(TObject* Sender);

    // Shows an exception's message as the central handler does.
    void ShowException(const std::string& Message);

    // Takes the place of the system beep while set: tests count beeps here.
    std::function<void(unsigned Type)> BeepHook;

    // Takes the place of every message box while set: tests answer them here (the
    // detail text is not passed).
    std::function<int(const std::string& Text, const std::string& Caption, unsigned Flags)> MessageBoxHook;

    // Takes the place of the user in every modal form while set: called with the form
    // shown, it does what the user would (sets values, presses buttons or keys) and
    // returns the result, or mrNone for the result the form's buttons and keys set
    // (Cancel when none did). No event loop runs meanwhile.
    std::function<TModalResult(TForm& Form)> ModalFormHook;

    // Takes the place of every file chooser while set: tests set the dialog's file
    // name and check box here and return whether the user confirmed.
    std::function<bool(TSaveDialog& Dialog)> SaveDialogHook;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<QApplication> FOwnedApplication;
    TForm* FMainForm = nullptr;
    bool FMainFormOnTaskBar = false;
    std::string FTitle = "Talmorin Terminal";
};

extern TApplication* Application;

// The system's default sound for Type (MB_OK).
void MessageBeep(unsigned Type);
