/*
 * Acts as a user on the program's controls by sending key and mouse events through QTest, so each
 * widget's own handlers run as they would for a real user. Message boxes are answered from a
 * zero-time timer that fires inside the box's own event loop. Tool tips are found among Qt's
 * top-level windows and read as rendered.
 */
#include "GuiUser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace testing_support {

void UserChooses(TComboBox* Box, const std::string& Entry)
{
    // IndexOf gives a negative index when Entry is not in the list.
    const int index = Box->Items().IndexOf(Entry);
    ASSERT_GE(index, 0) << Entry;
    // Home first, so the walk starts from the first entry whatever is chosen now. Each Down then
    // moves one entry.
    QTest::keyClick(Box->Widget(), Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(Box->Widget(), Qt::Key_Down);
    // Checks that the keys landed on the wanted entry.
    ASSERT_EQ(Box->ItemIndex(), index) << Entry;
}

QLabel* ToolTipOver(TComboBox* Box, int Row)
{
    // The cast takes the control's widget to be a QComboBox and reaches its drop-down list.
    QAbstractItemView* list = static_cast<QComboBox*>(Box->Widget())->view();
    const QPoint over = list->visualRect(list->model()->index(Row, 0)).center();
    // A tool tip event at the centre of the row, sent at once rather than queued.
    QHelpEvent rest(QEvent::ToolTip, over, list->viewport()->mapToGlobal(over));
    QApplication::sendEvent(list->viewport(), &rest);
    // Qt shows the tip in a top-level window of class QTipLabel, which is found by class name.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible())
            return qobject_cast<QLabel*>(window);
    return nullptr;
}

std::string ToolTipText(const QLabel& Tip)
{
    QTextDocument rendered;
    // Follows QLabel's own choice: rich text when set so, or when AutoText and the text looks like
    // markup.
    if (Tip.textFormat() == Qt::RichText || (Tip.textFormat() == Qt::AutoText && Qt::mightBeRichText(Tip.text())))
        rendered.setHtml(Tip.text());
    else
        rendered.setPlainText(Tip.text());
    // Line breaks are dropped, so a tip that wraps compares as one string.
    return rendered.toPlainText().remove(QLatin1Char('\n')).toStdString();
}

void UserChooses(TRadioGroup* Group, int Index)
{
    // Index counts only the group's direct child radio buttons, in child order.
    QRadioButton* button = Group->Widget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).at(Index);
    // On the round mark, which every style counts as the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    ASSERT_EQ(Group->ItemIndex(), Index);
}

void UserTypes(TSpinEdit* Edit, const std::string& Text)
{
    auto* field = Edit->Widget()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Selecting all and deleting first makes the typed text replace the old value.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromStdString(Text));
}

void UserClicks(TButton* Button)
{
    QTest::mouseClick(Button->Widget(), Qt::LeftButton);
}

void UserAnswersNextBox(const std::string& Button, std::vector<std::string>* Texts)
{
    // A zero-time timer fires only once the event loop runs, which for a modal box is its own
    // loop, started after this call.
    QTimer::singleShot(0, [Button, Texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no message box";
        if (Texts)
            Texts->push_back(box->text().toStdString());
        for (QAbstractButton* button : box->buttons()) {
            // '&' marks a keyboard shortcut in button text, so it is removed before comparing.
            if (button->text().remove('&').toStdString() == Button) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << Button;
        // Rejecting the box closes it, so the modal loop returns and the test does not hang.
        box->reject();
    });
}

} // namespace testing_support
