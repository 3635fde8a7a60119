/*
 * Shows printable code points of a name as themselves unless they are default-ignorable;
 * text::displayText handles the rest.
 */
#include "report/names.hpp"

#include "text/display.hpp"
#include "ucd/binprop.hpp"
#include "ucd/single.hpp"

namespace tallix::report {

bool shownAsItself(CodePoint c) { return ucd::isPrintable(c) && !ucd::binprop::has(c, "Default_Ignorable_Code_Point"); }

std::string shownName(std::string_view name) { return text::displayText(name, shownAsItself); }

}  // namespace tallix::report
