#pragma once

// The sheet describing the plans: the free plan the user has, and a second
// one that is coming. Purely informational: it offers nothing to buy, holds
// no control and unlocks nothing. Whoever presents it closes it on a click
// outside it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vuvodozu {

struct PlanInfo
{
    QString name;
    QString price;
    bool isUsersPlan = false;
    QStringList lines;

    friend bool operator==(const PlanInfo &, const PlanInfo &) = default;
};

// The plans in the order the sheet shows them.
QList<PlanInfo> offeredPlans();
// The symbol before each line of a plan: "checkmark" for the user's plan,
// "circle.dashed" for the other.
QString planLineSymbol(const PlanInfo &plan);

struct PlansTexts
{
    static inline const QString title = QStringLiteral("Plans");
    static inline const QString yourPlan = QStringLiteral("Your plan");
    static inline const QString footer = QStringLiteral("Nothing to pay today. Free is the whole app.");
};

class PlansView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 430;
    static constexpr int kMargin = 26;
    static constexpr int kSpacing = 14;
    static constexpr int kPlanSpacing = 8;

    explicit PlansView(QWidget *parent = nullptr);
};

} // namespace vuvodozu
