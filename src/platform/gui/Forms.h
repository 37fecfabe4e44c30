#pragma once

#include "Controls.h"

#include <string>

class QIcon;

// A window. A form's constructor builds its stored description: it creates the
// components in stored order, sets their properties, resolves their references, and
// ends with FinishLoading, which calls Loaded on each.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    // Destroys the visual controls first, then the other components, each group last
    // one first, while the form is still whole.
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    void SetClientSize(int AWidth, int AHeight);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetIcon(const QIcon& Icon);

    void Show();
    void Close();

protected:
    // Marks every owned component as loading; the constructor calls it first.
    void BeginFormLoading();
    // Calls Loaded on every owned component, in creation order.
    void FinishLoading();

private:
    friend class FormWidget;
    void WidgetClosed();
};
