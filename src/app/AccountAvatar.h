#pragma once

// The round picture of an account: the picture behind its address once it
// has arrived, the account's initials on an accent-coloured disc until then
// and whenever there is no usable address or loading fails.

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace vuvodozu {

// The address a picture may be loaded from: an https address with a host.
// Nothing for an absent text, one that does not parse, or any other scheme
// (a file on disk or a plain-http address is never fetched).
std::optional<QUrl> avatarPictureAddress(const std::optional<QString> &url);

// The initials' font size for a disc of `size` points: 0.4 × size.
double avatarInitialsFontSize(double size);

// How the edge ring is drawn over whatever the avatar shows.
struct AvatarRing
{
    double width = 1.0;   // points, inside the edge
    double opacity = 0.18; // of white
};

// Loads the picture at an https address and answers it (nothing on failure),
// later, on the main thread.
using AvatarPictureLoader = std::function<void(const QUrl &address, std::function<void(std::optional<QImage>)> done)>;

// The network loader: no cache on disk, https only (redirects included),
// pictures up to 4 MiB.
AvatarPictureLoader networkAvatarPictureLoader();

// `inner` (the network loader when empty) asked once per address: a picture
// that arrived is answered from memory after that, so a screen that rebuilds
// its rows does not fetch it again. Failures are asked again.
AvatarPictureLoader rememberingAvatarLoader(AvatarPictureLoader inner);

class AccountAvatar : public QWidget
{
    Q_OBJECT

public:
    // An empty loader uses the network loader.
    AccountAvatar(double size, QString initials, std::optional<QString> url, AvatarPictureLoader loader = {},
                  QWidget *parent = nullptr);

    double avatarSize() const { return m_size; }
    const QString &initials() const { return m_initials; }
    // True once a picture arrived; the initials disc shows otherwise.
    bool showsPicture() const { return !m_picture.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintInitials(QPainter &painter, const QRectF &square);

    double m_size;
    QString m_initials;
    QImage m_picture;
};

} // namespace vuvodozu
