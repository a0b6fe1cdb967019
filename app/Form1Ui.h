#pragma once

#include <QRect>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QListView;
class QMainWindow;
class QMenu;
class QPushButton;
class QTimer;
class QWidget;

namespace relaywatch {

// The main window's controls, placed at fixed pixel positions (twips / 15 at 96 dpi) with
// their designer names as object names. Nothing is laid out: only the bottom strip follows
// the window's size (dockStatusStrip).
struct Form1Ui {
    // Size of the client area below the menu bar.
    static constexpr int kClientWidth = 756;
    static constexpr int kClientHeight = 485;
    static constexpr int kStatusStripHeight = 17;

    // Creates every control, the menus and Timer1 (stopped) in window.
    void setupUi(QMainWindow* window);

    // Keeps Picture1 on the bottom edge of the client area across its full width.
    void dockStatusStrip();

    QWidget* client = nullptr;
    QListView* List1 = nullptr;
    QLabel* applicationDir = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Picture2 = nullptr;
    QLabel* Home = nullptr;
    QLabel* digied = nullptr;
    QLabel* IGated = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;
    QFrame* Picture1 = nullptr;
    QLabel* status = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* menuFile = nullptr;
    QAction* menuFileExit = nullptr;
    QAction* menuAbout = nullptr;
};

} // namespace relaywatch
