#include "app/AccountAvatar.h"

#include "app/MemoryURLCache.h"

#include <QApplication>
#include <QHash>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

constexpr qint64 kLargestPicture = 4 * 1024 * 1024;

} // namespace

std::optional<QUrl> avatarPictureAddress(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    const QUrl address(url->trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != u"https" || address.host().isEmpty())
        return std::nullopt;
    return address;
}

double avatarInitialsFontSize(double size)
{
    return 0.4 * size;
}

AvatarPictureLoader networkAvatarPictureLoader()
{
    return [](const QUrl &address, std::function<void(std::optional<QImage>)> done) {
        QNetworkAccessManager *manager = makeNetworkAccessManager();
        QNetworkRequest request(address);
        // Never from https down to anything less safe.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = manager->get(request);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if (received > kLargestPicture || total > kLargestPicture)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, done = std::move(done)] {
            std::optional<QImage> picture;
            if (reply->error() == QNetworkReply::NoError && reply->url().scheme() == u"https") {
                const QImage image = QImage::fromData(reply->readAll());
                if (!image.isNull())
                    picture = image;
            }
            reply->deleteLater();
            manager->deleteLater();
            done(picture);
        });
    };
}

AvatarPictureLoader rememberingAvatarLoader(AvatarPictureLoader inner)
{
    if (!inner)
        inner = networkAvatarPictureLoader();
    auto pictures = std::make_shared<QHash<QUrl, QImage>>();
    return [inner = std::move(inner), pictures](const QUrl &address, std::function<void(std::optional<QImage>)> done) {
        if (const auto known = pictures->constFind(address); known != pictures->constEnd()) {
            done(*known);
            return;
        }
        inner(address, [pictures, address, done = std::move(done)](std::optional<QImage> picture) {
            if (picture && !picture->isNull())
                pictures->insert(address, *picture);
            done(std::move(picture));
        });
    };
}

AccountAvatar::AccountAvatar(double size, QString initials, std::optional<QString> url, AvatarPictureLoader loader,
                             QWidget *parent)
    : QWidget(parent), m_size(size), m_initials(std::move(initials))
{
    const int side = int(std::ceil(m_size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    const std::optional<QUrl> address = avatarPictureAddress(url);
    if (!address)
        return;
    if (!loader)
        loader = networkAvatarPictureLoader();
    QPointer<AccountAvatar> self(this);
    loader(*address, [self](std::optional<QImage> picture) {
        if (!self || !picture || picture->isNull())
            return;
        self->m_picture = std::move(*picture);
        self->update();
    });
}

QSize AccountAvatar::sizeHint() const
{
    return size();
}

void AccountAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(square);
    painter.setClipPath(circle);

    if (m_picture.isNull()) {
        paintInitials(painter, square);
    } else {
        // Fill the square, keeping the picture's proportions: the middle shows.
        const QSizeF covering = QSizeF(m_picture.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((square.width() - covering.width()) / 2, (square.height() - covering.height()) / 2,
                            covering.width(), covering.height());
        painter.drawImage(target, m_picture);
    }

    const AvatarRing ring;
    painter.setClipping(false);
    QColor edge(Qt::white);
    edge.setAlphaF(ring.opacity);
    painter.setPen(QPen(edge, ring.width));
    painter.setBrush(Qt::NoBrush);
    const double inset = ring.width / 2;
    painter.drawEllipse(square.adjusted(inset, inset, -inset, -inset));
}

void AccountAvatar::paintInitials(QPainter &painter, const QRectF &square)
{
    // Qt 6.4's palette has no accent role; the highlight is the system's accent.
    const QColor accent = palette().color(QPalette::Highlight);
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0, accent.lighter(118));
    gradient.setColorAt(1, accent);
    painter.fillRect(square, gradient);

    QFont font = QApplication::font();
    // Points of the layout are the screen's logical pixels.
    font.setPointSizeF(avatarInitialsFontSize(m_size) * 72.0 / logicalDpiY());
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, m_initials);
}

} // namespace vuvodozu
