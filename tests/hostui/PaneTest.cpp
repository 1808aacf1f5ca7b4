// The snap-in factory and snap-in bases, and the viewer and navigator bases that make, show,
// hide and free the frames of a module's tab.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <QPointer>

#include "host/CustomNavigator.h"
#include "host/CustomSnapin.h"
#include "host/CustomSnapinFactory.h"
#include "host/CustomViewer.h"
#include "support/FakeConsole.h"
#include "widgets/DBGrid.h"

using namespace korvel;

namespace {

// ---- Factory and snap-in -----------------------------------------------------------------

class ITestService : public IInterface {
public:
    // Parsed at compile time; this is the identity by which query<ITestService>() asks an object
    // for the interface.
    static constexpr TGUID IID = TGUID::Parse("{5B0C2E2A-8E61-4C3B-9F7D-2A1E0C4D6B11}");
    virtual int Answer() = 0;

protected:
    // Protected, so nobody can delete through the interface pointer; the object's lifetime is
    // governed by its reference count.
    ~ITestService() override = default;
};

// The counts live outside the snap-ins so that they can still be read after the objects are gone.
struct SnapinLog {
    int made = 0;
    int freed = 0;
    int failuresLeft = 0; // constructors that throw before the next one succeeds
};
// A global, because the factory passes a snap-in nothing but the console. SetUp resets it, so that
// no count carries over between tests.
SnapinLog snapinLog;

class TestSnapin final : public TAlsoImplements<TCustomSnapin, ITestService> {
public:
    explicit TestSnapin(IConsole *console) : TAlsoImplements(console)
    {
        // The throw comes before made is raised. As the constructor did not finish, the destructor
        // does not run either, so a refused snap-in changes neither made nor freed.
        if (snapinLog.failuresLeft > 0) {
            --snapinLog.failuresLeft;
            throw std::runtime_error("snap-in refused");
        }
        // These inherited fields are what GetName() and GetSnapinType() report.
        FName = "Test";
        FDescription = "Probni modul";
        FSnapinType = 7;
        ++snapinLog.made;
    }
    ~TestSnapin() override { ++snapinLog.freed; }
    int Answer() override { return 42; }
};

class TestFactory final : public TCustomSnapinFactory {
public:
    IRef<ISnapin> CreateSnapin(IConsole *console) override
    {
        // KeepSnapin constructs the snap-in on the first successful call, stores it in the factory
        // and returns that same object on later calls, whatever console they pass.
        return KeepSnapin<TestSnapin>(console);
    }
};

class SnapinFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { snapinLog = {}; }

    IRef<testing_support::FakeConsole> console{new testing_support::FakeConsole};
    IRef<ISnapinFactory> factory{new TestFactory};
};

TEST_F(SnapinFactoryTest, KeepsOneSnapinBoundToTheFirstConsole)
{
    IRef<testing_support::FakeConsole> second(new testing_support::FakeConsole);
    const IRef<ISnapin> first = factory->CreateSnapin(console.get());
    // The second console is deliberately a different one: the call must return the existing
    // snap-in, still bound to the first console.
    const IRef<ISnapin> again = factory->CreateSnapin(second.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(snapinLog.made, 1);
    // The cast is valid because TestFactory creates no other type of snap-in.
    EXPECT_EQ(static_cast<TestSnapin *>(first.get())->Console(), console.get());
    EXPECT_EQ(first->GetName(), "Test");
    EXPECT_EQ(first->GetSnapinType(), 7);

    // The added interface shares the snap-in's count and answers for the same object.
    const IRef<ITestService> service = first.query<ITestService>();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->Answer(), 42);
    // Asking either interface for IInterface must give the same pointer, since that is how callers
    // decide whether two references mean one object.
    EXPECT_EQ(service.query<IInterface>(), first.query<IInterface>());
}

TEST_F(SnapinFactoryTest, AThrowingConstructorLeavesNothingKeptAndTheNextCallTriesAgain)
{
    snapinLog.failuresLeft = 1;
    // Taken before the attempt as the baseline: a half-built snap-in that kept its reference to
    // the console would leave the count higher.
    const std::int32_t consoleRefs = console->RefCount();
    EXPECT_THROW(factory->CreateSnapin(console.get()), std::runtime_error);
    EXPECT_FALSE(static_cast<TestFactory *>(factory.get())->Snapin());
    EXPECT_EQ(console->RefCount(), consoleRefs) << "the failed snap-in released the console";

    // The single planned failure is used up, so this call succeeds. made becomes 1 because the
    // refused attempt was not counted.
    const IRef<ISnapin> made = factory->CreateSnapin(console.get());
    ASSERT_TRUE(made);
    EXPECT_EQ(snapinLog.made, 1);
    EXPECT_EQ(static_cast<TestFactory *>(factory.get())->Snapin(), made);
}

TEST_F(SnapinFactoryTest, ReleasingTheFactoryReleasesItsSnapin)
{
    // The snap-in now has two holders, the factory and this reference. Dropping the factory leaves
    // freed at 0, and dropping the second holder brings it to 1.
    IRef<ISnapin> held = factory->CreateSnapin(console.get());
    factory.reset();
    EXPECT_EQ(snapinLog.freed, 0) << "still held by the test";
    held.reset();
    EXPECT_EQ(snapinLog.freed, 1);
}

// ---- Viewer and navigator ----------------------------------------------------------------

struct FrameLog {
    int created = 0;
    // Kept apart from destroyCalls because a frame can also be destroyed by its Qt parent, without
    // the pane being asked.
    int destroyed = 0;    // frames whose destructor ran
    int destroyCalls = 0; // InternalDestroyFrame of the derived pane
};

class TestListFrame final : public TCustomViewerForm {
public:
    explicit TestListFrame(FrameLog &log) : log_(log)
    {
        // The shortcut is given here only as data of the action; ViewerTest checks that it has
        // been attached to the frame after Show().
        ActionList.add(QStringLiteral("TestAdd"), QStringLiteral("Dodaj"), -1,
                       QKeySequence(QStringLiteral("Ctrl+Insert")));
    }
    ~TestListFrame() override { ++log_.destroyed; }

private:
    FrameLog &log_;
};

class TestSearchFrame final : public TCustomNavigatorForm {
public:
    explicit TestSearchFrame(FrameLog &log) : log_(log) {}
    ~TestSearchFrame() override { ++log_.destroyed; }

private:
    FrameLog &log_;
};

class TestViewer final : public TCustomViewer {
public:
    TestViewer(IConsole *console, FrameLog &log) : TCustomViewer(console), log_(log)
    {
        FViewerType = 7;
    }

protected:
    // Called when the pane is shown without a living frame. The frame is returned without a
    // parent, and the pane stays responsible for freeing it until a parent takes it over.
    TCustomViewerForm *InternalCreateFrame() override
    {
        ++log_.created;
        return new TestListFrame(log_);
    }
    void InternalDestroyFrame() override
    {
        // Counts the call and leaves the actual freeing to the base.
        ++log_.destroyCalls;
        TCustomViewer::InternalDestroyFrame();
    }

private:
    FrameLog &log_;
};

class TestNavigator final : public TCustomNavigator {
public:
    TestNavigator(IConsole *console, FrameLog &log) : TCustomNavigator(console), log_(log) {}

protected:
    TCustomNavigatorForm *InternalCreateFrame() override
    {
        ++log_.created;
        return new TestSearchFrame(log_);
    }
    // The same counting as in TestViewer, so that the shared cases can expect equal numbers from
    // both panes.
    void InternalDestroyFrame() override
    {
        ++log_.destroyCalls;
        TCustomNavigator::InternalDestroyFrame();
    }

private:
    FrameLog &log_;
};

// The two panes through their interfaces, so that one set of cases covers both.
struct ViewerPane {
    using Interface = IViewer;
    // Both pane structs offer the same static functions, which hide that the two interfaces name
    // their methods differently. The typed tests call them through TypeParam.
    static IRef<IViewer> make(IConsole *console, FrameLog &log)
    {
        return IRef<IViewer>(new TestViewer(console, log));
    }
    static void show(IViewer &pane) { pane.Show(); }
    static void hide(IViewer &pane) { pane.Hide(); }
    static QWidget *frame(IViewer &pane) { return pane.GetFrame(); }
};

struct NavigatorPane {
    using Interface = INavigable;
    static IRef<INavigable> make(IConsole *console, FrameLog &log)
    {
        return IRef<INavigable>(new TestNavigator(console, log));
    }
    static void show(INavigable &pane) { pane.ShowNavigator(); }
    static void hide(INavigable &pane) { pane.HideNavigator(); }
    static QWidget *frame(INavigable &pane) { return pane.GetNavigatorFrame(); }
};

template <class Pane>
class PaneTest : public ::testing::Test {
protected:
    IRef<testing_support::FakeConsole> console{new testing_support::FakeConsole};
    // Declared before the pane, which keeps a reference to it. Members are destroyed in reverse
    // order, so frames freed along with the pane can still write their counts here.
    FrameLog log;
    IRef<typename Pane::Interface> pane = Pane::make(console.get(), log);
};

using Panes = ::testing::Types<ViewerPane, NavigatorPane>;
TYPED_TEST_SUITE(PaneTest, Panes);

TYPED_TEST(PaneTest, ShowMakesTheFrameOnceAndHideKeepsIt)
{
    // this-> is required because the fixture is a template and its members are not found by plain
    // name in a typed test.
    auto &p = *this->pane;
    EXPECT_EQ(TypeParam::frame(p), nullptr) << "no frame before the first show";

    TypeParam::show(p);
    QWidget *frame = TypeParam::frame(p);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->parent(), nullptr) << "made without owner, for the console to dock";

    TypeParam::hide(p);
    // Hiding does not free the frame: the same pointer is shown again below, and created stays at
    // 1.
    EXPECT_EQ(TypeParam::frame(p), frame);
    EXPECT_FALSE(frame->isVisible());

    TypeParam::show(p);
    EXPECT_EQ(TypeParam::frame(p), frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(this->log.created, 1);
}

TYPED_TEST(PaneTest, TheLastReleaseFreesTheFrameThroughTheDerivedPane)
{
    TypeParam::show(*this->pane);
    // The QPointer only observes the frame and does not keep it alive, so it can tell when the
    // release destroyed it.
    const QPointer<QWidget> frame = TypeParam::frame(*this->pane);
    // A reference held elsewhere keeps pane and frame.
    IRef<typename TypeParam::Interface> other = this->pane;
    // Drops one of two references, so the pane and its frame must survive.
    this->pane.reset();
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(this->log.destroyCalls, 0);

    other.reset();
    EXPECT_TRUE(frame.isNull());
    // One call proves that the freeing starts while the derived pane is still whole. From the base
    // class's destructor, a virtual call would no longer reach the override and the count would
    // stay 0.
    EXPECT_EQ(this->log.destroyCalls, 1);
    EXPECT_EQ(this->log.destroyed, 1);
}

TYPED_TEST(PaneTest, AFrameFreedWithTheConsolesPaneIsMadeAgain)
{
    TypeParam::show(*this->pane);
    {
        QWidget dock;
        // Docking is imitated by reparenting. From here on the dock owns the frame and deletes it
        // at the end of the block.
        TypeParam::frame(*this->pane)->setParent(&dock);
    } // the console's pane goes and takes the docked frame with it
    // The pane notices that its frame was deleted from outside and answers null instead of a
    // dangling pointer, which is what lets the next show create a new one.
    EXPECT_EQ(TypeParam::frame(*this->pane), nullptr);

    TypeParam::show(*this->pane);
    EXPECT_NE(TypeParam::frame(*this->pane), nullptr);
    EXPECT_EQ(this->log.created, 2);
    this->pane.reset();
    EXPECT_EQ(this->log.destroyCalls, 1) << "only the living frame is freed";
    // Two frames were created and two destroyed, the first by the dock and the second by the pane,
    // which is why destroyCalls is 1 and not 2.
    EXPECT_EQ(this->log.destroyed, 2);
}

TEST(ViewerTest, ReportsTheListFramesActionsWithTheirShortcutsAttached)
{
    IRef<testing_support::FakeConsole> console(new testing_support::FakeConsole);
    FrameLog log;
    IRef<IViewer> viewer(new TestViewer(console.get(), log));
    // The action list belongs to the frame, so there is none to report before the first show.
    EXPECT_EQ(viewer->GetActionList(), nullptr);

    viewer->Show();
    auto *frame = static_cast<TCustomViewerForm *>(viewer->GetFrame());
    // The addresses are compared because the console must get the frame's own list and not a copy,
    // whose actions would be detached from the frame.
    ASSERT_EQ(viewer->GetActionList(), &frame->ActionList);
    const widgets::TAction *add = frame->ActionList.action(QStringLiteral("TestAdd"));
    ASSERT_NE(add, nullptr);
    // Qt handles a shortcut through the widgets its action has been added to, so membership in the
    // frame's actions is what makes Ctrl+Insert work there.
    EXPECT_TRUE(frame->actions().contains(add->qaction()))
        << "EnableCommands attached the shortcut";
    EXPECT_EQ(static_cast<TestViewer *>(viewer.get())->GetViewerType(), 7);
}

} // namespace
