#include "app/PlansView.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Text sizes of the sheet, in points (the screen's logical pixels).
constexpr double kTitleSize = 22;
constexpr double kHeadlineSize = 13;
constexpr double kCalloutSize = 12;
constexpr double kCaptionSize = 10;

QFont fontOf(const QWidget &widget, double points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points * 72.0 / widget.logicalDpiY());
    font.setWeight(weight);
    return font;
}

// The glyph standing for a symbol name.
QString glyphFor(const QString &symbol)
{
    return symbol == u"checkmark" ? u"✓"_s : u"◌"_s;
}

QLabel *label(QWidget &owner, const QString &text, const QFont &font, QPalette::ColorRole role)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, owner.palette().color(role));
    label->setPalette(palette);
    return label;
}

} // namespace

QList<PlanInfo> offeredPlans()
{
    return {
        {u"Free"_s,
         u"€0"_s,
         true,
         {u"Everything on this Mac: folders, tasks, events, payments, mail and workspace"_s,
          u"Connect Apple Calendar, Reminders and folders"_s, u"Your data stays in your own file"_s}},
        {u"Pro"_s,
         u"Coming soon"_s,
         false,
         {u"Sharing a folder with someone else"_s, u"Sync between your Macs"_s, u"More connected services"_s}},
    };
}

QString planLineSymbol(const PlanInfo &plan)
{
    return plan.isUsersPlan ? u"checkmark"_s : u"circle.dashed"_s;
}

PlansView::PlansView(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(kSpacing);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSizeConstraint(QLayout::SetFixedSize);

    column->addWidget(label(*this, PlansTexts::title, fontOf(*this, kTitleSize, QFont::DemiBold), QPalette::WindowText));

    for (const PlanInfo &plan : offeredPlans()) {
        const QPalette::ColorRole style = plan.isUsersPlan ? QPalette::WindowText : QPalette::PlaceholderText;
        auto *box = new QGroupBox;
        box->setFixedWidth(kWidth - 2 * kMargin);
        auto *lines = new QVBoxLayout(box);
        lines->setSpacing(kPlanSpacing);
        lines->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        auto *heading = new QHBoxLayout;
        heading->addWidget(label(*this, plan.name, fontOf(*this, kHeadlineSize, QFont::DemiBold), QPalette::WindowText),
                           0, Qt::AlignVCenter);
        heading->addStretch(1);
        heading->addWidget(label(*this, plan.price, fontOf(*this, kCalloutSize), style), 0, Qt::AlignVCenter);
        lines->addLayout(heading);

        const QString glyph = glyphFor(planLineSymbol(plan));
        for (const QString &text : plan.lines) {
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(label(*this, glyph, fontOf(*this, kCalloutSize), style), 0, Qt::AlignTop);
            row->addWidget(label(*this, text, fontOf(*this, kCalloutSize), style), 1);
            lines->addLayout(row);
        }
        if (plan.isUsersPlan)
            lines->addWidget(label(*this, PlansTexts::yourPlan, fontOf(*this, kCaptionSize), QPalette::Highlight));
        column->addWidget(box);
    }

    column->addWidget(label(*this, PlansTexts::footer, fontOf(*this, kCaptionSize), QPalette::PlaceholderText));
}

} // namespace vuvodozu
