// Expected outputs shared by the end-to-end tests: the documents and report
// texts of small inputs, byte for byte, and the shape of a log line.
#pragma once

#include <string>

namespace tallix::e2e {

// A histogram bar of `cells` cells.
inline std::string bar(int cells) {
    std::string s;
    for (int i = 0; i < cells; ++i) s += "\u2588";
    return s;
}

// An error line of the key=value log; `attrs` follow the message.
inline std::string errorLine(const std::string& quotedMessage, const std::string& attrs = "") {
    return "level=ERROR msg=\"" + quotedMessage + "\"" + (attrs.empty() ? "" : " " + attrs) + "\n";
}

// The error of a run that names "missing.txt", which is not there.
inline const std::string kMissingTxt =
    errorLine("open failed: path missing.txt: open missing.txt: No such file or directory");

// The aggregate and the detail document of no characters.
inline const std::string kEmptyAggregate = "{\"chars\":0}\n";
inline const std::string kEmptyDetail = "{\"chars\":[]}\n";

// The detail document of "A".
inline const std::string kDetailA =
    R"({"chars":[{"cp":"U+0041","char":"A","age":"ASCII","name":"LATIN CAPITAL LETTER A","category":"Lu","block":"ASCII","script":"Latn","eaw":"Na","bidi":"L","numeric":"None","props":["ASCII_Hex_Digit","Alphabetic","Cased","Changes_When_Casefolded","Grapheme_Base","Hex_Digit","ID_Continue","ID_Start","Uppercase","XID_Continue","XID_Start"],"nfc_qc":"Y","nfd_qc":"Y","nfkc_qc":"Y","nfkd_qc":"Y"}],"encoding":"UTF-8","age":"ASCII","assigned":1,"unassigned":0,"ages":{"ASCII":1},"categories":{"Lu":1},"blocks":{"ASCII":1},"scripts":{"Latn":1},"eaw":{"Na":1},"bidi":{"L":1},"numeric":{"None":1},"props":{"ASCII_Hex_Digit":1,"Alphabetic":1,"Cased":1,"Changes_When_Casefolded":1,"Grapheme_Base":1,"Hex_Digit":1,"ID_Continue":1,"ID_Start":1,"Uppercase":1,"XID_Continue":1,"XID_Start":1},"normalized":"all","norm":{"nfc":"yes","nfd":"yes","nfkc":"yes","nfkd":"yes"}})"
    "\n";

// The aggregate document of "AB".
inline const std::string kAggregateAB =
    R"({"encoding":"UTF-8","age":"ASCII","assigned":2,"unassigned":0,"chars":2,"ages":{"ASCII":2},"categories":{"Lu":2},"blocks":{"ASCII":2},"scripts":{"Latn":2},"eaw":{"Na":2},"bidi":{"L":2},"numeric":{"None":2},"props":{"ASCII_Hex_Digit":2,"Alphabetic":2,"Cased":2,"Changes_When_Casefolded":2,"Grapheme_Base":2,"Hex_Digit":2,"ID_Continue":2,"ID_Start":2,"Uppercase":2,"XID_Continue":2,"XID_Start":2},"normalized":"all","norm":{"nfc":"yes","nfd":"yes","nfkc":"yes","nfkd":"yes"}})"
    "\n";

// The aggregate text of "AAb" at 80 columns, section by section.
inline std::string aggregateAAb() {
    return "   Encoding: UTF-8\n"
           "Maximum age: ASCII\n"
           "   Assigned: 3 (all)\n"
           " Normalized: all\n"
           "\n"
           "Ages:\n"
           "  ASCII  " +
           bar(68) +
           "  3\n"
           "\n"
           "Categories:\n"
           "  Lu  Uppercase_Letter  " +
           bar(53) +
           "  2\n"
           "  Ll  Lowercase_Letter  " +
           bar(27) +
           "  1\n"
           "\n"
           "Blocks:\n"
           "  ASCII  " +
           bar(68) +
           "  3\n"
           "\n"
           "Scripts:\n"
           "  Latn  Latin  " +
           bar(62) +
           "  3\n"
           "\n"
           "Widths:\n"
           "  Na  Narrow  " +
           bar(63) +
           "  3\n"
           "\n"
           "Bidi classes:\n"
           "  L  Left_To_Right  " +
           bar(57) +
           "  3\n"
           "\n"
           "Numeric types:\n"
           "  None  None  " +
           bar(63) +
           "  3\n"
           "\n"
           "Properties:\n"
           "  ASCII_Hex_Digit          " +
           bar(50) +
           "  3\n"
           "  Alphabetic               " +
           bar(50) +
           "  3\n"
           "  Cased                    " +
           bar(50) +
           "  3\n"
           "  Grapheme_Base            " +
           bar(50) +
           "  3\n"
           "  Hex_Digit                " +
           bar(50) +
           "  3\n"
           "  ID_Continue              " +
           bar(50) +
           "  3\n"
           "  ID_Start                 " +
           bar(50) +
           "  3\n"
           "  XID_Continue             " +
           bar(50) +
           "  3\n"
           "  XID_Start                " +
           bar(50) +
           "  3\n"
           "  Changes_When_Casefolded  " +
           bar(33) +
           "  2\n"
           "  Uppercase                " +
           bar(33) +
           "  2\n"
           "  Lowercase                " +
           bar(17) + "  1\n";
}

// The detail block of U+00E9.
inline const std::string kBlockE =
    "U+00E9 '\xC3\xA9'\n"
    "       Age: 1.1\n"
    "      Name: LATIN SMALL LETTER E WITH ACUTE\n"
    "  Category: Lowercase_Letter (Ll)\n"
    "     Block: Latin_1_Supplement (Latin_1_Sup)\n"
    "    Script: Latin (Latn)\n"
    "     Width: Ambiguous (A)\n"
    "      Bidi: Left_To_Right (L)\n"
    "   Numeric: None\n"
    "     Props: Alphabetic, Cased, Grapheme_Base, ID_Continue, ID_Start, Lowercase, XID_Continue, XID_Start\n"
    "    NFC_QC: Y\n"
    "    NFD_QC: N\n"
    "   NFKC_QC: Y\n"
    "   NFKD_QC: N\n";

// "A" in UTF-16LE with its mark.
inline const std::string kUtf16A = std::string(
    "\xFF\xFE"
    "A\0",
    4);

// U+1F600 in UTF-16LE with its mark.
inline const std::string kUtf16Smiley = std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6);

}  // namespace tallix::e2e
