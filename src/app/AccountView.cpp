#include "app/AccountView.h"

#include "accounts/AccountSession.h"
#include "accounts/AccountState.h"
#include "app/AccountAvatar.h"
#include "app/PlansView.h"
#include "app/SignInProblems.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// The platform's codes for an unidentified failure and a cancelled sign-in.
constexpr long kUnknownAuthorizationError = 1000;
constexpr long kCancelledAuthorization = 1001;

constexpr double kTitleSize = 24;
constexpr double kNameSize = 20;
constexpr double kBodySize = 13;
constexpr double kCalloutSize = 12;
constexpr double kCaptionSize = 10;
constexpr int kAvatarSize = 54;
constexpr int kRowAvatarSize = 24;
constexpr int kCloudRedrawMs = 30 * 1000;
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;

// The picture of the person using the computer: the ~/.face file desktops
// use for the login screen; a null image when there is none.
QImage readUserPicture()
{
    const QFileInfo face(QDir::homePath() + u"/.face"_s);
    if (!face.isFile() || face.size() > kMaxPictureBytes)
        return {};
    QImageReader reader(face.filePath());
    return reader.read();
}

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
    if (symbol == u"checkmark")
        return u"✓"_s;
    if (symbol == u"chevron.right")
        return u"›"_s;
    if (symbol == u"apple.logo")
        return u"●"_s;
    if (symbol == u"person.badge.key")
        return u"⚷"_s;
    if (symbol == u"lock.open")
        return u"○"_s;
    if (symbol == u"icloud")
        return u"☁"_s;
    if (symbol == u"sparkles")
        return u"✦"_s;
    return {};
}

QLabel *label(const QString &text, const QFont &font, const QColor &colour, bool wrap = true)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QColor secondary(const QWidget &widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

// The program's folder glyph in blue.
class FolderGlyph final : public QWidget
{
public:
    FolderGlyph(QColor colour, double size, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_colour(std::move(colour))
        , m_size(size)
    {
        setFixedSize(50, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = m_size;
        const double h = m_size * 0.78;
        const QRectF body((width() - w) / 2, (height() - h) / 2 + 2, w, h);
        QPainterPath tab;
        tab.addRoundedRect(QRectF(body.left(), body.top() - w * 0.1, w * 0.42, w * 0.22), 3, 3);
        painter.fillPath(tab, m_colour.darker(115));
        QPainterPath path;
        path.addRoundedRect(body, 5, 5);
        painter.fillPath(path, m_colour);
    }

private:
    QColor m_colour;
    double m_size;
};

// The picture of the person using the computer, cut to a circle.
class UserPictureAvatar final : public QWidget
{
public:
    UserPictureAvatar(int size, QImage picture, const W5AcctRowState &state, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_picture(std::move(picture))
    {
        setFixedSize(size, size);
        if (state.signedIn)
            setToolTip(state.name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
        const QImage scaled = m_picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
        painter.setClipping(false);
        painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QImage m_picture;
};

QWidget *symbolLabel(const QString &symbol, const QString &text, const QFont &font,
                     const QColor &colour)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label(glyphFor(symbol), font, colour, false), 0, Qt::AlignTop);
    layout->addWidget(label(text, font, colour), 1);
    return row;
}

} // namespace

QString accountCloudToneColour(ShellSyncSummary::Tone tone)
{
    switch (tone) {
    case ShellSyncSummary::Tone::local:
    case ShellSyncSummary::Tone::stale:
        return u"gray"_s;
    case ShellSyncSummary::Tone::synced:
        return u"green"_s;
    case ShellSyncSummary::Tone::working:
        return u"blue"_s;
    case ShellSyncSummary::Tone::trouble:
        return u"orange"_s;
    }
    return u"gray"_s;
}

// ---------------------------------------------------------------------------

AccountViewModel::AccountViewModel(AccountViewDependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_appleSetup(m_dependencies.appleSetup.value_or(currentAppleSetup()))
    , m_userPicture(m_dependencies.userPicture ? m_dependencies.userPicture() : readUserPicture())
{
    // The screen rebuilds its rows on every change; pictures are fetched once.
    m_dependencies.avatarLoader = rememberingAvatarLoader(std::move(m_dependencies.avatarLoader));
    connect(&accounts(), &AccountState::knownChanged, this, &AccountViewModel::changed);
    connect(&accounts(), &AccountState::currentSlotChanged, this, &AccountViewModel::changed);
    connect(&accounts(), &AccountState::tierChanged, this, &AccountViewModel::changed);
    connect(&service(), &CloudAccountService::writingToChanged, this, &AccountViewModel::changed);
}

CloudAccountService &AccountViewModel::service() const
{
    return m_dependencies.service ? *m_dependencies.service : CloudAccountService::shared();
}

AccountState &AccountViewModel::accounts() const
{
    return m_dependencies.accounts ? *m_dependencies.accounts : AccountState::shared();
}

W6AcctSession *AccountViewModel::session() const
{
    return m_dependencies.session ? m_dependencies.session() : W6AcctSession::current();
}

bool AccountViewModel::signedIn() const
{
    return (m_user || accounts().hasCurrent()) && !service().writingTo();
}

bool AccountViewModel::gated() const
{
    // Here the session also locks when it only ever opens the local account;
    // that is no sign-in, so the screen keeps its local-data form then.
    const auto *current = session();
    return current && current->gated() && m_appleSetup == W5AcctAppleSetup::ready;
}

AccountIdentityLine AccountViewModel::identityLine() const
{
    const auto identity = accounts().current();
    const QString fullName = m_dependencies.userFullName ? m_dependencies.userFullName() : loginUserFullName();
    const auto hasText = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };

    AccountIdentityLine line;
    if (m_user && hasText(m_user->avatar)) {
        line.avatar = {AccountAvatarChoice::Kind::account, m_user->initials(), m_user->avatar, {}};
    } else if ((!identity || !hasText(identity->avatar)) && !m_userPicture.isNull()) {
        auto state = W5AcctRowState::signedOut();
        if (const auto shown = accountDisplayName(identity, fullName))
            state = W5AcctRowState::signedInAs(shown->name, shown->initials);
        line.avatar = {AccountAvatarChoice::Kind::userPicture, {}, std::nullopt, state};
    } else {
        const QString initials = m_user ? m_user->initials() : identity ? identity->initials() : u"?"_s;
        std::optional<QString> url = m_user && m_user->avatar ? m_user->avatar : std::nullopt;
        if (!url && identity)
            url = identity->avatar;
        line.avatar = {AccountAvatarChoice::Kind::account, initials, url, {}};
    }

    if (m_user && hasText(m_user->name))
        line.name = *m_user->name;
    else if (identity && hasText(identity->name))
        line.name = *identity->name;
    else if (const auto shown = accountDisplayName(identity, fullName))
        line.name = shown->name;
    else
        line.name = AccountViewTexts::signedIn;

    const QString email = m_user ? m_user->email : identity ? identity->email : QString();
    if (!email.isEmpty())
        line.email = email;

    line.provider =
        CloudAccountService::providerLabel(m_user ? m_user->provider : std::nullopt, service().currentSlot());
    line.providerSymbol =
        line.provider && line.provider->contains(u"Apple"_s) ? u"apple.logo"_s : u"person.badge.key"_s;
    return line;
}

AccountScreen AccountViewModel::screen() const
{
    AccountScreen screen;
    const bool locked = gated();
    screen.signedIn = signedIn();
    if (screen.signedIn) {
        screen.identity = identityLine();
        screen.planTier = accounts().tier() == AccountTier::pro ? AccountViewTexts::pro : AccountViewTexts::free;
        const auto facts = m_dependencies.cloud ? m_dependencies.cloud() : std::nullopt;
        screen.showsCloudBox = facts && facts->syncsEverything;
        const auto &known = accounts().known();
        if (!locked && known.size() >= 2) {
            for (const auto &identity : known) {
                screen.accountRows.append({identity.slot, identity.label(), identity.initials(), identity.avatar,
                                           identity.slot == accounts().currentSlot()});
            }
        }
        screen.showsAddAccount = !locked;
        screen.signOutEnabled = !m_busy;
        screen.deleteEnabled = !m_busy;
    } else {
        const bool adding = service().writingTo().has_value();
        screen.title = adding ? AccountViewTexts::addAnotherTitle : AccountViewTexts::signInTitle;
        screen.showsAppleUnavailable = m_appleSetup == W5AcctAppleSetup::needsSetup;
        screen.showsAppleButton = m_appleSetup == W5AcctAppleSetup::ready;
        screen.appleButtonEnabled = screen.showsAppleButton && !m_busy;
        screen.showsGoogleConnect = m_dependencies.hasHub && m_dependencies.hasStore;
        screen.showsCancel = adding;
    }
    screen.message = m_message;
    screen.showsLocalNote = !locked;
    return screen;
}

std::optional<AccountCloudLine> AccountViewModel::cloudLine(const QDateTime &now) const
{
    if (!signedIn())
        return std::nullopt;
    const auto facts = m_dependencies.cloud ? m_dependencies.cloud() : std::nullopt;
    if (!facts || !facts->syncsEverything)
        return std::nullopt;
    const auto tone = CloudAccountProgress::tone(facts->availability, facts->progress);
    return AccountCloudLine{tone, accountCloudToneColour(tone),
                            CloudAccountProgress::statusLine(facts->availability, facts->progress, now)};
}

void AccountViewModel::refreshUserLater()
{
    QTimer::singleShot(0, this, [this] { setUser(service().currentUser()); });
}

void AccountViewModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void AccountViewModel::setMessage(std::optional<QString> message)
{
    if (m_message == message)
        return;
    m_message = std::move(message);
    Q_EMIT changed();
}

void AccountViewModel::setUser(std::optional<CloudUser> user)
{
    if (m_user == user)
        return;
    m_user = std::move(user);
    Q_EMIT changed();
}

void AccountViewModel::shown()
{
    refreshUserLater();
}

void AccountViewModel::closed()
{
    // An unfinished "Add Account" is dropped with the screen.
    service().setWritingTo(std::nullopt);
}

void AccountViewModel::done()
{
    if (m_dependencies.dismiss)
        m_dependencies.dismiss();
}

void AccountViewModel::openPlans()
{
    m_showingPlans = true;
    Q_EMIT changed();
}

void AccountViewModel::plansClosed()
{
    m_showingPlans = false;
    Q_EMIT changed();
}

void AccountViewModel::selectAccount(const QString &slot)
{
    service().select(slot);
    refreshUserLater();
}

void AccountViewModel::addAccount()
{
    service().beginAddingAccount();
    m_user.reset();
    m_message.reset();
    Q_EMIT changed();
}

void AccountViewModel::cancelAdding()
{
    service().setWritingTo(std::nullopt);
    refreshUserLater();
}

void AccountViewModel::requestDelete()
{
    if (m_busy)
        return;
    m_confirmingDelete = true;
    Q_EMIT changed();
    QPointer<AccountViewModel> self(this);
    const auto closed = [self] {
        if (!self)
            return;
        self->m_confirmingDelete = false;
        Q_EMIT self->changed();
    };
    if (m_dependencies.presentDeleteSheet)
        m_dependencies.presentDeleteSheet(closed);
    else
        closed();
}

void AccountViewModel::signOut()
{
    // Busy from the click on, so a second click cannot queue another run.
    if (m_busy)
        return;
    setBusy(true);
    QTimer::singleShot(0, this, [this] {
        if (gated()) {
            auto *current = session();
            QPointer<AccountViewModel> self(this);
            done();
            current->signOut(std::nullopt, true, [self] {
                if (self)
                    self->setBusy(false);
            });
            return;
        }
        (void)service().removeCurrent();
        setUser(accounts().hasCurrent() ? service().currentUser() : std::nullopt);
        setBusy(false);
    });
}

void AccountViewModel::signInWithApple()
{
    if (m_busy || !m_dependencies.authorizeWithApple)
        return;
    QPointer<AccountViewModel> self(this);
    m_dependencies.authorizeWithApple([self](const AppleAuthorization &result) {
        if (self)
            self->signInFinished(result);
    });
}

void AccountViewModel::signInFinished(const AppleAuthorization &result)
{
    setBusy(true);
    setMessage(std::nullopt);
    QTimer::singleShot(0, this, [this, result] { finishSignIn(result); });
}

void AccountViewModel::finishSignIn(const AppleAuthorization &result)
{
    switch (result.kind) {
    case AppleAuthorization::Kind::failure:
        if (result.errorCode == kUnknownAuthorizationError)
            setMessage(localizedDescription(AppleSignInProblem::notEntitled));
        else if (result.errorCode != kCancelledAuthorization)
            setMessage(result.errorDescription);
        break;
    case AppleAuthorization::Kind::appleID:
        setUser(service().signIn(result.credential));
        break;
    case AppleAuthorization::Kind::otherCredential:
        setMessage(AccountViewTexts::notAnAccount);
        break;
    }
    setBusy(false);
}

// ---------------------------------------------------------------------------

AccountView::AccountView(QWidget *parent)
    : AccountView(AccountViewDependencies{}, parent)
{
}

AccountView::AccountView(AccountViewDependencies dependencies, QWidget *parent)
    : QWidget(parent)
{
    if (!dependencies.dismiss) {
        dependencies.dismiss = [this] {
            if (auto *top = window())
                top->close();
        };
    }
    m_model = new AccountViewModel(std::move(dependencies), this);
    setFixedWidth(kWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_column->setSpacing(0);
    m_column->setSizeConstraint(QLayout::SetFixedSize);
    m_cloudTimer = new QTimer(this);
    m_cloudTimer->setInterval(kCloudRedrawMs);
    connect(m_cloudTimer, &QTimer::timeout, this, &AccountView::refreshCloudLine);
    connect(m_model, &AccountViewModel::changed, this, &AccountView::rebuild);
    rebuild();
}

void AccountView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_model->shown();
    refreshCloudLine();
    m_cloudTimer->start();
}

void AccountView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_cloudTimer->stop();
    m_model->closed();
}

void AccountView::refreshCloudLine()
{
    const auto line = m_model->cloudLine(QDateTime::currentDateTimeUtc());
    if (!line || !m_cloudGlyph || !m_cloudSentence)
        return;
    QPalette palette = m_cloudGlyph->palette();
    palette.setColor(QPalette::WindowText, QColor(line->colour));
    m_cloudGlyph->setPalette(palette);
    m_cloudSentence->setText(line->sentence);
}

void AccountView::showPlans()
{
    m_model->openPlans();
    // A popup closes on a click outside it.
    auto *sheet = new QDialog(this, Qt::Popup);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlansView);
    connect(sheet, &QDialog::finished, m_model, &AccountViewModel::plansClosed);
    sheet->open();
}

void AccountView::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    auto *content = new QWidget;
    m_content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int innerWidth = kWidth - 2 * kMargin;
    content->setFixedWidth(innerWidth);

    const AccountScreen screen = m_model->screen();
    const QColor text = palette().color(QPalette::WindowText);
    const QColor muted = secondary(*this);
    AccountViewModel *model = m_model;

    // Header.
    auto *header = new QHBoxLayout;
    header->addWidget(new FolderGlyph(QColor(u"#2f7bf5"_s), 46));
    header->addStretch(1);
    auto *doneButton = new QPushButton(AccountViewTexts::done);
    doneButton->setFlat(true);
    connect(doneButton, &QPushButton::clicked, model, &AccountViewModel::done);
    header->addWidget(doneButton);
    column->addLayout(header);

    if (screen.signedIn && screen.identity) {
        const auto &identity = *screen.identity;
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        if (identity.avatar.kind == AccountAvatarChoice::Kind::userPicture)
            row->addWidget(new UserPictureAvatar(kAvatarSize, model->userPicture(), identity.avatar.pictureState),
                           0, Qt::AlignVCenter);
        else
            row->addWidget(new AccountAvatar(kAvatarSize, identity.avatar.initials, identity.avatar.url,
                                             model->dependencies().avatarLoader), 0,
                           Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(identity.name, fontOf(*this, kNameSize, QFont::DemiBold), text));
        if (identity.email)
            texts->addWidget(label(*identity.email, fontOf(*this, kBodySize), muted));
        if (identity.provider)
            texts->addWidget(
                symbolLabel(identity.providerSymbol, *identity.provider, fontOf(*this, kCaptionSize), muted));
        row->addLayout(texts, 1);
        column->addLayout(row);

        // Plans.
        auto *plans = new QGroupBox;
        auto *plansLayout = new QVBoxLayout(plans);
        auto *plansButton = new QPushButton;
        plansButton->setFlat(true);
        auto *plansRow = new QHBoxLayout(plansButton);
        plansRow->setContentsMargins(4, 0, 4, 0);
        plansRow->addWidget(label(glyphFor(u"sparkles"_s) + u' ' + AccountViewTexts::plan, fontOf(*this, kBodySize),
                                  text, false));
        plansRow->addStretch(1);
        plansRow->addWidget(label(screen.planTier, fontOf(*this, kBodySize), muted, false));
        plansRow->addWidget(label(glyphFor(u"chevron.right"_s), fontOf(*this, kCaptionSize), muted, false));
        plansButton->setMinimumHeight(28);
        connect(plansButton, &QPushButton::clicked, this, &AccountView::showPlans);
        plansLayout->addWidget(plansButton);
        column->addWidget(plans);

        // iCloud.
        if (screen.showsCloudBox) {
            auto *cloud = new QGroupBox;
            auto *cloudRow = new QHBoxLayout(cloud);
            cloudRow->setSpacing(8);
            m_cloudGlyph = label(glyphFor(u"icloud"_s), fontOf(*this, kCalloutSize), muted, false);
            m_cloudSentence = label({}, fontOf(*this, kCalloutSize), text);
            cloudRow->addWidget(m_cloudGlyph, 0, Qt::AlignTop);
            cloudRow->addWidget(m_cloudSentence, 1);
            column->addWidget(cloud);
        }

        // Accounts to switch between.
        if (!screen.accountRows.isEmpty()) {
            auto *list = new QVBoxLayout;
            list->setSpacing(6);
            list->addWidget(label(AccountViewTexts::yourAccounts, fontOf(*this, kCaptionSize), muted));
            for (const auto &account : screen.accountRows) {
                auto *button = new QPushButton;
                button->setFlat(true);
                button->setMinimumHeight(kRowAvatarSize + 6);
                auto *buttonRow = new QHBoxLayout(button);
                buttonRow->setContentsMargins(2, 2, 2, 2);
                buttonRow->addWidget(new AccountAvatar(kRowAvatarSize, account.initials, account.avatar,
                                                   model->dependencies().avatarLoader));
                buttonRow->addWidget(label(account.label, fontOf(*this, kBodySize), text, false));
                buttonRow->addStretch(1);
                if (account.isCurrent)
                    buttonRow->addWidget(label(glyphFor(u"checkmark"_s), fontOf(*this, kBodySize),
                                               palette().color(QPalette::Highlight), false));
                button->setEnabled(!account.isCurrent);
                connect(button, &QPushButton::clicked, model, [model, slot = account.slot] {
                    model->selectAccount(slot);
                });
                list->addWidget(button);
            }
            column->addLayout(list);
        }

        // Actions.
        auto *actions = new QHBoxLayout;
        if (screen.showsAddAccount) {
            auto *add = new QPushButton(AccountViewTexts::addAccount);
            connect(add, &QPushButton::clicked, model, &AccountViewModel::addAccount);
            actions->addWidget(add);
        }
        auto *signOut = new QPushButton(AccountViewTexts::signOut);
        signOut->setEnabled(screen.signOutEnabled);
        connect(signOut, &QPushButton::clicked, model, &AccountViewModel::signOut);
        actions->addWidget(signOut);
        actions->addStretch(1);
        auto *erase = new QPushButton(AccountViewTexts::deleteAccount);
        QPalette destructive = erase->palette();
        destructive.setColor(QPalette::ButtonText, QColor(u"#d70015"_s));
        erase->setPalette(destructive);
        erase->setEnabled(screen.deleteEnabled);
        connect(erase, &QPushButton::clicked, model, &AccountViewModel::requestDelete);
        actions->addWidget(erase);
        column->addLayout(actions);
    } else {
        column->addWidget(label(screen.title, fontOf(*this, kTitleSize, QFont::DemiBold), text));
        column->addWidget(label(AccountViewTexts::ownership, fontOf(*this, kCalloutSize), muted));
        if (screen.showsAppleUnavailable) {
            auto *box = new QGroupBox;
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->addWidget(symbolLabel(u"apple.logo"_s, AccountViewTexts::appleUnavailable,
                                             fontOf(*this, kCalloutSize), muted));
            column->addWidget(box);
        }
        if (screen.showsAppleButton) {
            auto *apple = new QPushButton(u"Continue with Apple"_s);
            apple->setFixedSize(280, 44);
            apple->setStyleSheet(u"background: white; color: black; border: 1px solid black; border-radius: 6px;"_s);
            apple->setEnabled(screen.appleButtonEnabled);
            connect(apple, &QPushButton::clicked, model, &AccountViewModel::signInWithApple);
            column->addWidget(apple, 0, Qt::AlignHCenter);
        }
        if (screen.showsGoogleConnect && makeGoogleConnect) {
            if (auto *google = makeGoogleConnect())
                column->addWidget(google);
        }
        if (screen.showsCancel) {
            auto *row = new QHBoxLayout;
            row->addStretch(1);
            auto *cancel = new QPushButton(AccountViewTexts::cancel);
            cancel->setFlat(true);
            QPalette link = cancel->palette();
            link.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
            cancel->setPalette(link);
            connect(cancel, &QPushButton::clicked, model, &AccountViewModel::cancelAdding);
            row->addWidget(cancel);
            column->addLayout(row);
        }
    }

    if (screen.message)
        column->addWidget(label(*screen.message, fontOf(*this, kCalloutSize), QColor(u"orange"_s)));
    if (screen.showsLocalNote)
        column->addWidget(
            symbolLabel(u"lock.open"_s, AccountViewTexts::localNote, fontOf(*this, kCaptionSize), muted));

    m_column->addWidget(content);
    content->show();
    // Lay out now, so the sheet has its new size before the next paint.
    m_column->activate();
    refreshCloudLine();
}

} // namespace vuvodozu
