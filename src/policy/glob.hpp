// Path globs of the policy file. Paths and patterns are '/'-separated and
// relative. In a pattern, `*` matches any run of characters but '/', `?` one
// character but '/', and `**` as a whole component any number of components
// (none too). A pattern without '/' is matched against the last component
// of the path alone ("*.png" matches "a/b/c.png"); one with '/' against the
// whole path. Every other character, '[' included, stands for itself.
#pragma once

#include <string_view>

namespace tallix::policy {

bool globMatch(std::string_view pattern, std::string_view path);

}  // namespace tallix::policy
