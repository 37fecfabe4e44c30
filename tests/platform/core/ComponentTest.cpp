/*
 * Tests TComponent's ownership, destruction order, removal notices, free notifications, loading
 * and design state, and Assign's refusal of classes it cannot copy. Each test builds a small tree
 * of Probe components that append their destruction, loading and removal notices to one log owned
 * by the test. The test then compares that log, or the components' state, with the expected
 * result.
 */
#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what happens to it in a shared log.
class Probe : public TComponent {
public:
    // The log is taken by reference and must outlive the probe, because the destructor still
    // writes to it.
    Probe(TComponent* AOwner, std::string Name, std::vector<std::string>& Log)
        : TComponent(AOwner), FLog(Log)
    {
        SetName(std::move(Name));
    }
    ~Probe() override
    {
        // The suffix appears only when csDestroying is set at this point. The first test expects
        // it on components freed by their owner, but not on the owner itself.
        FLog.push_back("destroy " + Name() + (HasState(csDestroying) ? " (destroying)" : ""));
    }
    void Loaded() override
    {
        // The base runs first: the loading test expects csLoading to be gone once this returns.
        TComponent::Loaded();
        FLog.push_back("loaded " + Name());
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        // Only opRemove is logged; other operations reach the base unrecorded.
        if (Operation == opRemove)
            FLog.push_back(Name() + " hears removal of " + AComponent->Name());
        TComponent::Notification(AComponent, Operation);
    }

private:
    // A reference, so every probe in a test appends to the same vector.
    std::vector<std::string>& FLog;
};

TEST(Component, OwnerDestroysItsComponentsLastFirst)
{
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, "owner", log);
    new Probe(owner, "a", log);
    new Probe(owner, "b", log);
    ASSERT_EQ(owner->ComponentCount(), 2);
    // Removal notices may also be logged while the tree is freed, so only the destroy lines are
    // kept for comparison.
    delete owner;
    std::vector<std::string> destroys;
    for (const auto& line : log)
        if (line.starts_with("destroy"))
            destroys.push_back(line);
    // The owner's own destructor logs first, then its components are freed newest first: b before
    // a.
    EXPECT_EQ(destroys,
              (std::vector<std::string>{"destroy owner", "destroy b (destroying)", "destroy a (destroying)"}));
}

TEST(Component, RemovalIsAnnouncedToTheOwnersComponents)
{
    std::vector<std::string> log;
    Probe owner(nullptr, "owner", log);
    auto* a = new Probe(&owner, "a", log);
    new Probe(&owner, "b", log);
    delete a;
    // a's destructor logs first, then the owner and the remaining sibling b hear of its removal,
    // in that order.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy a", "owner hears removal of a", "b hears removal of a"}));
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(Component, FreeNotificationReachesAComponentOfAnotherOwner)
{
    std::vector<std::string> log;
    Probe watcher(nullptr, "watcher", log);
    auto* watched = new Probe(nullptr, "watched", log);
    // watched has no owner, so only this registration lets the watcher hear of its removal.
    watched->FreeNotification(&watcher);
    delete watched;
    EXPECT_EQ(log, (std::vector<std::string>{"destroy watched", "watcher hears removal of watched"}));
}

TEST(Component, RemovedFreeNotificationStaysSilent)
{
    std::vector<std::string> log;
    Probe watcher(nullptr, "watcher", log);
    auto* watched = new Probe(nullptr, "watched", log);
    watched->FreeNotification(&watcher);
    // Undoes the registration above, so deleting watched logs nothing but its own destruction.
    watched->RemoveFreeNotification(&watcher);
    delete watched;
    EXPECT_EQ(log, (std::vector<std::string>{"destroy watched"}));
}

TEST(Component, LoadedEndsLoadingAndDesignModeReachesOwnedComponents)
{
    std::vector<std::string> log;
    Probe owner(nullptr, "owner", log);
    auto* child = new Probe(&owner, "child", log);
    child->BeginLoading();
    EXPECT_TRUE(child->HasState(csLoading));
    child->Loaded();
    EXPECT_FALSE(child->HasState(csLoading));
    // Design mode set on the owner reaches the owned child as well.
    owner.SetDesigning(true);
    EXPECT_TRUE(child->HasState(csDesigning));
}

TEST(Persistent, AssignFromAnUnknownClassRaisesTheAssignmentError)
{
    std::vector<std::string> log;
    Probe a(nullptr, "a", log);
    Probe b(nullptr, "b", log);
    try {
        a.Assign(&b);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // Probe adds no Assign support, so the base raises with both class names; a null source
        // raises the same error type.
        EXPECT_EQ(e.Message(), "Cannot assign a Probe to a Probe");
    }
    EXPECT_THROW(a.Assign(nullptr), EConvertError);
}

} // namespace
