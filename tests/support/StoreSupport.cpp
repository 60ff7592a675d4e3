#include "support/StoreSupport.h"

#include "store/JsonDocumentWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu::test {

QJsonObject documentWithData(const QJsonObject &sections)
{
    QJsonObject tree = blankStateDocument();
    QJsonObject data = tree.value(u"data"_s).toObject();
    for (auto it = sections.begin(); it != sections.end(); ++it)
        data.insert(it.key(), it.value());
    tree.insert(u"data"_s, data);
    return tree;
}

std::unique_ptr<Store> openStoreOn(const QString &file, const QJsonObject &tree, std::function<QDateTime()> now)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
    out.write(writeJsonDocument(tree).value());
    out.close();

    StoreEnvironment environment;
    environment.saveDelayMs = 5;
    environment.searchMirror = false;
    environment.dailyBackups = false;
    environment.now = std::move(now);
    auto store = std::make_unique<Store>(file, environment);
    EXPECT_TRUE(store->hasState()) << file.toStdString() << ": " << store->problem().value_or(QString()).toStdString();
    return store;
}

void StoreFixture::reopen(const QString &name)
{
    m_store.reset();
    m_store = openStoreOn(m_dir.filePath(name + QStringLiteral("/state.json")),
                          documentWithData(parseObject(m_sections)), [now = m_now] { return now; });
    if (m_viewOnlyFolder.isEmpty())
        return;
    m_store->setEditGate([folder = m_viewOnlyFolder](const QString &asked) -> std::optional<QString> {
        if (asked == folder)
            return Store::kViewOnlyRefusal;
        return std::nullopt;
    });
}

QDateTime StoreFixture::clock()
{
    return utc(2024, 3, 5, 14, 7);
}

QJsonObject StoreFixture::data() const
{
    return m_store->raw().value(QLatin1StringView("data")).toObject();
}

QJsonArray StoreFixture::audit() const
{
    return data().value(QLatin1StringView("audit")).toArray();
}

QJsonObject StoreFixture::records() const
{
    QJsonObject records = data();
    records.remove(QLatin1StringView("audit"));
    return records;
}

QJsonObject StoreFixture::newestEntry() const
{
    return audit().first().toObject();
}

QJsonObject StoreFixture::record(const QString &list, const QString &id) const
{
    return m_store->currentRecord(list, id).value_or(QJsonObject());
}

} // namespace vuvodozu::test
