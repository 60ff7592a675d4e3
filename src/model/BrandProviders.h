#pragma once

// The little of the connection catalogue that logos and badges read: a
// provider's id, name, symbol and optional brand and web domain, and a
// lookup of providers by id. The hub fills the catalogue; until it does,
// the catalogue knows no provider.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vuvodozu {

struct ConnectionProvider
{
    QString id;
    QString name;
    QString symbol; // a symbol name
    std::optional<QString> brand;
    std::optional<QString> domain;

    friend bool operator==(const ConnectionProvider &, const ConnectionProvider &) = default;
};

class ConnectionProviderCatalogue
{
public:
    ConnectionProviderCatalogue() = default;
    // The first provider of a repeated id wins.
    explicit ConnectionProviderCatalogue(const QList<ConnectionProvider> &providers)
    {
        for (const ConnectionProvider &provider : providers) {
            if (!m_byID.contains(provider.id))
                m_byID.insert(provider.id, provider);
        }
    }

    std::optional<ConnectionProvider> find(QStringView id) const
    {
        const auto found = m_byID.constFind(id.toString());
        if (found == m_byID.cend())
            return std::nullopt;
        return *found;
    }

private:
    QHash<QString, ConnectionProvider> m_byID;
};

} // namespace vuvodozu
