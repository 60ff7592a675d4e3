#include "app/WorkspaceShellBack.h"

namespace vuvodozu {

WsShellBack::Presentation WsShellBack::presentation() const
{
    Presentation presentation;
    if (!chrome || chrome->pane == CardPane::primary) {
        presentation.pageHeaderTitle = to;
        return presentation;
    }
    presentation.cardBack = CardBack{to, back};
    return presentation;
}

WsShellSurface::Layout WsShellSurface::layout() const
{
    Layout layout;
    if (hosted) {
        layout.header = Header::pageHeaderRow;
        layout.pageHeaderItem = item;
    } else {
        layout.header = Header::inlineRow;
        layout.detail = detail;
        layout.headerMargins = QMargins(2, 0, 2, 14);
    }
    if (framed) {
        layout.cornerRadius = 18;
        layout.edgeVisible = true;
    }
    layout.margins = QMargins(20, hosted ? 0 : 12, 20, 18);
    return layout;
}

} // namespace vuvodozu
