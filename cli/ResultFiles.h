#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "files/TitleEncoding.h"

namespace quenfold::cli {

// One text the run writes: the kept titles, the report or the counts.
struct ResultText {
    std::string path;  // empty: standard output
    std::u16string text;
    TitleEncoding encoding;
};

// Writes the texts, the kept titles first, so that a failure leaves none of them new and the
// older files of their names as they were: every staged copy is written in full first; then
// what cannot be taken back, in the order given (standard output, files written in place:
// devices, FIFOs, files that cannot be replaced); last the staged copies replace their files,
// again in order. Only a failure in that last step, or in a file written in place after
// another, can leave some written without the others. A path that is where standard output
// already goes (-o /dev/stdout) is written through `standardOutput`. Throws RunFailure
// naming the file and the system's reason.
void WriteResultTexts(const std::vector<ResultText>& texts, std::FILE* standardOutput);

}  // namespace quenfold::cli
