#pragma once

#include <QString>

namespace quenfold {

// Returns name unchanged when its last three characters are "txt" with only the letters
// a to z folded (so "LIST.TXT" and "mytxt" stay as they are), else name + ".txt"
// ("a.csv" becomes "a.csv.txt").
QString WithTxtExtension(const QString& name);

}  // namespace quenfold
