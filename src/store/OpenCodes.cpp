#include "store/OpenCodes.h"

#include "model/DateStyle.h"
#include "platform/SecureRandom.h"
#include "platform/Sha256.h"
#include "store/Projects.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonValue>
#include <QSet>
#include <QUuid>
#include <QtEndian>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace ProjectOpenCode {

namespace {

constexpr qsizetype kCustomMinimum = 8;
constexpr qsizetype kCustomMaximum = 64;
constexpr qsizetype kNameLimit = 80;
// Fewer different characters than this make a code anyone could guess.
constexpr qsizetype kDistinctMinimum = 4;

bool isSeparator(char32_t c)
{
    return c == U' ' || c == U'-';
}

// The symbols of a generated code, upper case, or none.
std::optional<QString> generatedSymbols(QStringView text)
{
    QString symbols;
    for (const QChar c : text) {
        if (isSeparator(c.unicode()))
            continue;
        QChar upper = c.toUpper();
        if (upper == u'I' || upper == u'L')
            upper = u'1';
        else if (upper == u'O')
            upper = u'0';
        if (!alphabet.contains(upper))
            return std::nullopt;
        symbols.append(upper);
    }
    if (symbols.size() != kGeneratedSymbols)
        return std::nullopt;
    return symbols;
}

QString nameFromKey(const QString &key)
{
    const QByteArray digest = sha256(QByteArray("vuvodozu-open-code\n") + key.toUtf8());
    if (digest.isEmpty())
        return {};
    return u"c-"_s + QString::fromLatin1(digest.toHex().left(kRecordNameLength - 2));
}

bool isRecordName(const QJsonValue &value)
{
    return value.isString() && value.toString().size() == kRecordNameLength
           && value.toString().startsWith(u"c-"_s);
}

} // namespace

QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::general:
        return u"general"_s;
    case Kind::personal:
        return u"personal"_s;
    }
    return u"general"_s;
}

std::optional<QString> format(QStringView text)
{
    const auto symbols = generatedSymbols(text);
    if (!symbols)
        return std::nullopt;
    QStringList groups;
    for (qsizetype at = 0; at < symbols->size(); at += 4)
        groups.append(symbols->mid(at, 4));
    return groups.join(u'-');
}

std::optional<QString> normalizeCustomCode(QStringView text)
{
    const QString folded = text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString kept;
    for (const char32_t c : folded.toUcs4()) {
        if (isSeparator(c))
            continue;
        if (!QChar::isLetter(c) && !QChar::isDigit(c))
            return std::nullopt;
        kept.append(QString::fromUcs4(&c, 1));
    }
    const qsizetype length = kept.toUcs4().size();
    if (length < kCustomMinimum || length > kCustomMaximum)
        return std::nullopt;
    return kept;
}

std::optional<QString> recordName(QStringView code)
{
    // A generated code typed in lower case or with other separators still
    // names the same copy, so it takes the generated form first.
    std::optional<QString> key = generatedSymbols(code);
    if (!key)
        key = normalizeCustomCode(code);
    if (!key)
        return std::nullopt;
    const QString name = nameFromKey(*key);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QStringList storedRetiredNames(const QJsonObject &project)
{
    QStringList names;
    for (const QJsonValue &value : project.value(u"webCodesRetired"_s).toArray()) {
        if (isRecordName(value))
            names.append(value.toString());
    }
    return names;
}

QStringList retiredNames(const QJsonObject &entry)
{
    const QJsonValue code = entry.value(u"code"_s);
    if (!code.isString())
        return {};
    const auto name = recordName(code.toString());
    return name ? QStringList{*name} : QStringList{};
}

std::optional<QString> validateCustomCode(QStringView code, const QJsonObject &data,
                                          const std::optional<QString> &ignoreEntryId)
{
    const auto normalized = normalizeCustomCode(code);
    if (!normalized)
        return std::nullopt;
    const QList<uint> symbols = normalized->toUcs4();
    if (QSet<uint>(symbols.begin(), symbols.end()).size() < kDistinctMinimum)
        return kWeakCodeRefusal;
    const auto name = recordName(code);
    if (!name)
        return kInUseRefusal;
    for (const QJsonValue &projectValue : data.value(u"projects"_s).toArray()) {
        const QJsonObject project = projectValue.toObject();
        // A retired name's copy is being withdrawn: a new code under it would vanish.
        if (storedRetiredNames(project).contains(*name))
            return kInUseRefusal;
        for (const QJsonValue &entryValue : project.value(u"webCodes"_s).toArray()) {
            const QJsonObject entry = entryValue.toObject();
            const QJsonValue id = entry.value(u"id"_s);
            if (ignoreEntryId && id.isString() && id.toString() == *ignoreEntryId)
                continue;
            if (retiredNames(entry).contains(*name))
                return kInUseRefusal;
        }
    }
    return std::nullopt;
}

std::optional<QString> cleanName(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'@'))
        return std::nullopt;
    return trimmed.left(kNameLimit);
}

QString expiryText(const std::optional<QDateTime> &expires, const QDateTime &now, const QLocale &locale,
                   const QTimeZone &zone)
{
    if (!expires)
        return u"Never expires"_s;
    const QString date = DateStyle::text(DateStyle::Shape::detail, *expires, false, false, now, locale, zone);
    return (*expires <= now ? u"Expired "_s : u"Expires "_s) + date;
}

QString expiryStamp(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

QString randomCode(const ByteSource &source)
{
    const QByteArray bytes = source ? source(8 * kGeneratedSymbols) : secureRandomBytes(8 * kGeneratedSymbols);
    if (bytes.size() != 8 * kGeneratedSymbols)
        return {};
    QString symbols;
    for (qsizetype index = 0; index < kGeneratedSymbols; ++index) {
        const quint64 value = qFromLittleEndian<quint64>(bytes.constData() + 8 * index);
        symbols.append(alphabet.at(static_cast<qsizetype>(value & 0x1f)));
    }
    return format(symbols).value_or(QString());
}

QJsonObject newEntry(Kind kind, const std::optional<QString> &code)
{
    return QJsonObject{{u"id"_s, u"oc-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()},
                       {u"code"_s, code ? *code : randomCode()},
                       {u"kind"_s, rawValue(kind)}};
}

} // namespace ProjectOpenCode

namespace {

constexpr qsizetype kRetiredLimit = ProjectOpenCode::kRetiredLimit;

qsizetype indexOfEntry(const QJsonArray &entries, const QString &entryId)
{
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const QJsonValue id = entries.at(index).toObject().value(u"id"_s);
        if (id.isString() && id.toString() == entryId)
            return index;
    }
    return -1;
}

// The typed custom code, or a fresh random one; none when refused or when
// no random code can be had.
std::optional<QString> codeToStore(const Store &store, const std::optional<QString> &typed,
                                   const std::optional<QString> &entryId)
{
    const CustomCodeCheck check = checkCustomCode(store, typed, entryId);
    if (check.refused())
        return std::nullopt;
    const QString code = check.code ? *check.code : ProjectOpenCode::randomCode();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

} // namespace

ProjectEditResult editProjectCodes(Store &store, const QString &projectId,
                                   const std::function<QString(const QString &name)> &summary,
                                   const CodeListChange &change)
{
    return editProject(
        store, projectId, {u"webCodes"_s, u"webCodesRetired"_s}, summary, [change](QJsonObject &project) {
            QJsonArray entries = project.value(u"webCodes"_s).toArray();
            const std::optional<QStringList> retired = change(entries);
            if (!retired)
                return false;
            if (entries.isEmpty())
                project.remove(u"webCodes"_s);
            else
                project.insert(u"webCodes"_s, entries);

            // A code still held by an entry keeps its published copy.
            QSet<QString> live;
            for (const QJsonValue &entry : entries) {
                for (const QString &name : ProjectOpenCode::retiredNames(entry.toObject()))
                    live.insert(name);
            }
            QStringList fresh;
            for (const QString &name : *retired) {
                if (!live.contains(name) && !fresh.contains(name))
                    fresh.append(name);
            }
            if (fresh.isEmpty())
                return true;
            QStringList names = ProjectOpenCode::storedRetiredNames(project);
            names.removeIf([&fresh](const QString &name) { return fresh.contains(name); });
            names.append(fresh);
            if (names.size() > kRetiredLimit)
                names.remove(0, names.size() - kRetiredLimit);
            project.insert(u"webCodesRetired"_s, QJsonArray::fromStringList(names));
            return true;
        });
}

CustomCodeCheck checkCustomCode(const Store &store, const std::optional<QString> &typed,
                                const std::optional<QString> &entryId)
{
    if (!typed || typed->trimmed().isEmpty())
        return {};
    if (auto refusal = ProjectOpenCode::validateCustomCode(*typed, store.data(), entryId))
        return {std::nullopt, std::move(refusal)};
    return {ProjectOpenCode::normalizeCustomCode(*typed), std::nullopt};
}

ProjectEditResult setProjectGeneralCode(Store &store, const QString &projectId, bool on)
{
    const QString general = ProjectOpenCode::rawValue(ProjectOpenCode::Kind::general);
    if (!on) {
        return editProjectCodes(
            store, projectId, [](const QString &name) { return name + u": code turned off"_s; },
            [general](QJsonArray &entries) -> std::optional<QStringList> {
                for (qsizetype index = 0; index < entries.size(); ++index) {
                    const QJsonObject entry = entries.at(index).toObject();
                    if (entry.value(u"kind"_s) != QJsonValue(general))
                        continue;
                    entries.removeAt(index);
                    return ProjectOpenCode::retiredNames(entry);
                }
                return std::nullopt;
            });
    }
    const QJsonObject entry = ProjectOpenCode::newEntry(ProjectOpenCode::Kind::general);
    if (entry.value(u"code"_s).toString().isEmpty())
        return false;
    return editProjectCodes(
        store, projectId, [](const QString &name) { return name + u": opens with a code"_s; },
        [general, entry](QJsonArray &entries) -> std::optional<QStringList> {
            for (const QJsonValue &existing : entries) {
                if (existing.toObject().value(u"kind"_s) == QJsonValue(general))
                    return std::nullopt;
            }
            entries.prepend(entry);
            return QStringList();
        });
}

ProjectWriteResult addPersonalCode(Store &store, const QString &projectId, const PersonalCodeDraft &draft)
{
    const auto name = ProjectOpenCode::cleanName(draft.name);
    if (!name)
        return std::optional<QString>();
    const auto code = codeToStore(store, draft.code, std::nullopt);
    if (!code)
        return std::optional<QString>();
    QJsonObject entry = ProjectOpenCode::newEntry(ProjectOpenCode::Kind::personal, *code);
    entry.insert(u"name"_s, *name);
    if (draft.email && !draft.email->trimmed().isEmpty())
        entry.insert(u"email"_s, draft.email->trimmed());
    if (draft.memberId && !draft.memberId->isEmpty())
        entry.insert(u"memberId"_s, *draft.memberId);
    if (draft.expires)
        entry.insert(u"expires"_s, ProjectOpenCode::expiryStamp(*draft.expires));

    const QString person = *name;
    const ProjectEditResult changed = editProjectCodes(
        store, projectId, [person](const QString &projectName) { return projectName + u": code for "_s + person; },
        [entry](QJsonArray &entries) -> std::optional<QStringList> {
            entries.append(entry);
            return QStringList();
        });
    if (!changed)
        return std::unexpected(changed.error());
    if (!*changed)
        return std::optional<QString>();
    return std::optional<QString>(entry.value(u"id"_s).toString());
}

ProjectEditResult renewProjectCode(Store &store, const QString &projectId, const QString &entryId,
                                   const std::optional<QString> &typed)
{
    const auto code = codeToStore(store, typed, entryId);
    if (!code)
        return false;
    const QString newCode = *code;
    return editProjectCodes(
        store, projectId, [](const QString &name) { return name + u": new code"_s; },
        [entryId, newCode](QJsonArray &entries) -> std::optional<QStringList> {
            const qsizetype index = indexOfEntry(entries, entryId);
            if (index < 0)
                return std::nullopt;
            QJsonObject entry = entries.at(index).toObject();
            if (entry.value(u"code"_s) == QJsonValue(newCode))
                return std::nullopt;
            const QStringList old = ProjectOpenCode::retiredNames(entry);
            entry.insert(u"code"_s, newCode);
            entries.replace(index, entry);
            return old;
        });
}

ProjectEditResult removeProjectCode(Store &store, const QString &projectId, const QString &entryId)
{
    return editProjectCodes(
        store, projectId, [](const QString &name) { return name + u": code removed"_s; },
        [entryId](QJsonArray &entries) -> std::optional<QStringList> {
            const qsizetype index = indexOfEntry(entries, entryId);
            if (index < 0)
                return std::nullopt;
            const QStringList old = ProjectOpenCode::retiredNames(entries.at(index).toObject());
            entries.removeAt(index);
            return old;
        });
}

ProjectEditResult setProjectCodeExpiry(Store &store, const QString &projectId, const QString &entryId,
                                       const std::optional<QDateTime> &expires)
{
    const std::optional<QString> stamp =
        expires ? std::optional<QString>(ProjectOpenCode::expiryStamp(*expires)) : std::nullopt;
    const QString wording = ProjectOpenCode::expiryText(expires, store.now()).toLower();
    return editProjectCodes(
        store, projectId, [wording](const QString &name) { return name + u": code "_s + wording; },
        [entryId, stamp](QJsonArray &entries) -> std::optional<QStringList> {
            const qsizetype index = indexOfEntry(entries, entryId);
            if (index < 0)
                return std::nullopt;
            QJsonObject entry = entries.at(index).toObject();
            if (!stamp) {
                if (!entry.contains(u"expires"_s))
                    return std::nullopt;
                entry.remove(u"expires"_s);
            } else {
                if (entry.value(u"expires"_s) == QJsonValue(*stamp))
                    return std::nullopt;
                entry.insert(u"expires"_s, *stamp);
            }
            entries.replace(index, entry);
            return QStringList();
        });
}

QStringList projectsForWebToggle(const Store &store, bool on, const WebToggleAccess &access)
{
    QStringList ids;
    for (const Project &candidate : projects(store)) {
        if (candidate.webVisible == on)
            continue;
        const auto role = access.role ? access.role(candidate.marfoldId) : std::nullopt;
        if (role && *role != FolderShareRole::owner)
            continue;
        if (store.editRefusal(candidate.marfoldId))
            continue;
        if (on && access.publishRefusal && access.publishRefusal(candidate.marfoldId))
            continue;
        ids.append(candidate.id);
    }
    return ids;
}

int setProjectsWebVisible(Store &store, const QStringList &projectIds, bool on)
{
    if (projectIds.isEmpty())
        return 0;
    QSet<QString> allowed;
    for (const QString &id : projectIds) {
        const auto record = store.currentRecord(u"projects", id);
        if (!record)
            continue;
        const QJsonValue home = record->value(u"marfoldId"_s);
        if (store.editRefusal(home.isString() ? std::optional<QString>(home.toString()) : std::nullopt))
            continue;
        allowed.insert(id);
    }
    if (allowed.isEmpty())
        return 0;
    const QString now = storedDateTimeText(store.now());
    // The edit may run again when the store merges, long after this returns.
    const auto count = std::make_shared<int>(0);
    const bool kept = store.tryChange([&store, allowed, on, now, count](QJsonObject &tree) {
        *count = 0;
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"projects"_s).isArray())
            return;
        QJsonArray projects = data.value(u"projects"_s).toArray();
        QStringList keys{u"webVisible"_s};
        if (!on)
            keys.append(u"webEditable"_s);
        keys.append(u"updatedAt"_s);
        for (qsizetype index = 0; index < projects.size(); ++index) {
            QJsonObject project = projects.at(index).toObject();
            const QJsonValue id = project.value(u"id"_s);
            if (!id.isString() || !allowed.contains(id.toString()))
                continue;
            const QJsonValue visible = project.value(u"webVisible"_s);
            if (visible.isBool() ? visible.toBool() == on : !on)
                continue;
            QJsonObject before;
            for (const QString &key : keys)
                before.insert(key, project.contains(key) ? project.value(key) : QJsonValue(QJsonValue::Null));
            project.insert(u"webVisible"_s, on);
            if (!on)
                project.remove(u"webEditable"_s);
            project.insert(u"updatedAt"_s, now);
            projects.replace(index, project);
            // The entry reads the changed record from `data` for its after-state.
            data.insert(u"projects"_s, projects);
            ++*count;
            const QJsonValue name = project.value(u"name"_s);
            const QString summary = (name.isString() ? name.toString() : u"Project"_s)
                                    + (on ? u": shown in a browser"_s : u": no longer shown in a browser"_s);
            const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"projects"_s}, {u"id"_s, id.toString()},
                                   {u"before"_s, before}};
            store.makeAuditEntry(summary, std::nullopt, u"project"_s, id.toString(), undo, Store::kUndoSizeLimit,
                                 true, data);
        }
        if (*count == 0)
            return;
        tree.insert(u"data"_s, data);
    });
    return kept ? *count : 0;
}

} // namespace vuvodozu
