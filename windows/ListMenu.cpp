/*
 * Builds the list's context menu from a snapshot of its contents and turns a chosen filter command
 * back into a filter. One table serves both directions, so the ticks shown and the commands
 * understood stay in step.
 */
#include "windows/ListMenu.h"

#include "windows/Form1ControlIds.h"
#include "windows/HostText.h"

namespace relaywatch {

namespace {

struct FilterItem {
    int command;
    HistoryFilter filter;
    const wchar_t* text;
};

constexpr FilterItem kFilterItems[] = {
    { form1::kMenuRfOnly, HistoryFilter::RadioOnly, L"&RF only" },
    { form1::kMenuInternetOnly, HistoryFilter::InternetOnly, L"&Internet only" },
    { form1::kMenuHeardDirect, HistoryFilter::HeardDirect, L"&Heard direct" },
};

// A relay's name as a menu item: "&" is no mnemonic there.
std::wstring itemText(const std::string& relay)
{
    std::wstring text;
    for (wchar_t c : hostTextToWide(relay)) {
        // Doubling keeps the ampersand visible: "A&B" becomes "A&&B", which the menu draws as
        // "A&B".
        if (c == L'&')
            text += L'&';
        text += c;
    }
    return text;
}

} // namespace

HMENU createListMenu(const ListMenuContents& contents)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (contents.detailsEnabled ? MF_ENABLED : MF_GRAYED),
        form1::kMenuDetails, L"&Details\u2026");

    HMENU coverage = CreatePopupMenu();
    const std::size_t count = std::min(contents.coverage.size(), kMaxCoverageChoices);
    // The command id carries the relay's position: the third entry gets kMenuCoverageFirst + 2, so
    // the ids need kMaxCoverageChoices consecutive free values.
    for (std::size_t i = 0; i < count; ++i)
        AppendMenuW(coverage, MF_STRING, form1::kMenuCoverageFirst + static_cast<int>(i),
            itemText(contents.coverage[i]).c_str());
    const bool coverageEnabled = contents.coverageEnabled && count > 0;
    // Once attached, the submenu belongs to menu, and DestroyMenu on the parent destroys it too.
    AppendMenuW(menu, MF_POPUP | (coverageEnabled ? MF_ENABLED : MF_GRAYED),
        reinterpret_cast<UINT_PTR>(coverage), L"Relay &coverage");

    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const FilterItem& item : kFilterItems)
        AppendMenuW(menu, MF_STRING | (contents.filter == item.filter ? MF_CHECKED : MF_UNCHECKED),
            static_cast<UINT_PTR>(item.command), item.text);
    return menu;
}

std::optional<HistoryFilter> filterOfCommand(int command, HistoryFilter current)
{
    for (const FilterItem& item : kFilterItems) {
        // With RadioOnly current, kMenuRfOnly gives All, while kMenuHeardDirect gives HeardDirect.
        if (item.command == command)
            return current == item.filter ? HistoryFilter::All : item.filter;
    }
    return std::nullopt;
}

} // namespace relaywatch
