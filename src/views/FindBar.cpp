/*
 * Builds the find bar's row of widgets and turns what the user does there into calls of the
 * OnSearch, OnStep and OnClose callbacks, which the owner sets; the bar never searches anything
 * itself. Edits to the field or the option go through SearchAgain to OnSearch. Enter and
 * Shift+Enter in the field go to OnStep. Escape in any of the three inputs, or the button, goes
 * through Close. The owner reports results back through ShowCount.
 */
#include "FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace views {

FindBar::FindBar(QWidget* Parent) : QWidget(Parent)
{
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    FField = new QLineEdit(this);
    label->setBuddy(FField);
    // The filter on the field, the check box and the button lets Escape close the bar from
    // whichever of them has the focus.
    FField->installEventFilter(this);
    FMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    FMatchCase->installEventFilter(this);
    FStatus = new QLabel(this);
    // Plain text, so that a Note is never read as markup.
    FStatus->setTextFormat(Qt::PlainText);
    FClose = new QToolButton(this);
    FClose->setText(QStringLiteral("\u00D7"));
    FClose->setToolTip(QStringLiteral("Close (Escape)"));
    FClose->setAutoRaise(true);
    FClose->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(FField, 1);
    layout->addWidget(FMatchCase);
    layout->addWidget(FStatus, 1);
    layout->addWidget(FClose);

    connect(FField, &QLineEdit::textChanged, this, [this] { SearchAgain(); });
    connect(FMatchCase, &QCheckBox::toggled, this, [this] { SearchAgain(); });
    connect(FClose, &QToolButton::clicked, this, [this] { Close(); });
}

void FindBar::Open()
{
    show();
    raise();
    FField->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets the next keystroke replace it.
    FField->selectAll();
}

void FindBar::ShowCount(int Current, int Count, const QString& Note)
{
    QString text;
    // Current 2 of Count 5 reads "3 of 5". A negative Current with matches leaves only the Note,
    // if there is one.
    if (Count == 0)
        text = QStringLiteral("No matches");
    else if (Current >= 0)
        text = QStringLiteral("%1 of %2").arg(Current + 1).arg(Count);
    if (!Note.isEmpty())
        text += QStringLiteral(" (%1)").arg(Note);
    FStatus->setText(text);
}

QString FindBar::Status() const
{
    return FStatus->text();
}

void FindBar::SearchAgain()
{
    // An empty field clears the status but still reaches OnSearch, which ends the search.
    if (FField->text().isEmpty())
        FStatus->clear();
    if (OnSearch)
        OnSearch(FField->text(), FMatchCase->isChecked());
}

void FindBar::Close()
{
    hide();
    if (OnClose)
        OnClose();
}

bool FindBar::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    const auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    // Enter is swallowed even when the field is empty or no OnStep is set. Without Shift it passes
    // true, asking for the older match; with Shift it asks for the newer one.
    if (Watched == FField && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (OnStep && !FField->text().isEmpty())
            OnStep(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace views
