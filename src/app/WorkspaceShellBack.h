#pragma once

// The workspace page's way back and the framed surface it draws on, as the
// decisions a widget binds to. Both depend on where the page is shown: the
// main window (no card chrome) or a pane of a card window.

#include <QMargins>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

// The two panes of a card split window.
enum class CardPane { primary, secondary };

// What a page learns about the card window it is shown in; absent in the
// main window.
struct CardChrome
{
    std::optional<CardPane> pane;
    bool window = false;

    friend bool operator==(const CardChrome &, const CardChrome &) = default;
};

// The way back a page in a card pane hands to the card's own header.
struct CardBack
{
    QString title;
    std::function<void()> action;
};

// The card item a page is shown for, handed on to the window's page header.
struct CardRouteItem
{
    QString id;
    std::optional<QString> marfoldId;

    friend bool operator==(const CardRouteItem &, const CardRouteItem &) = default;
};

struct WsShellBack
{
    QString to;                   // the place the way back leads to
    std::function<void()> back;   // goes there
    std::optional<CardChrome> chrome;

    struct Presentation
    {
        // The navigation bar's own back button never shows.
        bool hidesNavigationBack = true;
        // Shown: the page is hosted in the window's page-header pane under this title.
        std::optional<QString> pageHeaderTitle;
        // Published for the card header, which then offers the way back.
        std::optional<CardBack> cardBack;
    };

    // The main window and a card's primary pane host the page header; a card
    // with no pane, or its secondary pane, lets the card header go back.
    Presentation presentation() const;
};

struct WsShellSurface
{
    bool framed = false;
    std::optional<QString> detail; // shown after the title
    bool hosted = false;            // the page's header lives in the page-header pane
    std::optional<CardRouteItem> item;

    enum class Header { pageHeaderRow, inlineRow };

    struct Layout
    {
        Header header = Header::inlineRow;
        // The inline row: spacing between its parts, the gap before the
        // detail, and its margins (left, top, right, bottom).
        int headerSpacing = 8;
        std::optional<QString> detail;
        int detailGap = 12;
        QMargins headerMargins;
        // The content's clip and edge: a rounded shape whose 1 pt edge is
        // drawn in the separator colour when framed; square, with the edge
        // clear, otherwise.
        double cornerRadius = 0;
        double edgeWidth = 1;
        bool edgeVisible = false;
        // Around the whole column.
        QMargins margins;
        // Handed to the window's page header when hosted.
        std::optional<CardRouteItem> pageHeaderItem;

        friend bool operator==(const Layout &, const Layout &) = default;
    };

    Layout layout() const;
};

} // namespace vuvodozu
