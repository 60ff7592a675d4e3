#pragma once

// International bank account numbers: the canonical form, the checks run
// before a bank account is stored, and the grouping used for display.

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace vuvodozu::IBAN {

// Country code to the total length of that country's IBAN. Built once on
// first use (thread-safe), read-only afterwards.
const QHash<QString, int> &countryLengths();

// Upper-cased, with white space and hyphens removed.
[[nodiscard]] QString normalised(QStringView text);

// The sentence that says what is wrong with the number as typed, or none
// when it is acceptable.
[[nodiscard]] std::optional<QString> problem(QStringView text);

// The MOD 97-10 remainder of a normalised number (1 for a correct one); none
// when it holds anything but ASCII digits and capital letters.
[[nodiscard]] std::optional<int> checksum(QStringView normalisedText);

// The normalised number in groups of four separated by single spaces.
[[nodiscard]] QString grouped(QStringView text);

} // namespace vuvodozu::IBAN
