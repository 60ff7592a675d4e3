#include "app/AccountGate.h"

#include "accounts/AccountLive.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vuvodozu {
namespace {

Q_LOGGING_CATEGORY(lcGate, "cz.ozrinvosgrave.vuvodozu.account")

constexpr int kSpacing = 24;
constexpr int kPadding = 32;
constexpr int kIconSize = 112;
constexpr int kTextWidth = 380;

bool isForeignICloud(const std::optional<W6AcctGateNote> &note)
{
    return note && note->kind == W6AcctGateNote::Kind::foreignICloud;
}

QString paneTitle(SettingsPane pane)
{
    return settingsPaneButtonTitle(pane, 0) + QStringLiteral("…");
}

QLabel *wrappedLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // A fixed width lets wrapped lines take the height they need.
    label->setFixedWidth(kTextWidth);
    return label;
}

// The box layout does not ask wrapped labels for their height at a width.
void setWrappedText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setMinimumHeight(std::max(0, label->heightForWidth(kTextWidth)));
}

} // namespace

W6AcctGateModel W6AcctGateModel::make(const Input &input)
{
    W6AcctGateModel model;
    if (input.lockSentence) {
        // The account opened but its data cannot be read: say why, offer to look again.
        model.headline = kLockedHeadline;
        model.problemLine = input.lockSentence;
        model.showsRetry = true;
        return model;
    }
    const bool opening = input.preparing || input.phase == W6AcctSession::Phase::checking;
    model.headline = opening ? kOpeningHeadline : kSignInHeadline;
    model.showsProgress = opening;
    model.showsSignIn = !opening && input.signInAvailable;
    model.showsContinue = !opening && input.phase == W6AcctSession::Phase::locked;

    const auto noteLine = input.note ? std::optional<QString>(input.note->message()) : std::nullopt;
    const auto noteWithPane = [&] {
        model.problemLine = noteLine;
        if (isForeignICloud(input.note))
            model.settingsPane = SettingsPane::iCloud;
    };
    if (!input.problem) {
        noteWithPane();
    } else {
        switch (input.problem->kind) {
        case W6AcctGateProblem::Kind::failed:
            model.problemLine = input.problem->systemMessage;
            if (isForeignICloud(input.note))
                model.settingsPane = SettingsPane::iCloud;
            break;
        case W6AcctGateProblem::Kind::cancelled:
            noteWithPane();
            break;
        case W6AcctGateProblem::Kind::appleAccountMissing:
            model.problemLine = kAppleAccountMissingLine;
            model.settingsPane = SettingsPane::appleAccount;
            break;
        }
    }
    if (model.problemLine && model.problemLine->isEmpty())
        model.problemLine.reset();
    if (!model.problemLine)
        model.settingsPane.reset();
    if (model.settingsPane)
        model.settingsTitle = paneTitle(*model.settingsPane);
    return model;
}

W6AcctGateView::W6AcctGateView(W6AcctSession *session, W6AcctLive *live, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_live(live)
{
    setObjectName(QStringLiteral("accountGate"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    column->addStretch();

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAccessibleName(QString());
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        m_icon->hide();
    else
        m_icon->setPixmap(icon.pixmap(kIconSize, kIconSize));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    m_headline = wrappedLabel(this);
    m_headline->setObjectName(QStringLiteral("headline"));
    QFont headlineFont = m_headline->font();
    headlineFont.setPointSize(17);
    headlineFont.setWeight(QFont::Medium);
    m_headline->setFont(headlineFont);
    column->addWidget(m_headline, 0, Qt::AlignHCenter);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(120, 8);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);

    m_signIn = new QPushButton(QStringLiteral("Sign in with Apple"), this);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setFixedSize(280, 44);
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        setProblem(std::nullopt);
        if (signIn)
            signIn();
    });
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);

    auto *problemBox = new QVBoxLayout;
    problemBox->setSpacing(8);
    m_problemLine = wrappedLabel(this);
    m_problemLine->setObjectName(QStringLiteral("problemLine"));
    m_problemLine->setForegroundRole(QPalette::PlaceholderText);
    problemBox->addWidget(m_problemLine, 0, Qt::AlignHCenter);
    m_settings = new QPushButton(this);
    m_settings->setObjectName(QStringLiteral("settingsPane"));
    m_settings->setFlat(true);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        const auto pane = model().settingsPane;
        if (!pane || !openPane)
            return;
        m_paneRefusal = openPane(*pane);
        refresh();
    });
    problemBox->addWidget(m_settings, 0, Qt::AlignHCenter);
    m_retry = new QPushButton(W6AcctGateModel::kRetryTitle, this);
    m_retry->setObjectName(QStringLiteral("retry"));
    connect(m_retry, &QPushButton::clicked, this, &W6AcctGateView::retry);
    problemBox->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addLayout(problemBox);

    auto *continueBox = new QVBoxLayout;
    continueBox->setSpacing(4);
    m_continue = new QPushButton(W6AcctGateModel::kContinueTitle, this);
    m_continue->setObjectName(QStringLiteral("continueWithoutAccount"));
    m_continue->setFlat(true);
    connect(m_continue, &QPushButton::clicked, this, &W6AcctGateView::continueWithoutAccount);
    continueBox->addWidget(m_continue, 0, Qt::AlignHCenter);
    m_continueNote = wrappedLabel(this);
    setWrappedText(m_continueNote, W6AcctGateModel::kContinueNote);
    m_continueNote->setForegroundRole(QPalette::PlaceholderText);
    continueBox->addWidget(m_continueNote, 0, Qt::AlignHCenter);
    column->addLayout(continueBox);
    column->addStretch();

    if (m_session) {
        connect(m_session, &W6AcctSession::phaseChanged, this, &W6AcctGateView::refresh);
        connect(m_session, &W6AcctSession::noteChanged, this, &W6AcctGateView::refresh);
    }
    if (m_live)
        connect(m_live, &W6AcctLive::stateChanged, this, &W6AcctGateView::refresh);
    refresh();
}

void W6AcctGateView::setProblem(std::optional<W6AcctGateProblem> problem)
{
    m_problem = std::move(problem);
    m_paneRefusal.reset();
    refresh();
}

void W6AcctGateView::signInFailed(const QString &errorDomain, qint64 code, const QString &localizedMessage)
{
    const W6AcctGateProblem problem = W6AcctGateProblem::from(errorDomain, code, localizedMessage);
    if (const auto text = problem.message())
        qCInfo(lcGate, "%s", qUtf8Printable(*text));
    setProblem(problem);
}

W6AcctGateModel W6AcctGateView::model() const
{
    W6AcctGateModel::Input input;
    if (m_session) {
        input.phase = m_session->phase();
        input.note = m_session->note();
    }
    input.problem = m_problem;
    input.signInAvailable = bool(signIn);
    if (m_live) {
        input.preparing = m_live->state() == W6AcctLive::State::preparing;
        if (m_live->state() == W6AcctLive::State::locked)
            input.lockSentence = m_live->lockSentence();
    }
    return W6AcctGateModel::make(input);
}

void W6AcctGateView::continueWithoutAccount()
{
    setProblem(std::nullopt);
    if (m_session)
        m_session->continueWithoutAccount();
}

void W6AcctGateView::retry()
{
    if (m_live)
        m_live->retry();
}

void W6AcctGateView::refresh()
{
    const W6AcctGateModel shown = model();
    setWrappedText(m_headline, shown.headline);
    m_progress->setVisible(shown.showsProgress);
    m_signIn->setVisible(shown.showsSignIn);
    const auto line = m_paneRefusal ? m_paneRefusal : shown.problemLine;
    m_problemLine->setVisible(line.has_value());
    setWrappedText(m_problemLine, line.value_or(QString()));
    m_settings->setVisible(shown.settingsTitle && openPane && !m_paneRefusal);
    m_settings->setText(shown.settingsTitle.value_or(QString()));
    m_retry->setVisible(shown.showsRetry);
    m_continue->setVisible(shown.showsContinue);
    m_continueNote->setVisible(shown.showsContinue);
}

} // namespace vuvodozu
