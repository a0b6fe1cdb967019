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

// The window class, for FindWindow.
inline constexpr wchar_t kWindowClass[] = L"RelaywatchForm1";
inline constexpr wchar_t kWindowCaption[] = L"Relaywatch?";

} // namespace relaywatch::form1
