// The binding's own parts against the host double in this process: member ids asked by name,
// event ids from type information, and what the event sink does with what it is handed.
// The host's interfaces first, as the window's files see them, then the binding: both must
// agree on every member's name (windows.h would rename DrawText).
#include "host/HostApplication.h"
#include "host/HostMap.h"

#include "host/HostErrors.h"
#include "host/com/ComEventSink.h"
#include "host/com/ComHostApplication.h"
#include "host/com/DispatchObject.h"
#include "host/com/HostComIds.h"
#include "tests/windows/support/DoubleRegistration.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace relaywatch;

namespace {

// Each test gets an application object of its own from the registered double. The fixture is
// destroyed after each test, so its reference is released before TearDownTestSuite() ends COM on
// this thread.
class ComBindingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(registerHostDouble(), "");
    }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override
    {
        ASSERT_EQ(CoCreateInstance(kHostApplicationClass, nullptr, CLSCTX_ALL, IID_IDispatch,
                      reinterpret_cast<void**>(application.put())),
            S_OK);
    }

    ComRef<IDispatch> application;
};

// Runs call and gives the text of its HostCallFailed. Other exceptions pass through and fail the
// test; with no exception the fixed text comes back, which matches no expected message and shows
// up in the output.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HostCallFailed& failure) {
        return failure.what();
    }
    return "(no HostCallFailed)";
}

} // namespace

TEST_F(ComBindingTest, MissingMemberRaisesHostCallFailedWithItsName)
{
    DispatchObject host(application, "HostApplication");
    const std::string text = failureOf([&] { host.call("NoSuchMember"); });
    // rfind() from position 0 can match at the start only, so this checks the prefix; the system's
    // wording after it is left open.
    EXPECT_EQ(text.rfind("HostApplication.NoSuchMember: ", 0), 0u) << text;
    EXPECT_NE(text.find("0x80020006"), std::string::npos) << text; // DISP_E_UNKNOWNNAME
}

TEST_F(ComBindingTest, ReleasedObjectRaisesHostCallFailed)
{
    DispatchObject host(application, "HostApplication");
    // This call works before release(), so the failure below comes from the release.
    host.call("ShowMap");
    host.release();
    EXPECT_EQ(failureOf([&] { host.call("ShowMap"); }),
        "HostApplication.ShowMap: the object has been released");
}

TEST_F(ComBindingTest, EventIdsComeFromTheEventInterfacesTypeInformation)
{
    // The double's type library gives ids no guess would hit.
    EXPECT_EQ(eventMemberIds(application.get(), kHostApplicationEvents,
                  { "NotifyBeaconData", "UIView32IsClosing" }, "HostApplication"),
        (std::vector<DISPID> { 5, 2 }));

    DispatchObject host(application, "HostApplication");
    ComVariant map;
    host.get("Map", VT_DISPATCH, map);
    ASSERT_NE(map.value.pdispVal, nullptr);
    EXPECT_EQ(eventMemberIds(
                  map.value.pdispVal, kHostMapEvents, { "MapHasChanged", "MapRedrawn" }, "HostMap"),
        (std::vector<DISPID> { 3, 7 }));

    const std::string text = failureOf([&] {
        eventMemberIds(
            application.get(), kHostApplicationEvents, { "NoSuchEvent" }, "HostApplication");
    });
    EXPECT_EQ(text.rfind("HostApplication.NoSuchEvent: ", 0), 0u) << text;
}

TEST_F(ComBindingTest, ObjectWithoutTheEventInterfaceRaisesHostCallFailed)
{
    // The application has no map events.
    const std::string text = failureOf([&] {
        // The failure concerns a whole event interface, not one member, so the text begins with
        // the object's name and "events".
        ComEventConnection connection;
        connection.connect(application.get(), kHostMapEvents,
            ComEventSink::create(kHostMapEvents, {}, nullptr), "HostApplication");
    });
    EXPECT_EQ(text.rfind("HostApplication events: ", 0), 0u) << text;
}

TEST_F(ComBindingTest, HostApplicationDrawsThroughTheHostsInterfaces)
{
    ComHostApplication host;
    // This reference hides the fixture's member of the same name. Apart from the identity of
    // Map(), the check is that no call throws, since a refused host call raises HostCallFailed and
    // so fails the test.
    HostApplication& application = host;
    HostMap& map = application.Map();
    EXPECT_EQ(&application.Map(), &map); // read once and kept
    application.ShowMap();
    map.ClearDrawing(kClearAddonDrawing);
    map.DrawText("TEST1", -75.0f, 3150.0f, kHostGreen, "", 0, false, false, false, false);
    map.DrawLine(-75.0f, 3150.0f, -120.0f, 3060.0f, kHostGreen, kSolidLine);
    application.BeaconNotify(true);
    application.BeaconNotify(false);
}

TEST(ComEventSink, UnknownIdsAreIgnoredAndFailuresStayOnOurSide)
{
    int closings = 0;
    std::exception_ptr failure;
    std::unordered_map<DISPID, ComEventSink::Handler> handlers;
    // 2 and 5 are the ids the type information gives for UIView32IsClosing and NotifyBeaconData.
    handlers[2] = [&](DISPPARAMS&) { ++closings; };
    // An exception must not cross the COM boundary into the host. The sink has to catch it, hand
    // it to the callback given to create() and still answer S_OK.
    handlers[5] = [](DISPPARAMS&) { throw HostCallFailed("HostStation.Callsign: refused"); };
    const ComRef<ComEventSink> sink = ComEventSink::create(kHostApplicationEvents,
        std::move(handlers), [&](std::exception_ptr thrown) { failure = thrown; });

    DISPPARAMS none {};
    const auto invoke = [&](DISPID id) {
        return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    };
    EXPECT_EQ(invoke(99), S_OK);
    // DISPID_UNKNOWN is -1, the id COM gives for a name it cannot find; like 99 it has no handler
    // here.
    EXPECT_EQ(invoke(DISPID_UNKNOWN), S_OK);
    EXPECT_EQ(closings, 0);
    EXPECT_EQ(invoke(2), S_OK);
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(failure);

    EXPECT_EQ(invoke(5), S_OK);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), HostCallFailed);

    // Once detached, nothing reaches the handlers.
    sink->detach();
    EXPECT_EQ(invoke(2), S_OK);
    EXPECT_EQ(closings, 1);
}

TEST(ComEventSink, AnswersForItsEventInterface)
{
    const ComRef<ComEventSink> sink = ComEventSink::create(kHostMapEvents, {}, nullptr);
    for (const IID& iid : { IID_IUnknown, IID_IDispatch, kHostMapEvents }) {
        void* object = nullptr;
        EXPECT_EQ(sink->QueryInterface(iid, &object), S_OK);
        // All three ids lead to the same IDispatch pointer. A successful QueryInterface() adds a
        // reference, which the Release() below gives back; without it the sink would never be
        // destroyed.
        ASSERT_EQ(object, static_cast<IDispatch*>(sink.get()));
        sink->Release();
    }
    void* object = nullptr;
    EXPECT_EQ(sink->QueryInterface(kHostApplicationEvents, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ComBindingTest, EventArgumentObjectInEveryFormItMayCome)
{
    // Any live IDispatch serves, as only pointers are compared. The variants below borrow it
    // without AddRef(), so byValue and inside must not go to VariantClear(), which would release a
    // reference they do not hold.
    IDispatch* station = application.get();
    IDispatch* none = nullptr;
    VARIANT inside;
    VariantInit(&inside);
    inside.vt = VT_DISPATCH;
    inside.pdispVal = station;

    VARIANT byValue, byReference, inVariant, notAnObject, nullByReference;
    for (VARIANT* v : { &byValue, &byReference, &inVariant, &notAnObject, &nullByReference })
        VariantInit(v);
    byValue.vt = VT_DISPATCH;
    byValue.pdispVal = station;
    // With VT_BYREF the variant holds the address of the pointer, so the object is one step
    // further away; inVariant points to a whole VARIANT, which must be unwrapped in turn.
    byReference.vt = VT_DISPATCH | VT_BYREF;
    byReference.ppdispVal = &station;
    inVariant.vt = VT_VARIANT | VT_BYREF;
    inVariant.pvarVal = &inside;
    notAnObject.vt = VT_I4;
    notAnObject.lVal = 7;
    nullByReference.vt = VT_DISPATCH | VT_BYREF;
    nullByReference.ppdispVal = &none;

    const struct {
        const char* name;
        VARIANT* argument;
        IDispatch* expected;
    } cases[] = {
        { "by value", &byValue, station },
        { "by reference", &byReference, station },
        { "in a variant by reference", &inVariant, station },
        { "not an object", &notAnObject, nullptr },
        { "a null reference", &nullByReference, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DISPPARAMS parameters {};
        parameters.rgvarg = c.argument;
        parameters.cArgs = 1;
        EXPECT_EQ(dispatchArgument(parameters, 0), c.expected);
        // Index 1 is past the single argument and must give null without reading rgvarg[1].
        EXPECT_EQ(dispatchArgument(parameters, 1), nullptr);
    }

    // With two arguments the first one listed is the last in DISPPARAMS.
    VARIANTARG two[2] = { notAnObject, byValue };
    DISPPARAMS parameters {};
    parameters.rgvarg = two;
    parameters.cArgs = 2;
    // Index 0 maps to rgvarg[2 - 1 - 0], the object; index 1 maps to rgvarg[0], the integer, which
    // gives null.
    EXPECT_EQ(dispatchArgument(parameters, 0), station);
    EXPECT_EQ(dispatchArgument(parameters, 1), nullptr);
    DISPPARAMS empty {};
    // With cArgs 0 rgvarg is null, so the count has to be checked before the array is read.
    EXPECT_EQ(dispatchArgument(empty, 0), nullptr);
}
