#include "app/PlansView.h"

#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const PlanInfo &plan, std::ostream *os)
{
    *os << "{" << plan.name.toStdString() << " | " << plan.price.toStdString() << " | "
        << (plan.isUsersPlan ? "the user's" : "other") << " | " << plan.lines.join(u"; "_s).toStdString() << "}";
}

namespace {

TEST(PlansViewTest, TwoPlansTheFreeOneTheUsers)
{
    const QList<PlanInfo> expected = {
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
    EXPECT_EQ(offeredPlans(), expected);

    struct Row
    {
        const char *name;
        bool usersPlan;
        QString symbol;
    };
    for (const Row &row : std::vector<Row>{{"the user's plan", true, u"checkmark"_s},
                                           {"the other plan", false, u"circle.dashed"_s}}) {
        SCOPED_TRACE(row.name);
        PlanInfo plan;
        plan.isUsersPlan = row.usersPlan;
        EXPECT_EQ(planLineSymbol(plan), row.symbol);
    }
}

QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

TEST(PlansViewTest, TheSheetShowsTheTwoPlansAndNoControl)
{
    PlansView sheet;
    sheet.adjustSize();

    EXPECT_EQ(sheet.findChildren<QGroupBox *>().size(), 2);
    EXPECT_EQ(sheet.findChildren<QAbstractButton *>().size(), 0);
    EXPECT_EQ(sheet.findChildren<QLineEdit *>().size(), 0);
    EXPECT_EQ(sheet.findChildren<QAbstractSlider *>().size(), 0);

    const QStringList texts = labelTexts(sheet);
    EXPECT_EQ(texts.first(), u"Plans"_s);
    EXPECT_EQ(texts.last(), u"Nothing to pay today. Free is the whole app."_s);
    EXPECT_EQ(texts.count(u"Your plan"_s), 1);
    for (const PlanInfo &plan : offeredPlans()) {
        SCOPED_TRACE(plan.name.toStdString());
        EXPECT_TRUE(texts.contains(plan.name));
        EXPECT_TRUE(texts.contains(plan.price));
        for (const QString &line : plan.lines)
            EXPECT_TRUE(texts.contains(line)) << line.toStdString();
    }
    // "Your plan" sits in the free plan's box.
    const QList<QGroupBox *> boxes = sheet.findChildren<QGroupBox *>();
    EXPECT_TRUE(labelTexts(*boxes.at(0)).contains(u"Your plan"_s));
    EXPECT_FALSE(labelTexts(*boxes.at(1)).contains(u"Your plan"_s));

    QTemporaryDir folder;
    const QString file = folder.filePath(u"plans.png"_s);
    ASSERT_TRUE(sheet.grab().save(file, "PNG"));
    const QImage image(file);
    const QSize shown = image.size() / image.devicePixelRatio();
    EXPECT_EQ(shown.width(), 430);
    EXPECT_GT(shown.height(), 2 * 26);
    EXPECT_EQ(shown, sheet.size());
}

} // namespace
} // namespace vuvodozu
