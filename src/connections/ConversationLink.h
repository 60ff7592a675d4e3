#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vuvodozu {

// A lasting pointer from a marfold to a conversation of a mail or chat
// account. Stored as an object of exactly three texts; a member that is
// missing or not a text fails the read (and the folder holding the link).
struct ConversationLink
{
    QString provider; // the service the conversation comes from
    QString account;  // the account slot it was read from
    QString key;      // the conversation's identity within that account

    static ConversationLink fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const ConversationLink &, const ConversationLink &) = default;
};

} // namespace vuvodozu
