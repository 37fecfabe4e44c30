#include "Forms.h"

#include "Application.h"

#include <QCloseEvent>
#include <QIcon>
#include <QWidget>

#include <vector>

// The form's window: tells the form when the user closes it.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* Form) : FForm(Form) {}
    void Detach() { FForm = nullptr; }

protected:
    void closeEvent(QCloseEvent* Event) override
    {
        QWidget::closeEvent(Event);
        if (FForm && Event->isAccepted())
            FForm->WidgetClosed();
    }

private:
    TForm* FForm;
};

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new FormWidget(this))
{
    Font().SetName("Tahoma");
    Font().SetHeight(-11);
    FontChanged();
    SetParentFont(false);
}

TForm::~TForm()
{
    Destroying();
    static_cast<FormWidget*>(Widget())->Detach();
    std::vector<TComponent*> controls;
    for (int i = 0; i < ComponentCount(); ++i)
        if (dynamic_cast<TControl*>(Components(i)))
            controls.push_back(Components(i));
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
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

void TForm::BeginFormLoading()
{
    BeginLoading();
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->BeginLoading();
}

void TForm::FinishLoading()
{
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->Loaded();
    Loaded();
}

void TForm::WidgetClosed()
{
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}
