#include "accounts/AccountBook.h"

#include "platform/Keychain.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vuvodozu {

namespace {

const QString kSession = QString::fromLatin1(AccountBook::kSessionAccount);

std::optional<QString> requiredText(const QJsonObject &object, const QString &key, bool &ok)
{
    const auto value = object.value(key);
    if (!value.isString()) {
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

// Absent or null means none; any other non-text spoils the record.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key, bool &ok)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U'\'' || c == U'\u2019';
}

} // namespace

QString accountInitials(const QString &text)
{
    QString initials;
    int words = 0;
    bool inWord = false;
    bool taken = false;
    for (const char32_t c : text.toUcs4()) {
        if (!isWordCharacter(c)) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            taken = false;
            if (++words > 2)
                break;
        }
        if (!taken && (QChar::isLetter(c) || QChar::isDigit(c))) {
            initials += QString::fromUcs4(&c, 1).toUpper();
            taken = true;
        }
    }
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

QString AccountIdentity::label() const
{
    if (!email.isEmpty())
        return email;
    if (name && !name->isEmpty())
        return *name;
    return QStringLiteral("Signed in");
}

QString AccountIdentity::initials() const
{
    if (name && !name->isEmpty())
        return accountInitials(*name);
    return accountInitials(email);
}

std::optional<AccountIdentity> AccountIdentity::fromJson(const QJsonObject &object)
{
    bool ok = true;
    AccountIdentity identity;
    identity.slot = requiredText(object, QStringLiteral("slot"), ok).value_or(QString());
    identity.userId = requiredText(object, QStringLiteral("userId"), ok).value_or(QString());
    identity.email = requiredText(object, QStringLiteral("email"), ok).value_or(QString());
    identity.name = optionalText(object, QStringLiteral("name"), ok);
    identity.avatar = optionalText(object, QStringLiteral("avatar"), ok);
    if (!ok)
        return std::nullopt;
    return identity;
}

QJsonObject AccountIdentity::toJson() const
{
    QJsonObject object{{QStringLiteral("slot"), slot},
                       {QStringLiteral("userId"), userId},
                       {QStringLiteral("email"), email}};
    if (name)
        object.insert(QStringLiteral("name"), *name);
    if (avatar)
        object.insert(QStringLiteral("avatar"), *avatar);
    return object;
}

QString rawValue(AccountTier tier)
{
    switch (tier) {
    case AccountTier::free:
        return QStringLiteral("free");
    case AccountTier::pro:
        return QStringLiteral("pro");
    }
    return QStringLiteral("free");
}

std::optional<AccountTier> accountTierFromRaw(const QString &raw)
{
    if (raw == QLatin1String("free"))
        return AccountTier::free;
    if (raw == QLatin1String("pro"))
        return AccountTier::pro;
    return std::nullopt;
}

std::optional<AccountBook> AccountBook::fromJson(const QJsonObject &object)
{
    bool ok = true;
    AccountBook book;
    book.current = optionalText(object, QStringLiteral("current"), ok);
    const auto accounts = object.value(QStringLiteral("accounts"));
    if (!ok || !accounts.isArray())
        return std::nullopt;
    for (const auto &entry : accounts.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        auto identity = AccountIdentity::fromJson(entry.toObject());
        if (!identity)
            return std::nullopt;
        book.accounts.append(std::move(*identity));
    }
    return book;
}

std::optional<AccountBook> AccountBook::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QJsonObject AccountBook::toJson() const
{
    QJsonArray list;
    for (const auto &identity : accounts)
        list.append(identity.toJson());
    QJsonObject object{{QStringLiteral("accounts"), list}};
    if (current)
        object.insert(QStringLiteral("current"), *current);
    return object;
}

AccountBook AccountBook::load()
{
    const QString service = QString::fromLatin1(kService);
    if (const auto bytes = keychainRead(service, QString::fromLatin1(kDirectoryAccount))) {
        if (auto book = decode(*bytes))
            return std::move(*book);
    }
    // The single-session era kept one item; its content is never read.
    if (!keychainContains(service, kSession))
        return {};
    AccountBook book;
    book.current = kSession;
    book.accounts.append(AccountIdentity{kSession, QString(), QString(), std::nullopt, std::nullopt});
    save(book.current, book.accounts);
    return book;
}

void AccountBook::save(const std::optional<QString> &current, const QList<AccountIdentity> &accounts)
{
    const AccountBook book{current, accounts};
    const auto bytes = QJsonDocument(book.toJson()).toJson(QJsonDocument::Compact);
    (void)keychainWrite(bytes, QString::fromLatin1(kService), QString::fromLatin1(kDirectoryAccount));
}

} // namespace vuvodozu
