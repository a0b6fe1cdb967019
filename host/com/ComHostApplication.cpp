/*
 * Opens the host's automation object, takes the map from it and forwards the add-on's calls to
 * both. Events and host calls share the one deferral owned by m_events. An exception thrown in an
 * event handler is stored and a quit message posted; rethrowEventFailure later raises it outside
 * the host's call.
 */
#include "host/com/ComHostApplication.h"

#include "host/HostErrors.h"
#include "host/com/ComFailure.h"
#include "host/com/ComHostStation.h"
#include "host/com/HostComIds.h"

#include "host/com/WindowsHeaders.h"

namespace relaywatch {

namespace {

ComRef<IDispatch> createApplication()
{
    ComRef<IDispatch> application;
    const HRESULT hr = CoCreateInstance(kHostApplicationClass, nullptr, CLSCTX_ALL, IID_IDispatch,
        reinterpret_cast<void**>(application.put()));
    if (FAILED(hr))
        throwHostCallFailed("HostApplication (creating the host's object)", hr);
    return application;
}

} // namespace

// m_events has to be constructed before m_application, whose initializer already takes the
// deferral from it.
ComHostApplication::ComHostApplication()
    : m_application(createApplication(), "HostApplication", &m_events.deferral())
{
    ComVariant map;
    m_application.get("Map", VT_DISPATCH, map);
    // A variant of type VT_DISPATCH may still hold a null pointer, so a successful get does not
    // prove there is a map.
    if (!map.value.pdispVal)
        throw HostCallFailed("HostApplication.Map: the host returned no map");
    m_map = std::make_unique<ComHostMap>(
        ComRef<IDispatch>::share(map.value.pdispVal),
        [this](std::exception_ptr failure) { keepEventFailure(failure); }, &m_events.deferral());
}

ComHostApplication::~ComHostApplication()
{
    // Events still waiting hold the host's objects they were given: they go first.
    m_events.deferral().stop();
    // Events are disconnected while the application object is still held; the map and then the
    // application are let go after that.
    m_connection.disconnect();
    m_map->release();
    m_application.release();
}

void ComHostApplication::ShowMap()
{
    m_application.call("ShowMap");
}

void ComHostApplication::BeaconNotify(bool enabled)
{
    VARIANT_BOOL value = toVariantBool(enabled);
    m_application.put("BeaconNotify", ByRefArguments().truth(value));
}

void ComHostApplication::connectEvents(HostApplicationEvents* sink)
{
    // connect requires an unconnected object, so the old sink goes first. It stays disconnected if
    // a later step throws.
    m_connection.disconnect();
    if (!sink)
        return;
    EventDeferral* deferral = &m_events.deferral();
    const auto ids = eventMemberIds(m_application.get(), kHostApplicationEvents,
        { "UIView32IsClosing", "NotifyBeaconData" }, "HostApplication", deferral);
    std::unordered_map<DISPID, ComEventSink::Handler> handlers;
    // The ids come back in the order of the names above: 0 is the closing event, 1 the beacon.
    handlers[ids[0]] = [sink](DISPPARAMS&) { sink->UIView32IsClosing(); };
    handlers[ids[1]] = [sink, deferral](DISPPARAMS& parameters) {
        // The pointer carries no reference of its own; the event's argument copies keep the
        // station alive while the handler runs.
        IDispatch* station = dispatchArgument(parameters, 0);
        if (!station)
            throw HostCallFailed("NotifyBeaconData: the host passed no station object");
        ComHostStation cStn(station, deferral);
        sink->NotifyBeaconData(cStn);
    };
    m_connection.connect(m_application.get(), kHostApplicationEvents,
        ComEventSink::create(
            kHostApplicationEvents, std::move(handlers),
            [this](std::exception_ptr failure) { keepEventFailure(failure); }, deferral),
        "HostApplication", deferral);
}

// PostQuitMessage reaches only the calling thread's message queue, so this has to run on the
// thread whose message loop should end.
void ComHostApplication::keepEventFailure(std::exception_ptr failure)
{
    // The first failure ends the add-on; later ones add nothing, and no event is handled
    // after it.
    if (!m_eventFailure)
        m_eventFailure = failure;
    m_events.deferral().stop();
    PostQuitMessage(1);
}

void ComHostApplication::rethrowEventFailure()
{
    // The stored failure is taken out before it is thrown, so it is raised once; with none stored
    // the call simply returns.
    if (std::exception_ptr failure = std::exchange(m_eventFailure, nullptr))
        std::rethrow_exception(failure);
}

} // namespace relaywatch
