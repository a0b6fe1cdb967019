/*
 * Runs one piece of work at a time on its own thread and calls its completion on the thread that
 * created this object. The worker posts a message to a hidden message-only window, whose procedure
 * hands it to finished(), so that thread must pump messages. A generation number ties each message
 * to its run.
 */
#include "windows/Win32BackgroundWork.h"

namespace relaywatch {

namespace {

const wchar_t kClass[] = L"RelaywatchBackgroundWork";
constexpr UINT kFinished = WM_APP + 1;

} // namespace

Win32BackgroundWork::Win32BackgroundWork(HINSTANCE instance)
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32BackgroundWork::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass);
    m_window
        = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

Win32BackgroundWork::~Win32BackgroundWork()
{
    cancelAndWait();
    if (m_window)
        DestroyWindow(m_window);
}

void Win32BackgroundWork::start(std::function<void()> work, std::function<void()> done)
{
    // Blocks until the previous work returns; its completion, if not yet delivered, is dropped.
    if (m_thread.joinable())
        m_thread.join();
    m_done = std::move(done);
    const unsigned long long generation = ++m_generation;
    HWND window = m_window;
    m_thread = std::thread([work = std::move(work), window, generation] {
        work();
        PostMessageW(window, kFinished, static_cast<WPARAM>(generation), 0);
    });
}

void Win32BackgroundWork::cancelAndWait()
{
    if (m_thread.joinable())
        m_thread.join();
    // A completion message may already be queued; the new number makes finished() ignore it.
    ++m_generation;
    m_done = nullptr;
}

void Win32BackgroundWork::finished(unsigned long long generation)
{
    if (generation != m_generation || !m_done)
        return;
    if (m_thread.joinable())
        m_thread.join();
    // Moved out first, so that done may itself call start() without its new completion being
    // overwritten.
    auto done = std::move(m_done);
    m_done = nullptr;
    done();
}

LRESULT CALLBACK Win32BackgroundWork::windowProc(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // Keeps the object passed to CreateWindowExW, so later messages can find it.
        SetWindowLongPtrW(window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    } else if (message == kFinished) {
        if (auto* self
            = reinterpret_cast<Win32BackgroundWork*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->finished(static_cast<unsigned long long>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace relaywatch
