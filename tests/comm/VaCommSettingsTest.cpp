/*
 * Checks the settings of a TVaComm and of its persistent parts. A new port's defaults are tested
 * first, then how Baudrate and UserBaudrate set each other and that the version cannot be changed.
 * The settings objects are then checked for when OnChange fires: nested BeginUpdate/EndUpdate
 * pairs, which setters compare values, and Assign between buffer objects. Last, a buffer size set
 * on an open port throws, yet the value is kept.
 */
#include "comm/VaComm.h"
#include "comm/VaPrst.h"
#include "platform/core/Exceptions.h"

#include "CommTestSupport.h"

#include <gtest/gtest.h>

using testing_support::SimulatedComm;

namespace {

TEST(CommSettings, ANewPortHasTheDefaults)
{
    TVaComm port(nullptr);
    EXPECT_EQ(port.Baudrate(), br1200);
    EXPECT_EQ(port.UserBaudrate(), 0);
    EXPECT_EQ(port.Parity(), paNone);
    EXPECT_EQ(port.Databits(), db8);
    EXPECT_EQ(port.Stopbits(), sb1);
    EXPECT_EQ(port.DeviceName(), "COM%d");
    EXPECT_EQ(port.PortNum(), 0u);
    EXPECT_EQ(port.MonitorEvents(), (TVaCommEvents{ceError, ceRxChar, ceTxEmpty}));
    EXPECT_TRUE(port.Options().Empty());
    EXPECT_EQ(port.EventChars()->XonChar(), 17);
    EXPECT_EQ(port.EventChars()->XoffChar(), 19);
    EXPECT_EQ(port.EventChars()->ErrorChar(), 0);
    EXPECT_EQ(port.EventChars()->EventChar(), 0);
    EXPECT_EQ(port.EventChars()->EofChar(), 0);
    EXPECT_EQ(port.Buffers()->ReadSize(), 4096u);
    EXPECT_EQ(port.Buffers()->WriteSize(), 2048u);
    EXPECT_EQ(port.Buffers()->ReadTimeout(), 1000u);
    EXPECT_EQ(port.Buffers()->WriteTimeout(), 1000u);
    EXPECT_EQ(port.Buffers()->XonLimit(), 1024u);
    EXPECT_EQ(port.Buffers()->XoffLimit(), 1024u);
    EXPECT_FALSE(port.FlowControl()->OutCtsFlow());
    EXPECT_EQ(port.FlowControl()->ControlDtr(), dtrDisabled);
    EXPECT_EQ(port.FlowControl()->ControlRts(), rtsDisabled);
    EXPECT_FALSE(port.AutoOpen());
    EXPECT_TRUE(port.UpdateDCB());
    EXPECT_FALSE(port.DirectWrite());
    EXPECT_TRUE(port.SyncThreads());
    EXPECT_EQ(port.EventPriority(), tpNormal);
    EXPECT_EQ(port.WritePriority(), tpHighest);
    EXPECT_FALSE(port.Active());
}

TEST(CommSettings, BaudrateAndUserBaudrateAreCoupled)
{
    TVaComm port(nullptr);
    port.SetUserBaudrate(4800);
    // Setting a user rate switches Baudrate to brUser.
    EXPECT_EQ(port.Baudrate(), brUser);
    EXPECT_EQ(port.UserBaudrate(), 4800);
    port.SetBaudrate(brUser);
    EXPECT_EQ(port.UserBaudrate(), 4800) << "brUser keeps the user rate";
    port.SetBaudrate(br9600);
    // Choosing a fixed rate clears the user rate to 0.
    EXPECT_EQ(port.UserBaudrate(), 0);
    port.SetUserBaudrate(0);
    // Setting the user rate to 0 again while it is already 0 leaves the fixed rate in place.
    EXPECT_EQ(port.Baudrate(), br9600) << "an unchanged user rate changes nothing";
}

TEST(CommSettings, VersionIsFixed)
{
    TVaComm port(nullptr);
    port.SetVersion("9.9");
    // SetVersion is ignored, and the reported version stays the same.
    EXPECT_EQ(port.Version(), "1.4.0.1");
}

TEST(Persistent, NestedUpdatesNotifyOnceAtTheOutermostEnd)
{
    TVaFlowControl flow;
    int changes = 0;
    flow.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &flow);
        ++changes;
    };
    flow.BeginUpdate();
    flow.BeginUpdate();
    flow.SetOutCtsFlow(true);
    flow.SetXonXoffIn(true);
    flow.EndUpdate();
    // The inner EndUpdate only closes one level: the two changes made inside give no notice yet.
    EXPECT_EQ(changes, 0);
    flow.EndUpdate();
    EXPECT_EQ(changes, 1);
    // An EndUpdate with no update open still fires OnChange.
    flow.EndUpdate(); // without BeginUpdate: still notifies
    EXPECT_EQ(changes, 2);
}

TEST(Persistent, WhichSettersNotify)
{
    int changes = 0;
    auto count = [&](TObject*) { ++changes; };
    TVaFlowControl flow;
    flow.OnChange = count;
    flow.SetOutCtsFlow(false);
    flow.SetControlRts(rtsDisabled);
    // These flow-control setters compare with the current value, and the defaults false and
    // rtsDisabled fire nothing.
    EXPECT_EQ(changes, 0) << "flow control compares";
    TVaEventChars chars;
    chars.OnChange = count;
    chars.SetXonChar(17);
    chars.SetChar(9, 'x');
    // Event-character setters fire even when the value is unchanged (XonChar is already 17), and
    // SetChar fires too.
    EXPECT_EQ(changes, 2) << "event characters always notify";
    TVaBuffers buffers;
    buffers.OnChange = count;
    buffers.SetReadSize(4096);
    buffers.SetReadTimeout(5);
    buffers.SetWriteTimeout(5);
    // A read size equal to the current 4096 gives no notice, and the time-outs give none even when
    // changed from 1000 to 5. The new XoffLimit of 1, unlike 1024, fires once.
    EXPECT_EQ(changes, 2) << "equal sizes and the time-outs are silent";
    buffers.SetXoffLimit(1);
    EXPECT_EQ(changes, 3);
}

TEST(Persistent, AssignCopiesWithOneNotice)
{
    TVaBuffers source;
    source.SetReadSize(1);
    source.SetWriteSize(2);
    source.SetReadTimeout(3);
    source.SetWriteTimeout(4);
    source.SetXonLimit(5);
    source.SetXoffLimit(6);
    TVaBuffers dest;
    int changes = 0;
    dest.OnChange = [&](TObject*) { ++changes; };
    // Assign copies all six fields and fires a single notice, not one per field.
    dest.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dest.ReadSize(), 1u);
    EXPECT_EQ(dest.WriteSize(), 2u);
    EXPECT_EQ(dest.ReadTimeout(), 3u);
    EXPECT_EQ(dest.WriteTimeout(), 4u);
    EXPECT_EQ(dest.XonLimit(), 5u);
    EXPECT_EQ(dest.XoffLimit(), 6u);

    TVaEventChars chars;
    // Assigning from another settings class or from null throws EConvertError and fires nothing.
    EXPECT_THROW(dest.Assign(&chars), EConvertError);
    EXPECT_THROW(dest.Assign(nullptr), EConvertError);
    EXPECT_EQ(changes, 1);
}

TEST(CommSettings, BufferSizesOnAnOpenPortAreStoredAndRefused)
{
    SimulatedComm port(serial::SimulatedPort::Create());
    port.Open();
    try {
        // On an open port, SetReadSize throws, yet the new size is stored, as the check after the
        // catch shows.
        port.Buffers()->SetReadSize(512);
        FAIL() << "no exception";
    } catch (const EVaCommError& e) {
        EXPECT_EQ(e.Message(), "Can't perform this operation while port is open");
    }
    EXPECT_EQ(port.Buffers()->ReadSize(), 512u);
    // The time-outs are accepted on an open port.
    port.Buffers()->SetReadTimeout(50); // the time-outs are not refused
    EXPECT_EQ(port.Buffers()->ReadTimeout(), 50u);
}

} // namespace
