/*
 * Builds a form's Qt window and runs its life. MakeWindow picks a QDialog-based DialogWindow for a
 * dialog border and a plain QWidget otherwise. Both are linked back through FormLink, so a close
 * by the user reaches WidgetClosed, which ends the application for the main form. ShowModal runs
 * the dialog's event loop, or the application's ModalFormHook, and SetModalResult ends it through
 * QDialog::done. Enter and Escape are answered by scanning the owned TButtons for their default
 * and cancel flags, and FinishLoading chains the tab order before calling Loaded.
 */
#include "Forms.h"

#include "Application.h"
#include "platform/core/Exceptions.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

// The form behind a window, forgotten when the form goes first.
class FormLink {
public:
    explicit FormLink(TForm* Form) : FForm(Form) {}
    virtual ~FormLink() = default;
    // The form's destructor calls this, so a close arriving later reaches no form.
    void Detach() noexcept { FForm = nullptr; }

protected:
    void Closed() const
    {
        if (FForm)
            FForm->WidgetClosed();
    }

    TForm* FForm;
};

// The form's window: tells the form when the user closes it. Base is QWidget for a
// sizeable form and QDialog for a dialog.
template <typename Base>
class FormWindow : public Base, public FormLink {
public:
    explicit FormWindow(TForm* Form) : FormLink(Form) {}

protected:
    void closeEvent(QCloseEvent* Event) override
    {
        // Only a close that the base accepted tells the form.
        Base::closeEvent(Event);
        if (Event->isAccepted())
            Closed();
    }
};

// A dialog window: Escape presses the form's cancel button, the close box gives
// Cancel while the form is shown modally. Enter is QDialog's: the default button.
class DialogWindow : public FormWindow<QDialog> {
public:
    using FormWindow::FormWindow;

    void reject() override
    {
        // While modal, a reject (the close box, for one) becomes mrCancel, which SetModalResult
        // passes to done. Otherwise QDialog's own reject hides the window.
        if (FForm && FForm->ShowingModal())
            FForm->SetModalResult(mrCancel);
        else
            QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
            // Escape never reaches QDialog's own handling. Without a visible, enabled cancel
            // button it is ignored, so it passes on to the parent.
            if (!FForm || !FForm->PressCancelButton())
                Event->ignore();
            return;
        }
        QDialog::keyPressEvent(Event);
    }
};

namespace {

QWidget* MakeWindow(TForm* Form, TFormBorderStyle BorderStyle)
{
    // Called from the base initializer with a form still under construction; the windows only
    // store the pointer.
    if (BorderStyle == bsDialog)
        return new DialogWindow(Form);
    return new FormWindow<QWidget>(Form);
}

} // namespace

TForm::TForm(TComponent* AOwner, TFormBorderStyle BorderStyle)
    : TWinControl(AOwner, MakeWindow(this, BorderStyle)), FBorderStyle(BorderStyle)
{
    Font().SetName("Tahoma");
    Font().SetHeight(-11);
    FontChanged();
    SetParentFont(false);
}

TForm::~TForm()
{
    Destroying();
    // Unhooked first, so a close during teardown cannot reach a half-destroyed form.
    if (auto* window = dynamic_cast<FormLink*>(Widget()))
        window->Detach();
    // Controls are collected before any deletion, because removing components changes the indices.
    std::vector<TComponent*> controls;
    for (int i = 0; i < ComponentCount(); ++i)
        if (dynamic_cast<TControl*>(Components(i)))
            controls.push_back(Components(i));
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        // Each control is removed from the list before it is deleted, last one first. The
        // remaining components then go through DestroyComponents.
        RemoveComponent(*it);
        delete *it;
    }
    DestroyComponents();
}

std::string TForm::Caption() const
{
    return Widget()->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& Value)
{
    Widget()->setWindowTitle(QString::fromStdString(Value));
}

void TForm::SetClientSize(int AWidth, int AHeight)
{
    // A dialog border fixes both the minimum and the maximum size, so the user cannot resize it.
    if (FBorderStyle == bsDialog)
        Widget()->setFixedSize(AWidth, AHeight);
    else
        Widget()->resize(AWidth, AHeight);
}

int TForm::ClientWidth() const
{
    return Widget()->width();
}

int TForm::ClientHeight() const
{
    return Widget()->height();
}

void TForm::SetIcon(const QIcon& Icon)
{
    Widget()->setWindowIcon(Icon);
}

void TForm::Show()
{
    Widget()->show();
}

void TForm::Close()
{
    Widget()->close();
}

TModalResult TForm::ShowModal()
{
    auto* dialog = dynamic_cast<QDialog*>(Widget());
    if (!dialog)
        throw Exception("Cannot show a sizeable form modally");
    // The result is reset so that a result left from an earlier showing is not returned.
    FModalResult = mrNone;
    if (FPosition == poScreenCenter)
        CenterOnScreen();
    FShowingModal = true;
    // However the showing ends, also by an exception, the form is hidden and modeless.
    struct Ending {
        TForm* Form;
        QDialog* Dialog;
        ~Ending()
        {
            Form->FShowingModal = false;
            Dialog->hide();
        }
    } ending{this, dialog};
    if (Application && Application->ModalFormHook) {
        // With the hook, the dialog is shown application-modal without a nested loop. A hook
        // result of mrNone keeps any result that was set while it ran.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        if (const TModalResult result = Application->ModalFormHook(*this); result != mrNone)
            FModalResult = result;
    } else {
        dialog->exec();
    }
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    return FModalResult;
}

void TForm::SetModalResult(TModalResult Value)
{
    FModalResult = Value;
    if (FShowingModal && Value != mrNone)
        static_cast<QDialog*>(Widget())->done(Value);
}

bool TForm::WantsDialogKey(int QtKey) const
{
    const bool enter = QtKey == Qt::Key_Return || QtKey == Qt::Key_Enter;
    if (!enter && QtKey != Qt::Key_Escape)
        return false;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* button = dynamic_cast<TButton*>(Components(i));
        // One visible, enabled button is enough: a Default button for Enter, a Cancel button for
        // Escape.
        if (button && button->Visible() && button->Widget()->isEnabled() &&
            (enter ? button->Default() : button->Cancel()))
            return true;
    }
    return false;
}

bool TForm::PressCancelButton()
{
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* button = dynamic_cast<TButton*>(Components(i));
        // The first matching button in component order is clicked.
        if (button && button->Cancel() && button->Visible() && button->Widget()->isEnabled()) {
            button->Click();
            return true;
        }
    }
    return false;
}

void TForm::CenterOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Widget()->move(screen->availableGeometry().center() - Widget()->rect().center());
}

void TForm::BeginFormLoading()
{
    BeginLoading();
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->BeginLoading();
}

void TForm::FinishLoading()
{
    ApplyTabOrder();
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->Loaded();
    Loaded();
}

void TForm::ApplyTabOrder()
{
    std::vector<TControl*> controls;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        // Only direct children with a TabOrder of 0 or more and a widget take part. stable_sort
        // keeps creation order among equal TabOrders.
        if (control && control->Parent() == this && control->TabOrder() >= 0 && control->Widget())
            controls.push_back(control);
    }
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    // Each adjacent pair is linked, so the focus follows the sorted chain.
    for (std::size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1]->Widget(), controls[i]->Widget());
}

void TForm::WidgetClosed()
{
    // Closing the main form ends the application.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

TForm* GetParentForm(TControl* Control)
{
    // The walk starts with Control itself, so a form passed in is returned as it is.
    for (TControl* control = Control; control; control = control->Parent())
        if (auto* form = dynamic_cast<TForm*>(control))
            return form;
    return nullptr;
}
