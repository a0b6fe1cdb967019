/*
 * Finds the newer DPI functions by name in user32 and falls back to the older calls when one is
 * absent or fails. Results are always usable: a DPI is never zero or negative, with 96 as the last
 * resort.
 */
#include "windows/WindowDpi.h"

namespace relaywatch {

namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// user32's function name as a Call, or nullptr where this Windows lacks it.
template <typename Call> Call user32Function(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC function = user32 ? GetProcAddress(user32, name) : nullptr;
    return reinterpret_cast<Call>(reinterpret_cast<void*>(function));
}

int systemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace

int dpiForWindow(HWND window)
{
    // Looked up once, on the first call, and kept for the life of the program, even when null.
    static const auto call = user32Function<GetDpiForWindowCall>("GetDpiForWindow");
    const int dpi = call && window ? static_cast<int>(call(window)) : 0;
    return dpi > 0 ? dpi : systemDpi();
}

SIZE windowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi)
{
    static const auto adjust = user32Function<AdjustForDpiCall>("AdjustWindowRectExForDpi");
    RECT rect { 0, 0, clientWidth, clientHeight };
    if (!adjust || !adjust(&rect, style, TRUE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&rect, style, TRUE, exStyle);
    // The rectangle grows outwards from the client area, so left and top can turn negative: edges
    // of -8 and 408 make a width of 416.
    return { rect.right - rect.left, rect.bottom - rect.top };
}

} // namespace relaywatch
