// rwatch.exe (interim: the window alone).
#include "windows/Form1Window.h"

using namespace relaywatch;

namespace {
struct Nothing : Form1WindowEvents {
    void listSelectionChanged() override { }
    void listDoubleClicked() override { }
    void displayClicked() override { }
    void deleteClicked() override { }
    void deleteAllClicked() override { }
    void timerTicked() override { }
    void aboutChosen() override { }
    void unloading() override { }
};
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    Form1Window::registerClasses(instance);
    Nothing nothing;
    Form1Window window(instance, nothing, 60000);
    window.show();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (window.translateDialogMessage(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
