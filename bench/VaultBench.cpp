// Sealing and opening a 25 MB state document with the data vault, compared
// in the same run with what `openssl speed` reports for AES-256-GCM on
// 16 KB blocks on this machine. Target: at least half of that throughput.

#include "StateGenerator.h"

#include "accounts/DataVault.h"
#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kKey(32, '\x5a');
const QUuid kKeyID = QUuid::fromString(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s);

// The generated document, grown until it is at least 25 MB.
const QByteArray &document()
{
    static const QByteArray bytes = [] {
        bench::StateShape shape;
        QByteArray generated = bench::generateStateBytes(shape);
        while (generated.size() < 25'000'000) {
            shape.tasks = int(shape.tasks * 25'500'000.0 / double(generated.size())) + 1;
            generated = bench::generateStateBytes(shape);
        }
        return generated;
    }();
    return bytes;
}

const QByteArray &sealedDocument()
{
    static const QByteArray bytes = DataVault::sealWith(document(), kKey, kKeyID).value();
    return bytes;
}

void BM_SealDocument(benchmark::State &state)
{
    const QByteArray &plain = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(DataVault::sealWith(plain, kKey, kKeyID));
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_SealDocument)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State &state)
{
    // A keyring that always has the key: the cost measured is the opening.
    const DataVault vault(std::make_shared<VaultKeys>(VaultKeychain{
        [](const QString &, const QString &) { return KeychainLookup{KeychainStatus::success, kKey}; },
        [](const QByteArray &, const QString &, const QString &) { return KeychainStatus::success; },
        [](const QString &, const QString &) {},
    }));
    const QByteArray &sealed = sealedDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(vault.open(sealed));
    state.SetBytesProcessed(state.iterations() * sealed.size());
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

// Bytes per second of the better of several passes.
template<typename Work>
double bestThroughput(qsizetype bytes, Work work)
{
    double best = 0;
    for (int pass = 0; pass < 15; ++pass) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double seconds = double(std::max<qint64>(timer.nsecsElapsed(), 1)) / 1e9;
        best = std::max(best, double(bytes) / seconds);
    }
    return best;
}

// The 16384-byte column of `openssl speed -evp aes-256-gcm`, in bytes per second.
std::optional<double> opensslThroughput()
{
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(openssl, {u"speed"_s, u"-evp"_s, u"aes-256-gcm"_s, u"-seconds"_s, u"1"_s});
    if (!process.waitForFinished(120'000) || process.exitCode() != 0)
        return std::nullopt;
    int column = -1;
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const QStringList cells = line.split(QRegularExpression(u"\\s{2,}"_s), Qt::SkipEmptyParts);
        if (cells.value(0).trimmed() == u"type"_s) {
            column = int(cells.indexOf(u"16384 bytes"_s));
            continue;
        }
        if (column > 0 && cells.value(0).trimmed().compare(u"AES-256-GCM"_s, Qt::CaseInsensitive) == 0) {
            QString value = cells.value(column).trimmed();
            if (!value.endsWith(u'k'))
                return std::nullopt;
            value.chop(1);
            bool ok = false;
            const double thousands = value.toDouble(&ok);
            return ok ? std::optional(thousands * 1000.0) : std::nullopt;
        }
    }
    return std::nullopt;
}

void compareWithOpenssl()
{
    const QByteArray &plain = document();
    const double sealing = bestThroughput(plain.size(), [&] {
        benchmark::DoNotOptimize(DataVault::sealWith(plain, kKey, kKeyID));
    });
    const QByteArray &sealed = sealedDocument();
    const double opening = bestThroughput(sealed.size(), [&] {
        benchmark::DoNotOptimize(DataVault::openWith(sealed, kKey));
    });
    std::printf("\ndocument: %.1f MB\nsealing (best of 15): %.0f MB/s\nopening (best of 15): %.0f MB/s\n",
                double(plain.size()) / 1e6, sealing / 1e6, opening / 1e6);
    const auto reference = opensslThroughput();
    if (!reference) {
        std::printf("openssl speed not available: no comparison\n");
        return;
    }
    std::printf("openssl speed -evp aes-256-gcm, 16384-byte blocks: %.0f MB/s\n"
                "ratio sealing/openssl: %.2f, opening/openssl: %.2f (target at least 0.50)\n",
                *reference / 1e6, sealing / *reference, opening / *reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWithOpenssl();
    return 0;
}
