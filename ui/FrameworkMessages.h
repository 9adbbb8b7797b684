#pragma once

// The framework's window messages and command blocks. A message sent on the user-interface
// thread is a direct virtual call here; the numbers name the calls for readers and logs.

inline constexpr unsigned kWmUser = 0x0400;

inline constexpr unsigned WM_SITE_DELETEFLOAT = kWmUser + 100;      // floating site -> base site (posted)
inline constexpr unsigned WM_REPORT_ADDLINE = kWmUser + 101;        // worker -> report pane (sent)
inline constexpr unsigned WM_TAB_CLICKING = kWmUser + 102;          // tab button -> frame; nonzero vetoes
inline constexpr unsigned WM_GRID_UPDATESPIN = kWmUser + 105;
inline constexpr unsigned WM_PROPERTY_MODIFIED = kWmUser + 106;
inline constexpr unsigned WM_GRID_ENDEDIT = kWmUser + 108;
inline constexpr unsigned WM_WEB_NAVIGATE = kWmUser + 109;          // to a site or a web pane
inline constexpr unsigned WM_LEFTPANE_SELECTSITE = kWmUser + 109;   // to a left pane
inline constexpr unsigned WM_GRID_SETGRIDTYPE = kWmUser + 110;
inline constexpr unsigned WM_QUERY_REFRESH = kWmUser + 111;
inline constexpr unsigned WM_CONTEXT_HELP = kWmUser + 112;
inline constexpr unsigned RestartRequestMessage = kWmUser + 113;
inline constexpr unsigned StatusPaneTextMessage = kWmUser + 114;

// Selection hand-shake codes of WM_NOTIFY.
inline constexpr int kNotifySelChanging = -450;
inline constexpr int kNotifySelChanged = -451;

// Command blocks.
inline constexpr unsigned kTabCommandBase = 0xDD00;       // tab n
inline constexpr unsigned kSiteCommandBase = 0xDE00;      // site n
inline constexpr unsigned kShowPaneCommandBase = 0xDF00;  // show or hide pane n of the site
inline constexpr unsigned kShowPaneCommandLast = 0xDFFF;

// Control id of a workspace site window.
inline constexpr int kSiteWindowId = 0xE809;

// Dialog answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message box types.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_SAVECHANGES = 0x7;           // save, discard, cancel
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// The program's own type bit: a plain box, without an icon (the platform's box with no icon style).
inline constexpr unsigned MB_PLAIN = 0x80000000u;
