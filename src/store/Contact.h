#pragma once

// A person kept in a marfold, and the further typed entries of a contact.
//
// Every key is strict: a present value of the wrong type, or one malformed
// element of "details" or "facts", fails the contact and with it the marfold
// holding it. Absent optional keys are written back as no key.

#include "model/PersonFact.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace vuvodozu {

// One further entry of a contact: a phone, an address, a date... All four
// keys are required texts. `kind` is normally one of contactDetailKinds().
struct ContactDetail
{
    QString id;
    QString kind;
    QString label; // free text, such as work or home
    QString value;

    static ContactDetail fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The symbol of the kind's row in contactDetailKinds(); "tag" for any other kind.
    static QString symbolName(QStringView kind);

    // What the entry opens: "tel:", "mailto:", a web address or a maps
    // search. None for the other kinds and for text that makes no valid address.
    std::optional<QUrl> actionURL() const;

    friend bool operator==(const ContactDetail &, const ContactDetail &) = default;
};

// One row of the fixed table of detail kinds, in the order the contact
// screens list them.
struct ContactDetailKind
{
    QString kind;
    QString addTitle;     // title of the action that adds an entry of this kind
    QString symbol;       // system symbol name
    QString defaultLabel; // the label a new entry of this kind starts with

    friend bool operator==(const ContactDetailKind &, const ContactDetailKind &) = default;
};

// The ten detail kinds, phone first and "other" last.
const QList<ContactDetailKind> &contactDetailKinds();

struct Contact
{
    QString id;
    QString name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> company;
    std::optional<QString> jobTitle;
    std::optional<QString> role;
    std::optional<QString> email; // primary e-mail address
    std::optional<QString> phone; // primary phone number
    std::optional<QString> web;   // primary web address
    std::optional<QString> note;
    std::optional<QString> avatar;
    std::optional<QList<ContactDetail>> details;
    std::optional<QList<PersonFact>> facts;
    std::optional<QStringList> sameAs;    // ids of records known to be the same person
    std::optional<QStringList> notSameAs; // ids of records known not to be

    static Contact fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The entries of one kind in stored order. For "phone", "email" and
    // "url" a non-empty primary field comes first as an unstored entry with
    // the id "primary-<kind>" and the label "main" ("website" for "url").
    QList<ContactDetail> detailsOfKind(QStringView kind) const;

    friend bool operator==(const Contact &, const Contact &) = default;
};

} // namespace vuvodozu
