#pragma once

#include <string>
#include <variant>

#include "cli/CommandLine.h"
#include "files/TitleEncoding.h"

namespace quenfold::cli {

// Returns the encoding of --encoding NAME, or the usage error that says why it cannot be
// used: a name no converter answers to, or an encoding that is known but cannot hold title
// files (UTF-16, UTF-32: their line breaks are not the single bytes CR and LF).
std::variant<TitleEncoding, UsageError> EncodingFromArgument(const std::string& name);

}  // namespace quenfold::cli
