#include "app/AccountAvatar.h"

#include "support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// A loader that only remembers what it was asked, so a test answers it.
struct FakeLoader
{
    QList<QUrl> asked;
    std::function<void(std::optional<QImage>)> answer;

    AvatarPictureLoader loader()
    {
        return [this](const QUrl &address, std::function<void(std::optional<QImage>)> done) {
            asked.append(address);
            answer = std::move(done);
        };
    }
};

QImage grabbed(QWidget &widget)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"avatar.png"_s);
    EXPECT_TRUE(widget.grab().save(file, "PNG"));
    QImage image(file);
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(AccountAvatarTest, OnlyAnHttpsAddressStartsALoad)
{
    struct Row
    {
        const char *name;
        std::optional<QString> url;
        bool loads;
    };
    const std::vector<Row> rows = {
        {"no address", std::nullopt, false},
        {"empty", u""_s, false},
        {"does not parse", u"https://exa mple.com/a b%zz"_s, false},
        {"no scheme", u"example.com/me.png"_s, false},
        {"plain http", u"http://example.com/me.png"_s, false},
        {"a file on disk", u"file:///home/me/.ssh/id_ed25519"_s, false},
        {"https without a host", u"https:///me.png"_s, false},
        {"https", u"https://example.com/me.png"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeLoader fake;
        AccountAvatar avatar(24, u"JN"_s, row.url, fake.loader());
        EXPECT_EQ(fake.asked.size(), row.loads ? 1 : 0);
        EXPECT_EQ(avatarPictureAddress(row.url).has_value(), row.loads);
        EXPECT_FALSE(avatar.showsPicture());
    }
}

TEST(AccountAvatarTest, InitialsAreFourTenthsOfTheSize)
{
    struct Row
    {
        double size;
        double fontSize;
    };
    for (const Row &row : std::vector<Row>{{24, 9.6}, {54, 21.6}, {100, 40}}) {
        SCOPED_TRACE(row.size);
        EXPECT_DOUBLE_EQ(avatarInitialsFontSize(row.size), row.fontSize);
    }
}

TEST(AccountAvatarTest, APictureReplacesTheInitialsOnlyWhenItArrives)
{
    struct Row
    {
        const char *name;
        std::optional<QImage> answer;
        bool showsPicture;
    };
    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const std::vector<Row> rows = {
        {"arrives", picture, true},
        {"fails", std::nullopt, false},
        {"not a picture", QImage(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeLoader fake;
        AccountAvatar avatar(54, u"JN"_s, u"https://example.com/me.png"_s, fake.loader());
        ASSERT_EQ(fake.asked, QList<QUrl>{QUrl(u"https://example.com/me.png"_s)});
        EXPECT_FALSE(avatar.showsPicture());
        fake.answer(row.answer);
        EXPECT_EQ(avatar.showsPicture(), row.showsPicture);
    }
}

TEST(AccountAvatarTest, ALateAnswerAfterTheAvatarWentIsIgnored)
{
    FakeLoader fake;
    {
        AccountAvatar avatar(54, u"JN"_s, u"https://example.com/me.png"_s, fake.loader());
    }
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    fake.answer(picture); // must not touch the avatar that is gone
    SUCCEED();
}

// A screen that rebuilds its rows must not fetch the same picture again;
// a failed load is asked again.
TEST(AccountAvatarTest, ARememberingLoaderAsksOncePerPictureThatArrived)
{
    QList<QUrl> asked;
    bool answerWithPicture = false;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const AvatarPictureLoader loader = rememberingAvatarLoader(
        [&](const QUrl &address, std::function<void(std::optional<QImage>)> done) {
            asked.append(address);
            done(answerWithPicture ? std::optional<QImage>(picture) : std::nullopt);
        });
    const QUrl address(u"https://example.com/a.png"_s);
    std::optional<QImage> answer;
    const auto keep = [&](std::optional<QImage> image) { answer = std::move(image); };

    loader(address, keep);
    EXPECT_FALSE(answer.has_value());
    answerWithPicture = true;
    loader(address, keep);
    loader(address, keep);
    EXPECT_EQ(asked.size(), 2);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, picture);
}

TEST(AccountAvatarTest, TheGrabIsARoundDiscOfItsSize)
{
    AccountAvatar avatar(54, u"JN"_s, std::nullopt);
    const QImage disc = grabbed(avatar);
    EXPECT_EQ(disc.size() / disc.devicePixelRatio(), QSize(54, 54));
    // Outside the circle nothing is drawn; inside the accent disc shows.
    EXPECT_EQ(qAlpha(disc.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(disc.pixel(27, 8)), 255);
    EXPECT_NE(QColor(disc.pixel(27, 8)), QColor(Qt::white));
}

// The picture fills the square keeping its proportions: a wide picture shows
// its middle, not its squeezed edges.
TEST(AccountAvatarTest, AWidePictureShowsItsMiddle)
{
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::green);
    for (int x = 50; x < 150; ++x) {
        for (int y = 0; y < 100; ++y)
            wide.setPixel(x, y, qRgb(255, 0, 0));
    }
    FakeLoader fake;
    AccountAvatar avatar(54, u"JN"_s, u"https://example.com/me.png"_s, fake.loader());
    fake.answer(wide);

    const QImage shown = grabbed(avatar);
    EXPECT_EQ(shown.size() / shown.devicePixelRatio(), QSize(54, 54));
    const double ratio = shown.devicePixelRatio();
    EXPECT_EQ(QColor(shown.pixel(int(8 * ratio), int(27 * ratio))), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(int(46 * ratio), int(27 * ratio))), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
}

} // namespace
} // namespace vuvodozu
