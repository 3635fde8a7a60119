#include "report/names.hpp"

#include "text/display.hpp"
#include "ucd/binprop.hpp"
#include "ucd/category.hpp"

namespace tallix::report {

bool shownAsItself(CodePoint c) {
    return ucd::category::IsPrintable(c) && !ucd::binprop::Has(c, "Default_Ignorable_Code_Point");
}

std::string shownName(std::string_view name) { return text::displayText(name, shownAsItself); }

}  // namespace tallix::report
