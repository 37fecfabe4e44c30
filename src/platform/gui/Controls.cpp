/*
 * Wraps Qt widgets as components. TControl holds its widget through a QPointer, so each accessor
 * falls back to a neutral value once the widget is gone. Font, colour, visibility and geometry
 * changes are passed on to the widget, and CanResize can adjust or veto a new size. A popup menu
 * is tied to the control by free notification and brought up from the widget's context-menu
 * signal. User events run through Guarded so that exceptions reach the central handler.
 */
#include "Controls.h"

#include "Forms.h"
#include "Menus.h"
#include "platform/core/ExceptionHandler.h"

#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

TControl::TControl(TComponent* AOwner, QWidget* Widget) : TComponent(AOwner), FWidget(Widget)
{
    // The font reports each change to FontChanged, which applies it to the widget.
    FFont.OnChange = [this](TObject*) { FontChanged(); };
    // Only sent while a popup menu is set (the policy below).
    QObject::connect(Widget, &QWidget::customContextMenuRequested, Widget, [this](const QPoint& At) { PopupMenuAt(At); });
}

void TControl::PopupMenuAt(const QPoint& At)
{
    if (FPopupMenu && FWidget) {
        FPopupMenu->SetPopupComponent(this);
        const QPoint screen = FWidget->mapToGlobal(At);
        FPopupMenu->Popup(screen.x(), screen.y());
    }
}

TControl::~TControl()
{
    // The QPointer is null when Qt has already deleted the widget with its parent, and deleting
    // null does nothing.
    delete FWidget.data();
}

void TControl::SetParent(TWinControl* Value)
{
    FParent = Value;
    if (FWidget) {
        // Qt hides a widget when it gets a new parent, so it is shown again whenever there is one.
        FWidget->setParent(Value ? Value->Widget() : nullptr);
        if (Value)
            FWidget->show();
    }
}

int TControl::Left() const
{
    return FWidget ? FWidget->x() : 0;
}

int TControl::Top() const
{
    return FWidget ? FWidget->y() : 0;
}

int TControl::Width() const
{
    return FWidget ? FWidget->width() : 0;
}

int TControl::Height() const
{
    return FWidget ? FWidget->height() : 0;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!FWidget)
        return;
    // CanResize may change AWidth and AHeight in place, and the changed values are then used; it
    // is not asked when the size stays the same.
    if ((AWidth != Width() || AHeight != Height()) && !CanResize(AWidth, AHeight)) {
        AWidth = Width();
        AHeight = Height();
    }
    FWidget->setGeometry(ALeft, ATop, AWidth, AHeight);
}

bool TControl::CanResize(int&, int&)
{
    return true;
}

void TControl::FontChanged()
{
    // Setting a font of its own stops the control from following its parent's font.
    FParentFont = false;
    if (FWidget) {
        FWidget->setFont(FFont.ToQFont());
        QPalette palette = FWidget->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(FFont.Color()));
        palette.setColor(QPalette::ButtonText, ColorToQColor(FFont.Color()));
        FWidget->setPalette(palette);
    }
}

void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    // Only turning ParentFont on resets the widget's font; turning it off keeps the current font.
    if (Value && FWidget)
        FWidget->setFont(QFont());
}

void TControl::SetColor(TColor Value)
{
    FColor = Value;
    if (!FWidget)
        return;
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Value));
    FWidget->setPalette(palette);
    // Without auto-fill, the widget does not paint its Window colour.
    FWidget->setAutoFillBackground(true);
}

bool TControl::Visible() const
{
    return FWidget && !FWidget->isHidden();
}

void TControl::SetVisible(bool Value)
{
    if (FWidget)
        FWidget->setVisible(Value);
}

void TControl::SetTabOrder(int Value)
{
    FTabOrder = Value;
}

void TControl::SetPopupMenu(TPopupMenu* Value)
{
    // The old menu's notification is removed so that it no longer reports to this control.
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value)
        Value->FreeNotification(this);
    if (FWidget)
        FWidget->setContextMenuPolicy(Value ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    // When the menu is destroyed, SetPopupMenu clears the pointer and restores the default
    // context-menu policy.
    if (Operation == opRemove && AComponent && AComponent == FPopupMenu)
        SetPopupMenu(nullptr);
    TComponent::Notification(AComponent, Operation);
}

void TControl::Guarded(const std::function<void()>& Event)
{
    try {
        Event();
    } catch (...) {
        platform::HandleException(this);
    }
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton)
{
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, [this] { Click(); });
}

std::string TButton::Caption() const
{
    return static_cast<QPushButton*>(Widget())->text().toStdString();
}

void TButton::SetCaption(const std::string& Value)
{
    static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(Value));
}

void TButton::Click()
{
    // The form receives the modal result before OnClick runs; without a parent form, only OnClick
    // runs.
    if (TForm* form = GetParentForm(this))
        form->SetModalResult(FModalResult);
    if (OnClick)
        Guarded([this] { OnClick(this); });
}

bool TButton::Default() const
{
    return static_cast<QPushButton*>(Widget())->isDefault();
}

void TButton::SetDefault(bool Value)
{
    static_cast<QPushButton*>(Widget())->setDefault(Value);
}

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {}

std::string TLabel::Caption() const
{
    return static_cast<QLabel*>(Widget())->text().toStdString();
}

void TLabel::SetCaption(const std::string& Value)
{
    auto* label = static_cast<QLabel*>(Widget());
    label->setText(QString::fromStdString(Value));
    // With AutoSize on, the label is resized to fit the new text.
    if (FAutoSize)
        label->adjustSize();
}

void TLabel::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    if (Value)
        Widget()->adjustSize();
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new QLabel), FPicture(std::make_unique<QImage>()) {}

void TImage::SetPicture(const QImage& Picture)
{
    *FPicture = Picture;
    auto* label = static_cast<QLabel*>(Widget());
    // The picture is kept in FPicture for Picture() and shown as a pixmap anchored at the label's
    // top-left corner.
    label->setPixmap(QPixmap::fromImage(Picture));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

const QImage& TImage::Picture() const
{
    return *FPicture;
}
