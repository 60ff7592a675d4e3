#pragma once

#include "app/RootedWindow.h"

namespace vuvodozu {

// A window showing one card on its own: "Card", 760 by 820 when first shown,
// with no minimum size of its own.
class CardWindow : public RootedWindow
{
    Q_OBJECT

public:
    static constexpr QSize kDefaultSize{760, 820};

    explicit CardWindow(QWidget *parent = nullptr);
};

} // namespace vuvodozu
