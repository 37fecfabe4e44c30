#pragma once

#include "Graphics.h"
#include "ModalResult.h"
#include "platform/core/Classes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class TPopupMenu;
class TWinControl;

// A visual component: a component that holds a Qt widget. The control owns its
// widget; geometry is in pixels at 96 dots per inch, as forms store it.
class TControl : public TComponent {
public:
    ~TControl() override;

    QWidget* Widget() const noexcept { return FWidget; }

    TWinControl* Parent() const noexcept { return FParent; }
    void SetParent(TWinControl* Value);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    // A size the control refuses (CanResize) leaves its size as it was; the position
    // still moves.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

    TFont& Font() noexcept { return FFont; }
    // Applies Font to the widget; the font calls it on every change.
    void FontChanged();
    bool ParentFont() const noexcept { return FParentFont; }
    void SetParentFont(bool Value);

    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);

    // The control's own visibility, whether or not its window is shown yet.
    bool Visible() const;
    void SetVisible(bool Value);
    int TabOrder() const noexcept { return FTabOrder; }
    void SetTabOrder(int Value);

    // The menu that the right mouse button brings up over the control; none by default.
    TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    TNotifyEvent OnClick;

protected:
    TControl(TComponent* AOwner, QWidget* Widget);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Asked before every change of size; may adjust the proposal or refuse it.
    virtual bool CanResize(int& NewWidth, int& NewHeight);

    // Runs a user event so that an exception reaches the central handler instead of
    // unwinding through Qt.
    void Guarded(const std::function<void()>& Event);

    // Brings up the popup menu with its corner at control pixel At, if there is one.
    void PopupMenuAt(const QPoint& At);

private:
    QPointer<QWidget> FWidget;
    TWinControl* FParent = nullptr;
    TFont FFont;
    bool FParentFont = true;
    TColor FColor = clBtnFace;
    int FTabOrder = -1;
    TPopupMenu* FPopupMenu = nullptr;
};

// A control that can hold other controls.
class TWinControl : public TControl {
protected:
    using TControl::TControl;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // Presses the button as a click of the user would: gives the form the button's
    // modal result, then runs OnClick.
    void Click();

    TModalResult ModalResult() const noexcept { return FModalResult; }
    void SetModalResult(TModalResult Value) noexcept { FModalResult = Value; }
    // The default button is pressed by Enter anywhere in its dialog.
    bool Default() const;
    void SetDefault(bool Value);
    // The cancel button is pressed by Escape anywhere in its dialog.
    bool Cancel() const noexcept { return FCancel; }
    void SetCancel(bool Value) noexcept { FCancel = Value; }

private:
    TModalResult FModalResult = mrNone;
    bool FCancel = false;
};

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    std::string Caption() const;
    // With AutoSize (the default) the label takes the size of its text.
    void SetCaption(const std::string& Value);
    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool Value);

private:
    bool FAutoSize = true;
};

class QImage;

class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    void SetPicture(const QImage& Picture);
    const QImage& Picture() const;

private:
    std::unique_ptr<QImage> FPicture;
};
