#pragma once

// The small list of accounts a person has signed in with on this computer,
// and which of them is current. It lives in the keyring (service
// "com.brasquent.vantrel.swiftui.auth", account "directory"), never in the
// state document.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

struct AccountIdentity
{
    QString slot; // also the identity's id
    QString userId;
    QString email;
    std::optional<QString> name;
    std::optional<QString> avatar; // address of a picture

    bool operator==(const AccountIdentity &) const = default;

    const QString &id() const { return slot; }
    // The e-mail, else the name, else "Signed in".
    QString label() const;
    // Up to two upper-cased initials of the name (or the e-mail); "?" when none.
    QString initials() const;

    // Nothing when a required key is missing or a value has the wrong type.
    static std::optional<AccountIdentity> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// First letter or digit of each of the first two words; words are runs of
// letters, digits and apostrophes.
QString accountInitials(const QString &text);

enum class AccountTier { free, pro };

QString rawValue(AccountTier tier);
std::optional<AccountTier> accountTierFromRaw(const QString &raw);

struct AccountBook
{
    std::optional<QString> current; // absent while signed out
    QList<AccountIdentity> accounts;

    bool operator==(const AccountBook &) const = default;

    static constexpr const char *kService = "com.brasquent.vantrel.swiftui.auth";
    static constexpr const char *kDirectoryAccount = "directory";
    static constexpr const char *kSessionAccount = "session";

    static std::optional<AccountBook> fromJson(const QJsonObject &object);
    static std::optional<AccountBook> decode(const QByteArray &bytes);
    QJsonObject toJson() const;

    // The stored book. A missing or undecodable book reads as empty, except
    // that an item left by the single-session era is taken over once: the
    // answer is then a book with that one account, and it is saved at once.
    // Never fails.
    static AccountBook load();
    // Writes the book whole; failures are not reported.
    static void save(const std::optional<QString> &current, const QList<AccountIdentity> &accounts);
};

} // namespace vuvodozu
