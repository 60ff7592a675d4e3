#pragma once

// The sign-in gate the main window shows while no account's data is open:
// the program's icon, one headline, the sign-in area, a problem line and
// "Continue Without an Account". It also stands in front of an account
// whose data is still being opened or stays locked by the data vault, so
// nothing of that account shows until its data can be read.
//
// What the gate shows is decided by W6AcctGateModel, which tests call
// without a display; W6AcctGateView only binds to it.

#include "accounts/AccountSession.h"
#include "app/SignInProblems.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vuvodozu {

class W6AcctLive;

struct W6AcctGateModel
{
    struct Input
    {
        W6AcctSession::Phase phase = W6AcctSession::Phase::locked;
        std::optional<W6AcctGateNote> note;
        std::optional<W6AcctGateProblem> problem;
        // The open account's data is still being prepared.
        bool preparing = false;
        // Why the open account's data stays locked.
        std::optional<QString> lockSentence;
        // Whether this system offers Sign in with Apple at all.
        bool signInAvailable = false;
    };

    static inline const QString kOpeningHeadline = QStringLiteral("Opening your Vuvodozu…");
    static inline const QString kSignInHeadline =
        QStringLiteral("Sign in to open your Vuvodozu — each Apple Account keeps its own data.");
    static inline const QString kLockedHeadline = QStringLiteral("Your Vuvodozu is locked.");
    static inline const QString kContinueTitle = QStringLiteral("Continue Without an Account");
    static inline const QString kContinueNote =
        QStringLiteral("Your data stays on this Mac. You can sign in later from the account panel.");
    static inline const QString kRetryTitle = QStringLiteral("Try Again");
    static inline const QString kAppleAccountMissingLine =
        QStringLiteral("Sign in to your Apple Account in System Settings, then try again.");

    QString headline;
    bool showsProgress = false;
    bool showsSignIn = false;
    std::optional<QString> problemLine;
    // The settings pane the problem line points to, with its button title.
    std::optional<SettingsPane> settingsPane;
    std::optional<QString> settingsTitle;
    bool showsContinue = false;
    bool showsRetry = false;

    static W6AcctGateModel make(const Input &input);
};

class W6AcctGateView : public QWidget
{
    Q_OBJECT

public:
    // Reads `session` (and the open account's `live`, when given) and
    // follows their changes. Neither is owned.
    W6AcctGateView(W6AcctSession *session, W6AcctLive *live, QWidget *parent = nullptr);

    // Opens a settings pane; the button is left out without one. Answers
    // the refusal sentence, shown in place of the problem line.
    SettingsPaneOpener openPane;
    // Starts Sign in with Apple; the area shows no button without one.
    std::function<void()> signIn;

    const std::optional<W6AcctGateProblem> &problem() const { return m_problem; }
    void setProblem(std::optional<W6AcctGateProblem> problem);
    // Makes the problem from a failed sign-in (domain, code and message of
    // the error), logs its text and shows it.
    void signInFailed(const QString &errorDomain, qint64 code, const QString &localizedMessage);

    W6AcctGateModel model() const;
    // "Continue Without an Account".
    void continueWithoutAccount();
    // Asks the vault again for a locked account's key.
    void retry();

private:
    void refresh();

    QPointer<W6AcctSession> m_session;
    QPointer<W6AcctLive> m_live;
    std::optional<W6AcctGateProblem> m_problem;
    std::optional<QString> m_paneRefusal;

    QLabel *m_icon;
    QLabel *m_headline;
    QProgressBar *m_progress;
    QPushButton *m_signIn;
    QLabel *m_problemLine;
    QPushButton *m_settings;
    QPushButton *m_continue;
    QLabel *m_continueNote;
    QPushButton *m_retry;
};

} // namespace vuvodozu
