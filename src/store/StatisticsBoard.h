#pragma once

// Saving what the statistics screen keeps in "settings" › "statistics": its
// board of cards ("board", with the figure names the cards use in
// "figures") and the figures read from spreadsheet files ("sheets"). Each
// save is one undo step of its own, never merged with the one before.
//
// The board and the figures are handed over in their stored JSON form: the
// board as its list of groups (objects with "id" and "cards", a card naming
// its figure under "figure"), the figures as one object per figure.

#include <QJsonArray>

namespace vuvodozu {

class Store;
struct StatBoard;

// The board the statistics screen shows: the stored board when it reads
// (an empty "groups" list is an empty board); else, when the older list of
// figures or the spreadsheet figures name anything, a board made from them;
// else the default board, with the money group only when there are costs.
// Reading writes nothing back: that board is stored on the next save.
StatBoard statisticsBoard(const Store &store);

// Replaces the board's "groups", keeping every other key of the stored board
// object and, for a group whose "id" was stored before, the keys of the
// stored group that the new one does not set. "figures" becomes the figure
// names of all cards, in order, each once. Settings only; one undo step
// "Edit Statistics".
void setStatisticsBoard(Store &store, const QJsonArray &groups);

// Stores the figures at "statistics" › "sheets" in the given order; elements
// that are not objects are left out. One undo step "Edit Figures".
void setSheetFigures(Store &store, const QJsonArray &figures);

// The stored figures: the objects of "statistics" › "sheets"; other elements
// and a value that is not a list give nothing.
QJsonArray statisticSheets(const Store &store);

} // namespace vuvodozu
