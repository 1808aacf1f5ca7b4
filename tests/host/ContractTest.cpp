// The console's object model (identifiers, reference counting, counted references), the
// bounded texts of its records, and the test console that other suites drive snap-ins with.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/ConsoleIntf.h"
#include "host/Interface.h"
#include "host/ModuleIntf.h"
#include "host/TransportIntf.h"
#include "host/VehicleIntf.h"
#include "support/FakeConsole.h"

using namespace korvel;

namespace {

// ---- Identifiers -------------------------------------------------------------------------

static_assert(IViewer::IID == TGUID::Parse("{308dc058-773f-4eb7-a04e-6772c8a35d60}"),
              "identifiers parse at compile time, hex digits in either case");

// Covers the split of the text: the first three groups become one 32-bit and two 16-bit numbers,
// and the last two groups, A04E and 6772C8A35D60, fill the eight bytes of Data4 in reading order.
TEST(TGUIDTest, ParsesTheFieldsInTheirStoredOrder)
{
    const TGUID guid = IViewer::IID;
    EXPECT_EQ(guid.Data1, 0x308DC058u);
    EXPECT_EQ(guid.Data2, 0x773Fu);
    EXPECT_EQ(guid.Data3, 0x4EB7u);
    const std::uint8_t tail[8] = {0xA0, 0x4E, 0x67, 0x72, 0xC8, 0xA3, 0x5D, 0x60};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(guid.Data4[i], tail[i]) << "byte " << i;
    // The identifier was written in lower case and comes back in upper case, so the text form is
    // uniform. Parsing that text again has to give an equal value, which closes the round trip.
    EXPECT_EQ(guid.ToString(), "{308DC058-773F-4EB7-A04E-6772C8A35D60}");
    EXPECT_EQ(TGUID::TryParse(guid.ToString()), guid);
}

TEST(TGUIDTest, RefusesMalformedText)
{
    // The blank, misplaced dash, wrong digit and wrong bracket cases keep the proper length of 38
    // characters, so a check of the length alone would let them through.
    const char *const malformed[] = {
        "",
        "308DC058-773F-4EB7-A04E-6772C8A35D60",    // no braces
        "{308DC058-773F-4EB7-A04E-6772C8A35D6}",   // one digit short
        "{308DC058-773F-4EB7-A04E-6772C8A35D600}", // one digit too many
        "{308DC058-773F-4EB7-A04E 6772C8A35D60}",  // blank for a dash
        "{308DC0587-73F-4EB7-A04E-6772C8A35D60}",  // dash misplaced
        "{308DC058-773F-4EB7-A04E-6772C8A35D6G}",  // not a hex digit
        "[308DC058-773F-4EB7-A04E-6772C8A35D60]",  // wrong brackets
    };
    for (const char *text : malformed)
        EXPECT_FALSE(TGUID::TryParse(text).has_value()) << text;
}

// Besides equality this fixes the order that std::set relies on. The leading field outranks the
// last byte: lastByte ends in F3 and firstByte in F2, yet lastByte is the smaller because 34 comes
// before 44.
TEST(TGUIDTest, ComparesByEveryByte)
{
    const TGUID a = TGUID::Parse("{3495C3AC-F17F-440C-8571-96AAA091CAF2}");
    const TGUID lastByte = TGUID::Parse("{3495C3AC-F17F-440C-8571-96AAA091CAF3}");
    const TGUID firstByte = TGUID::Parse("{4495C3AC-F17F-440C-8571-96AAA091CAF2}");
    EXPECT_EQ(a, TGUID::Parse("{3495c3ac-f17f-440c-8571-96aaa091caf2}"));
    EXPECT_NE(a, lastByte);
    EXPECT_NE(a, firstByte);
    EXPECT_LT(a, lastByte);
    EXPECT_LT(lastByte, firstByte);
}

// A set drops duplicates, so its size equals the list's only if no two identifiers match. With a
// shared identifier, a query for one interface could be answered with a pointer to another. New
// interfaces have to be added to this list by hand.
TEST(TGUIDTest, EveryInterfaceHasItsOwnIdentifier)
{
    const std::vector<TGUID> iids = {
        IInterface::IID,      IConsole::IID,         ISnapin::IID,        ISnapinFactory::IID,
        IViewer::IID,         INavigable::IID,       IOptionsTab::IID,    ISecurityModule::IID,
        IEmployeeModule::IID, IPartnerModule::IID,   IProductModule::IID, IWarehouseModule::IID,
        IDocumentModule::IID, ITransportModule::IID, IVehicleModule::IID,
    };
    EXPECT_EQ(std::set<TGUID>(iids.begin(), iids.end()).size(), iids.size());
}

// ---- Reference counting ------------------------------------------------------------------

class IFirst : public IInterface {
public:
    // The three test interfaces differ only in the last digit of their identifiers, so a lookup
    // that compared just the leading part would confuse them.
    static constexpr TGUID IID = TGUID::Parse("{6F1D1C2A-0B4E-4C39-9E57-1A2B3C4D5E61}");
    virtual int first() = 0;
};

class ISecond : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{6F1D1C2A-0B4E-4C39-9E57-1A2B3C4D5E62}");
    virtual int second() = 0;
};

// Probe does not implement this one, which makes it the interface that a query has to refuse until
// WiderProbe adds it.
class IThird : public IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{6F1D1C2A-0B4E-4C39-9E57-1A2B3C4D5E63}");
    virtual int third() = 0;
};

// Counts its destructions in a variable of the test.
class Probe : public TInterfacedObject<IFirst, ISecond> {
public:
    explicit Probe(int &destroyed) : destroyed_(destroyed) {}
    ~Probe() override { ++destroyed_; }
    int first() override { return 1; }
    int second() override { return 2; }

private:
    // Belongs to the test, so it must be declared before the references that keep the probe alive;
    // the destructor still writes to it.
    int &destroyed_;
};

// A derived class adding an interface to the same count.
class WiderProbe : public TAlsoImplements<Probe, IThird> {
public:
    using TAlsoImplements::TAlsoImplements;
    int third() override { return 3; }
};

// Runs the same life twice with the order of release swapped, since both interfaces must lead to
// one count and to one destruction through either of them.
TEST(RefCountTest, StartsAtZeroAndFreesOnceWhenTheLastReferenceOfEitherInterfaceGoes)
{
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "IFirst released first" : "ISecond released first");
        int destroyed = 0;
        auto *probe = new Probe(destroyed);
        // A new object belongs to nobody until the first IRef takes it. The raw pointer kept here
        // is not counted and is valid only while a reference exists.
        EXPECT_EQ(probe->RefCount(), 0);

        IRef<IFirst> first = probe;
        IRef<ISecond> second = first.query<ISecond>();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->second(), 2);
        // One reference each for first and second; the query added its own.
        EXPECT_EQ(probe->RefCount(), 2);

        if (firstGoesFirst)
            first.reset();
        else
            second.reset();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(probe->RefCount(), 1);
        if (firstGoesFirst)
            second.reset();
        else
            first.reset();
        EXPECT_EQ(destroyed, 1);
    }
}

// A refused query must clear the output pointer and leave the count at 1. A stale pointer might be
// used by the caller, and an extra count would keep the object from being freed.
TEST(RefCountTest, UnsupportedInterfaceAnswersFalseAndAddsNoReference)
{
    int destroyed = 0;
    IRef<Probe> probe = new Probe(destroyed);
    void *out = &destroyed; // not null, so that the reset to null shows
    EXPECT_FALSE(probe->QueryInterface(IThird::IID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probe->RefCount(), 1);
    EXPECT_FALSE(probe.query<IThird>());
    EXPECT_EQ(probe->RefCount(), 1);
    probe.reset();
    EXPECT_EQ(destroyed, 1);
}

// Pointers to IFirst and ISecond of one object may have different addresses, so they cannot tell
// whether two references mean the same object. The answer for IInterface can, because it has to be
// the same from every starting interface.
TEST(RefCountTest, IInterfaceIsTheSameObjectFromEveryInterface)
{
    int destroyed = 0;
    IRef<IFirst> first = new Probe(destroyed);
    const IRef<ISecond> second = first.query<ISecond>();
    const IRef<IInterface> viaFirst = first.query<IInterface>();
    const IRef<IInterface> viaSecond = second.query<IInterface>();
    ASSERT_TRUE(viaFirst);
    EXPECT_EQ(viaFirst, viaSecond);
    EXPECT_TRUE(viaFirst.query<IFirst>() == first);
}

// Starts from the added interface and crosses to an inherited one and back, so queries have to
// work in both directions between WiderProbe and its base.
TEST(RefCountTest, AddedInterfacesShareTheCount)
{
    int destroyed = 0;
    auto *probe = new WiderProbe(destroyed);
    IRef<IThird> third = probe;
    IRef<IFirst> first = third.query<IFirst>();
    ASSERT_TRUE(first);
    IRef<IThird> thirdAgain = first.query<IThird>();
    ASSERT_TRUE(thirdAgain);
    EXPECT_EQ(thirdAgain->third(), 3);
    EXPECT_TRUE(third.query<IInterface>() == first.query<IInterface>());
    // Held by third, first and thirdAgain. The temporary references of the comparison above are
    // already released when its statement ends.
    EXPECT_EQ(probe->RefCount(), 3);

    third.reset();
    thirdAgain.reset();
    EXPECT_EQ(destroyed, 0);
    first.reset();
    EXPECT_EQ(destroyed, 1);
}

// Hands out an interface held in a field: the answer carries the field object's own count.
class Holder : public TInterfacedObject<IFirst> {
public:
    explicit Holder(IRef<ISecond> part) : part_(std::move(part)) {}
    bool QueryInterface(const TGUID &iid, void **object) override
    {
        // The caller gets a reference to the part, not to the Holder, so the answer does not keep
        // the Holder alive. Asking it for IFirst reaches the Probe, whose first() gives 1, and not
        // the Holder with its 10.
        if (iid == ISecond::IID)
            return part_.copyTo(object);
        return TInterfacedObject::QueryInterface(iid, object);
    }
    int first() override { return 10; }

private:
    IRef<ISecond> part_;
};

TEST(RefCountTest, AnInterfaceHeldInAFieldKeepsItsOwnCount)
{
    int partDestroyed = 0;
    auto *part = new Probe(partDestroyed);
    IRef<Holder> holder = new Holder(IRef<ISecond>(part));
    // The temporary reference was moved into the field, so only the Holder's own reference counts.
    EXPECT_EQ(part->RefCount(), 1);

    IRef<ISecond> second = holder.query<ISecond>();
    EXPECT_EQ(second.get(), static_cast<ISecond *>(part));
    // The query raised the part's count to 2 and left the Holder's at 1, so each object's life
    // follows its own references.
    EXPECT_EQ(part->RefCount(), 2);
    EXPECT_EQ(holder->RefCount(), 1);

    // Destroying the Holder releases its field and takes the part from 2 to 1; the part lives on
    // through second until that goes as well.
    holder.reset();
    EXPECT_EQ(partDestroyed, 0);
    second.reset();
    EXPECT_EQ(partDestroyed, 1);
}

// Takes and drops a reference to itself while it is being destroyed.
class SelfReferencingOnDestruction : public TInterfacedObject<IFirst> {
public:
    explicit SelfReferencingOnDestruction(int &destroyed) : destroyed_(destroyed) {}
    ~SelfReferencingOnDestruction() override
    {
        ++destroyed_;
        // The count has already dropped to zero when the destructor runs. This reference raises it
        // and drops it to zero again, which must not start a second destruction.
        const IRef<IFirst> self = this;
    }
    int first() override { return 0; }

private:
    int &destroyed_;
};

TEST(RefCountTest, AReferenceTakenInTheDestructorDoesNotFreeTwice)
{
    int destroyed = 0;
    IRef<IFirst> ref = new SelfReferencingOnDestruction(destroyed);
    ref.reset();
    EXPECT_EQ(destroyed, 1);
}

// ---- IRef --------------------------------------------------------------------------------

class IRefTest : public ::testing::Test {
protected:
    // Order matters: members are destroyed in reverse, so ref goes first and may still run the
    // Probe's destructor, which writes to this counter. The raw probe pointer adds no reference,
    // so each test starts with a count of 1.
    int destroyed = 0;
    Probe *probe = new Probe(destroyed);
    IRef<IFirst> ref{probe};
};

TEST_F(IRefTest, CopyAddsAndMoveTransfersAReference)
{
    IRef<IFirst> copy = ref;
    EXPECT_EQ(probe->RefCount(), 2);
    EXPECT_EQ(copy, ref);

    // The reference changes hands without touching the count, so it stays at 2 while copy becomes
    // empty.
    IRef<IFirst> moved = std::move(copy);
    EXPECT_EQ(probe->RefCount(), 2);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved.get(), static_cast<IFirst *>(probe));

    // One reference is taken and one given back, so the count must come out at 2 again.
    moved = ref; // both already hold the object
    EXPECT_EQ(probe->RefCount(), 2);
    moved = nullptr;
    EXPECT_EQ(probe->RefCount(), 1);

    // Conversion to a base interface is a counted copy as well, hence 1 + 1 = 2.
    const IRef<IInterface> upcast = ref;
    EXPECT_EQ(probe->RefCount(), 2);
}

TEST_F(IRefTest, AssignmentReleasesTheOldObjectOnce)
{
    int otherDestroyed = 0;
    auto *other = new Probe(otherDestroyed);
    // The fixture's probe loses its last reference here and is destroyed at once, so the probe
    // pointer must not be used below this line.
    ref = other;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(other->RefCount(), 1);
    // With a count of 1, releasing the old object before taking the new one would free the very
    // object being assigned.
    ref = ref; // self-assignment keeps the object
    EXPECT_EQ(otherDestroyed, 0);
    EXPECT_EQ(other->RefCount(), 1);
    ref.reset();
    EXPECT_EQ(otherDestroyed, 1);
}

// detach hands out the pointer with its reference still counted, and adopt takes it over without
// adding another. Wrapping the raw pointer in an ordinary IRef instead would make the count 2 and
// leave one reference that nobody releases.
TEST_F(IRefTest, DetachAndAdoptKeepTheCountBalanced)
{
    IFirst *raw = ref.detach();
    EXPECT_FALSE(ref);
    EXPECT_EQ(probe->RefCount(), 1);
    IRef<IFirst> adopted = IRef<IFirst>::adopt(raw);
    EXPECT_EQ(probe->RefCount(), 1);
    adopted.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(IRefTest, NullReferencesAnswerNothing)
{
    const IRef<IFirst> null;
    EXPECT_FALSE(null);
    EXPECT_TRUE(null == nullptr);
    EXPECT_FALSE(null.query<ISecond>());
    // Starts out not null, so that the clearing by a failed copyTo can be seen.
    void *out = &destroyed;
    EXPECT_FALSE(null.copyTo(&out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probe->RefCount(), 1);
}

// ---- Bounded texts -----------------------------------------------------------------------

struct CutCase {
    std::string text;
    // Counts characters, not bytes.
    std::size_t maxChars;
    std::string expected;
};

// A cut must not split a UTF-8 sequence. With "aččb" and a limit of 3, the kept part is one byte
// plus twice two, five bytes in all, where a cut by bytes would stop after the first č.
TEST(ShortStringTest, CutsAtCharacterBoundaries)
{
    const CutCase cases[] = {
        {"", 5, ""},
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abcdef", 3, "abc"},
        {"abc", 0, ""},
        {"čćšđž", 2, "čć"}, // two bytes each
        {"aččb", 3, "ačč"},
        {"€uro", 1, "€"}, // three bytes
        {"𝄞x", 1, "𝄞"},   // four bytes
        {"\x80\x80"
         "ab",
         3,
         "\x80\x80"
         "a"}, // a stray byte counts as one character, as in lengths
    };
    for (const CutCase &c : cases)
        EXPECT_EQ(CutToLength(c.text, c.maxChars), c.expected) << c.text << " / " << c.maxChars;
}

TEST(ShortStringTest, FiftyCharacterFieldKeepsFiftyCharactersOfUtf8)
{
    TShortString<50> field;
    // 51 characters, one too many: the last one goes, which leaves 49 bytes of 'a' and the two of
    // č, 51 in all.
    field = std::string(49, 'a') + "čć";
    EXPECT_EQ(field.str(), std::string(49, 'a') + "č");
    EXPECT_EQ(field.str().size(), 51u);

    // The extra character is dropped whole; keeping its first byte would leave invalid UTF-8 at
    // the end.
    field = std::string(50, 'a') + "č";
    EXPECT_EQ(field.str(), std::string(50, 'a'));

    const std::string fits = std::string(48, 'a') + "čć"; // fifty characters, 52 bytes
    field = fits;
    EXPECT_EQ(field, fits);
}

// Shows that assigning too long a text cuts it silently, both from a literal and from another
// record's field.
TEST(ShortStringTest, RecordFieldsHoldAtMostTheirWidth)
{
    TTransportErrandDesc errand;
    errand.Status = "za";
    // Three leading characters and 20 digits make 23, so 16 leaves room for 13 digits.
    errand.Vehicle = "BG 12345678901234567890"; // 23 characters into 16
    EXPECT_EQ(errand.Status, "z");
    EXPECT_EQ(errand.Vehicle, "BG 1234567890123");

    TVehicleDesc vehicle;
    vehicle.AreaNumber = "ŠA 1234567890";
    // These 13 characters fit although Š takes two bytes. The longer number below is cut to 16
    // characters, which are 17 bytes.
    errand.Vehicle = vehicle.AreaNumber; // a wider field into a narrower one
    EXPECT_EQ(errand.Vehicle, "ŠA 1234567890");
    vehicle.AreaNumber = "ŠA 12345678901234567890";
    errand.Vehicle = vehicle.AreaNumber;
    EXPECT_EQ(errand.Vehicle, "ŠA 1234567890123");
}

// ---- The test console ---------------------------------------------------------------------

using testing_support::ConsoleModule;
using testing_support::FakeConsole;

// Compares through IInterface, because the pointer to T may have another address than the expected
// one even for the same object. An absent module gives an empty reference and so false.
template <class T>
bool consoleAnswers(FakeConsole &console, IInterface *expected)
{
    const IRef<T> module = GetSnapin<T>(&console);
    return module && module.template query<IInterface>().get() == expected;
}

TEST(FakeConsoleTest, GetSnapinAnswersForPresentModulesOnly)
{
    IRef<FakeConsole> console = new FakeConsole;
    FakeConsole &c = *console;
    struct Case {
        ConsoleModule module;
        IInterface *fake;
        // The interface is a template argument, so each row carries its own instance of
        // consoleAnswers as a plain function pointer, and one loop can serve them all.
        bool (*answers)(FakeConsole &, IInterface *);
    };
    const Case cases[] = {
        {ConsoleModule::Security, &c.security(), consoleAnswers<ISecurityModule>},
        {ConsoleModule::Employee, &c.employee(), consoleAnswers<IEmployeeModule>},
        {ConsoleModule::Partner, &c.partner(), consoleAnswers<IPartnerModule>},
        {ConsoleModule::Product, &c.product(), consoleAnswers<IProductModule>},
        {ConsoleModule::Warehouse, &c.warehouse(), consoleAnswers<IWarehouseModule>},
        {ConsoleModule::Document, &c.document(), consoleAnswers<IDocumentModule>},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(static_cast<int>(k.module));
        EXPECT_TRUE(k.answers(c, k.fake));
        // Absence is switched off again within the same pass, so the count check below and the
        // later rows see a console with its modules present.
        c.setPresent(k.module, false);
        EXPECT_FALSE(k.answers(c, k.fake));
        c.setPresent(k.module, true);
        // Answers handed out were released again: only the console holds the module.
        void *out = nullptr;
        // QueryInterface adds a reference and Release answers how many are left. An answer that
        // was not released earlier would make this 2 or more instead of 1.
        ASSERT_TRUE(k.fake->QueryInterface(IInterface::IID, &out));
        EXPECT_EQ(k.fake->Release(), 1);
    }

    // The output starts out not null to show that the refusal clears it. IInterface is refused
    // although the modules support it, since it does not name one of them.
    void *out = &c;
    EXPECT_FALSE(c.GetSnapin(IInterface::IID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(GetSnapin<ITransportModule>(&c));
    // A null console gives an empty reference, so callers can ask without checking the console
    // first.
    EXPECT_FALSE(GetSnapin<ISecurityModule>(nullptr));
}

// Its answers are empty because the test looks only at which object is found and when it is
// destroyed.
class TransportStub : public TInterfacedObject<ITransportModule> {
public:
    explicit TransportStub(int &destroyed) : destroyed_(destroyed) {}
    ~TransportStub() override { ++destroyed_; }
    bool GetTransportErrand(TTransportErrandDesc &) override { return false; }
    bool GetTransportErrand(std::int32_t, TTransportErrandDesc &) override { return false; }
    void OpenTransportErrand(std::int32_t) override {}
    std::string GetTransportErrandNumber(dataset::TDateTime) override { return {}; }

private:
    int &destroyed_;
};

TEST(FakeConsoleTest, RegisteredSnapinAnswersForItsInterfacesUntilCleared)
{
    IRef<FakeConsole> console = new FakeConsole;
    int destroyed = 0;
    auto *stub = new TransportStub(destroyed);
    console->registerSnapin(IRef<ITransportModule>(stub));

    EXPECT_EQ(GetSnapin<ITransportModule>(console.get()).get(), stub);
    EXPECT_FALSE(GetSnapin<IVehicleModule>(console.get()));
    // The argument of registerSnapin and the references from the lookups were temporaries, so the
    // console alone holds the stub now.
    EXPECT_EQ(stub->RefCount(), 1);

    // Drops the last reference, which destroys the stub; the raw pointer is dead from here on.
    console->clearSnapins();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(GetSnapin<ITransportModule>(console.get()));
}

// Goes through the two modes of FindUser: with true it looks up the id in the record, with false
// it answers the signed-in user and ignores that id.
TEST(FakeConsoleTest, FindUserByIdWithoutIdAndRefusing)
{
    IRef<FakeConsole> console = new FakeConsole;
    testing_support::FakeSecurityModule &security = console->security();
    security.users = {{7, "Petar", "Petrović"}, {9, "Jovana", "Đurić"}};

    TUserDesc user;
    user.UserID = 9;
    EXPECT_TRUE(security.FindUser(user, true));
    EXPECT_EQ(user.LastName, "Đurić");

    user = {};
    user.UserID = 8;
    EXPECT_FALSE(security.FindUser(user, true));
    // A failed lookup leaves the requested id in the record, and the next call still carries this
    // 8.
    EXPECT_EQ(user.UserID, 8);

    EXPECT_FALSE(security.FindUser(user, false)); // nobody signed in: refused
    security.signedInUser = security.users[0];
    EXPECT_TRUE(security.FindUser(user, false));
    EXPECT_EQ(user.UserID, 7);

    // Refused calls are recorded as well. Index 2 is the call made with nobody signed in, logged
    // with the 8 that the record held at that moment.
    ASSERT_EQ(security.findUserCalls.size(), 4u);
    EXPECT_EQ(security.findUserCalls[2].userId, 8);
    EXPECT_FALSE(security.findUserCalls[2].byId);
}

} // namespace
