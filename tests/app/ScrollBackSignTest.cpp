/*
 * Tests the wording that ScrollBackSignText picks for a held view, then a sign wired to a shown
 * terminal through OnViewChange, as the main window does. The fixture gives the terminal 100 lines
 * of history first, so the view can be offset back into it. The tests check when the sign shows
 * and hides, that it sits in the bottom-right of the text area, that counts are throttled, that a
 * click returns to the newest lines or resumes a pause, and that it keeps its place when the pane
 * grows.
 */
#include "app/ScrollBackSign.h"

#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(ScrollBackSignText, SaysWhatTheHeldViewWaitsFor)
{
    // Paused picks the "Paused" wording; a count of 0 leaves the count out, 1 is singular and more
    // is plural.
    const struct {
        bool Paused;
        int Lines;
        const char* Text;
    } cases[] = {
        {false, 0, "Scrolled back"},
        {false, 1, "1 new line below"},
        {false, 12, "12 new lines below"},
        {true, 0, "Paused"},
        {true, 1, "Paused: 1 line waiting"},
        {true, 340, "Paused: 340 lines waiting"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollBackSignText(c.Paused, c.Lines).toStdString(), c.Text) << c.Paused << " " << c.Lines;
}

// A shown terminal whose view changes reach a sign, as the main window wires them.
class Sign : public testing::Test {
protected:
    Sign()
    {
        // Order matters: the terminal is parented to the form before the sign is built on it, and
        // the handler is set before the first lines arrive.
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize(800, 600);
        Terminal = new TVaTerminal(Form.get());
        Terminal->SetParent(Form.get());
        Terminal->SetAnchorView(true);
        TheSign = new ScrollBackSign(*Terminal);
        // This handler is the only path from the terminal's view changes to the sign.
        Terminal->OnViewChange = [this](TObject*) { TheSign->ViewChanged(); };
        Form->Show();
        Arrive(100);
    }
    ~Sign() override
    {
        // Cleared first, so no view change while the form and its children are destroyed calls
        // into the sign.
        Terminal->OnViewChange = nullptr;
        Form.reset();
    }

    void Arrive(int Lines)
    {
        std::string block;
        // Each "\r\n" ends a row, so Lines rows arrive in one block.
        for (int i = 0; i < Lines; ++i)
            block += "line\r\n";
        Terminal->AddControlBytes(block, clWhite, clBlack);
    }

    std::string Text() const { return TheSign->text().toStdString(); }

    std::unique_ptr<TForm> Form;
    TVaTerminal* Terminal = nullptr;
    ScrollBackSign* TheSign = nullptr;
};

TEST_F(Sign, ShowsWhileTheViewIsHeldInTheCornerOfTheText)
{
    EXPECT_TRUE(TheSign->isHidden());
    Terminal->SetViewOffset(5);
    EXPECT_FALSE(TheSign->isHidden());
    EXPECT_EQ(Text(), "Scrolled back");
    const QRect area(0, 0, Terminal->TextWidth(), Terminal->TextHeight());
    EXPECT_TRUE(area.contains(TheSign->geometry()));
    EXPECT_GT(TheSign->geometry().center().x(), area.center().x());
    EXPECT_GT(TheSign->geometry().center().y(), area.center().y());
    Terminal->SetViewOffset(0);
    EXPECT_TRUE(TheSign->isHidden());
}

TEST_F(Sign, CountsArrivingLinesAtMostTenTimesASecond)
{
    Terminal->SetViewOffset(5);
    Arrive(3);
    EXPECT_EQ(Text(), "3 new lines below") << "the first count shows at once";
    Arrive(2);
    // The second count is held back until the sign's timer fires, and the timer stops once no
    // change is pending.
    EXPECT_TRUE(TheSign->Holding());
    EXPECT_EQ(Text(), "3 new lines below");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text() == "5 new lines below"; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !TheSign->Holding(); })) << "no timer while nothing changes";
}

TEST_F(Sign, AClickShowsTheNewestLines)
{
    Terminal->SetViewOffset(5);
    QTest::mouseClick(TheSign, Qt::LeftButton);
    EXPECT_EQ(Terminal->ViewOffset(), 0);
    EXPECT_TRUE(TheSign->isHidden());
}

TEST_F(Sign, APauseShowsAtOnceAndAClickResumes)
{
    Terminal->SetPaused(true);
    EXPECT_EQ(Text(), "Paused");
    Arrive(4);
    EXPECT_EQ(Text(), "Paused: 4 lines waiting");
    QTest::mouseClick(TheSign, Qt::LeftButton);
    EXPECT_FALSE(Terminal->Paused());
    EXPECT_EQ(Terminal->ViewOffset(), 0);
    EXPECT_TRUE(TheSign->isHidden());
}

TEST_F(Sign, FollowsThePaneWhenItGrows)
{
    Terminal->SetViewOffset(5);
    // The gap between the text area's bottom-right corner and the sign's bottom-right corner must
    // stay the same after the resize.
    const QPoint fromCorner = QPoint(Terminal->TextWidth(), Terminal->TextHeight()) - TheSign->geometry().bottomRight();
    Terminal->SetColumns(100);
    Terminal->SetRows(40);
    EXPECT_EQ(QPoint(Terminal->TextWidth(), Terminal->TextHeight()) - TheSign->geometry().bottomRight(), fromCorner);
}

} // namespace
