/*
 * Builds a classic radio group on a QGroupBox. The buttons are the box's direct children and are
 * looked up anew each time instead of being stored. Arrange places them in Columns columns of
 * equal cells, and it runs when the box resizes, when its font changes, when the items are
 * replaced and when Columns changes. UpdateTabStops runs again on every toggle, so the single Tab
 * stop follows the checked button. Clearing the selection needs each button's auto-exclusivity
 * turned off for a moment.
 */
#include "RadioGroup.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QResizeEvent>

#include <algorithm>

namespace {

// The group's frame: places its buttons as the classic radio group does, in equal
// cells below the caption line.
class RadioGroupWidget : public QGroupBox {
public:
    // SetColumns keeps this at 1 or more, so Arrange never divides by zero.
    int Columns = 1;

    QList<QRadioButton*> Buttons() const { return findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly); }

    // Tab stops at one button of the group, the checked one (the first while none
    // is); the arrow keys move between the buttons.
    void UpdateTabStops()
    {
        const QList<QRadioButton*> buttons = Buttons();
        int stop = 0;
        // If several buttons are checked, the last one wins. With none checked, stop stays at the
        // first button.
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                stop = i;
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

    void Arrange()
    {
        const QList<QRadioButton*> buttons = Buttons();
        if (buttons.isEmpty())
            return;
        // The column length rounds up: 7 buttons in 3 columns give 3 rows, and the last column
        // holds 1.
        const int perColumn = static_cast<int>((buttons.size() + Columns - 1) / Columns);
        const int textHeight = QFontMetrics(font()).height();
        // For example, height 100 with a 16-pixel caption line gives spare 79. With 3 rows that
        // makes buttonHeight 26 and remainder 1, so topMargin is 17.
        const int spare = height() - textHeight - 5;
        const int buttonWidth = (width() - 10) / Columns;
        const int buttonHeight = std::max(1, spare / perColumn);
        // Half the leftover pixels go above the buttons, centring them vertically.
        const int topMargin = textHeight + 1 + (spare % perColumn) / 2;
        // Button i goes to column i / perColumn and row i % perColumn, 8 pixels in from the left.
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setGeometry((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                                    buttonWidth, buttonHeight);
    }

protected:
    void resizeEvent(QResizeEvent* Event) override
    {
        QGroupBox::resizeEvent(Event);
        Arrange();
    }

    void changeEvent(QEvent* Event) override
    {
        QGroupBox::changeEvent(Event);
        if (Event->type() == QEvent::FontChange)
            Arrange();
    }
};

// This is valid only for a TRadioGroup's widget, which its constructor creates as a
// RadioGroupWidget.
RadioGroupWidget* Group(QWidget* Widget)
{
    return static_cast<RadioGroupWidget*>(Widget);
}

} // namespace

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner, new RadioGroupWidget) {}

std::string TRadioGroup::Caption() const
{
    return Group(Widget())->title().toStdString();
}

void TRadioGroup::SetCaption(const std::string& Value)
{
    Group(Widget())->setTitle(QString::fromStdString(Value));
}

void TRadioGroup::SetItems(const std::vector<std::string>& Items)
{
    RadioGroupWidget* group = Group(Widget());
    // Deleting the old buttons takes them out of the children, so Buttons lists only the new ones.
    qDeleteAll(group->Buttons());
    for (const std::string& item : Items) {
        auto* button = new QRadioButton(QString::fromStdString(item), group);
        // The group is the connection's context, so the connection ends with the button or the
        // group.
        QObject::connect(button, &QRadioButton::toggled, group, [group] { group->UpdateTabStops(); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
    }
    group->UpdateTabStops();
    group->Arrange();
}

int TRadioGroup::ItemCount() const
{
    return static_cast<int>(Group(Widget())->Buttons().size());
}

int TRadioGroup::Columns() const
{
    return Group(Widget())->Columns;
}

void TRadioGroup::SetColumns(int Value)
{
    Group(Widget())->Columns = std::max(1, Value);
    Group(Widget())->Arrange();
}

int TRadioGroup::ItemIndex() const
{
    const QList<QRadioButton*> buttons = Group(Widget())->Buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int Value)
{
    const QList<QRadioButton*> buttons = Group(Widget())->Buttons();
    // With no buttons, both bounds are -1, so every value gives -1.
    Value = std::clamp(Value, -1, static_cast<int>(buttons.size()) - 1);
    if (Value >= 0) {
        // Through auto-exclusivity this unchecks the other button, and the toggled signals move
        // the Tab stop.
        buttons[Value]->setChecked(true);
        return;
    }
    // Auto-exclusive buttons refuse to leave the group with none checked.
    for (QRadioButton* button : buttons) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}
