/*
 * Runs the host's waiting events from the thread's message loop by way of a hidden message-only
 * window. When the outermost busy scope ends with events waiting, the deferral calls wake(), which
 * posts a message; windowProcedure() receives it and runs the queue. m_wakePosted links the two,
 * keeping at most one such message pending.
 */
#include "host/com/MessageLoopDeferral.h"

#include <stdexcept>

namespace relaywatch {

namespace {

const wchar_t kWindowClass[] = L"RelaywatchHostEvents";
constexpr UINT kRunWaiting = WM_APP + 1;

HINSTANCE thisModule()
{
    HMODULE module = nullptr;
    // Finds the module holding this code, be it a DLL or the program, and leaves its reference
    // count alone, so nothing has to be released.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

} // namespace

MessageLoopDeferral::MessageLoopDeferral()
    : m_deferral([this] { wake(); })
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = thisModule();
    windowClass.lpszClassName = kWindowClass;
    // A second deferral finds the class registered already.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the window class for the host's events");
    m_window = CreateWindowExW(
        0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, this);
    if (!m_window)
        throw std::runtime_error("cannot create the window for the host's events");
    // Messages sent while the window is being created come before this pointer is set; they go to
    // DefWindowProcW, which does not need it.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageLoopDeferral::~MessageLoopDeferral()
{
    m_deferral.stop();
    // Cleared before the window goes, so that windowProcedure() cannot reach an object being
    // destroyed.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

void MessageLoopDeferral::wake()
{
    // One message at a time is enough: it runs everything that waits.
    if (m_wakePosted)
        return;
    // A failed post leaves the flag false, so the next wake() tries again.
    m_wakePosted = PostMessageW(m_window, kRunWaiting, 0, 0) != FALSE;
}

LRESULT CALLBACK MessageLoopDeferral::windowProcedure(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kRunWaiting)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* self = reinterpret_cast<MessageLoopDeferral*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        // Cleared before the queue runs: if a handler is still busy, as under a message box,
        // runWaiting() does nothing and the end of that scope must be able to post again.
        self->m_wakePosted = false;
        // Events do not throw: the sink hands what a handler throws to its failure handler.
        self->m_deferral.runWaiting();
    }
    return 0;
}

} // namespace relaywatch
