/*
 * Tests ShowModal on a small dialog, mostly through the application's ModalFormHook. The hook is
 * called while the form is shown modally and acts as the user would. A non-none return from it is
 * taken as the result; otherwise the form's own ModalResult decides, and a form nobody ended gives
 * mrCancel. Without a hook the form runs Qt's modal loop, driven here by a zero-time timer that
 * fires inside that loop. The ModalForm fixture clears the hook after each test so no hook
 * outlives the dialog it captured.
 */
#include "platform/gui/Application.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SpinEdit.h"

#include "NamedCase.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A small dialog as forms store one: controls created in an order other than their
// tab order, OK as the default button and Cancel as the cancel button.
class TTestDialog : public TForm {
public:
    // With WithCancelButton false, Cancel still carries mrCancel but is not the cancel button, so
    // Escape does not reach it.
    explicit TTestDialog(bool WithCancelButton = true) : TForm(Application, bsDialog)
    {
        SetCaption("Test dialog");
        SetClientSize(300, 120);
        SetPosition(poScreenCenter);
        Ok = AddButton("OK", 130, 2);
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        // Records ModalResult as OnClick sees it, so the OK case can check that the result was set
        // before the handler ran.
        Ok->OnClick = [this](TObject*) { ResultInOnClick = ModalResult(); };
        Cancel = AddButton("Cancel", 215, 3);
        Cancel->SetCancel(WithCancelButton);
        Cancel->SetModalResult(mrCancel);
        Edit = new TSpinEdit(this);
        Edit->SetParent(this);
        Edit->SetBounds(8, 40, 121, 22);
        Edit->SetTabOrder(1);
        Combo = new TComboBox(this);
        Combo->SetParent(this);
        Combo->SetBounds(8, 8, 145, 21);
        Combo->SetTabOrder(0);
        Combo->Items().Add("COM7");
        FinishLoading();
    }

    TButton* Ok = nullptr;
    TButton* Cancel = nullptr;
    TSpinEdit* Edit = nullptr;
    TComboBox* Combo = nullptr;
    // -1 marks that OK's OnClick has not run.
    TModalResult ResultInOnClick = -1;

private:
    TButton* AddButton(const std::string& Caption, int Left, int TabOrder)
    {
        auto* button = new TButton(this);
        button->SetParent(this);
        button->SetCaption(Caption);
        button->SetBounds(Left, 90, 75, 25);
        button->SetTabOrder(TabOrder);
        return button;
    }
};

// A form styled as a dialog is taken to have a QDialog widget, so isModal and the size limits can
// be read from it.
QDialog* Window(TForm& Form)
{
    return static_cast<QDialog*>(Form.Widget());
}

// Every test leaves the application without a hook.
class ModalForm : public testing::Test {
protected:
    // Runs after each test, even a failed one, so a hook that captured a destroyed dialog is never
    // called by a later test.
    ~ModalForm() override { Application->ModalFormHook = nullptr; }
};

struct Ending : testing_support::NamedCase {
    // Does what the user does while the form is shown; returns what the hook returns.
    std::function<TModalResult(TTestDialog&)> Act;
    // What both ShowModal and ModalResult must give afterwards.
    TModalResult Result;
};

class ModalFormEnding : public ModalForm, public testing::WithParamInterface<Ending> {};

TEST_P(ModalFormEnding, GivesTheResultOfWhatTheUserDid)
{
    TTestDialog dialog;
    bool shownModally = false;
    Application->ModalFormHook = [&](TForm& Form) {
        EXPECT_EQ(&Form, &dialog);
        // Checked inside the hook, the only moment the form is shown: its window must be visible
        // and modal, and the form must report that it is showing modally.
        shownModally = Window(dialog)->isVisible() && Window(dialog)->isModal() && dialog.ShowingModal();
        return GetParam().Act(dialog);
    };
    EXPECT_EQ(dialog.ShowModal(), GetParam().Result);
    EXPECT_EQ(dialog.ModalResult(), GetParam().Result);
    EXPECT_TRUE(shownModally);
    // Once ShowModal returns, the window is hidden and the modal state is gone.
    EXPECT_FALSE(Window(dialog)->isVisible());
    EXPECT_FALSE(dialog.ShowingModal());
}

// Sends one key and returns mrNone, so any ending comes from the key's effect on ModalResult and
// not from the hook.
TModalResult Key(QWidget* Widget, Qt::Key Key)
{
    QTest::keyClick(Widget, Key);
    return mrNone;
}

// Enter in the combo box or the spin edit must still reach the default button. The close box acts
// as Cancel. NothingDone shows that an unended form gives mrCancel, and HookSaysOk shows that a
// non-none return from the hook is the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModalFormEnding,
    testing::Values(
        Ending{"OkButton",
               [](TTestDialog& d) {
                   QTest::mouseClick(d.Ok->Widget(), Qt::LeftButton);
                   EXPECT_EQ(d.ResultInOnClick, mrOk) << "the result is set before OnClick runs";
                   return mrNone;
               },
               mrOk},
        Ending{"CancelButton", [](TTestDialog& d) { QTest::mouseClick(d.Cancel->Widget(), Qt::LeftButton); return mrNone; },
               mrCancel},
        Ending{"EnterInTheDialog", [](TTestDialog& d) { return Key(d.Widget(), Qt::Key_Return); }, mrOk},
        Ending{"EnterInTheComboBox", [](TTestDialog& d) { return Key(d.Combo->Widget(), Qt::Key_Return); }, mrOk},
        Ending{"EnterInTheSpinEdit", [](TTestDialog& d) { return Key(d.Edit->Widget(), Qt::Key_Enter); }, mrOk},
        Ending{"EscapeInTheDialog", [](TTestDialog& d) { return Key(d.Widget(), Qt::Key_Escape); }, mrCancel},
        Ending{"EscapeInTheComboBox", [](TTestDialog& d) { return Key(d.Combo->Widget(), Qt::Key_Escape); }, mrCancel},
        Ending{"CloseBox", [](TTestDialog& d) { d.Widget()->close(); return mrNone; }, mrCancel},
        Ending{"HookSaysOk", [](TTestDialog&) { return mrOk; }, mrOk},
        Ending{"NothingDone", [](TTestDialog&) { return mrNone; }, mrCancel}),
    testing_support::CaseName());

struct LoopEnding : testing_support::NamedCase {
    std::function<void(QWidget* Dialog)> Act;
    TModalResult Result;
};

class ModalFormLoop : public ModalForm, public testing::WithParamInterface<LoopEnding> {};

// Without a hook the form runs Qt's modal loop until the user ends it.
TEST_P(ModalFormLoop, EndsWhenTheUserEndsIt)
{
    TTestDialog dialog;
    QWidget* active = nullptr;
    // ShowModal blocks in Qt's loop, so the timer queued beforehand fires inside that loop and
    // finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        active = QApplication::activeModalWidget();
        if (active)
            GetParam().Act(active);
    });
    EXPECT_EQ(dialog.ShowModal(), GetParam().Result);
    EXPECT_EQ(active, dialog.Widget());
    EXPECT_FALSE(Window(dialog)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, ModalFormLoop,
                         testing::Values(LoopEnding{"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, mrOk},
                                         LoopEnding{"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
                                                    mrCancel},
                                         LoopEnding{"CloseBox", [](QWidget* w) { w->close(); }, mrCancel}),
                         testing_support::CaseName());

TEST_F(ModalForm, EscapeWithoutACancelButtonDoesNotEndIt)
{
    // Cancel keeps mrCancel here but is not the cancel button.
    TTestDialog dialog(false);
    Application->ModalFormHook = [&](TForm&) {
        // Escape must leave the dialog up with no result; only clicking Cancel then ends it with
        // mrCancel.
        QTest::keyClick(dialog.Widget(), Qt::Key_Escape);
        EXPECT_TRUE(Window(dialog)->isVisible());
        EXPECT_EQ(dialog.ModalResult(), mrNone);
        QTest::mouseClick(dialog.Cancel->Widget(), Qt::LeftButton);
        return mrNone;
    };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST_F(ModalForm, AnExceptionFromTheHookLeavesTheFormHiddenAndModeless)
{
    TTestDialog dialog;
    // The hook throws while the form is modal; ShowModal must let the exception through after
    // undoing the modal state.
    Application->ModalFormHook = [](TForm&) -> TModalResult { throw std::runtime_error("hook failed"); };
    EXPECT_THROW(dialog.ShowModal(), std::runtime_error);
    EXPECT_FALSE(Window(dialog)->isVisible());
    EXPECT_FALSE(dialog.ShowingModal());
    dialog.SetModalResult(mrOk); // not modal any more: nothing to end
    // Setting a result outside ShowModal must not hide the form.
    EXPECT_FALSE(Window(dialog)->isVisible());
}

TEST_F(ModalForm, ASizeableFormCannotBeShownModally)
{
    // Made with no border style, unlike the bsDialog forms above, so ShowModal refuses it with
    // Exception.
    TForm form(nullptr);
    EXPECT_THROW(form.ShowModal(), Exception);
}

TEST_F(ModalForm, ADialogKeepsItsClientSizeAndIsCentredOnTheScreen)
{
    TTestDialog dialog;
    EXPECT_EQ(dialog.BorderStyle(), bsDialog);
    // Equal minimum and maximum sizes fix the client at the 300 by 120 that SetClientSize gave.
    EXPECT_EQ(Window(dialog)->minimumSize(), QSize(300, 120));
    EXPECT_EQ(Window(dialog)->maximumSize(), QSize(300, 120));
    QRect placed, framed;
    Application->ModalFormHook = [&](TForm& Form) {
        // Geometry is read inside the hook, while the window is shown and placed.
        placed = Form.Widget()->geometry();
        framed = Form.Widget()->frameGeometry();
        return mrCancel;
    };
    dialog.ShowModal();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(placed.size(), QSize(300, 120));
    // The window frame, when the platform draws one, may shift the client by its width.
    const int frame = std::max(placed.left() - framed.left(), placed.top() - framed.top());
    // Centring allows a frame's width plus one pixel of rounding. For example, with the client 4
    // pixels right of and 24 below the frame's corner, either centre may be off by up to 25.
    EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), frame + 1);
    EXPECT_LE(std::abs(placed.center().y() - screen.center().y()), frame + 1);
}

TEST_F(ModalForm, TabFollowsTheTabOrderNotTheOrderOfCreation)
{
    TTestDialog dialog;
    std::vector<QWidget*> visited;
    Application->ModalFormHook = [&](TForm&) {
        // Starts at the combo box, tab order 0, and presses Tab four times, recording the focus
        // before each press.
        dialog.Combo->Widget()->setFocus();
        for (int i = 0; i < 4; ++i) {
            QWidget* focused = dialog.Widget()->focusWidget();
            visited.push_back(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        return mrCancel;
    };
    dialog.ShowModal();
    ASSERT_EQ(visited.size(), 4u);
    EXPECT_EQ(visited[0], dialog.Combo->Widget());
    // The spin edit may pass focus to an inner child such as its line edit, so either counts.
    EXPECT_TRUE(visited[1] == dialog.Edit->Widget() || dialog.Edit->Widget()->isAncestorOf(visited[1]));
    EXPECT_EQ(visited[2], dialog.Ok->Widget());
    EXPECT_EQ(visited[3], dialog.Cancel->Widget());
}

} // namespace

namespace {

// Qt appends an application display name to the title bar of every window on X11.
TEST(Application, LeavesTheTitleBarsToTheFormsCaptions)
{
    // The display name must not differ from the plain application name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(QCoreApplication::applicationName(), "talmorin-terminal");
}

} // namespace
