#pragma once

// Control ids of rwatch.exe's main window, the one way to tell its controls apart from outside
// (the window's tests find them with GetDlgItem). Above IDOK and IDCANCEL, which the dialog
// keyboard handling sends on Enter and Escape.
namespace relaywatch::form1 {

inline constexpr int kList1 = 101;
inline constexpr int kCommand1 = 102;
inline constexpr int kCommand2 = 103;
inline constexpr int kCommand3 = 104;
inline constexpr int kCheck1 = 105;
inline constexpr int kLabel1 = 106;
inline constexpr int kApplicationDir = 107;
inline constexpr int kPicture2 = 108;
inline constexpr int kHome = 109; // in Picture2
inline constexpr int kDigied = 110; // in Picture2
inline constexpr int kIGated = 111; // in Picture2
inline constexpr int kPicture1 = 112;
inline constexpr int kStatus = 113; // in Picture1

// Menu commands.
inline constexpr int kMenuFileExit = 201;
inline constexpr int kMenuAbout = 202;

// List1's context menu: "Details…", the filters, and "Relay coverage"'s relays from
// kMenuCoverageFirst on, in the menu's order.
inline constexpr int kMenuDetails = 301;
inline constexpr int kMenuRfOnly = 302;
inline constexpr int kMenuInternetOnly = 303;
inline constexpr int kMenuHeardDirect = 304;
inline constexpr int kMenuCoverageFirst = 400;

// The details window: its class, for FindWindow; its controls.
inline constexpr wchar_t kDetailsClass[] = L"RelaywatchDetails";
inline constexpr int kDetailsSummary = 501;
inline constexpr int kDetailsRelaySummary = 502;
inline constexpr int kDetailsRelays = 503;

// The window class, for FindWindow.
inline constexpr wchar_t kWindowClass[] = L"RelaywatchForm1";
inline constexpr wchar_t kWindowCaption[] = L"Relaywatch?";

} // namespace relaywatch::form1
