// Edits and saves a state file as fast as it can until it is killed; the
// store tests kill it at random moments and check the file is always whole.
// Usage: store_crash_writer <state.json>

#include "store/Store.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    vuvodozu::StoreEnvironment environment;
    environment.searchMirror = false;
    vuvodozu::Store store(QString::fromLocal8Bit(argv[1]), environment);
    if (!store.hasState())
        return 3;
    for (qint64 round = 0;; ++round) {
        store.change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            // Grow and shrink, so writes differ in size.
            if (tasks.size() > 400)
                tasks = QJsonArray();
            for (int i = 0; i < 50; ++i) {
                tasks.append(QJsonObject{{u"id"_s, u"t-%1-%2"_s.arg(round).arg(i)},
                                         {u"title"_s, u"Task %1 of round %2"_s.arg(i).arg(round)},
                                         {u"category"_s, u"work"_s},
                                         {u"status"_s, u"todo"_s}});
            }
            data.insert(u"tasks"_s, tasks);
            data.insert(u"round"_s, round);
            tree.insert(u"data"_s, data);
        });
        store.save();
    }
}
