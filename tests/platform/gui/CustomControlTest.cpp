// How a self-painting control's changes reach the window.
#include "platform/gui/CustomControl.h"
#include "platform/gui/Forms.h"

#include "ControlOnForm.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class PaintedControl : public TCustomControl {
public:
    explicit PaintedControl(TComponent* AOwner) : TCustomControl(AOwner) {}
    using TCustomControl::UpdateRect;
};

class CustomControl : public ControlOnForm<PaintedControl> {
protected:
    CustomControl()
    {
        Placed->SetBounds(0, 0, 200, 100);
        Placed->OnPainted = [this](const QRegion& Region) { Paints.push_back(Region); };
        Form.Show();
        (void)QTest::qWaitForWindowExposed(Form.Widget());
    }

    std::vector<QRegion> Paints;
};

// The second change comes within a frame time of the first, which went to the window
// at once: it joins that frame instead of waiting for one of its own.
TEST_F(CustomControl, ChangesMadeBeforeTheWindowPaintsJoinTheFrameOnItsWay)
{
    QElapsedTimer still;
    still.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return still.elapsed() > 100; }));
    Paints.clear();
    Placed->UpdateRect(QRect(0, 0, 10, 10));
    Placed->UpdateRect(QRect(100, 50, 10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Paints.empty(); }, 5000));
    EXPECT_TRUE(Paints.front().contains(QRect(0, 0, 10, 10)));
    EXPECT_TRUE(Paints.front().contains(QRect(100, 50, 10, 10)));
}

} // namespace
