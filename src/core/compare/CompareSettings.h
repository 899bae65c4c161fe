#pragma once

#include "core/app/IniFile.h"
#include "core/compare/TextComparison.h"

namespace core {

// The comparison options as settings.ini keeps them, in section "Settings": IgnoreCase and
// IgnoreWhitespace are on only as "ON", Algorithm is the difference algorithm only as
// "DifferenceAlgorithm"; any other value, or none, means the default.
CompareOptions ReadCompareOptions(const IniFile& ini);

enum class CompareSetting { IgnoreCase, IgnoreWhitespace, Algorithm };

// Writes one option's key from options and saves the file at once.
void WriteCompareSetting(IniFile& ini, CompareSetting which, const CompareOptions& options);

// Whether the result window marks the changed characters inside modified lines: key
// ShowLineChanges of section "Settings", off only as "OFF".
bool ReadShowLineChanges(const IniFile& ini);
// Writes the key and saves the file at once.
void WriteShowLineChanges(IniFile& ini, bool show);

} // namespace core
